#include "masterdata/InitAmountFrm.h"

#include "platform/NumberBox.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

TInitAmountFrm::TInitAmountFrm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("初始结欠金额"));

    ceInitAmount = new QDoubleSpinBox;
    ceInitAmount->setDecimals(2);
    ceInitAmount->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    ceInitAmount->setValue(0.0);
    ceInitAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ceInitAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    ceInitAmount->installEventFilter(this);
    NumberBox::KeepShown(ceInitAmount);

    atYes = new QAction(QStringLiteral("确定(Y)"), this);
    atYes->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    atNo = new QAction(QStringLiteral("取消(N)"), this);
    atNo->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    addAction(atYes);
    addAction(atNo);
    connect(atYes, &QAction::triggered, this, [this] {
        NumberBox::Require(ceInitAmount, QStringLiteral("初始结欠金额"));
        ceInitAmount->interpretText();
        accept();
    });
    connect(atNo, &QAction::triggered, this, &QDialog::reject);

    auto *yes = new QPushButton(atYes->text());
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

bool TInitAmountFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ceInitAmount && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            atYes->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
