#pragma once

#include "platform/RoundTo.h"

#include <QString>

// Money as people see it: in cents, rounded by the shop's rule (halves to the even cent).
// Amounts worked out by the programs stay unrounded; whenever one meets money a person typed,
// both are taken as shown, so the amount on the screen is always the amount that can be paid.
namespace Money {

inline double Shown(double amount)
{
    return RoundTo(amount, -2);
}

// -1, 0 or 1 as `typed` is below, equal to or above `workedOut`, both in shown cents.
inline int Compare(double typed, double workedOut)
{
    const double difference = Shown(Shown(typed) - Shown(workedOut));
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// What is left of `tendered` after `due`, both as shown.
inline double Change(double tendered, double due)
{
    return Shown(Shown(tendered) - Shown(due));
}

// The shown amount with two decimals; never "-0.00". Every text of money goes through here.
inline QString Text(double amount)
{
    return RoundedText(amount, 2);
}

} // namespace Money
