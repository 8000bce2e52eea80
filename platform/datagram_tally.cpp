#include "platform/datagram_tally.h"

#include <chrono>
#include <thread>

namespace kdx {

DatagramTally& DatagramTally::Instance() {
    // Never destroyed: a receive thread of a library that is still loaded
    // when the process exits may count a datagram after static objects are
    // gone.
    static DatagramTally* const tally = new DatagramTally;
    return *tally;
}

bool DatagramTally::WaitHandled(uint64_t count, uint32_t realTimeoutMs) const {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(realTimeoutMs);
    while (HandledCount() < count) {
        if (Steady::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kdx
