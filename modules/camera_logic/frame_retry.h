// The retry of a frame transfer: a recorded frame (frame number not 0) that
// fails with -1 is asked for again, up to five times in all, because a
// failed completion lowers the bus speed and the next try may get through.
// The live image (frame 0) is tried `liveTries` times (once unless a wire
// says otherwise).
#pragma once

#include <cstdint>

constexpr int kFrameTransferTries = 5;

template <class Attempt>
int RetryFrameTransfer(int32_t frame, Attempt&& attempt, int liveTries = 1) {
    const int tries = frame != 0 ? kFrameTransferTries : liveTries;
    int result = attempt();
    for (int t = 1; t < tries && result == -1; ++t) result = attempt();
    return result;
}
