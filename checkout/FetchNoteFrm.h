#pragma once

#include "platform/Recordset.h"

#include <QDialog>

class GridView;

// "挂单列表": the hung retail sales of the login warehouse, newest number first; the current
// row is the cashier's choice.
class TFetchNoteFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TFetchNoteFrm(QWidget *owner = nullptr);
    ~TFetchNoteFrm() override;

    bool isEmpty() const { return !qrySingle || qrySingle->isEmpty(); }
    // OperateMst_ID of the current row.
    QString chosenId() const;

    RecordsetPtr qrySingle;
    GridView *cgdSingle = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openList();
};

extern TFetchNoteFrm *FetchNoteFrm;
