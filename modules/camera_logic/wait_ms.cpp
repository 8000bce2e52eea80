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
    if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&start)) {
        Sleep(ms);
        return;
    }
    const uint32_t ticks = static_cast<uint32_t>(ms * (frequency / 1000));
    for (;;) {
        int64_t now = 0;
        QueryPerformanceCounter(&now);
        if (now < start) {  // the counter ran backwards: fall back to a sleep
            Sleep(ms);
            return;
        }
        if (static_cast<uint32_t>(now - start) > ticks) return;
        Sleep(0);
    }
}
