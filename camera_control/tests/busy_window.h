// A message (or property) of a test module that answers busy for a while:
// from its first call on, for `durationMs` of the process clock, every call
// moves the clock on by `stepMs` (or sleeps that long in real time) and
// gives DP_RESULT_BUSY.
#pragma once

#include <cstdint>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"

namespace kdx::test {

struct BusyWindow {
    uint32_t durationMs = 0;
    uint32_t stepMs = 50;
    bool started = false;
    uint64_t startMs = 0;

    // A fresh window of `durationMs`, answered in steps of `stepMs` (at
    // least 1 ms).
    static BusyWindow Lasting(uint32_t durationMs, uint32_t stepMs) {
        BusyWindow w;
        w.durationMs = durationMs;
        w.stepMs = stepMs == 0 ? 1 : stepMs;
        return w;
    }
};

// True (with the step to answer with) while the window is busy; the first
// call opens it.
inline bool BusyNow(BusyWindow& w, uint32_t& step) {
    if (w.durationMs == 0) return false;
    kdx::Clock& clock = kdx::Clock::Instance();
    if (!w.started) {
        w.started = true;
        w.startMs = clock.NowMs();
    }
    if (clock.NowMs() - w.startMs >= w.durationMs) return false;
    step = w.stepMs;
    return true;
}

// The busy answer: the clock moves on by one step first.
inline int BusyAnswer(uint32_t step) {
    kdx::Clock& clock = kdx::Clock::Instance();
    if (clock.IsVirtual()) clock.AdvanceMs(step);
    else clock.SleepMs(step);
    return DP_RESULT_BUSY;
}

}  // namespace kdx::test
