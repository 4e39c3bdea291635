#pragma once

#include "searches/DocumentSearchFrm.h"

// The sale delivery searches: the same views, captions, rights and bills; hung or posted.
TDocumentSearchFrm::SearchKind SaleOutSearchKind(const QString &caption, bool hung);

// "横排(T)" (Ctrl+T): previews the focused delivery's bill in the grouped layout. It sits on no
// control; the shortcut reaches it.
QAction *AddSaleOutGroupPrint(TDocumentSearchFrm *search);
