/*
 * Runs the back-office main window: an MDI area that can show a background picture, one QAction
 * per entry of ActionDefs, menus laid out from MenuDefs, and a status bar for company, user and
 * warehouse. The constructor sets the MainFrm global and builds these. FormCreate then loads
 * captions from FunctionTree, enables actions by the user's rights, ensures the retail customer
 * exists and loads the background. Every action trigger goes through ExecuteAction, which checks a
 * few names and hands the rest to ActionOpeners::open. A database failure during setup calls
 * EndProgram, whose m_terminated flag the later steps and the close query check.
 */
#include "frame/MainFrm.h"

#include "frame/ActionOpeners.h"
#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "frame/FlashFrm.h"
#include "frame/GuideFrm.h"
#include "frame/LoginFrm.h"
#include "frame/MdiChild.h"
#include "frame/PendingStock.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/ProgramDir.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QSet>
#include <QStatusBar>
#include <QThread>
#include <QUrl>

TMainFrm *MainFrm = nullptr;

namespace {

const QString AdministratorName = QStringLiteral("管理员");
const QString DbFailureText = QStringLiteral("连接数据库失败！");

struct ActionDef
{
    const char *name;
    // An action with a null caption shows its name until LoadFunctionCaptions finds a FunctionTree
    // row for it.
    const char *caption;   // built-in caption; null: the action's own name
};

// The action list, in its order.
const ActionDef ActionDefs[] = {
    {"atUserList", "用户管理"}, {"atUserRight", "用户权限设置"}, {"atClearData", "清空数据"},
    {"atBackup", "备份与恢复"}, {"atCompany", nullptr}, {"atDepartment", nullptr},
    {"atUnit", nullptr}, {"atMaterial", nullptr}, {"atProvider", nullptr}, {"atCustomer", nullptr},
    {"atInType", nullptr}, {"atOutType", nullptr}, {"atPurchaseOrder", nullptr},
    {"atPurchaseOrderSearch", nullptr}, {"atPurchaseIn", nullptr}, {"atPurchaseInHangSearch", nullptr},
    {"atPurchaseInSearch", nullptr}, {"atPayOut", nullptr}, {"atPayOutSearch", nullptr},
    {"atTotalByProvider", nullptr}, {"atTotalByMaterial", nullptr}, {"atTotalByMaterialAll", nullptr},
    {"atSaleOrder", nullptr}, {"atSaleOrderSearch", nullptr}, {"atSaleOut", nullptr},
    {"atSaleOutHangSearch", nullptr}, {"atSaleOutSearch", nullptr}, {"atPayIn", nullptr},
    {"atPayInSearch", nullptr}, {"atTotalByCustomer", nullptr}, {"atTotalByProduct", nullptr},
    {"atTotalByProductAll", nullptr}, {"atStoreIn", nullptr}, {"atStoreInHangSearch", nullptr},
    {"atStoreInSearch", nullptr}, {"atStoreInTotal", nullptr}, {"atStoreOut", nullptr},
    {"atStoreOutHangSearch", nullptr}, {"atStoreOutSearch", nullptr}, {"atStoreOutTotal", nullptr},
    {"atStoreSearch", nullptr}, {"atStoreCheck", nullptr}, {"atStoreCheckSearch", nullptr},
    {"atChangePrice", nullptr}, {"atChangePriceSearch", nullptr}, {"atTransfer", nullptr},
    {"atTransferInSearch", nullptr}, {"atTransferOutSearch", nullptr}, {"atIOSReport", nullptr},
    {"atOption", "系统参数..."}, {"atSalePos", nullptr}, {"atMember", nullptr}, {"atOperator", nullptr},
    {"atTypeTree", nullptr}, {"atCashIncome", nullptr}, {"atCashOutgo", nullptr},
    {"atCashSearch", nullptr}, {"atStoreFullCheck", nullptr}, {"atSellerTotal", nullptr},
};

// Enabled for the administrator even without a warehouse.
const char *const AdministrationActions[] = {
    "atUserList", "atUserRight", "atClearData", "atBackup", "atDepartment", "atOption",
};

// Actions without a window: they do nothing.
const char *const ActionsWithoutHandler[] = {"atTotalByMaterialAll", "atTotalByProductAll"};

struct MenuDef
{
    const char *title;
    // buildMenus splits these on spaces: "|" becomes a separator, an "@" name one of its local
    // entries, and any other name the action TMainFrm::action finds.
    const char *entries;   // action names and "@" entries that are not actions; "|" separates
};

// A menu shows the same QAction that drives the guide's buttons, so enabling or disabling it
// affects both.
const MenuDef MenuDefs[] = {
    {"系统管理(&M)", "@relogin @changePwd | atUserList atUserRight | atClearData atBackup | atOption | @exit"},
    {"基础资料(&T)", "atCompany atDepartment | atTypeTree atUnit atMaterial"},
    {"采购管理(&P)", "atProvider | atPurchaseOrder atPurchaseOrderSearch | atPurchaseIn atPurchaseInHangSearch "
                    "atPurchaseInSearch | atPayOut atPayOutSearch | atTotalByProvider atTotalByMaterial"},
    {"销售管理(&S)", "atCustomer atMember atOperator | atSaleOrder atSaleOrderSearch | atSaleOut "
                    "atSaleOutHangSearch atSaleOutSearch | atPayIn atPayInSearch | atTotalByCustomer "
                    "atTotalByProduct atSellerTotal"},
    {"入库管理(&R)", "atInType | atStoreIn atStoreInHangSearch atStoreInSearch | atStoreInTotal"},
    {"出库管理(&C)", "atOutType | atStoreOut atStoreOutHangSearch atStoreOutSearch | atStoreOutTotal"},
    {"库存管理(&K)", "atStoreSearch | atStoreCheck atStoreFullCheck atStoreCheckSearch | atChangePrice "
                    "atChangePriceSearch | atTransfer atTransferInSearch atTransferOutSearch | atIOSReport"},
    {"现金管理(X)", "atCashIncome atCashOutgo atCashSearch"},
    {"帮助(&H)", "@help | @about"},
};

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// N is deduced from the array, so callers pass the fixed lists directly; names compare
// case-insensitively.
template <size_t N>
bool isOneOf(const QString &name, const char *const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return sameName(name, n); });
}

