#include "modules/camera_logic/wait_ms.h"

#include "platform/clock.h"

void WaitMilliseconds(uint32_t ms) {
    // In virtual time the counter moves only when someone advances the
    // clock, so the pause is taken as a sleep, which advances it.
    if (ms >= 10 || kdx::Clock::Instance().IsVirtual()) {
        Sleep(ms);
        return;
    }
    int64_t frequency = 0, start = 0;
    if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&start) || frequency != 1000000) {
        Sleep(ms);
        return;
    }
    // A short pause ends on the high-resolution counter, past ms whole
    // milliseconds, and not on the coarser tick; the thread sleeps until
    // then instead of polling the counter. The counter counts the clock's
    // microseconds.
    const uint64_t ticks = uint64_t{ms} * static_cast<uint64_t>(frequency / 1000);
    kdx::Clock::Instance().SleepUntilUs(static_cast<uint64_t>(start) + ticks + 1);
}
