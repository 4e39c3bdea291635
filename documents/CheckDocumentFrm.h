#pragma once

#include "documents/DocumentFrm.h"

class QAbstractItemDelegate;

// The check sheets of the login warehouse: per material the book quantity, the counted quantity
// and their difference, which posting books into stock. A sheet is never hung nor reopened.
class TCheckDocumentFrm : public TDocumentFrm
{
    Q_OBJECT
public:
    // The difference of a count to its book quantity, rounded to 5 decimals, ties to even;
    // `previous` when it cannot be computed.
    static double Difference(double checkQty, double storeQty, double previous);

    void SendMessage(int message) override;

    RecordsetPtr qryStore;              // the warehouse's stock rows of the full check

protected:
    // `fullCheck`: a new sheet is filled with every material and its book quantity.
    TCheckDocumentFrm(const QString &caption, bool fullCheck, QWidget *parent);

    void buildHeader(QGridLayout *header) override;
    void setupGrid() override;
    void FillNewDocument() override;
    void LineDefaults(Recordset &detail) override;
    void MaterialLookUpValue(Recordset &detail, int materialRow) override;
    void AmountRecalculation(Recordset &detail) override;
    void CheckHeader(Recordset &master) override;
    void CheckLine(Recordset &detail) override;
    void PostDocument(const QString &operateMstId) override;
    void PrintBill(const QString &styleFile, bool output) override;

private:
    void FullCheckFill();
    void WMRecalcCheck();
    void CheckDuplicates(const QString &operateMstId);
    void CheckDrift(const QString &operateMstId);
    void TakeBookQuantities(const QString &operateMstId);

    const bool m_fullCheck;
    QAbstractItemDelegate *m_quantityColumn = nullptr;
};
