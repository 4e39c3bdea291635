/*
 * A single-payment window over table Pay. FormCreate builds the editors, loads the partner list
 * and opens an empty set with the condition 1>1. atNewExecute reopens that empty set and appends a
 * row, and qrySingleAfterInsert fills the row's defaults. The editors write into the current row
 * through setPayValue, and refreshEditors copies the row back into the editors while m_refreshing
 * makes those writes no-ops. Saving runs CheckPayment, DrawFlowNumber and SavePayment in that
 * order; m_saveStep must settle any earlier outcome before a save, a new payment or a close.
 */
#include "documents/PayFrm.h"

#include "frame/StoreProcedures.h"
#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/Money.h"
#include "platform/AppException.h"
#include "platform/GuidText.h"
#include "platform/KeyPreview.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

TPayFrm::TPayFrm(const PayKind &kind, QWidget *parent) : TMdiChildFrm(parent), m_kind(kind)
{
    setWindowTitle(kind.payType);
}

Qt::WindowFlags TPayFrm::subWindowFlags() const
{
    // No maximize button is offered, matching the fixed size set in buildWindow.
    return Qt::SubWindow | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

// ---------------------------------------------------------------- creation

void TPayFrm::FormCreate()
{
    buildWindow();
    // FPayType must be set before any row is appended, because qrySingleAfterInsert copies it into
    // Pay_Type.
    FPayType = m_kind.payType;
    runGuarded([this] {
        LoadLookups();
        // 1>1 matches no row, so the window starts with an empty payment set.
        OpenPays(QStringLiteral("1>1"));
    });
    // The editors and Save stay disabled until New appends a row.
    setEditing(false);
}

void TPayFrm::buildWindow()
{
    atNew = MakeWindowAction(this, QStringLiteral("新增(N)"), QStringLiteral("Ctrl+N"), &TPayFrm::atNewExecute);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TPayFrm::atSaveExecute);
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *action : {atNew, atSave, atClose})
        toolBar->addAction(action);
    layout->addWidget(toolBar);

    pnlEditor = new QWidget(this);
    auto *grid = new QGridLayout(pnlEditor);
    ddePayNo = new QLineEdit(pnlEditor);
    ddePayNo->setReadOnly(true);
    // The pay number is read-only and drawn by a stored procedure; its background takes the window
    // colour so it looks inert.
    QPalette grey = ddePayNo->palette();
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    ddePayNo->setPalette(grey);

    ddePayDate = new DateBox(m_kind.dateName, pnlEditor);
    ddePayDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A date change goes straight into the row; setPayValue drops it while refreshEditors is
    // filling the box.
    connect(ddePayDate, &DateBox::valueChanged, this,
            [this](const QDate &date) { setPayValue(QStringLiteral("Pay_Date"), DateBox::FieldValue(date)); });

    // The combo stores Customer_ID as item data; activated writes that id, not the shown number.
    dlcbCustomerNo = new LookupCombo(QStringLiteral("Customer_ID"), QStringLiteral("Customer_No"),
                                     QStringLiteral("Customer_Name"),
                                     {QStringLiteral("客户编码"), QStringLiteral("客户名称")}, pnlEditor);
    dlcbCustomerNo->setMinimumWidth(110);
    dlcbCustomerName = dlcbCustomerNo->nameBox();
    connect(dlcbCustomerNo, &QComboBox::activated, this,
            [this](int index) { setPayValue(QStringLiteral("Customer_ID"), dlcbCustomerNo->itemData(index)); });

    ddeAmount = new NumberBox(QStringLiteral("金额"), pnlEditor);
    ddeAmount->setDecimals(2);
    // Negative amounts are allowed by the box; only an amount equal to zero is refused by
    // CheckPayment.
    ddeAmount->setRange(-1e9, 1e9);
    ddeAmount->setButtonSymbols(QAbstractSpinBox::NoButtons);
    ddeAmount->setPrefix(QStringLiteral("￥"));
    connect(ddeAmount, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { setPayValue(QStringLiteral("Amount"), value); });

    ddeRemark = new QLineEdit(pnlEditor);
    connect(ddeRemark, &QLineEdit::textEdited, this,
            [this](const QString &text) { setPayValue(QStringLiteral("Remark"), text); });

    auto *partnerRow = new QHBoxLayout;
    partnerRow->addWidget(dlcbCustomerNo);
    partnerRow->addWidget(dlcbCustomerName, 1);
    grid->addWidget(new QLabel(QStringLiteral("单号："), pnlEditor), 0, 0);
    grid->addWidget(ddePayNo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期："), pnlEditor), 1, 0);
    grid->addWidget(ddePayDate, 1, 1);
    grid->addWidget(new QLabel(m_kind.partnerLabel, pnlEditor), 2, 0);
    grid->addLayout(partnerRow, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("金额："), pnlEditor), 3, 0);
    grid->addWidget(ddeAmount, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注："), pnlEditor), 4, 0);
    grid->addWidget(ddeRemark, 4, 1);
    layout->addWidget(pnlEditor, 1);

    // Only these four editors get the Enter-as-Tab filter, so Enter in the remark is left to the
    // line edit.
    for (QWidget *editor : std::initializer_list<QWidget *>{ddePayNo, ddePayDate, dlcbCustomerNo, ddeAmount})
        editor->installEventFilter(this);
    // The fixed size pairs with the fixed-size dialog hint in subWindowFlags.
    setFixedSize(352, 216);
}

