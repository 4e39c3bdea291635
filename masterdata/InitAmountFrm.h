#pragma once

#include <QDialog>

class QAction;
class QDoubleSpinBox;

// "初始结欠金额": asks for a partner's opening balance; the caller reads ceInitAmount.
class TInitAmountFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TInitAmountFrm(QWidget *parent = nullptr);

    QDoubleSpinBox *ceInitAmount = nullptr;
    QAction *atYes = nullptr;
    QAction *atNo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
