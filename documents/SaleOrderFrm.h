#pragma once

#include "documents/OrderFrm.h"

// "批发订单": what is to be sold to a customer, priced by the order's wholesale level.
class TSaleOrderFrm : public TOrderFrm
{
    Q_OBJECT
public:
    explicit TSaleOrderFrm(QWidget *parent = nullptr);
    ~TSaleOrderFrm() override;

    DateBox *ddeDeliveryDate = nullptr;      // may be empty
    QLineEdit *ddeDeliveryPlace = nullptr;
    QComboBox *dcmbWholesale_Type = nullptr;

protected:
    void buildHeader(QGridLayout *header) override;
    QString partnerSql() const override;
    QString materialFilter() const override;
    void HeaderDefaults(Recordset &master) override;

    void MaterialLookUpValue(Recordset &detail, int materialRow) override;
    void dcmbWholesale_TypePropertiesEditValueChanged();

private:
    int levelPosition() const;              // -1 when the header's level is none of the list
};

extern TSaleOrderFrm *SaleOrderFrm;
