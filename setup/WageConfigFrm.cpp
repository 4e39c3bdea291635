#include "setup/WageConfigFrm.h"

#include "platform/AppException.h"
#include "platform/BusyWork.h"
#include "platform/DatabasePair.h"
#include "platform/SchemaStamp.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"
#include "platform/UiHooks.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWageConfigFrm *WageConfigFrm = nullptr;

namespace {

const QString Success = QStringLiteral("连接数据库成功！");
const QString OtherDataQuestion =
    QStringLiteral("数据库文件velmarERP_Data.MDF中保存着另一个数据库的数据，断开将用当前数据库覆盖它。是否继续？");

} // namespace

TWageConfigFrm::TWageConfigFrm(QWidget *parent) : QWidget(parent)
{
    WageConfigFrm = this;
    setWindowTitle(QStringLiteral("VelmarPOS配置数据库"));
    edtComputerName = new QLineEdit(this);
    connect(edtComputerName, &QLineEdit::textEdited, this, &TWageConfigFrm::upperCaseTyped);
    btnConnect = new QPushButton(QStringLiteral("连接(&L)"), this);
    btnDisconnect = new QPushButton(QStringLiteral("断开(&D)"), this);
    connect(btnConnect, &QPushButton::clicked, this, &TWageConfigFrm::btnConnectClick);
    connect(btnDisconnect, &QPushButton::clicked, this, &TWageConfigFrm::btnDisconnectClick);
    lblProgress = new QLabel(this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnDisconnect);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("指定数据库服务器的计算机名称："), this));
    layout->addWidget(edtComputerName);
    layout->addLayout(buttons);
    layout->addWidget(lblProgress);
    layout->addWidget(new QLabel(QStringLiteral("注意：只有数据库安装在本机上，才会自动配置。"), this));
    setFixedSize(400, 170);
    FormCreate();
}

TWageConfigFrm::~TWageConfigFrm()
{
    if (WageConfigFrm == this)
        WageConfigFrm = nullptr;
}

// The serial port of the customer display needs no control registered here: the cashier
// program opens the port itself.
void TWageConfigFrm::FormCreate()
{
    edtComputerName->setText(ReadServerName().toUpper());
}

void TWageConfigFrm::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TWageConfigFrm::FormClose()
{
    adocnt.close();
}

void TWageConfigFrm::upperCaseTyped(const QString &text)
{
    const int cursor = edtComputerName->cursorPosition();
    edtComputerName->setText(text.toUpper());
    edtComputerName->setCursorPosition(cursor);
}

QString TWageConfigFrm::LocalComputerName()
{
    return Settings::localComputerName();
}

QString TWageConfigFrm::ReadServerName()
{
    return Settings::readServerName();
}

// A name that could not be stored raises the reason (the file and why).
void TWageConfigFrm::WriteServerName(const QString &name)
{
    Settings::setMachineValue(Settings::ServerNameKey, name);
}

bool TWageConfigFrm::IsLocal() const
{
    const QString typed = edtComputerName->text();
    const QString computer = LocalComputerName().toUpper();
    if (typed == computer)
        return true;
    const qsizetype slash = typed.indexOf(QLatin1Char('\\'));
    return slash >= 0 && typed.left(slash) == computer;
}

ConnectionParams TWageConfigFrm::shopDatabase(const QString &name) const
{
    return ConnectionParams::fromServerName(name, Settings::databaseName(), Settings::dbUserName(), Settings::dbPassword());
}

// The server itself, without the shop's database: its maintenance database.
void TWageConfigFrm::openServer(const QString &name)
{
    adocnt.close();
    adocnt.setParams(DatabaseTools::maintenance(shopDatabase(name)));
    adocnt.open();
}

// The test query, under a statement time-out of 5 seconds (connecting waits 5 seconds too).
// The version comes first: a database of another version may well answer the query. One with
// neither the stamp nor the programs' tables (an empty database someone made) is none of theirs.
TWageConfigFrm::DatabaseState TWageConfigFrm::testDatabase(const QString &name, QString *failure) const
{
    try {
        Connection qryTest;
        qryTest.setParams(shopDatabase(name));
        qryTest.open();
        qryTest.execute(QStringLiteral("set statement_timeout = 5000"));
        if (qryTest.query(QStringLiteral("select (to_regclass('public.schemastamp') is null"
                                         " and to_regclass('public.company') is null)::int"))->value(0).toInt() == 1)
            return DatabaseState::NotOurs;
        if (!SchemaStamp::isCurrent(qryTest))
            return DatabaseState::OtherVersion;
        qryTest.query(QStringLiteral("select * from Company"));
        return DatabaseState::Usable;
    } catch (const DbException &error) {
        *failure = error.message();
        return DatabaseState::Unusable;
    }
}

bool TWageConfigFrm::databaseExists(const QString &name)
{
    return !adocnt.query(QStringLiteral("select 1 from pg_database where datname = ")
                         + Sql::quoted(shopDatabase(name).database))->isEmpty();
}

