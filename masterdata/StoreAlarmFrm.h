#pragma once

#include "frame/MdiChild.h"
#include "platform/Query.h"

class GridView;
class TPendingStockLabel;

// "库存报警": the stock rows of the login warehouse whose quantity lies below the lower or
// above the upper alarm level. It closes itself when shown without a row to report.
class TStoreAlarmFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    explicit TStoreAlarmFrm(QWidget *parent = nullptr);

    RecordsetPtr qrySingle;
    Query qryTranslate;
    GridView *cgdSingle = nullptr;
    TPendingStockLabel *lblPending = nullptr;   // stock rows still being booked again

protected:
    void showEvent(QShowEvent *event) override;
    Qt::WindowFlags subWindowFlags() const override;

private:
    void FormCreate();
    void readAlarmRows();
};

extern TStoreAlarmFrm *StoreAlarmFrm;
