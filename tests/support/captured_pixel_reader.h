// Reads a module's GetCapturedPixel export from a second thread while the
// calling thread runs captures, and counts what it saw: a read inside the
// frame must give the captured frame's value or 0 (no frame held at that
// moment), a read at a position no frame covers must give 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "driver_api/driver_proc.h"

namespace kdx::test {

struct PixelPosition {
    int camera, x, y;
};

struct CapturedPixelReads {
    long wrong = 0;  // reads that gave another value than the rules allow
    long held = 0;   // reads inside the frame that found it held
};

// Runs `captures` on this thread while another thread reads `inside` (of
// camera 1's `frame`, `width` pixels a row) and `outside` until it returns.
inline CapturedPixelReads ReadCapturedPixelsDuring(GETCAPTUREDPIXEL captured, const std::vector<uint16_t>& frame,
                                                   uint32_t width, std::span<const PixelPosition> inside,
                                                   std::span<const PixelPosition> outside,
                                                   const std::function<void()>& captures) {
    std::atomic<bool> done{false};
    std::atomic<long> wrong{0}, held{0};
    std::thread reader([&] {
        do {
            for (const PixelPosition& p : inside) {
                const int v = captured(p.camera, p.x, p.y);
                if (v != 0 && v != frame[size_t(p.y) * width + size_t(p.x)]) ++wrong;
                if (v != 0) ++held;
            }
            for (const PixelPosition& p : outside)
                if (captured(p.camera, p.x, p.y) != 0) ++wrong;
        } while (!done.load());
    });
    captures();
    done = true;
    reader.join();
    return CapturedPixelReads{wrong.load(), held.load()};
}

}  // namespace kdx::test