// The main window's client area, with the background picture centred and not stretched.
class BackgroundArea : public QMdiArea
{
public:
    using QMdiArea::QMdiArea;

    QPixmap picture;

protected:
    // The MDI background is painted first, then the picture at its own size centred on the
    // viewport and clipped if larger. Example: an 800×600 picture in a 1000×700 viewport, whose
    // centre is (499,349), is drawn from (100,50).
    void paintEvent(QPaintEvent *event) override
    {
        QMdiArea::paintEvent(event);
        if (picture.isNull())
            return;
        QPainter painter(viewport());
        QRect target = picture.rect();
        target.moveCenter(viewport()->rect().center());
        painter.drawPixmap(target.topLeft(), picture);
    }
};

} // namespace

TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    // Code called from the creation handler may already reach the window through its global.
    MainFrm = this;
    setWindowTitle(QStringLiteral("VelmarPOS后台管理"));
    mdiArea = new BackgroundArea(this);
    setCentralWidget(mdiArea);
    // Registered before any child is made, so children open inside this area.
    TMdiChildFrm::setMdiArea(mdiArea);
    buildActions();
    buildMenus();
    buildStatusBar();
    // FormCreate runs last because it fills the actions, status labels and background built above.
    runGuarded([this] { FormCreate(); });
}

TMainFrm::~TMainFrm()
{
    // Clears the global only while it still points here.
    if (MainFrm == this)
        MainFrm = nullptr;
}

