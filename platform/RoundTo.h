#pragma once

#include <QString>

#include <cmath>

// Rounds `value` to the power of ten `digit` (-2: hundredths): multiplied by 10^-digit, rounded to
// the nearest integer with halves to the even neighbour, scaled back. The rounding sees the
// stored double, not its decimal text: 2.675 is stored just below the half and gives 2.67.
inline double RoundTo(double value, int digit)
{
    // The product in extended precision together with the part it lost, so that a product
    // landing on a half only by its own rounding (2.675 × 100 does in double arithmetic) goes
    // the way of the exact one.
    const long double factor = std::pow(10.0L, -digit);
    const long double scaled = value * factor;
    const long double lost = std::fma(static_cast<long double>(value), factor, -scaled);
    long double whole = std::nearbyint(scaled);
    if (lost != 0 && std::fabs(scaled - whole) == 0.5L)
        whole = lost > 0 ? std::ceil(scaled) : std::floor(scaled);
    whole += 0.0L;      // a value that rounds to zero keeps no sign
    // Scaled back by one double division, which rounds correctly, so 138 hundredths are the
    // double that "1.38" reads as.
    if (std::fabs(whole) <= 0x1p53L && factor <= 1e22L)
        return static_cast<double>(whole) / static_cast<double>(factor);
    return static_cast<double>(whole / factor);
}

// `value` rounded by RoundTo to `decimals` places and written with exactly that many, '.' as the
// separator.
inline QString RoundedText(double value, int decimals)
{
    return QString::number(RoundTo(value, -decimals), 'f', decimals);
}
