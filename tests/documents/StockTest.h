#pragma once

#include "DocumentTest.h"

#include <QDate>
#include <QStringList>

#include <memory>

// Stock documents of two warehouses written and posted on connections of the test's own, and
// what the stock model's invariants view finds wrong.
class StockTest : public DocumentTest
{
protected:
    static inline const QString Branch = QStringLiteral("{D0000000-0000-0000-0000-000000000002}");

    void SetUp() override;

    std::unique_ptr<Connection> connect();
    Connection &main() { return *m_main; }

    QString writeHeader(Connection &c, const QString &code, const QString &dept, const QDate &date);
    // A hung document of one line: GS (from the provider), XF (to the customer), RK, CK, or
    // DB (to the other warehouse).
    QString writeLine(Connection &c, const QString &code, const QString &dept, const QString &material,
                      double qty, double price, const QDate &date = QDate::currentDate());
    // A hung check sheet counting `counted` of the material, with the book quantity of now.
    QString writeCheck(Connection &c, const QString &dept, const QString &material, double counted);
    // Runs a procedure of the Status convention; its Status.
    QString run(Connection &c, const QString &procedure, const QString &id);
    // Writes and posts in one transaction (check sheets and transfers through their procedures);
    // the document, or an empty text when it was refused.
    QString post(Connection &c, const QString &code, const QString &dept, const QString &material,
                 double qty, double price = 0, const QDate &date = QDate::currentDate());
    QString reprice(Connection &c, const QString &dept, const QString &material, double price);

    double stockOf(const QString &dept, const QString &material, const QString &column);
    QStringList faults();

private:
    std::unique_ptr<Connection> m_main;
};
