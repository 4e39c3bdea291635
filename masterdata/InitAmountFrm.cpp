/*
 * Builds the opening-balance dialog: a two-decimal number box, Yes and No actions with Ctrl+Y and
 * Ctrl+N shortcuts, push buttons that only trigger those actions, and a red warning under them.
 * Buttons and shortcuts both go through the same two actions, so they accept or reject the dialog
 * the same way, and the caller reads ceInitAmount afterwards.
 */
#include "masterdata/InitAmountFrm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

TInitAmountFrm::TInitAmountFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("初始结欠金额"));

    ceInitAmount = new NumberBox(QStringLiteral("初始结欠金额"));
    ceInitAmount->setDecimals(2);
    // The range covers every finite double, so a negative opening balance is accepted as well as a
    // positive one.
    ceInitAmount->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    ceInitAmount->setValue(0.0);
    ceInitAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hides the step arrows so the box shows only the right-aligned amount.
    ceInitAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);

    atYes = new QAction(QStringLiteral("确定(Y)"), this);
    atYes->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    atNo = new QAction(QStringLiteral("取消(N)"), this);
    atNo->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // The actions are added to the dialog itself so their shortcuts work while the focus is in the
    // number box.
    addAction(atYes);
    addAction(atNo);
    // The caller reads the amount; an empty box refuses here and the dialog stays.
    connect(atYes, &QAction::triggered, this, [this] {
        ceInitAmount->value();
        accept();
    });
    connect(atNo, &QAction::triggered, this, &QDialog::reject);

    auto *yes = new QPushButton(atYes->text());
    // Enter anywhere in the dialog presses Yes; the No button is kept from becoming the default
    // even when it has focus.
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, atYes, &QAction::trigger);
    auto *no = new QPushButton(atNo->text());
    no->setAutoDefault(false);
    connect(no, &QPushButton::clicked, atNo, &QAction::trigger);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);

    auto *note = new QLabel(QStringLiteral("注意：此值在保存后便不允许更改！"));
    note->setStyleSheet(QStringLiteral("color: red;"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("请输入初始结欠金额：")));
    layout->addWidget(ceInitAmount);
    layout->addLayout(buttons);
    layout->addWidget(note);
}
