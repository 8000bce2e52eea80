// Where "go to the trigger" lands in recordings made in the random and
// two-stage trigger modes. A random recording is a series of segments, each
// with its own trigger frame; a two-stage recording has a low-to-high and a
// high-to-low change after (or before) its trigger. The searches are plain
// arithmetic on frame positions, shared by the recording container and the
// camera recording, which differ in how they count positions.
#pragma once

#include <cstdint>

namespace zvc {

// The trigger-frame series of a random recording of segments N frames long:
// the first trigger frame at or above `from`, below end + N and not beyond
// `end`; when there is none (the search ran past the end), the first one at
// or above `start`, and start - 1 when there is none either.
//   Random and RandomR: frames trigger + kN.
//   RandomC: frames trigger - N / 2 - (1 for odd N) + kN, the wrap from
//            trigger - N / 2.
//   RandomM: frames trigger + M - N + kN.
// n must be at least 1.
int64_t RandomSeriesTarget(int code, int64_t from, int64_t trigger, int64_t n, int64_t m,
                           int64_t start, int64_t end);

// The two-stage target from position p with trigger t, the low-to-high and
// high-to-low frames l and h (-1: none) and `frames` frames. Before the
// trigger l and h are positions as they are; after it they count from the
// trigger, unless `absolute`, where they are positions there too (and a
// negative trigger is kept instead of becoming 0).
int64_t TwoStageTarget(int64_t p, int64_t t, int64_t l, int64_t h, int64_t frames, bool absolute);

// The next segment start of a random recording in a synchronised jump: the
// frame after `current` moved up to the next multiple of N, or `start` when
// that lies beyond `end`. n must be at least 1.
int64_t NextSegmentStart(int64_t current, int64_t n, int64_t start, int64_t end);

// Random trigger modes.
bool IsRandomTrigger(int code);          // Random, RandomR, RandomC, RandomM
bool IsCentreOrManualRandom(int code);   // RandomC, RandomM
bool IsTwoStageTrigger(int code);        // TwoStage 1/2, 1/4, 1/8

}  // namespace zvc
