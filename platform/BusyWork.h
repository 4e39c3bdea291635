#pragma once

#include <functional>

// Runs long work between setBusy(true) and setBusy(false); the window comes back to life also
// when the work fails.
inline void RunWhileBusy(const std::function<void(bool)> &setBusy, const std::function<void()> &work)
{
    setBusy(true);
    try {
        work();
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}
