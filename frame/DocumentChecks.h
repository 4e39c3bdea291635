#pragma once

#include <QString>

#include <functional>

class Recordset;

// The checks the document windows and the till run before a save, written once; each window
// gives its own messages and line rules.
namespace DocumentChecks {

// A percentage: 0 and 100 pass.
bool IsPercent(double value);

// The header's date and partner are there and its discount is a percentage.
void Header(const Recordset &master, const QString &dateField, const QString &dateMissing,
            const QString &partnerMissing, const QString &discountOutOfRange = QStringLiteral("折扣值必须在0与100之间！"));

// Runs `check` on every line from the first: the first refusal leaves its line current; when
// all pass, the line that was current before is current again.
void EachLine(Recordset &lines, const std::function<void(Recordset &)> &check);

// The posted test before a save: a document posted meanwhile (by this or another user) is
// refused with "操作失败，此单据已结算！". A read without locks; the save's version claim
// repeats it under the header's lock.
void NotPosted(const QString &operateMstId);

} // namespace DocumentChecks
