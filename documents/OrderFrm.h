#pragma once

#include "documents/DocumentFrm.h"

// The order windows: what is to be bought or sold before any goods move. An order has no
// warehouse, no hung state and no posting; it stays editable after each save.
class TOrderFrm : public TDocumentFrm
{
    Q_OBJECT
public:
    NumberBox *dceDiscount = nullptr;

protected:
    // `codeType` draws the number, `orderType` names the order, `partnerMessage` refuses a
    // missing partner.
    TOrderFrm(const QString &caption, const QString &codeType, const QString &orderType,
              const QString &reportKind, const QString &partnerMessage, QWidget *parent);

    // The number, date and partner row, the discount and the remark (on `remarkRow`).
    void buildOrderHeader(QGridLayout *header, const QString &partnerLabel, int remarkRow);
    // The partner list of the window.
    virtual QString partnerSql() const = 0;

    void setupGrid() override;
    void LoadLookups() override;
    void HeaderDefaults(Recordset &master) override;
    void CheckHeader(Recordset &master) override;
    void CheckLine(Recordset &detail) override;
    void PrintBill(const QString &styleFile, bool output) override;

private:
    const QString m_orderType;
    const QString m_partnerMessage;
};
