/*
 * Builds the login dialog in code and fills it from the database. The constructor lays out banner,
 * user, password and warehouse fields; FormCreate then checks the schema stamp, reads UserList
 * (adding an administrator to an empty table) and Department, and fills both combos. Login by
 * button, Ctrl+L or the default key runs btnLoginClick, which finds the chosen user's row in
 * qryUser, verifies the password, copies user and warehouse fields into PublicObj and accepts.
 * Failures are thrown as AppException. Both queries stay open on CommonDm's connection because
 * login reads from their rows.
 */
#include "frame/LoginFrm.h"

#include "frame/CommonDm.h"
#include "frame/PasswordBox.h"
#include "frame/Public.h"
#include "frame/PosApplication.h"
#include "platform/AppException.h"
#include "platform/PasswordHash.h"
#include "platform/SchemaStamp.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Any database error while reading is reported with this one message instead of its own text.
const QString ServerFailure = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
// Must equal the AdministratorName that TMainFrm tests, or the added first user gets no
// administration rights.
const QString AdministratorName = QStringLiteral("管理员");

QPixmap bannerPicture()
{
    QPixmap picture(360, 72);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, picture.width(), 0);
    gradient.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    gradient.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("VelmarPOS"));
    return picture;
}

} // namespace

// The queries are bound to CommonDm->ADOCnt, so the data module must exist first; FormCreate runs
// after buildWindow because it fills the combos.
TLoginFrm::TLoginFrm(QWidget *parent)
    : QDialog(parent), qryUser(&CommonDm->ADOCnt), qryDepartment(&CommonDm->ADOCnt)
{
    buildWindow();
    runGuarded([this] { FormCreate(); });
}

void TLoginFrm::buildWindow()
{
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto *picture = new QLabel(this);
    picture->setPixmap(bannerPicture());

    cmbUser = new QComboBox(this);
    edtPassword = new QLineEdit(this);
    MakePasswordBox(edtPassword);
    cmbDepartment = new QComboBox(this);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("用户："), cmbUser);
    fields->addRow(QStringLiteral("密码："), edtPassword);
    fields->addRow(QStringLiteral("仓库："), cmbDepartment);
    fields->setContentsMargins(40, 12, 40, 4);

    btnLogin = new QPushButton(QStringLiteral("登录(L)"), this);
    btnLogin->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("退出(Q)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnExit);
    buttons->setContentsMargins(40, 4, 40, 12);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    atLogin = new QAction(QStringLiteral("登录(L)"), this);
    atLogin->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    atExit = new QAction(QStringLiteral("退出(Q)"), this);
    atExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Added to the dialog so their shortcuts work while it is the active window.
    addAction(atLogin);
    addAction(atExit);
    connect(atLogin, &QAction::triggered, this, &TLoginFrm::btnLoginClick);
    connect(atExit, &QAction::triggered, this, &TLoginFrm::btnExitClick);
    connect(btnLogin, &QPushButton::clicked, this, &TLoginFrm::btnLoginClick);
    connect(btnExit, &QPushButton::clicked, this, &TLoginFrm::btnExitClick);
}

// Centres on the current screen's free area at each show, after the base class so the size is
// final.
void TLoginFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TLoginFrm::FormCreate()
{
    checkDatabaseVersion();
    openUsers();
    // With UserList empty, the administrator is added and the list read again.
    if (qryUser.rs().isEmpty()) {
        addFirstAdministrator();
        openUsers();
    }
    fillUsers();
    openDepartments();
}

// Before anything is read or written: a database of another version would take the login and
// then fail every save without a cause.
void TLoginFrm::checkDatabaseVersion()
{
    bool current = false;
    try {
        // Any std::exception from the stamp check is reported as an unreachable server.
        current = SchemaStamp::isCurrent(CommonDm->ADOCnt);
    } catch (const std::exception &) {
        throw AppException(ServerFailure);
    }
    // A wrong version is also kept in m_refusal, so each later login attempt is refused with the
    // same text; the throw stops FormCreate before any list is read.
    if (!current) {
        m_refusal = SchemaStamp::refusal(QStringLiteral("数据库") + CommonDm->ADOCnt.params().database);
        throw AppException(m_refusal);
    }
}

void TLoginFrm::openUsers()
{
    // Closed first so setSql and open read the table afresh, which the reopen after adding the
    // administrator relies on.
    qryUser.close();
    qryUser.setSql(QStringLiteral("select * from UserList order by Record_Number"));
    try {
        qryUser.open();
    } catch (const std::exception &) {
        throw AppException(ServerFailure);
    }
}

