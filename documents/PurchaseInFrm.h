/*
 * Declares the purchase-receipt window with extra header editors for discount, original number and
 * cash payment, plus overrides for layout, look-ups, material filter and checks. PurchaseInFrm is
 * a global pointer that the destructor clears when it refers to that window.
 */
#pragma once

#include "documents/DocumentFrm.h"

// "采购收货": goods received from a provider into the login warehouse.
class TPurchaseInFrm : public TDocumentFrm
{
    Q_OBJECT
public:
    explicit TPurchaseInFrm(QWidget *parent = nullptr);
    ~TPurchaseInFrm() override;

    NumberBox *dceDiscount = nullptr;
    QLineEdit *ddeOriginal_No = nullptr;
    QCheckBox *dcbCash = nullptr;

protected:
    void buildHeader(QGridLayout *header) override;
    void LoadLookups() override;
    QString materialFilter() const override;
    void CheckHeader(Recordset &master) override;
    void CheckLine(Recordset &detail) override;
};

extern TPurchaseInFrm *PurchaseInFrm;
