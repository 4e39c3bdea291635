/*
 * Takes the cash for a sale. The due and change boxes are read-only. The tendered box takes up to
 * two decimals between 0 and 99999999, with '.' as separator. Each edit parses the text into
 * m_tendered and recomputes the change. Leaving the box shows the tendered amount on the customer
 * display and opens the cash box. OK accepts only a tender that covers the due amount. m_closing
 * stops the focus loss caused by closing from repeating that step.
 */
#include "checkout/GatheringFrm.h"

#include "checkout/CustomerDisplay.h"
#include "frame/Public.h"
#include "platform/KeyPreview.h"
#include "platform/Money.h"
#include "platform/WindowAction.h"

#include <QDoubleValidator>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TGatheringFrm *GatheringFrm = nullptr;

namespace {

// Amount boxes use twice the default point size. Read-only ones also refuse focus, so Tab moves
// only between the tendered box and the buttons.
QLineEdit *amountBox(QWidget *owner, bool readOnly)
{
    auto *box = new QLineEdit(owner);
    box->setReadOnly(readOnly);
    box->setAlignment(Qt::AlignRight);
    QFont font = box->font();
    font.setPointSize(font.pointSize() * 2);
    box->setFont(font);
    box->setMinimumWidth(220);
    if (readOnly)
        box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

TGatheringFrm::TGatheringFrm(QWidget *owner) : QDialog(owner)
{
    GatheringFrm = this;
    setWindowTitle(QStringLiteral("销售收款"));
    ceGatheringAmount = amountBox(this, false);
    // The C locale fixes '.' as the separator whatever the system locale, matching the
    // QLocale::c() parse in gatheringEdited.
    auto *validator = new QDoubleValidator(0, 99999999, 2, ceGatheringAmount);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    ceGatheringAmount->setValidator(validator);
    ceAmount = amountBox(this, true);
    ceReturn = amountBox(this, true);

    // The buttons only trigger these actions, so a click and Ctrl+Y or Ctrl+N run the same
    // handler.
    atYes = MakeWindowAction(this, QStringLiteral("确认(Y)"), QStringLiteral("Ctrl+Y"), &TGatheringFrm::atYesExecute,
                             Qt::WindowShortcut);
    atNo = MakeWindowAction(this, QStringLiteral("取消(N)"), QStringLiteral("Ctrl+N"), &TGatheringFrm::atNoExecute,
                            Qt::WindowShortcut);
    btnYes = new QPushButton(atYes->text(), this);
    btnNo = new QPushButton(atNo->text(), this);
    connect(btnYes, &QPushButton::clicked, atYes, &QAction::trigger);
    connect(btnNo, &QPushButton::clicked, atNo, &QAction::trigger);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("应收款："), ceAmount);
    fields->addRow(QStringLiteral("实收款："), ceGatheringAmount);
    fields->addRow(QStringLiteral("找  零："), ceReturn);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(ceGatheringAmount, btnYes);
    setTabOrder(btnYes, btnNo);

    // textEdited fires only for typing, not for setText, so setGatheringAmount updates m_tendered
    // itself.
    connect(ceGatheringAmount, &QLineEdit::textEdited, this, &TGatheringFrm::gatheringEdited);
    InstallKeyPreview(this, this);
    ceGatheringAmount->setFocus();
}

TGatheringFrm::~TGatheringFrm()
{
    if (GatheringFrm == this)
        GatheringFrm = nullptr;
}

void TGatheringFrm::setAmount(double due)
{
    m_due = due;
    ceAmount->setText(Money::Text(due));
    showChange();
}

void TGatheringFrm::setGatheringAmount(double tendered)
{
    // m_tendered takes the value through Money::Shown, while the box gets Money::Text of the value
    // passed in.
    m_tendered = Money::Shown(tendered);
    ceGatheringAmount->setText(Money::Text(tendered));
    showChange();
}

double TGatheringFrm::returnAmount() const
{
    return Money::Change(m_tendered, m_due);
}

void TGatheringFrm::gatheringEdited(const QString &text)
{
    // Text the C locale cannot read as a number, such as an empty box, gives 0.
    m_tendered = QLocale::c().toDouble(text);
    showChange();
}

void TGatheringFrm::showChange()
{
    ceReturn->setText(Money::Text(returnAmount()));
}

void TGatheringFrm::gatheringLeft()
{
    // CustomerDisplay is null when no display scope exists, so every use is guarded.
    if (CustomerDisplay)
        CustomerDisplay->ShowTendered(m_tendered);
    PublicObj->OpenCashBox();
}

// Compared as shown: a tender short of the shown due amount by a cent is refused silently.
void TGatheringFrm::atYesExecute()
{
    if (Money::Compare(m_tendered, m_due) < 0)
        return;
    if (CustomerDisplay)
        CustomerDisplay->ShowChange(returnAmount());
    // Set before accept, so the focus-out that closing may send to the tendered box does not open
    // the cash box again.
    m_closing = true;
    accept();
}

void TGatheringFrm::atNoExecute()
{
    if (CustomerDisplay)
        CustomerDisplay->Reset();
    m_closing = true;
    reject();
}

bool TGatheringFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the box is the cashier's move (Enter, Tab, a click), not the dialog closing.
    if (watched == ceGatheringAmount && event->type() == QEvent::FocusOut && !m_closing
        && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        gatheringLeft();
    // Selecting on focus-in lets the first keystroke replace the prefilled amount.
    if (watched == ceGatheringAmount && event->type() == QEvent::FocusIn)
        ceGatheringAmount->selectAll();
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Escape from any watched widget cancels through atNoExecute, which resets the display.
        // Consuming it keeps QDialog from rejecting a second time.
        if (key == Qt::Key_Escape) {
            atNoExecute();
            return true;
        }
        // Enter in the tendered box only moves to OK. Leaving the box shows the tender and opens
        // the cash box without confirming the sale.
        if (watched == ceGatheringAmount && IsEnterKey(event)) {
            btnYes->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
