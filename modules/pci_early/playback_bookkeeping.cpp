/*
 * Converts between ring positions, frame counts and times for the boards' recordings, and keeps
 * the play mode and play limits in the module's state. A recorded area may run past the end of the
 * ring, which shows as AreaStart above AreaEnd. RecomputeTimeRange builds on AluRelativeFrame, and
 * SetPlayArea measures its limits against the range left there, so the range has to be recomputed
 * first.
 */
#include "modules/pci_early/playback_bookkeeping.h"

#include <algorithm>

#include "modules/pci_early/early_module.h"
#include "platform/clock.h"

namespace early {

int AluRelativeFrame(int b, int f) {
    const BoardFrameInfo& r = Module().boards[b];
    if (r.AreaStart <= r.AreaEnd) return f >= r.AreaStart && f <= r.AreaEnd ? f - r.AreaStart : kOutsideArea;
    // A wrapped area has two pieces. From 90 to 20 in a ring of 100, position 95 gives 5 and
    // position 5 gives 100 - 90 + 5 = 15.
    if (f >= r.AreaStart && f < r.MemoryFrames) return f - r.AreaStart;
    if (f < r.AreaStart && f <= r.AreaEnd) return r.MemoryFrames - r.AreaStart + f;
    return kOutsideArea;
}

int AluFrameNo(int b, int t, int* position) {
    const BoardFrameInfo& r = Module().boards[b];
    const int64_t scaled = int64_t{r.FrameRate} * t;
    // Rounds to the nearest frame on either side of the trigger: 5500 microseconds at 500 frames a
    // second make 2.75, so 3.
    const auto d = static_cast<int64_t>((t >= 0 ? scaled + 500000 : scaled - 500000) * 0.000001);
    auto outside = [&] {
        if (position) *position = -1;
        return -1;
    };
    if (r.MemoryFrames <= 0) return outside();
    if (d < 0) {
        // The limit is how far the area reaches back from the trigger: start 90 and trigger 5 in a
        // ring of 100 give 85, then -15.
        int64_t lim = int64_t{r.AreaStart} - r.TriggerPosition;
        if (lim > 0) lim -= r.MemoryFrames;
        if (d < lim) return outside();
    } else {
        int64_t lim = int64_t{r.AreaEnd} - r.TriggerPosition;
        if (lim < 0) lim += r.MemoryFrames;
        if (d > lim) return outside();
    }
    int64_t p = (int64_t{r.TriggerPosition} + d) % r.MemoryFrames;
    if (p < 0) p += r.MemoryFrames;
    if (position) *position = static_cast<int>(p);
    int64_t index = p - r.AreaStart;
    if (index < 0) index += r.MemoryFrames;
    return static_cast<int>(index);
}

void RecomputeTimeRange() {
    EarlyModule& m = Module();
    int64_t start = 100000000, end = -100000000;
    bool found = false;
    m.timeRange[1] = m.timeRange[2] = 0;
    for (int b = 0; b < std::min(kBoardsSetUp, m.boardCount); ++b) {
        const BoardFrameInfo& r = m.boards[b];
        if (r.HardWareType <= 0 || !m.displayHandles[b] || r.TriggerPosition == -1 || r.FrameRate <= 0) continue;
        const int c = AluRelativeFrame(b, r.TriggerPosition);
        if (c < 0) continue;
        // Frames before the trigger count as negative time: 50 frames at 500 a second give
        // -100000.
        start = std::min<int64_t>(start, -(int64_t{c} * 1000000 / r.FrameRate));
        const int e = AluRelativeFrame(b, r.AreaEnd);
        if (e >= 0) {
            end = std::max<int64_t>(end, int64_t{e - c} * 1000000 / r.FrameRate);
            found = true;
        }
    }
    if (found) {
        m.timeRange[1] = static_cast<int32_t>(start);
        m.timeRange[2] = static_cast<int32_t>(end);
    }
}

int SetPlayMode(int mode, int value) {
    EarlyModule& m = Module();
    const int previous = m.playMode;
    switch (mode) {
    case 1:
    case 2:
        m.playMode = mode;
        m.playStartTick = GetTickCount();
        return static_cast<int>(m.playStartTick);
    case 5:
        // A play speed never set has no ratio: no offset.
        m.playOffset = m.playSpeed[0] ? static_cast<int32_t>((int64_t{m.playSpeed[1]} * value / m.playSpeed[0]) * 0.001) : 0;
        m.playMode = 5;
        return m.playOffset;
    // The offset is returned only when the mode before was 1.
    case -5:
        m.playMode = -5;
        return previous == 1 ? m.playOffset : 0;
    default:
        m.playMode = mode;
        return 0;
    }
}

int SetPlayArea(int low, int high) {
    EarlyModule& m = Module();
    // A limit outside the recorded range is opened fully instead of being clamped to it.
    m.playArea[0] = low >= m.timeRange[1] ? low : INT32_MIN;
    m.playArea[1] = high <= m.timeRange[2] ? high : INT32_MAX;
    return m.playArea[1];
}

}  // namespace early
