#include "platform/Money.h"
#include "platform/RoundTo.h"

#include <gtest/gtest.h>

// Ties go to the even cent; a decimal that is stored beside its half (2.675 is 2.67499…, 0.005 is
// 0.00500…01) goes the way the stored double lies, even where multiplying by 100 in double
// arithmetic lands exactly on the half.
TEST(Money, HalvesGoToTheEvenCentAndTheStoredDoubleDecides)
{
    const struct { double value; const char *shown; } cases[] = {
        {0.125, "0.12"},
        {0.375, "0.38"},
        {0.875, "0.88"},
        {1.375, "1.38"},
        {10.375, "10.38"},
        {0.625, "0.62"},
        {-0.375, "-0.38"},
        {-0.125, "-0.12"},
        {2.675, "2.67"},        // 2.675 × 100 is 267.5 in double arithmetic
        {0.015, "0.01"},        // 1.5 likewise
        {0.005, "0.01"},        // 0.5 likewise, from above
        {1.005, "1.00"},
        {0.055, "0.06"},
        {-0.001, "0.00"},       // no "-0.00"
        {0, "0.00"},
        {123456.789, "123456.79"},
        {999998123457.789, "999998123457.79"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const double expected = QString::fromLatin1(c.shown).toDouble();
        EXPECT_EQ(RoundTo(c.value, -2), expected);
        EXPECT_EQ(Money::Shown(c.value), expected);
        EXPECT_EQ(Money::Text(c.value), QLatin1String(c.shown));
    }
}

// Other places round by the same rule: whole numbers, tenths and the five decimals of quantities.
TEST(Money, OtherPlacesRoundByTheSameRule)
{
    const struct { double value; int decimals; const char *text; } cases[] = {
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {0.25, 1, "0.2"},
        {0.35, 1, "0.3"},       // stored as 0.34999…
        {0.000015, 5, "0.00002"},   // stored as 0.0000150000000000000004
        {0.000025, 5, "0.00003"},   // stored as 0.0000250000000000000012
        {1.000005, 5, "1.00001"},   // stored as 1.0000050000000000328
        {-0.000001, 5, "0.00000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoundedText(c.value, c.decimals), QLatin1String(c.text));
        EXPECT_EQ(RoundTo(c.value, -c.decimals), QString::fromLatin1(c.text).toDouble());
    }
}

// A weighed 0.5 at 2.75 is due 1.375: 1.38 pays it to the cent, 1.37 falls short.
TEST(Money, TheShownDueAmountPaysToTheCent)
{
    const double due = 0.5 * 2.75;
    EXPECT_EQ(Money::Compare(1.38, due), 0);
    EXPECT_EQ(Money::Change(1.38, due), 0.0);
    EXPECT_EQ(Money::Compare(1.37, due), -1);
    EXPECT_EQ(Money::Text(Money::Change(2, due)), QStringLiteral("0.62"));
}
