#include "checkout/CashFrm.h"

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
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Amount's column holds 13 digits before the point.
constexpr double AmountLimit = 1e13;

// The amount a text of the amount box stands for; raises its message when it is no amount.
double amountOfText(const QString &text)
{
    // Full-width digits of a Chinese input method count as digits; the box is never empty.
    QString plain = text.normalized(QString::NormalizationForm_KC).trimmed();
    plain.remove(QLatin1Char(','));
    if (plain.isEmpty())
        return 0;
    bool ok = false;
    const double amount = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(amount))
        throw AppException(QStringLiteral("金额必须是数字！"));
    if (amount >= AmountLimit)
        throw AppException(QStringLiteral("金额太大，不能超过9999999999999.99！"));
    return amount;
}

} // namespace

TCashFrm::TCashFrm(const QString &caption, int direction, QWidget *owner) : QDialog(owner), m_direction(direction)
{
    setWindowTitle(caption);
}

// ---------------------------------------------------------------- creation

void TCashFrm::FormCreate()
{
    buildWindow();
    setEditing(false);
    runGuarded([this] {
        OpenCash(QStringLiteral("1>1"));
        LoadSummaryList();
    });
}

void TCashFrm::buildWindow()
{
    atNew = MakeWindowAction(this, QStringLiteral("新增(N)"), QStringLiteral("Ctrl+N"), &TCashFrm::atNewExecute);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TCashFrm::atSaveExecute);
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { reject(); });

    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    for (QAction *action : {atNew, atSave, atClose})
        buttons->addWidget(ActionButton(action, true));
    buttons->addStretch();
    layout->addLayout(buttons);

    pnlEditor = new QWidget(this);
    auto *grid = new QGridLayout(pnlEditor);
    dcbSummary = new QComboBox(pnlEditor);
    dcbSummary->setEditable(true);
    dcbSummary->setInsertPolicy(QComboBox::NoInsert);
    connect(dcbSummary, &QComboBox::currentTextChanged, this,
            [this](const QString &text) { setCashValue(QStringLiteral("Summary"), text); });

    ddeAmount = new QLineEdit(pnlEditor);
    ddeAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    ddeRemark = new QLineEdit(pnlEditor);
    connect(ddeRemark, &QLineEdit::textEdited, this,
            [this](const QString &text) { setCashValue(QStringLiteral("Remark"), text); });

    grid->addWidget(new QLabel(QStringLiteral("摘要："), pnlEditor), 0, 0);
    grid->addWidget(dcbSummary, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("金额："), pnlEditor), 1, 0);
    grid->addWidget(ddeAmount, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注："), pnlEditor), 2, 0);
    grid->addWidget(ddeRemark, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(pnlEditor, 1);

    for (QWidget *editor : std::initializer_list<QWidget *>{dcbSummary, dcbSummary->lineEdit(), ddeAmount})
        editor->installEventFilter(this);
    setFixedSize(340, 170);
}

// Enter in the summary or amount box moves on as Tab does.
bool TCashFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (IsEnterKey(event) && watched->isWidgetType()) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Each earlier summary of the direction once, in the order read.
void TCashFrm::LoadSummaryList()
{
    Query &query = CommonDm->qryPublic;
    query.close();
    query.setSql(QStringLiteral("Select Summary from Cash where Direction=") + QString::number(m_direction));
    query.open();
    Recordset &rows = query.rs();
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString summary = rows.text(QStringLiteral("Summary"));
        if (!summary.isEmpty() && !SummaryList.contains(summary))
            SummaryList << summary;
    }
    // Adding items puts the first into the box; the box keeps what it showed.
    const QString shown = dcbSummary->currentText();
    dcbSummary->addItems(SummaryList);
    dcbSummary->setEditText(shown);
}

void TCashFrm::OpenCash(const QString &condition)
{
    if (condition.isEmpty())
        return;
    qrySingle = DataManage->OpenQuery(QStringLiteral("select * from Cash Where ") + condition);
    qrySingle->setOnNewRecord([this](Recordset &cash) { qrySingleAfterInsert(cash); });
    refreshEditors();
}

// ---------------------------------------------------------------- editors