// Enter moves on as Tab does in every editor but the remark.
bool TPayFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is consumed and focus moves on only for widgets other than the remark; every other
    // event goes to the base filter.
    if (IsEnterKey(event) && watched != ddeRemark && watched->isWidgetType()) {
        focusNextChild();
        return true;
    }
    return TMdiChildFrm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- look-ups and payment set

void TPayFrm::LoadLookups()
{
    try {
        // Any std::exception from the partner query becomes one query-failed message.
        qryCustomer = CommonDm->ADOCnt.query(m_kind.partnerSql);
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("查询数据失败，请检查服务器是否已启动！"));
    }
    // The combo gets a raw pointer, while qryCustomer keeps ownership of the recordset.
    dlcbCustomerNo->setRows(qryCustomer.get());
}

void TPayFrm::OpenPays(const QString &condition)
{
    // An empty condition leaves the current set and its editors untouched.
    if (condition.isEmpty())
        return;
    // The condition is appended to the SQL as given.
    qrySingle = DataManage->OpenQuery(QStringLiteral("select * from Pay Where ") + condition);
    // Each open yields a new recordset, so the insert hook and signal connections are attached
    // again.
    attachPays();
}

void TPayFrm::attachPays()
{
    // The hook runs on append, so every new row gets its defaults before the editors show it.
    qrySingle->setOnNewRecord([this](Recordset &pay) { qrySingleAfterInsert(pay); });
    connect(qrySingle.get(), &Recordset::reset, this, &TPayFrm::refreshEditors);
    connect(qrySingle.get(), &Recordset::rowAppended, this, &TPayFrm::refreshEditors);
    connect(qrySingle.get(), &Recordset::currentChanged, this, &TPayFrm::refreshEditors);
    refreshEditors();
}

// ---------------------------------------------------------------- editors

void TPayFrm::refreshEditors()
{
    // Filling the boxes fires their change signals; m_refreshing turns the resulting setPayValue
    // calls into no-ops, so showing a row never edits it.
    m_refreshing = true;
    // With no set, an empty set or no current record, every box is cleared to an empty value.
    const bool hasRow = qrySingle && !qrySingle->isEmpty() && qrySingle->recNo() >= 0;
    auto value = [&](const char *field) { return hasRow ? qrySingle->value(QLatin1String(field)) : QVariant(); };
    ddePayNo->setText(value("Pay_No").toString());
    ddePayDate->setValue(value("Pay_Date").toDate());
    dlcbCustomerNo->showKey(value("Customer_ID"));
    ddeAmount->setValue(Money::Shown(value("Amount").toDouble()));
    ddeRemark->setText(value("Remark").toString());
    m_refreshing = false;
}

void TPayFrm::setPayValue(const QString &field, const QVariant &value)
{
    // Writes are dropped during a refresh, before any set is open, or when the set has no row.
    if (m_refreshing || !qrySingle || qrySingle->isEmpty())
        return;
    qrySingle->setValue(field, value);
}

void TPayFrm::setEditing(bool on)
{
    atSave->setEnabled(on);
    pnlEditor->setEnabled(on);
}

bool TPayFrm::CanClose()
{
    // Close is confirmed only after the save step settles; if that fails, the pending-changes
    // question is never asked.
    return m_saveStep.ResolveBeforeClose() && PublicObj->ConfirmClose(this, windowTitle(), qrySingle.get());
}

// ---------------------------------------------------------------- New payment

void TPayFrm::atNewExecute()
{
    // A true result from the save step stops the new payment, as it does for Save.
    if (m_saveStep.Resolve())
        return;
    // The user is asked only when the current set has unsaved changes, and a No keeps it.
    if (qrySingle && PublicObj->HasPendingChanges(qrySingle.get())
        && !Dialogs::ask(QStringLiteral("当前单据未保存，真的要重新开单吗？"), QStringLiteral("提示"), this))
        return;
    OpenPays(QStringLiteral("1>1"));
    // The append fires the insert hook and the post keeps the defaulted row, so the editors can
    // show it straight away.
    qrySingle->append();
    qrySingle->post();
    refreshEditors();
    setEditing(true);
    ddePayNo->setFocus();
}

