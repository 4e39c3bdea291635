#pragma once

#include "searches/DocumentSearchFrm.h"

// "销售发货单查询": the posted sale deliveries of the login warehouse, checkout sales among
// them, with the customer's own note number; made hung again or deleted through the document
// procedures.
class TSaleOutSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TSaleOutSearchFrm(QWidget *parent = nullptr);

    QAction *atPrintGroup = nullptr;
};

extern TSaleOutSearchFrm *SaleOutSearchFrm;
