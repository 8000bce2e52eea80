// A file part made and written at once: one thread makes the bytes piece by
// piece into a buffer while another writes what is made so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kdx {
class ReplaceFileWriter;
}

namespace kdx::imagefile {

// Writes `leadBytes` bytes already at `buffer` (a file header, say), then
// `rows` rows of `rowBytes` bytes made by make(first, end) into the buffer
// after them (row r at buffer + leadBytes + r * rowBytes) a few rows at a
// time. When the row-band pool has a
// free thread, the rows made so far are written while the next ones are
// being made, each write taking everything made by then, so the making
// hides behind the kernel's copy; else all rows are made first and written
// in one call. False when a write failed.
bool WriteWhileMaking(kdx::ReplaceFileWriter& writer, uint8_t* buffer, uint64_t leadBytes, uint64_t rowBytes,
                      uint64_t rows,
                      const std::function<void(uint64_t first, uint64_t end)>& make);

// Frames smaller than this are made first and written in one call: waking a
// thread costs more than the overlap saves.
constexpr uint64_t kWriteWhileMakingLeastBytes = 1024 * 1024;

}  // namespace kdx::imagefile