// A linear, case-insensitive search over the ActionDefs actions only. "@" entries and the guide
// entry are not found, and an unknown name gives null.
QAction *TMainFrm::action(const QString &name) const
{
    for (QAction *candidate : m_actions)
        if (candidate->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return nullptr;
}

void TMainFrm::buildActions()
{
    for (const ActionDef &def : ActionDefs) {
        const QString name = QLatin1String(def.name);
        auto *act = new QAction(def.caption ? QString::fromUtf8(def.caption) : name, this);
        act->setObjectName(name);
        // The name is captured by value, so each action passes its own name to ExecuteAction.
        connect(act, &QAction::triggered, this, [this, name] { ExecuteAction(name); });
        m_actions.append(act);
    }
}

void TMainFrm::buildMenus()
{
    QHash<QString, QAction *> entries;
    // A generic lambda, so each handler keeps its own type; the entry is stored under its "@" key
    // for the menu pass below.
    auto entry = [&](const char *key, const QString &caption, auto handler) {
        auto *act = new QAction(caption, this);
        connect(act, &QAction::triggered, this, handler);
        entries.insert(QLatin1String(key), act);
    };
    entry("@relogin", QStringLiteral("重新登录"), [this] { btnReloginClick(); });
    entry("@changePwd", QStringLiteral("更改密码"), [this] { btnChangePwdClick(); });
    entry("@exit", QStringLiteral("退出"), [this] { close(); });
    entry("@help", QStringLiteral("用户指南(&U)..."), [this] { btnHelpClick(); });
    entry("@about", QStringLiteral("关于(&A)..."), [this] { btnAboutClick(); });

    for (const MenuDef &def : MenuDefs) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(def.title));
        // SkipEmptyParts drops the empty pieces left by double spaces.
        const QStringList names = QString::fromUtf8(def.entries).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &name : names) {
            if (name == QLatin1String("|"))
                menu->addSeparator();
            else
                menu->addAction(name.startsWith(QLatin1Char('@')) ? entries.value(name) : action(name));
        }
    }
    // The guide is a bare menu-bar action, not a menu.
    bbtnGuide = menuBar()->addAction(QStringLiteral("导航(&G)"));
    connect(bbtnGuide, &QAction::triggered, this, [this] { bbtnGuideClick(); });
}

void TMainFrm::buildStatusBar()
{
    bsCustomer = new QLabel(this);
    bsUser = new QLabel(this);
    bsDepartment = new QLabel(this);
    for (QLabel *label : {bsCustomer, bsUser, bsDepartment}) {
        label->setMinimumWidth(160);
        statusBar()->addWidget(label);
    }
}

// Each database step may call EndProgram, and the m_terminated checks stop setup there so no
// further query runs on a failed connection.
void TMainFrm::FormCreate()
{
    LoadFunctionCaptions();
    if (m_terminated)
        return;
    ApplyUserRights();
    if (m_terminated)
        return;
    bsCustomer->setText(PublicObj->CompanyName);
    showUserAndDepartment();
    PublicObj->LoadOptions();
    EnsureRetailCustomer();
    loadBackgroundPicture();
}

void TMainFrm::showUserAndDepartment()
{
    bsUser->setText(PublicObj->UserName);
    // With no warehouse, 无 is shown inside the brackets.
    const QString department = PublicObj->DepartmentName.isEmpty() ? QStringLiteral("无") : PublicObj->DepartmentName;
    bsDepartment->setText(QStringLiteral("当前仓库【") + department + QStringLiteral("】"));
}

void TMainFrm::terminateOnDbFailure()
{
    Dialogs::error(DbFailureText, this, QStringLiteral("错误"));
    EndProgram();
}

void TMainFrm::EndProgram()
{
    // Set first, so FormCloseQuery, reached through close(), returns true without asking.
    m_terminated = true;
    // Ends the program at once: the window closes without the exit question and a running
    // message loop ends (exit() outside a loop would make every later loop return at once).
    close();
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(1);
}

void TMainFrm::LoadFunctionCaptions()
{
    RecordsetPtr functions;
    try {
        Query &query = CommonDm->qryPublic;
        query.close();
        query.setSql(QStringLiteral("select * from FunctionTree order by number"));
        query.open();
        functions = query.recordset();
    } catch (const std::exception &) {
        terminateOnDbFailure();
        return;
    }
    // The first row of an action, in number order, gives its caption and hint.
    QHash<QString, int> firstRow;
    for (int row = 0; row < functions->recordCount(); ++row) {
        functions->moveTo(row);
        // Names are lowercased on both sides for case-insensitive matching. Example: with atUnit
        // at rows 3 and 8, row 3 sets its caption.
        const QString name = functions->text(QStringLiteral("Action_Name")).toLower();
        if (!firstRow.contains(name))
            firstRow.insert(name, row);
    }
    for (QAction *act : m_actions) {
        const auto found = firstRow.constFind(act->objectName().toLower());
        // An action without a row keeps its built-in caption and gets no hint.
        if (found == firstRow.cend())
            continue;
        functions->moveTo(*found);
        const QString hint = functions->text(QStringLiteral("Hint"));
        act->setText(functions->text(QStringLiteral("Function_Name")));
        act->setToolTip(hint);
        act->setStatusTip(hint);
    }
}

