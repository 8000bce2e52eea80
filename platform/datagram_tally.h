// The process's count of received datagrams whose handling has ended, as a
// system keeps a count of datagrams delivered. A receive thread adds one
// after it has dealt with each datagram it took from its socket. Tests that
// drive a protocol's timers in virtual time compare the count with what
// their simulated peers sent, so the clock moves on only once every answer
// has been dealt with.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

class DatagramTally {
public:
    // The process's tally.
    static DatagramTally& Instance();

    DatagramTally() = default;
    DatagramTally(const DatagramTally&) = delete;
    DatagramTally& operator=(const DatagramTally&) = delete;

    // One more datagram handled: a single atomic step, since the receive
    // thread counts every datagram of a frame. What the handling did is
    // seen by whoever reads the new count.
    void Handled() { handled_.fetch_add(1, std::memory_order_release); }
    uint64_t HandledCount() const { return handled_.load(std::memory_order_acquire); }
    // Waits (in real time, looking every millisecond: only tests wait)
    // until at least `count` datagrams were handled; false when that did
    // not happen within realTimeoutMs.
    bool WaitHandled(uint64_t count, uint32_t realTimeoutMs) const;

private:
    std::atomic<uint64_t> handled_{0};
};

}  // namespace kdx

KDX_PLATFORM_API_END
