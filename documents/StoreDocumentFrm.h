#pragma once

#include "documents/DocumentFrm.h"

// The stock-in and stock-out windows: goods booked into or out of the login warehouse under an
// operation type of the window's direction, without a partner.
class TStoreDocumentFrm : public TDocumentFrm
{
    Q_OBJECT
public:
    // What sets the twins apart.
    struct Direction
    {
        QString caption;
        QString word;                   // "入库" or "出库", the start of labels and messages
        int storeDir = 1;               // FStoreDir
        QString codeType;               // number series
        QString reportKind;             // style kind of the bills
    };

    QComboBox *cmbOperateType = nullptr;

protected:
    TStoreDocumentFrm(const Direction &direction, QWidget *parent);

    void buildHeader(QGridLayout *header) override;
    void setupGrid() override;
    void LoadLookups() override;
    void CheckHeader(Recordset &master) override;
    void PrintBill(const QString &styleFile, bool output) override;

private:
    void loadOperateTypes();

    const QString m_word;
};