// A row whose number cannot be drawn is dropped, so no payment without number is kept.
void TPayFrm::qrySingleAfterInsert(Recordset &pay)
{
    // The id is set before the number is drawn, so the row has a key even while the stored
    // procedure runs.
    pay.setValue(QStringLiteral("Pay_ID"), NewGuidText());
    try {
        pay.setValue(QStringLiteral("Pay_No"), StoreProcedures::CreateCustCode(m_kind.codeType));
    } catch (...) {
        pay.cancel();
        throw;
    }
    pay.setValue(QStringLiteral("Pay_Date"), QDate::currentDate());
    pay.setValue(QStringLiteral("Pay_Type"), FPayType);
    // The amount starts at zero, which CheckPayment refuses, so a payment is never saved without
    // an amount being typed.
    pay.setValue(QStringLiteral("Amount"), 0.0);
    pay.setValue(QStringLiteral("Creator"), PublicObj->UserName);
    pay.setValue(QStringLiteral("Create_Time"), QDateTime::currentDateTime());
}

// ---------------------------------------------------------------- Save payment

void TPayFrm::atSaveExecute()
{
    // Save's enabled state doubles as the editing flag, so a disabled Save stops here even when
    // called directly.
    if (!qrySingle || qrySingle->isEmpty() || !atSave->isEnabled() || m_saveStep.Resolve())
        return;
    // What the boxes show is what is saved; a box that shows nothing refuses.
    setPayValue(QStringLiteral("Pay_Date"), ddePayDate->value());
    // The amount box always shows a number, so its value is written even when it was never edited.
    setPayValue(QStringLiteral("Amount"), ddeAmount->value());
    // An open edit is posted so the checks read stored values rather than a half-edited row.
    if (qrySingle->state() != Recordset::State::Browse)
        qrySingle->post();
    // Checks run before the flow number is drawn, so a refused payment uses no flow number.
    CheckPayment();
    DrawFlowNumber();
    SavePayment();
}

void TPayFrm::CheckPayment()
{
    Recordset &pays = *qrySingle;
    const Recordset::Bookmark kept = pays.bookmark();
    // Rows are visited from the first; the first refusal throws and ends the check.
    for (pays.first(); !pays.eof(); pays.next()) {
        QString refusal;
        // A null and an empty Customer_ID both count as a missing partner.
        if (pays.isNull(QStringLiteral("Customer_ID")) || pays.text(QStringLiteral("Customer_ID")).isEmpty())
            refusal = m_kind.partnerMissing;
        else if (pays.isNull(QStringLiteral("Pay_Date")))
            refusal = ddePayDate->refusal();
        else if (Money::Compare(pays.number(QStringLiteral("Amount")), 0) == 0)
            refusal = QStringLiteral("金额不能等于零！");
        if (!refusal.isEmpty())
            throw AppException(refusal);
    }
    pays.gotoBookmark(kept);
}

// Drawn outside the save's transaction: a number of a failed save is not given back.
void TPayFrm::DrawFlowNumber()
{
    int flowNo = 0;
    try {
        // Any std::exception from the procedure becomes one flow-number message.
        flowNo = StoreProcedures::CreateFlowCode();
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("生成流水号失败！"));
    }
    // The number is written onto the current row through its own edit and post.
    qrySingle->edit();
    qrySingle->setValue(QStringLiteral("Flow_No"), flowNo);
    qrySingle->post();
}

// Through the shared save step: the row is marked as stored only after the commit, so a
// failed save stays pending; a number stored meanwhile by another payment is replaced; a
// commit whose outcome was lost is looked up before the next save, new payment or close.
void TPayFrm::SavePayment()
{
    const Recordset::Bookmark kept = qrySingle->bookmark();
    // The editor panel does not repaint while rows are saved; restore turns updates back on.
    pnlEditor->setUpdatesEnabled(false);
    // restore runs on both outcomes, so the bookmark and repainting are recovered whether the save
    // succeeds or fails.
    auto restore = [this, kept] {
        qrySingle->gotoBookmark(kept);
        pnlEditor->setUpdatesEnabled(true);
    };
    SaveStep::Save save;
    save.rows = {{QStringLiteral("Pay"), qrySingle}};
    save.numbering = DocumentVersion::Numbering::Pay;
    // After success the editors show the stored row and editing ends; the notice joins the success
    // text, any earlier number and the current Pay_No.
    save.saved = [this, restore](const QString &renumberedFrom) {
        restore();
        refreshEditors();
        setEditing(false);
        Dialogs::info(SaveStep::Notice(QStringLiteral("数据保存成功！"), renumberedFrom,
                                       qrySingle->text(QStringLiteral("Pay_No"))),
                      this);
    };
    // On failure only restore runs, so editing stays on and the same payment can be saved again.
    save.failed = restore;
    m_saveStep.Run(std::move(save));
}
