#pragma once

#include <cmath>

// Rounds `value` to the power of ten `digit` (-2: hundredths): scaled in extended precision,
// rounded to the nearest integer with halves to the even neighbour, scaled back.
inline double RoundTo(double value, int digit)
{
    const double factor = std::pow(10.0, digit);
    const long double scaled = static_cast<long double>(value) / factor;
    return static_cast<double>(std::nearbyint(scaled) * static_cast<long double>(factor));
}