// The administrator is recognised by name alone. Without a warehouse the administrator keeps only
// the AdministrationActions, and with one every action. Other users get nothing without a
// warehouse; otherwise they get just the actions uv_UserFunction grants for this warehouse or for
// all (a null Department_ID). Each setEnabled emits QAction::changed, which the guide's buttons
// follow.
void TMainFrm::ApplyUserRights()
{
    const bool hasDepartment = !PublicObj->DepartmentID.isEmpty();
    if (PublicObj->UserName == AdministratorName) {
        for (QAction *act : m_actions)
            act->setEnabled(hasDepartment || isOneOf(act->objectName(), AdministrationActions));
        return;
    }
    if (!hasDepartment) {
        for (QAction *act : m_actions)
            act->setEnabled(false);
        return;
    }
    QSet<QString> allowed;
    try {
        Query &query = CommonDm->qryPublic;
        query.close();
        // Both IDs are quoted through Sql::quoted before going into the text.
        query.setSql(QStringLiteral(" select distinct Action_Name  from uv_UserFunction  where User_ID=")
                     + Sql::quoted(PublicObj->UserID) + QStringLiteral(" and (Department_ID is Null or Department_ID=")
                     + Sql::quoted(PublicObj->DepartmentID) + QStringLiteral(")"));
        query.open();
        Recordset &rights = query.rs();
        for (rights.first(); !rights.eof(); rights.next())
            allowed.insert(rights.text(QStringLiteral("Action_Name")).toLower());
    } catch (const std::exception &) {
        terminateOnDbFailure();
        return;
    }
    // An action with no granted row is disabled.
    for (QAction *act : m_actions)
        act->setEnabled(allowed.contains(act->objectName().toLower()));
}

// Looks up the retail customer by its ID and inserts it with number 0 when absent.
void TMainFrm::EnsureRetailCustomer()
{
    try {
        Query &query = CommonDm->qryPublic;
        query.close();
        query.setSql(QStringLiteral("select * from Customer where Customer_ID=") + Sql::quoted(PublicObj->RetailCustomerID));
        query.open();
        if (!query.rs().isEmpty())
            return;
        query.close();
        query.setSql(QStringLiteral(" Insert into Customer(Customer_ID,Customer_No,Customer_Name,Customer_Type)Values(")
                     + Sql::quoted(PublicObj->RetailCustomerID) + QStringLiteral(",'0','零售','客户')"));
        query.execSql();
    } catch (const std::exception &) {
        // The retail customer is made again at the next start.
    }
}

QString TMainFrm::LoadBackground()
{
    return Settings::value(Settings::BackGroundKey).toString();
}

void TMainFrm::SaveBackground(const QString &fileName)
{
    Settings::setValue(Settings::BackGroundKey, fileName);
}

// The cast holds because the constructor always makes mdiArea a BackgroundArea.
const QPixmap &TMainFrm::imgBackGround() const
{
    return static_cast<BackgroundArea *>(mdiArea)->picture;
}

void TMainFrm::loadBackgroundPicture()
{
    const QString fileName = LoadBackground();
    if (fileName.isEmpty())
        return;
    QPixmap picture;
    // An unreadable file also clears the stored name, so later starts do not try it again.
    if (!picture.load(fileName)) {
        SaveBackground(QString());
        return;
    }
    auto *area = static_cast<BackgroundArea *>(mdiArea);
    area->picture = picture;
    // Repaints at once with the new picture.
    area->viewport()->update();
}