void TWageConfigFrm::btnConnectClick()
{
    const QString name = edtComputerName->text();
    const bool local = IsLocal();
    openServer(name);
    // A restore or detach cut short is put right first, so that the files beside the tool are
    // never attached while the shop's data waits under another name.
    DatabaseTools::recoverInterrupted(shopDatabase(name), DatabasePair::shopFiles());
    QString failure;
    const DatabaseState state = testDatabase(name, &failure);
    if (state == DatabaseState::Unusable) {
        if (!local)
            throw AppException(QStringLiteral("数据库服务器") + name + QStringLiteral("未配置好！"));
        // Only a database the server does not have is attached; an existing one is never replaced.
        if (databaseExists(name))
            throw AppException(failure);
        attach(name);
    }
    // Success is told only once the name is stored.
    WriteServerName(name);
    // The server is the shop's, but the programs will not log in to its database.
    if (state == DatabaseState::OtherVersion)
        throw AppException(connectedToOtherVersion(name, local));
    if (state == DatabaseState::NotOurs)
        throw AppException(connectedToNoShopDatabase(name, local));
    UiHooks::notify(Success, this);
}

QString TWageConfigFrm::connectedToOtherVersion(const QString &name, bool local) const
{
    const QString database = shopDatabase(name).database;
    const QString detach = local ? QStringLiteral("按“断开”把它保存到本工具目录中的数据库文件velmarERP_Data.MDF里，并从服务器上移除")
                                 : QStringLiteral("在数据库服务器所在的计算机上用本工具按“断开”把它保存到数据库文件里，并从服务器上移除");
    return QStringLiteral("已连接到数据库服务器") + name + QStringLiteral("，但")
        + SchemaStamp::otherVersion(QStringLiteral("其中的数据库") + database)
        + QStringLiteral("请继续使用建立它的那一版程序；或者") + detach
        + QStringLiteral("，再用“./velmar.sh resetdb”建立新的数据库。");
}

// Said as the message of another version says it: what was found, what was done, the ways on.
QString TWageConfigFrm::connectedToNoShopDatabase(const QString &name, bool local) const
{
    const QString database = shopDatabase(name).database;
    const QString attach = local ? QStringLiteral("再按“连接”，用本工具目录中的数据库文件velmarERP_Data.MDF建立数据库")
                                 : QStringLiteral("在数据库服务器所在的计算机上用本工具按“连接”建立数据库");
    return QStringLiteral("已连接到数据库服务器") + name + QStringLiteral("，但其中的数据库") + database
        + QStringLiteral("不是本系统的数据库（里面没有本系统的数据表），本系统的程序不能使用它。请把它改名或删除后，") + attach
        + QStringLiteral("；或者用“./velmar.sh resetdb”建立新的数据库（这将删除它）。");
}

void TWageConfigFrm::attach(const QString &name)
{
    const DatabasePair files = DatabasePair::shopFiles();
    if (!QFile::exists(files.dataFile()))
        throw AppException(QStringLiteral("找不到数据库文件velmarERP_Data.MDF，无法自动配置数据库！"));
    if (!QFile::exists(files.logFile()))
        throw AppException(QStringLiteral("找不到数据库日志文件velmarERP_Log.LDF，无法自动配置数据库！"));
    // Said as 连接 did it: no database was there, and none was made.
    const QString database = shopDatabase(name).database;
    const QString failure = QStringLiteral("连接数据库失败，未建立数据库") + database;
    bool attached = false;
    try {
        runLongWork([this, &name, &files, &failure, &attached] {
            attached = DatabaseTools::attach(shopDatabase(name), files,
                                             [this](const QString &text) { lblProgress->setText(text); }, failure);
        });
    } catch (const OtherVersionPair &) {
        throw AppException(failure + QStringLiteral("：")
                           + SchemaStamp::otherVersion(QStringLiteral("数据库文件") + files.dataFile() + QStringLiteral("中的数据库"))
                           + QStringLiteral("请用建立它的那一版程序连接；或者用“./velmar.sh resetdb”建立新的空数据库"
                                            "（这两个数据库文件不会被改动）。"));
    }
    // The database came back meanwhile (a failed 断开 puts it back, velmar.sh makes one): it is
    // the one to connect to, and the next 连接 tests it.
    if (!attached)
        throw AppException(QStringLiteral("数据库服务器") + name + QStringLiteral("上已经有了数据库") + database
                           + QStringLiteral("（是在本工具检查之后出现的），因此没有用数据库文件建立数据库，现有的数据库")
                           + database + QStringLiteral("没有被改动。请再按“连接”。"));
}

void TWageConfigFrm::btnDisconnectClick()
{
    if (!IsLocal())
        throw AppException(QStringLiteral("数据库服务器不在本地计算机，不允许进行断开操作"));
    const QString name = edtComputerName->text();
    openServer(name);
    if (DatabaseTools::holdsOtherData(shopDatabase(name), DatabasePair::shopFiles())
        && !UiHooks::ask(OtherDataQuestion, QStringLiteral("确认"), this))
        return;
    // The database goes into the files beside the tool first, verified; only then off the server.
    runLongWork([this, &name] {
        DatabaseTools::detach(shopDatabase(name), DatabasePair::shopFiles(),
                              [this](const QString &text) { lblProgress->setText(text); });
    });
    UiHooks::notify(QStringLiteral("已断开与数据库的连接！"), this);
}

// Both buttons stay disabled while the work runs, and come back whatever happened.
void TWageConfigFrm::runLongWork(const std::function<void()> &work)
{
    const auto setBusy = [this](bool busy) {
        btnConnect->setEnabled(!busy);
        btnDisconnect->setEnabled(!busy);
        edtComputerName->setEnabled(!busy);
        if (!busy)
            lblProgress->clear();
    };
    RunWhileBusy(setBusy, work);
}
