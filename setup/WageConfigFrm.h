#pragma once

#include "platform/Connection.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// "VelmarPOS配置数据库": records the database server's name for every user of this computer,
// tests the connection and, on a server on this computer, makes the shop's database from the
// two files beside the tool (attach) or writes it back into them and takes it off the server
// (detach). Refusals and failures are raised as AppException for the application's error box.
class TWageConfigFrm : public QWidget
{
    Q_OBJECT
public:
    explicit TWageConfigFrm(QWidget *parent = nullptr);
    ~TWageConfigFrm() override;

    void btnConnectClick();
    void btnDisconnectClick();

    static QString LocalComputerName();
    static QString ReadServerName();
    static void WriteServerName(const QString &name);
    // The typed name is this computer, or a server of it ("NAME\PORT"); aliases such as
    // LOCALHOST count as remote.
    bool IsLocal() const;

    QLineEdit *edtComputerName = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnDisconnect = nullptr;
    QLabel *lblProgress = nullptr;
    Connection adocnt;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // What the test query found: the shop's database, one of another version, one that is none
    // of the programs' (no stamp, none of their tables), or none usable.
    enum class DatabaseState { Usable, OtherVersion, NotOurs, Unusable };

    void FormCreate();
    void FormClose();
    void openServer(const QString &name);
    DatabaseState testDatabase(const QString &name, QString *failure) const;
    QString connectedToOtherVersion(const QString &name, bool local) const;
    QString connectedToNoShopDatabase(const QString &name, bool local) const;
    bool databaseExists(const QString &name);
    void attach(const QString &name);
    ConnectionParams shopDatabase(const QString &name) const;
    void runLongWork(const std::function<void()> &work);
    void upperCaseTyped(const QString &text);
};

extern TWageConfigFrm *WageConfigFrm;
