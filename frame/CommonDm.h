#pragma once

#include "platform/Connection.h"
#include "platform/Query.h"

#include <QObject>

// The shared data module: the program's one connection and its scratch query.
class TCommonDm : public QObject
{
    Q_OBJECT
public:
    explicit TCommonDm(QObject *parent = nullptr);
    ~TCommonDm() override;

    static QString LocalComputerName();
    QString ReadServerName();

    Connection ADOCnt;
    Query qryPublic{&ADOCnt};

private:
    void DataModuleCreate();
    void DataModuleDestroy();
};

extern TCommonDm *CommonDm;
