#pragma once

#include "documents/DocumentFrm.h"

// "库存调拨": goods sent from the login warehouse to another one. Saving posts the transfer at
// once; the database books the goods into the destination.
class TTransferFrm : public TDocumentFrm
{
    Q_OBJECT
public:
    explicit TTransferFrm(QWidget *parent = nullptr);

    RecordsetPtr qryDepartment;         // the destination list
    LookupCombo *dlcbDepartment = nullptr;
    QLineEdit *dlcbDepartmentName = nullptr;

protected:
    void buildHeader(QGridLayout *header) override;
    void setupGrid() override;
    void LoadLookups() override;
    void CheckHeader(Recordset &master) override;
    void CheckLine(Recordset &detail) override;
    void PostDocument(const QString &operateMstId) override;
    void PrintBill(const QString &styleFile, bool output) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TTransferFrm *TransferFrm;
