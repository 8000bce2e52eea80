/*
 * Computes the frame to jump to by integer arithmetic on positions, without any state.
 * RandomSeriesTarget picks where the series of trigger frames begins and asks FirstAtOrAbove up to
 * twice, from the current position and then from the start; the other targets are computed
 * directly.
 */
#include "recording_container/trigger_search.h"

#include "driver_api/driver_proc.h"

namespace zvc {

namespace {

// The first of base + kN (k = 0, 1, ...) at or above p and below `limit`;
// false when there is none.
bool FirstAtOrAbove(int64_t base, int64_t n, int64_t p, int64_t limit, int64_t* out) {
    int64_t k = 0;
    // Rounds up: base 10, n 5, p 12 gives k = (2 + 4) / 5 = 1, so 15.
    if (p > base) k = (p - base + n - 1) / n;
    const int64_t value = base + k * n;
    if (value >= limit) return false;
    *out = value;
    return true;
}

}  // namespace

bool IsRandomTrigger(int code) {
    return code == TRIGGER_RANDOM || code == TRIGGER_RANDOM_RESET || IsCentreOrManualRandom(code);
}

bool IsCentreOrManualRandom(int code) {
    return code == TRIGGER_RANDOM_CENTER || code == TRIGGER_RANDOM_MANUAL;
}

bool IsTwoStageTrigger(int code) {
    return code == TRIGGER_TWO_STAGE_1_2 || code == TRIGGER_TWO_STAGE_1_4 || code == TRIGGER_TWO_STAGE_1_8;
}

int64_t RandomSeriesTarget(int code, int64_t from, int64_t trigger, int64_t n, int64_t m, int64_t start,
                           int64_t end) {
    int64_t base = trigger;
    int64_t wrapBase = trigger;
    if (code == TRIGGER_RANDOM_CENTER) {
        // For trigger 10 and n 5 the search starts from 7, the wrap from 8.
        base = trigger - n / 2 - (n % 2 != 0 ? 1 : 0);
        wrapBase = trigger - n / 2;
    } else if (code == TRIGGER_RANDOM_MANUAL) {
        base = wrapBase = trigger + m - n;
    }
    const int64_t limit = end + n;
    int64_t target = 0;
    if (FirstAtOrAbove(base, n, from, limit, &target) && target <= end) return target;
    // Past the end: the first trigger frame from the start on.
    if (FirstAtOrAbove(wrapBase, n, start, limit, &target)) return target;
    return start - 1;
}

int64_t TwoStageTarget(int64_t p, int64_t t, int64_t l, int64_t h, int64_t frames, bool absolute) {
    if (p < t) {
        // With t 100, l 20, h 60: 30 goes to 60, 70 to 100, and 10 stays.
        if (p >= l) return h != -1 && h < frames && p < h ? h : t;
        return p >= h ? t : p;
    }
    const int64_t lowToHigh = absolute ? l : t + l;
    const int64_t highToLow = absolute ? h : t + h;
    if (l != -1 && lowToHigh < frames && p < lowToHigh) return lowToHigh;
    if (h != -1 && highToLow < frames && p < highToLow) return highToLow;
    return !absolute && t < 0 ? 0 : t;
}

int64_t NextSegmentStart(int64_t current, int64_t n, int64_t start, int64_t end) {
    int64_t next = current + 1;
    // Division truncates towards zero, so only a positive value needs the extra 1: 13 with n 5
    // becomes 15, -3 becomes 0.
    if (next % n != 0) next = (next / n + (next > 0 ? 1 : 0)) * n;
    return next > end ? start : next;
}

}  // namespace zvc
