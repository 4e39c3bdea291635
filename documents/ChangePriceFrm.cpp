/*
 * Shows one stock row read from uv_Store and lets the user type a new price, while the new amount
 * and the difference follow each keystroke. The change itself runs usp_ChangePrice inside a
 * transaction. The constructor builds a two-column grid of captions and editors through addText
 * and addNumber, in which only the new-price box can be edited. LoadStore must run first: both the
 * price handler and atChangeExecute return at once while qryStore is unset or empty. After a
 * change succeeds, the row is read again through LoadStore, so every figure then shows the stored
 * state.
 */
#include "documents/ChangePriceFrm.h"

#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "frame/PendingStock.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/Money.h"
#include "platform/NameBox.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// MaxPrice bounds the one editable box, the new price. The read-only boxes get the wider
// MaxNumber, so a large stored quantity or amount shows as it is instead of being clamped by the
// spin box's range.
constexpr double MaxPrice = 99999999;
constexpr double MaxNumber = 1e15;

} // namespace

TChangePriceFrm::TChangePriceFrm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("存货调价"));
    atChange = MakeWindowAction(this, QStringLiteral("调价(T)"), QStringLiteral("Ctrl+T"), [this] { atChangeExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    m_fields = new QGridLayout;
    dedtMaterialNo = addText(QStringLiteral("商品编码："));
    dedtMaterialName = addText(QStringLiteral("商品名称："));
    // Colour and spec hand back their caption labels, so LoadStore can hide the caption together
    // with its editor.
    dedtColor = addText(QStringLiteral("颜色："), &lblColor);
    dedtSpec = addText(QStringLiteral("规格："), &lblSpec);
    dceQty = addNumber(new QDoubleSpinBox(this), QStringLiteral("库存数量："), 5);
    dcePastPrice = addNumber(new QDoubleSpinBox(this), QStringLiteral("原价格："), 5);
    dcePastAmount = addNumber(new QDoubleSpinBox(this), QStringLiteral("原金额："), 2);
    // The new price is created as a NumberBox and then laid out through addNumber with editable
    // true; the return value is dropped because ceNewPrice already holds the pointer.
    ceNewPrice = new NumberBox(QStringLiteral("现价格"), this);
    addNumber(ceNewPrice, QStringLiteral("现价格："), 5, true);
    ceNewAmount = addNumber(new QDoubleSpinBox(this), QStringLiteral("现金额："), 2);
    ceDifAmount = addNumber(new QDoubleSpinBox(this), QStringLiteral("差额："), 2);
    // Every change of the typed price recomputes the new amount and the difference; LoadStore
    // blocks this signal while it puts the stored price in.
    connect(ceNewPrice, &QDoubleSpinBox::valueChanged, this, &TChangePriceFrm::ceNewPricePropertiesEditValueChanged);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ActionButton(atChange, true));
    buttons->addWidget(ActionButton(atClose, true));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_fields);
    lblPending = new TPendingStockLabel(this);
    layout->addWidget(lblPending);
    layout->addLayout(buttons);
    // With a fixed size constraint the dialog takes its layout's size hint, so the rows LoadStore
    // hides do not leave empty space.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit *TChangePriceFrm::addText(const QString &label, QLabel **labelWidget)
{
    // Each call appends a row below the earlier ones, so the order of calls in the constructor is
    // the order on screen.
    const int row = m_fields->rowCount();
    auto *caption = new QLabel(label, this);
    auto *editor = new QLineEdit(this);
    editor->setReadOnly(true);
    editor->setFocusPolicy(Qt::NoFocus);
    editor->setMinimumWidth(200);
    ShowFromStart(editor);
    m_fields->addWidget(caption, row, 0);
    m_fields->addWidget(editor, row, 1);
    if (labelWidget)
        *labelWidget = caption;
    return editor;
}

QDoubleSpinBox *TChangePriceFrm::addNumber(QDoubleSpinBox *editor, const QString &label, int decimals, bool editable)
{
    const int row = m_fields->rowCount();
    editor->setDecimals(decimals);
    // An editable box is clamped to ±99999999 and a read-only one to ±1e15; setValue clamps any
    // value outside that range.
    editor->setRange(editable ? -MaxPrice : -MaxNumber, editable ? MaxPrice : MaxNumber);
    editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
    editor->setAlignment(Qt::AlignRight);
    // A read-only box also takes no focus, so Tab moves only between editable boxes, which here is
    // just the new price.
    editor->setReadOnly(!editable);
    if (!editable)
        editor->setFocusPolicy(Qt::NoFocus);
    m_fields->addWidget(new QLabel(label, this), row, 0);
    m_fields->addWidget(editor, row, 1);
    return editor;
}

