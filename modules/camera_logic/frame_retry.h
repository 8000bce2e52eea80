// The retry of a frame transfer: a recorded frame (frame number not 0) that
// fails with -1 is asked for again, up to five times in all, because a
// failed completion lowers the bus speed and the next try may get through.
// The live image (frame 0) is tried once.
#pragma once

#include <cstdint>

constexpr int kFrameTransferTries = 5;

template <class Attempt>
int RetryFrameTransfer(int32_t frame, Attempt&& attempt) {
    int result = attempt();
    for (int tries = 1; tries < kFrameTransferTries && result == -1 && frame != 0; ++tries) result = attempt();
    return result;
}
