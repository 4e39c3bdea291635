#pragma once

#include "support/DbTest.h"
#include "support/TestKeys.h"

#include <QString>

#include <vector>

// A shop with one warehouse, a provider, a customer, a unit and three materials; the user is
// logged in to the warehouse.
class DocumentTest : public DbTest, protected TestKeys
{
protected:
    struct Line
    {
        QString material;
        double qty;
        double price;
    };

    void SetUp() override;

    // A hung document written straight into the tables on `connection` (the test's own when null).
    QString writeDocument(const QString &code, int storeDir, const QString &partner,
                          const std::vector<Line> &lines, Connection *connection = nullptr,
                          double discount = 100, bool cash = false);

    double stockQty(const QString &material);
    double stockPrice(const QString &material);
    double stockAmount(const QString &material);
    double balance(const QString &partner);
    QString postStatus(const QString &procedure, const QString &id);   // on the test's connection
    // Waits until another session of the test's database waits for a lock.
    void waitUntilBlocked();

private:
    double stock(const QString &column, const QString &material);
    int m_documents = 0;
};