void TChangePriceFrm::LoadStore(const QString &StoreID)
{
    // Visibility is applied on every load from the public settings; the caption and the editor are
    // switched together.
    lblColor->setVisible(PublicObj->ShowColor);
    dedtColor->setVisible(PublicObj->ShowColor);
    lblSpec->setVisible(PublicObj->ShowSpec);
    dedtSpec->setVisible(PublicObj->ShowSpec);
    FStoreID = StoreID;
    try {
        // The pending queue runs before the read, so the row shows its effect. A std::exception
        // from either call becomes the same server message.
        lblPending->RunQueue();
        qryStore = CommonDm->ADOCnt.query(QStringLiteral("select * from uv_Store where Store_ID=") + Sql::quoted(FStoreID));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("查询库存失败，请检查服务器是否已启动！"));
    }
    // qryStore has already been replaced by the empty set, so until a later load succeeds the
    // price handler and the change action do nothing. The editors keep what they showed before.
    if (qryStore->isEmpty())
        throw AppException(QStringLiteral("库存已不存在！"));
    qryStore->first();
    dedtMaterialNo->setText(qryStore->text(QStringLiteral("Material_No")));
    dedtMaterialName->setText(qryStore->text(QStringLiteral("Material_Name")));
    dedtColor->setText(qryStore->text(QStringLiteral("Color")));
    dedtSpec->setText(qryStore->text(QStringLiteral("Spec")));
    dceQty->setValue(qryStore->number(QStringLiteral("Qty")));
    dcePastPrice->setValue(qryStore->number(QStringLiteral("Price")));
    dcePastAmount->setValue(Money::Shown(qryStore->number(QStringLiteral("Amount"))));
    // The blocker lasts to the end of the method, so setting the stored price does not run the
    // handler. The new amount is instead set straight to the stored amount, and the difference to
    // 0.
    const QSignalBlocker quiet(ceNewPrice);
    ceNewPrice->setValue(qryStore->number(QStringLiteral("Price")));
    ceNewAmount->setValue(Money::Shown(qryStore->number(QStringLiteral("Amount"))));
    ceDifAmount->setValue(0);
}

// The amounts follow the typed price, in shown cents.
void TChangePriceFrm::ceNewPricePropertiesEditValueChanged()
{
    if (!qryStore || qryStore->isEmpty())
        return;
    // The product uses the stored quantity, not the read-only box, and is computed in long double.
    // Example: quantity 3 and price 2.5 give 7.5.
    const long double product = static_cast<long double>(qryStore->number(QStringLiteral("Qty"))) * ceNewPrice->value();
    ceNewAmount->setValue(Money::Shown(static_cast<double>(product)));
    // Both amounts as the dialog shows them, so the three figures add up to the cent.
    const long double difference = static_cast<long double>(ceNewAmount->value()) - dcePastAmount->value();
    ceDifAmount->setValue(Money::Shown(static_cast<double>(difference)));
}

void TChangePriceFrm::atChangeExecute()
{
    // With no row loaded there is nothing to change.
    if (!qryStore || qryStore->isEmpty())
        return;
    const double newPrice = ceNewPrice->value();
    // A negative price is refused here, although the box accepts values down to -MaxPrice.
    if (newPrice < 0)
        throw AppException(QStringLiteral("价格不能小于零！"));
    // The price is compared with the stored value, not with the old-price box. If nothing changed,
    // the user can still choose to go on.
    if (newPrice == qryStore->number(QStringLiteral("Price"))
        && !Dialogs::ask(QStringLiteral("价格无变化，是否继续操作？"), QStringLiteral("提示"), this))
        return;
    // When runChangePrice throws, the exception leaves before the success message and the reload.
    CommonDm->ADOCnt.runInTransaction([this] { runChangePrice(); });
    Dialogs::info(QStringLiteral("更改价格成功！"), this);
    // Reloading shows the stored outcome as the old price and amount, and resets the difference to
    // 0.
    LoadStore(FStoreID);
}

void TChangePriceFrm::runChangePrice()
{
    const RecordsetPtr rows = CommonDm->ADOCnt.query(
        QStringLiteral("select * from usp_ChangePrice(%1, %2, %3)")
            .arg(Sql::quoted(FStoreID), Sql::number(ceNewPrice->value()), Sql::quoted(PublicObj->UserName)));
    // An empty result or an empty Status counts as success; any other Status text becomes the
    // raised message.
    const QString status = rows->isEmpty() ? QString() : rows->text(QStringLiteral("Status"));
    if (!status.isEmpty())
        throw AppException(status);
}

void TChangePriceFrm::showEvent(QShowEvent *event)
{
    // Focus and selection go to the new price each time the dialog shows, so typing replaces the
    // whole value.
    QDialog::showEvent(event);
    ceNewPrice->setFocus();
    ceNewPrice->selectAll();
}
