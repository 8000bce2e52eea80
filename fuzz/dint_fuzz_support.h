// The set-up the DintNet fuzz targets share: a library without sockets on
// a clock that stands still, a camera side that checks every datagram the
// library sends, and connections made toward the simulated cameras.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <arpa/inet.h>

#include "fuzz_support.h"
#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/clock.h"
#include "platform/timer_queue.h"

namespace kdx::fuzz {

constexpr uint16_t kDintCameraPort = 2000;

// Camera i (0 ..) on the loopback network, beside the host at 127.0.0.1.
inline uint32_t DintCameraAddress(int i) { return htonl(0x7F000002u + static_cast<uint32_t>(i)); }

// Where the library's datagrams go: each is well formed and sent to the
// port of one of the first `cameras` cameras.
class DintCameraSide : public kdx::dint::DatagramSink {
public:
    explicit DintCameraSide(int cameras) : cameras_(cameras) {}

    int SendDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) override {
        std::lock_guard<std::mutex> lock(mutex_);
        KDX_FUZZ_CHECK(size >= 68 && (size - kdx::dint::kHeaderSize) % 8 == 0);
        KDX_FUZZ_CHECK(kdx::dint::ParseDatagram(data, size).has_value());
        KDX_FUZZ_CHECK(port == kDintCameraPort);
        bool known = false;
        for (int i = 0; i < cameras_; ++i) known = known || address == DintCameraAddress(i);
        KDX_FUZZ_CHECK(known);
        return 0;
    }

private:
    std::mutex mutex_;
    const int cameras_;
};

// The clock stands still for the whole process: timers are armed and
// killed but never fire.
struct StillClock {
    StillClock() {
        static const bool still = [] {
            kdx::Clock::Instance().UseVirtualTime(true, 1000);
            return true;
        }();
        (void)still;
    }
};

// The library of one input, over its camera side, with the host at
// 127.0.0.1/8.
struct DintBench {
    DintBench(const kdx::dint::DintSettings& s, int cameras)
        : settings(s), camera(cameras), library(settings, local, camera, timers) {}

    // A connection at the lowest free handle toward camera i, its counters
    // reset, not yet in the table.
    std::shared_ptr<kdx::dint::DintConnection> Connect(int i, int& handle) {
        handle = library.Table().ReserveLowest();
        int err = 0;
        auto c = library.CreateConnection(
            handle, {settings.bufferSize, 3, settings.payloadSize, settings.dsCountMax}, err);
        KDX_FUZZ_CHECK(c != nullptr);
        c->destination = {DintCameraAddress(i), kDintCameraPort, local[0].address};
        KDX_FUZZ_CHECK(c->ResetCounters());
        return c;
    }

    StillClock clock;
    const kdx::dint::DintSettings settings;
    const std::vector<kdx::dint::LocalAddress> local = {{htonl(0x7F000001u), htonl(0xFF000000u)}};
    DintCameraSide camera;
    kdx::TimerQueue timers;
    kdx::dint::DintLibrary library;
};

}  // namespace kdx::fuzz
