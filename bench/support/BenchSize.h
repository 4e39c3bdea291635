#pragma once

// The data size of a benchmark run. A full run measures (`velmar.sh bench`); a small run
// (VELMAR_BENCH_SIZE=small, as the test suite runs every benchmark once) goes through every
// step and every check in seconds, and its figures mean nothing.
namespace BenchSize {

bool small();
// What the full size divides its counts by: 1, or 100 for a small run.
int divisor();
// A count of rows or repeats of the full size, scaled to the run's size (at least 1).
int scaled(int full);

} // namespace BenchSize
