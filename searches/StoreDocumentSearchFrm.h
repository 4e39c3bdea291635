#pragma once

#include "searches/DocumentSearchFrm.h"

// The searches of the stock-in and stock-out documents: listed by descending flow number, with
// the bills of the stock documents.
class TStoreDocumentSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
protected:
    // `stockIn` picks the stock-in or the stock-out views, rights and bills.
    TStoreDocumentSearchFrm(const QString &caption, bool stockIn, bool hung, QWidget *parent);

    void PrintBill(const QString &documentId, const QString &styleFile, bool output) override;
};
