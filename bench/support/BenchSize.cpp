/*
 * Decides once per process whether the run is small and then divides full counts by 100, never
 * below 1.
 */
#include "support/BenchSize.h"

#include <QString>

#include <algorithm>

namespace BenchSize {

bool small()
{
    static const bool isSmall = qEnvironmentVariable("VELMAR_BENCH_SIZE") == QLatin1String("small");
    return isSmall;
}

int divisor()
{
    return small() ? 100 : 1;
}

int scaled(int full)
{
    return std::max(1, full / divisor());
}

} // namespace BenchSize
