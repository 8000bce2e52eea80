// Row bands of a picture worked on at once: a small pool of worker threads,
// kept for the process and started on first use, takes bands of one frame
// while the calling thread takes bands too.
#pragma once

#include <cstdint>
#include <functional>

// Runs work(band) once for every band in 0 ... bands - 1 and returns when
// all have run. The bands run on the pool and the calling thread; when the
// pool is busy with another caller's frame (or there is none), they all run
// on the calling thread, one after the other. work must not throw.
void RunRowBands(unsigned bands, const std::function<void(unsigned band)>& work);

// The bands worth splitting a frame of `pixels` pixels into: 1 for a frame
// too small to gain from it, else the pool's threads and the caller.
unsigned RowBandsFor(uint64_t pixels);
