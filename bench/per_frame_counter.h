// The time a frame of a benchmark's case: its timed seconds over the frames
// its iterations handled, printed with its unit (280.5us), so cases of
// different counts and their plain-write peers compare at a glance.
#pragma once

#include <benchmark/benchmark.h>

inline void ReportTimeAFrame(benchmark::State& state, int frames) {
    state.counters["s_per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
