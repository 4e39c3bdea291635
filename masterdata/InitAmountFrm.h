#pragma once

#include "platform/NumberBox.h"

#include <QDialog>

class QAction;

// "初始结欠金额": asks for a partner's opening balance; the caller reads ceInitAmount.
class TInitAmountFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TInitAmountFrm(QWidget *parent = nullptr);

    NumberBox *ceInitAmount = nullptr;
    QAction *atYes = nullptr;
    QAction *atNo = nullptr;
};