// Order matters: names without a window return first, purchase-in needs a warehouse, and a backup
// needs the database on this computer and every child closed before the opener runs. Refusals are
// thrown as AppException.
void TMainFrm::ExecuteAction(const QString &name)
{
    if (isOneOf(name, ActionsWithoutHandler))
        return;
    if (sameName(name, "atPurchaseIn") && PublicObj->DepartmentID.isEmpty())
        throw AppException(QStringLiteral("未登录到仓库，无法进行此操作！"));
    if (sameName(name, "atBackup")) {
        checkBackupServer();
        // Each child with unsaved changes asks first, as when the program ends.
        if (!AskMdiChildrenToClose())
            return;
        CloseAllMdiChildren();
    }
    ActionOpeners::open(name);
}

void TMainFrm::checkBackupServer() const
{
    // The server name is compared without its instance part: pc01\inst becomes PC01 and is checked
    // against the uppercased local computer name.
    QString server = CommonDm->ReadServerName().toUpper();
    const qsizetype separator = server.indexOf(QLatin1Char('\\'));
    if (separator >= 0)
        server.truncate(separator);
    if (server != TCommonDm::LocalComputerName().toUpper())
        throw AppException(QStringLiteral("数据库不在本机上，无法进行备份与恢复！"));
}

void TMainFrm::ShowStoreAlarm()
{
    ActionOpeners::open(QStringLiteral("ShowStoreAlarm"));
}

// Any error from the pending stock queue is dropped, so showing the window or a relogin goes on.
void TMainFrm::RunStockQueue()
{
    try {
        PendingStock::RunQueue();
    } catch (const std::exception &) {
    }
}

void TMainFrm::WMShowGuide()
{
    // Open children are cascaded first, then the guide is shown at the area's top left. When the
    // guide has no MDI frame, it is moved in global coordinates instead.
    mdiArea->cascadeSubWindows();
    ShowMdiChild(GuideFrm);
    if (QMdiSubWindow *frame = GuideFrm->subWindow())
        frame->move(0, 0);
    else
        GuideFrm->move(mapToGlobal(mdiArea->geometry().topLeft()));
}

void TMainFrm::bbtnGuideClick()
{
    // Queued, so the guide appears after the menu-bar click has been handled.
    QMetaObject::invokeMethod(this, [this] { WMShowGuide(); }, Qt::QueuedConnection);
}

// Cancelling the login leaves the session as it was. After a new login, children are closed before
// rights are applied, then the same steps as the first show run.
void TMainFrm::btnReloginClick()
{
    TLoginFrm login;
    if (login.exec() != QDialog::Accepted)
        return;
    showUserAndDepartment();
    CloseAllMdiChildren();
    ApplyUserRights();
    if (m_terminated)
        return;
    RunStockQueue();
    WMShowGuide();
    if (PublicObj->IsShowAlarm)
        ShowStoreAlarm();
}

void TMainFrm::btnChangePwdClick()
{
    ActionOpeners::open(QStringLiteral("btnChangePwd"));
}

void TMainFrm::btnHelpClick()
{
    const QString fileName = programDir() + QStringLiteral("StoreHelp.chm");
    if (!QFile::exists(fileName))
        throw AppException(QStringLiteral("找不到帮助文件！"));
    Dialogs::openUrl(QUrl::fromLocalFile(fileName));
}

void TMainFrm::btnAboutClick()
{
    TFlashFrm about;
    about.exec();
}

// m_shown limits FormShow to the first show; later shows, such as restoring the window, skip it.
void TMainFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TMainFrm::FormShow()
{
    RunStockQueue();
    WMShowGuide();
    if (PublicObj->IsShowAlarm)
        runGuarded([this] { ShowStoreAlarm(); });
    // Queued so maximising happens after the current show finishes.
    QMetaObject::invokeMethod(this, [this] { showMaximized(); }, Qt::QueuedConnection);
}

// After EndProgram the window closes at once. Otherwise each child with unsaved changes is asked
// first, then the user confirms.
bool TMainFrm::FormCloseQuery()
{
    if (m_terminated)
        return true;
    if (!AskMdiChildrenToClose())
        return false;
    return Dialogs::ask(QStringLiteral("真的要退出VelmarPOS后台管理吗？"), QStringLiteral("退出系统"), this);
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
