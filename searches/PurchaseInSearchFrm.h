#pragma once

#include "searches/DocumentSearchFrm.h"

// "采购收货单查询": the posted purchase receipts of the login warehouse, made hung again or
// deleted through the document procedures.
class TPurchaseInSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TPurchaseInSearchFrm(QWidget *parent = nullptr);
};

extern TPurchaseInSearchFrm *PurchaseInSearchFrm;
