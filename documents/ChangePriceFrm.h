#pragma once

#include "platform/NumberBox.h"
#include "platform/Recordset.h"

#include <QDialog>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class TPendingStockLabel;

// "存货调价": a new cost price for one stock row of the login warehouse, with the new amount
// and the difference it makes; usp_ChangePrice changes the row and records the change.
class TChangePriceFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TChangePriceFrm(QWidget *owner = nullptr);

    // Runs the queue of take-backs, then reads the stock row; raises when it cannot be read or
    // no longer exists.
    void LoadStore(const QString &StoreID);
    void atChangeExecute();

    QString FStoreID;
    RecordsetPtr qryStore;

    QLineEdit *dedtMaterialNo = nullptr;
    QLineEdit *dedtMaterialName = nullptr;
    QLabel *lblColor = nullptr;
    QLineEdit *dedtColor = nullptr;
    QLabel *lblSpec = nullptr;
    QLineEdit *dedtSpec = nullptr;
    QDoubleSpinBox *dceQty = nullptr;
    QDoubleSpinBox *dcePastPrice = nullptr;
    QDoubleSpinBox *dcePastAmount = nullptr;
    NumberBox *ceNewPrice = nullptr;
    QDoubleSpinBox *ceNewAmount = nullptr;
    QDoubleSpinBox *ceDifAmount = nullptr;
    TPendingStockLabel *lblPending = nullptr;   // the amounts follow a price still being booked again

    QAction *atChange = nullptr;
    QAction *atClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *addText(const QString &label, QLabel **labelWidget = nullptr);
    // Lays out `editor` beside `label`; only an editable one takes the focus.
    QDoubleSpinBox *addNumber(QDoubleSpinBox *editor, const QString &label, int decimals, bool editable = false);
    void ceNewPricePropertiesEditValueChanged();
    void runChangePrice();

    QGridLayout *m_fields = nullptr;
};
