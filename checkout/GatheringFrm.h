#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

// "销售收款": the amount due, the amount tendered and the change. The caller sets the due and
// tendered amounts, shows the dialog modally and reads the tendered amount and the change on OK.
// The due amount is taken as the box shows it (in cents): tendering exactly what is shown is
// accepted with change 0.00.
class TGatheringFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TGatheringFrm(QWidget *owner = nullptr);
    ~TGatheringFrm() override;

    void setAmount(double due);
    void setGatheringAmount(double tendered);
    double amount() const { return m_due; }
    double gatheringAmount() const { return m_tendered; }
    double returnAmount() const;

    void atYesExecute();
    void atNoExecute();

    QLineEdit *ceAmount = nullptr;
    QLineEdit *ceGatheringAmount = nullptr;
    QLineEdit *ceReturn = nullptr;
    QAction *atYes = nullptr;
    QAction *atNo = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void gatheringEdited(const QString &text);
    void gatheringLeft();
    void showChange();

    double m_due = 0;
    double m_tendered = 0;
    bool m_closing = false;
};

extern TGatheringFrm *GatheringFrm;
