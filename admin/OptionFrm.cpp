/*
 * Shows the single row of the Options table as check boxes on two tabs, with a COM port spin box
 * under the customer display option, and saves it in one transaction. The constructor builds both
 * tabs through page(). Each check box takes its column name as object name, and its toggled signal
 * writes into the row through setField. FormCreate then loads the row and enables the controls.
 * atSaveExecute writes the port, saves the row and reloads the program's options. done() closes
 * only after PublicObj->ConfirmClose agrees.
 */
#include "admin/OptionFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/WindowAction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Maps column names to captions; page() reads it with value(), so a name missing here gives a box
// with an empty caption.
const QHash<QString, QString> &Captions()
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Is_CancelinOrder"), QStringLiteral("往来单据按业务发生的顺序取消")},
        {QStringLiteral("Is_ShowAlarm"), QStringLiteral("显示库存报警")},
        {QStringLiteral("Is_AutoBarcode"), QStringLiteral("自动生成条码")},
        {QStringLiteral("Is_ModifyBarcode"), QStringLiteral("允许更改条码")},
        {QStringLiteral("Is_WholesaleClass"), QStringLiteral("支持多级批发价")},
        {QStringLiteral("Is_Promotion"), QStringLiteral("支持促销价")},
        {QStringLiteral("Is_SupportTicket"), QStringLiteral("支持小票打印机")},
        {QStringLiteral("Is_SupportDisplay"), QStringLiteral("支持顾客显示屏")},
        {QStringLiteral("Is_SupportBox"), QStringLiteral("支持钱箱(通过小票打印机驱动)")},
    };
    return captions;
}

// The port column has no check box; speDisplayCOM and atSaveExecute write it.
const QString DisplayCom = QStringLiteral("Display_COM");

} // namespace

TOptionFrm::TOptionFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("系统参数"));
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { atSaveExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    pgcOption = new QTabWidget(this);
    pgcOption->addTab(page({"Is_CancelinOrder", "Is_ShowAlarm", "Is_AutoBarcode", "Is_ModifyBarcode",
                            "Is_WholesaleClass", "Is_Promotion"},
                           false),
                      QStringLiteral("基本设置"));
    // Only this call passes withPort true and contains Is_SupportDisplay, so only it creates
    // speDisplayCOM, which FormCreate and atSaveExecute dereference.
    pgcOption->addTab(page({"Is_SupportTicket", "Is_SupportDisplay", "Is_SupportBox"}, true), QStringLiteral("外设设置"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ActionButton(atSave, true));
    buttons->addWidget(ActionButton(atClose, true));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcOption, 1);
    layout->addLayout(buttons);
    resize(420, 300);

    // Runs last because FormCreate needs every box in m_checks and speDisplayCOM already built.
    runGuarded([this] { FormCreate(); });
}

// Builds one tab. Boxes start disabled, so nothing can be toggled before a row is loaded, and they
// join m_checks in the order given.
QWidget *TOptionFrm::page(const QList<const char *> &fields, bool withPort)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    for (const char *name : fields) {
        const QString field = QString::fromLatin1(name);
        auto *box = new QCheckBox(Captions().value(field), widget);
        box->setObjectName(field);
        box->setEnabled(false);
        // The column name is captured by value, so each box keeps writing its own column.
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { setField(field, on); });
        layout->addWidget(box);
        m_checks.append(box);
        if (withPort && field == QStringLiteral("Is_SupportDisplay")) {
            speDisplayCOM = new WholeNumberBox(QStringLiteral("端口"), widget);
            // With range 1 to 8, a stored 0 or null is clamped and shown as 1.
            speDisplayCOM->setRange(1, 8);
            speDisplayCOM->setEnabled(false);
            connect(speDisplayCOM, &QSpinBox::valueChanged, this, [this](int port) { setField(DisplayCom, port); });
            auto *port = new QHBoxLayout;
            port->addSpacing(20);
            port->addWidget(new QLabel(QStringLiteral("端口： COM"), widget));
            port->addWidget(speDisplayCOM);
            port->addStretch();
            layout->addLayout(port);
        }
    }
    layout->addStretch();
    return widget;
}

// Linear search with a case-insensitive compare, so "is_showalarm" finds the Is_ShowAlarm box.
QCheckBox *TOptionFrm::checkBoxOf(const QString &field) const
{
    for (QCheckBox *box : m_checks)
        if (box->objectName().compare(field, Qt::CaseInsensitive) == 0)
            return box;
    return nullptr;
}

void TOptionFrm::FormCreate()
{
    try {
        // Any std::exception from opening becomes an AppException carrying the connection message.
        qryOption = DataManage->OpenQuery(QStringLiteral("select * from Options"));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    // With no row, the controls stay disabled and setField returns at its isEmpty check.
    if (qryOption->isEmpty())
        return;
    qryOption->first();
    // The controls show the row before they write into it.
    const RecordsetPtr shown = std::exchange(qryOption, nullptr);
    for (QCheckBox *box : m_checks) {
        box->setChecked(shown->flag(box->objectName()));
        box->setEnabled(true);
    }
    // A stored 0 shows as 1. The valueChanged fired here is dropped, because qryOption is null at
    // this point, so the row keeps 0 until atSaveExecute writes the spin's 1.
    speDisplayCOM->setValue(shown->value(DisplayCom).toInt());
    speDisplayCOM->setEnabled(true);
    qryOption = shown;
}

// Edits only when the value differs. Toggling a box back still posts again, because it compares
// with the row's current value, not the loaded one.
void TOptionFrm::setField(const QString &field, const QVariant &value)
{
    if (!qryOption || qryOption->isEmpty() || qryOption->value(field) == value)
        return;
    qryOption->edit();
    qryOption->setValue(field, value);
    qryOption->post();
}

void TOptionFrm::atSaveExecute()
{
    if (!qryOption)
        return;
    // Copies the spin value into the row even when no valueChanged reached it, as in the clamped
    // case at load.
    setField(DisplayCom, speDisplayCOM->value());
    try {
        // On failure the AppException skips the success message and LoadOptions, so the program's
        // options stay as they were.
        CommonDm->ADOCnt.runInTransaction([this] { DataManage->SaveDataSet(QStringLiteral("Options"), *qryOption); });
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("数据保存失败！"));
    }
    Dialogs::info(QStringLiteral("数据保存成功！"), this, QStringLiteral("提示"));
    PublicObj->LoadOptions();
}

void TOptionFrm::done(int result)
{
    // qryOption may still be null when the load failed; if ConfirmClose returns false, the dialog
    // stays open.
    if (!PublicObj->ConfirmClose(this, windowTitle(), qryOption.get()))
        return;
    QDialog::done(result);
}