void TCashFrm::refreshEditors()
{
    m_refreshing = true;
    const bool hasRow = qrySingle && !qrySingle->isEmpty() && qrySingle->recNo() >= 0;
    auto value = [&](const char *field) { return hasRow ? qrySingle->value(QLatin1String(field)) : QVariant(); };
    dcbSummary->setEditText(value("Summary").toString());
    ddeAmount->setText(Money::Text(value("Amount").toDouble()));
    ddeRemark->setText(value("Remark").toString());
    m_refreshing = false;
}

void TCashFrm::setCashValue(const QString &field, const QVariant &value)
{
    if (m_refreshing || !qrySingle || qrySingle->isEmpty())
        return;
    qrySingle->setValue(field, value);
}

void TCashFrm::setEditing(bool on)
{
    atSave->setEnabled(on);
    pnlEditor->setEnabled(on);
}

// ---------------------------------------------------------------- New entry

void TCashFrm::atNewExecute()
{
    if (m_saveStep.Resolve())
        return;
    if (qrySingle && PublicObj->HasPendingChanges(qrySingle.get())
        && !Dialogs::ask(QStringLiteral("当前单据未保存，真的要重新开单吗？"), QStringLiteral("提示"), this))
        return;
    OpenCash(QStringLiteral("1>1"));
    qrySingle->append();
    qrySingle->post();
    refreshEditors();
    setEditing(true);
    dcbSummary->setFocus();
}

// The entry's times are the database server's, as the till's sales are.
void TCashFrm::qrySingleAfterInsert(Recordset &cash)
{
    const QDateTime now = PublicObj->GetServerTime();
    cash.setValue(QStringLiteral("Cash_ID"), NewGuidText());
    cash.setValue(QStringLiteral("Direction"), m_direction);
    cash.setValue(QStringLiteral("Operate_Date"), now.date());
    cash.setValue(QStringLiteral("Summary"), QString());
    cash.setValue(QStringLiteral("Amount"), 0.0);
    cash.setValue(QStringLiteral("Creator"), PublicObj->UserName);
    cash.setValue(QStringLiteral("Create_Time"), now);
}

// ---------------------------------------------------------------- Save

void TCashFrm::atSaveExecute()
{
    if (!qrySingle || qrySingle->isEmpty() || !atSave->isEnabled() || m_saveStep.Resolve())
        return;
    PostEditors();
    CheckEntry();
    SaveEntry();
}

// The boxes' texts go into the entry; an amount box that holds no amount keeps the entry as it was.
void TCashFrm::PostEditors()
{
    const double amount = amountOfText(ddeAmount->text());
    qrySingle->setValue(QStringLiteral("Summary"), dcbSummary->currentText());
    qrySingle->setValue(QStringLiteral("Amount"), amount);
    qrySingle->setValue(QStringLiteral("Remark"), ddeRemark->text());
    if (qrySingle->state() != Recordset::State::Browse)
        qrySingle->post();
}

// A summary of blanks is a summary.
void TCashFrm::CheckEntry()
{
    if (qrySingle->text(QStringLiteral("Summary")).isEmpty())
        throw AppException(QStringLiteral("摘要必须填写！"));
    if (Money::Compare(qrySingle->number(QStringLiteral("Amount")), 0) <= 0)
        throw AppException(QStringLiteral("金额必须大于零！"));
}

// Through the shared save step: the entry counts as stored only once the commit returned, a
// failed save can be made again, and a commit whose outcome was lost is looked up before the
// next save, new entry or close.
void TCashFrm::SaveEntry()
{
    SaveStep::Save save;
    save.rows = {{QStringLiteral("Cash"), qrySingle}};
    save.saved = [this](const QString &) {
        refreshEditors();
        setEditing(false);
        Dialogs::info(QStringLiteral("数据保存成功！"), this);
    };
    m_saveStep.Run(std::move(save));
}

// ---------------------------------------------------------------- Closing

void TCashFrm::done(int result)
{
    if (!m_saveStep.ResolveBeforeClose() || !PublicObj->ConfirmClose(this, windowTitle(), qrySingle.get()))
        return;
    QDialog::done(result);
}
