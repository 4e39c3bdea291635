#pragma once

#include "searches/DocumentSearchFrm.h"

// The purchase receipt searches: the same views, captions, rights and bills; hung or posted.
inline TDocumentSearchFrm::SearchKind PurchaseInSearchKind(const QString &caption, bool hung)
{
    TDocumentSearchFrm::SearchKind kind;
    kind.caption = caption;
    kind.masterViewName = QStringLiteral("uv_PurchaseInMst");
    kind.detailViewName = QStringLiteral("uv_PurchaseInDtl");
    kind.singleViewName = QStringLiteral("uv_PurchaseInFull");
    kind.translateObject = QStringLiteral("PurchaseIn");
    kind.hung = hung;
    kind.rightsAction = QStringLiteral("atPurchaseIn");
    kind.reportKind = QStringLiteral("cgs");
    return kind;
}