// A database without users gets the administrator, with no password, so that a new
// installation can be entered at all. The list is read again for the key the database gave.
void TLoginFrm::addFirstAdministrator()
{
    CommonDm->ADOCnt.execute(QStringLiteral("insert into UserList(User_Name) values (%1)")
                                 .arg(Sql::quoted(AdministratorName)));
}

void TLoginFrm::fillUsers()
{
    Recordset &users = qryUser.rs();
    cmbUser->clear();
    // The walk leaves the cursor at eof; locateUser positions it again before login reads a row.
    for (users.first(); !users.eof(); users.next())
        cmbUser->addItem(users.text(QStringLiteral("User_Name")));
    // An empty list stays at index -1, which btnLoginClick refuses.
    if (cmbUser->count() > 0)
        cmbUser->setCurrentIndex(0);
}

void TLoginFrm::openDepartments()
{
    qryDepartment.close();
    // Only warehouses not marked deleted are offered.
    qryDepartment.setSql(QStringLiteral("select * from Department where Is_Deleted=false"));
    try {
        qryDepartment.open();
    } catch (const std::exception &) {
        throw AppException(ServerFailure);
    }
    Recordset &departments = qryDepartment.rs();
    cmbDepartment->clear();
    for (departments.first(); !departments.eof(); departments.next())
        cmbDepartment->addItem(departments.text(QStringLiteral("Department_Name")));
    if (cmbDepartment->count() > 0)
        cmbDepartment->setCurrentIndex(0);
}

void TLoginFrm::btnLoginClick()
{
    // Checked before anything else, so no user logs into a database of another version.
    if (!m_refusal.isEmpty())
        throw AppException(m_refusal);
    if (cmbUser->currentIndex() < 0) {
        cmbUser->setFocus();
        throw AppException(QStringLiteral("请选择登录用户！"));
    }
    // On success qryUser stays on the matched row, which the reads below use.
    if (!locateUser(cmbUser->currentText()))
        throw AppException(QStringLiteral("用户名不存在！"));
    const Recordset &user = qryUser.rs();
    // The stored Password text goes to PasswordHash::verify with what was typed; a failure clears
    // only the password field.
    if (!PasswordHash::verify(edtPassword->text(), user.text(QStringLiteral("Password")))) {
        edtPassword->clear();
        edtPassword->setFocus();
        throw AppException(QStringLiteral("密码不正确"));
    }
    PublicObj->UserID = user.text(QStringLiteral("User_ID"));
    PublicObj->UserName = user.text(QStringLiteral("User_Name"));
    // Warehouse fields are set before accept, so the caller sees a complete login.
    takeDepartment();
    accept();
}

// The first user of that exact name in Record_Number order.
bool TLoginFrm::locateUser(const QString &userName)
{
    // Inactive when FormCreate stopped before the user query was opened.
    if (!qryUser.active())
        return false;
    Recordset &users = qryUser.rs();
    for (users.first(); !users.eof(); users.next()) {
        if (users.text(QStringLiteral("User_Name")) == userName)
            return true;
    }
    return false;
}

void TLoginFrm::takeDepartment()
{
    TPublic &state = *PublicObj;
    // A missing query or an unmatched name leaves the login without a warehouse.
    if (!qryDepartment.active()
        || !state.LocateText(qryDepartment.rs(), QStringLiteral("Department_Name"), cmbDepartment->currentText())) {
        // Only ID and name are cleared; the colour and spec flags keep their earlier values.
        // TMainFrm treats an empty DepartmentID as no warehouse.
        state.DepartmentID.clear();
        state.DepartmentName.clear();
        return;
    }
    const Recordset &department = qryDepartment.rs();
    state.DepartmentID = department.text(QStringLiteral("Department_ID"));
    state.DepartmentName = department.text(QStringLiteral("Department_Name"));
    // The six flags come from the Is_* columns of the matched row.
    state.ShowColor = department.flag(QStringLiteral("Is_ShowColor"));
    state.BuyColor = department.flag(QStringLiteral("Is_BuyColor"));
    state.SaleColor = department.flag(QStringLiteral("Is_SaleColor"));
    state.ShowSpec = department.flag(QStringLiteral("Is_ShowSpec"));
    state.BuySpec = department.flag(QStringLiteral("Is_BuySpec"));
    state.SaleSpec = department.flag(QStringLiteral("Is_SaleSpec"));
}

// Gives the caller Rejected, as closing the window does.
void TLoginFrm::btnExitClick()
{
    reject();
}
