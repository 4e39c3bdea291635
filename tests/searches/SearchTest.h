#pragma once

#include "support/DbTest.h"
#include "support/TestKeys.h"

#include "platform/Connection.h"
#include "platform/Recordset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <vector>

class Connection;
class QAction;
class TDocumentSearchFrm;

// Two warehouses, a provider, a unit and two materials; the user is logged in to the first
// warehouse. Documents are written straight into the tables.
class SearchTest : public DbTest, protected TestKeys
{
protected:
    struct Line
    {
        QString material;
        double qty;
        double price;
    };

    void SetUp() override;
    void TearDown() override;

    // A hung document of the series `code` dated `daysAgo` days before today.
    QString writeDocument(const QString &code, const std::vector<Line> &lines, const QString &department = Dept,
                          int daysAgo = 0);
    // A purchase receipt, posted unless `hung`.
    QString writeReceipt(const std::vector<Line> &lines, bool hung, const QString &department = Dept);
    QString runProcedure(const QString &procedure, const QString &id);
    double stockQty(const QString &material);
    // A stock row as a take-back leaves it when its back office stops before running the queue:
    // queued from its first event, its price and value, and the prices and amounts its
    // re-pricings started from, off by what the queue will correct.
    void leaveProvisional(const QString &material, const QString &department = Dept);
    // A session of its own holding the stock row's lock until it is destroyed.
    std::unique_ptr<Connection> holdStockRow(const QString &material, const QString &department = Dept);
    // Points the program's connection at a port where no server listens, and back at the test
    // server: a window opened meanwhile finds the server down.
    void takeServerAway();
    void bringServerBack();

    // Runs an action as the application does: a failure's message is returned.
    static QString failure(QAction *action);
    static QString failure(const std::function<void()> &step);
    // The keys of the rows of a recordset, in order; empty for a closed one.
    static QStringList keys(const RecordsetPtr &rows);

private:
    int m_documents = 0;
    ConnectionParams m_server;
};
