#pragma once

#include <QString>
#include <QVariant>

class Connection;
class Recordset;

// The version of a stored document that a window loaded: a save writes exactly that version
// or nothing. Every update of a header makes a new `Row_Version` (the database's trigger).
namespace DocumentVersion {

// The number series a row's number comes from: a warehouse's (unique per warehouse), the one
// of orders or the one of payments.
enum class Numbering { Store, Cust, Pay };

// The column that holds a row's number of that series.
QString NumberField(Numbering numbering);

// Where a document's header lives.
struct Header
{
    QString table;          // OperateMst or OrderMst
    QString keyField;       // OperateMst_ID or OrderMst_ID
    bool posted = true;     // a posted document is frozen
};

// Inside the open transaction, before anything of the document is written: locks the stored
// header and makes sure it is still there, still hung (for posted kinds) and still the version
// in `master`; then touches it, so a save over this version by anyone else is refused in turn.
// A header row not yet stored (a new document) claims nothing.
void Claim(Connection &connection, const Header &header, const Recordset &master);

// The version the open transaction leaves the header at, read after the document is written;
// null when the header is not stored. The window keeps it with the saved header.
QVariant Stored(Connection &connection, const Header &header, const QString &id);

// Inside the open transaction, before a new row (a document's header, a payment) is written:
// when its number was stored meanwhile (a restore or a clearing set the series back while the
// number was held), the row takes a freshly drawn number. Returns the number the row is
// stored under.
QString KeepNumberUnique(Connection &connection, Numbering numbering, Recordset &row);

} // namespace DocumentVersion
