/*
 * Shared data module holding the program's connection and scratch query. Creating it publishes the
 * CommonDm global, then runs DataModuleCreate through runGuarded. DataModuleCreate points the
 * connection at the server name from Settings, rebuilds the global DataManage on that connection,
 * and reads the company name into PublicObj. Destruction frees DataManage and clears the global
 * only if it still refers to this object.
 */
#include "frame/CommonDm.h"

#include "frame/DataManage.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/Settings.h"

TCommonDm *CommonDm = nullptr;

TCommonDm::TCommonDm(QObject *parent) : QObject(parent)
{
    // The global is set before the creation handler runs, as code called from it may use it.
    CommonDm = this;
    runGuarded([this] { DataModuleCreate(); });
}

TCommonDm::~TCommonDm()
{
    DataModuleDestroy();
    if (CommonDm == this)
        CommonDm = nullptr;
}

QString TCommonDm::LocalComputerName()
{
    return Settings::localComputerName();
}

QString TCommonDm::ReadServerName()
{
    return Settings::readServerName();
}

void TCommonDm::DataModuleCreate()
{
    // Closed before new parameters are set, so a reconnect starts from a closed connection.
    ADOCnt.close();
    const QString serverName = ReadServerName();
    ADOCnt.setParams(ConnectionParams::fromServerName(serverName, Settings::databaseName(),
                                                      Settings::dbUserName(), Settings::dbPassword()));
    ADOCnt.setCommitMarks(true);
    // Any previous DataManage is deleted and a new one is built, so the global always works on
    // this connection.
    delete DataManage;
    DataManage = new TDataManage(&ADOCnt);
    qryPublic.close();
    qryPublic.setSql(QStringLiteral("select * from Company"));
    qryPublic.open();
    // An empty Company table leaves the company name empty; otherwise the first row's Company_Name
    // is used.
    PublicObj->CompanyName = qryPublic.rs().isEmpty() ? QString() : qryPublic.rs().text(QStringLiteral("Company_Name"));
}

void TCommonDm::DataModuleDestroy()
{
    // Set to null after deleting, so later code sees no stale pointer.
    delete DataManage;
    DataManage = nullptr;
}
