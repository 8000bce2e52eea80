// Helpers of the synchronisation and thread tests: virtual time for the
// length of a test, and the real time a wait took.
#pragma once

#include <chrono>

#include "platform/clock.h"

namespace kdx::test {

// Virtual time from 1000 ms on for the life of the object; with
// `autoAdvance` a wait on the clock moves it on by itself.
struct VirtualTime {
    explicit VirtualTime(bool autoAdvance = false) {
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        kdx::Clock::Instance().SetAutoAdvance(autoAdvance);
    }
    ~VirtualTime() { kdx::Clock::Instance().UseVirtualTime(false); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;
};

// Real milliseconds since `t0`.
inline double RealMsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace kdx::test
