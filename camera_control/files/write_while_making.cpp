#include "camera_control/files/write_while_making.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "camera_control/image/row_bands.h"
#include "platform/replace_file.h"

namespace kdx::imagefile {

namespace {

// Rows are made in pieces of about this many bytes: small enough that the
// first write starts soon, while later writes take all pieces made by then.
constexpr uint64_t kPieceBytes = 128 * 1024;

}  // namespace

bool WriteWhileMaking(kdx::ReplaceFileWriter& writer, uint8_t* buffer, uint64_t leadBytes, uint64_t rowBytes,
                      uint64_t rows,
                      const std::function<void(uint64_t first, uint64_t end)>& make) {
    if (rows == 0 || rowBytes == 0) return leadBytes == 0 || writer.Write(buffer, static_cast<size_t>(leadBytes));
    const uint64_t pieceRows = std::max<uint64_t>(1, kPieceBytes / rowBytes);
    // Rows made so far (published with release order, so a writer reads
    // whole rows) and rows written so far. Writes go out in file order, one
    // at a time, under `writing`.
    std::atomic<uint64_t> made{0};
    std::atomic<uint64_t> written{0};
    std::atomic<bool> failed{false};
    std::mutex writing;
    // The lead goes out with the first rows.
    auto writeUpTo = [&](uint64_t end) {
        const uint64_t from = written.load(std::memory_order_relaxed);
        if (from >= end || failed.load(std::memory_order_relaxed)) return;
        const uint64_t first = from == 0 ? 0 : leadBytes + from * rowBytes;
        const uint64_t last = leadBytes + end * rowBytes;
        if (!writer.Write(buffer + first, static_cast<size_t>(last - first)))
            failed.store(true, std::memory_order_relaxed);
        written.store(end, std::memory_order_relaxed);
    };
    // Band 0 makes the rows and then writes whatever is still unwritten;
    // band 1 writes the rows made so far while band 0 goes on. Bands are
    // taken in order and band 0 never waits for band 1 to run, so run one
    // after the other (no free thread) all rows are made first and go out
    // in one call, and a writer thread that starts late only finds nothing
    // left to write.
    RunRowBands(2, [&](unsigned band) {
        if (band == 0) {
            for (uint64_t first = 0; first < rows; first += pieceRows) {
                const uint64_t end = std::min(rows, first + pieceRows);
                make(first, end);
                made.store(end, std::memory_order_release);
                made.notify_one();
            }
            std::lock_guard<std::mutex> lock(writing);
            writeUpTo(rows);
            return;
        }
        for (;;) {
            uint64_t ready = made.load(std::memory_order_acquire);
            {
                std::unique_lock<std::mutex> lock(writing, std::try_to_lock);
                // Held by band 0 only once every row is made: it writes the rest.
                if (!lock.owns_lock()) return;
                const uint64_t from = written.load(std::memory_order_relaxed);
                if (from == rows || failed.load(std::memory_order_relaxed)) return;
                if (ready > from) {
                    writeUpTo(ready);
                    continue;
                }
            }
            made.wait(ready, std::memory_order_acquire);
        }
    });
    return !failed.load();
}

}  // namespace kdx::imagefile
