#include "platform/datagram_tally.h"

#include <chrono>

namespace kdx {

DatagramTally& DatagramTally::Instance() {
    // Never destroyed: a receive thread of a library that is still loaded
    // when the process exits may count a datagram after static objects are
    // gone.
    static DatagramTally* const tally = new DatagramTally;
    return *tally;
}

void DatagramTally::Handled() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++handled_;
    }
    changed_.notify_all();
}

uint64_t DatagramTally::HandledCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handled_;
}

bool DatagramTally::WaitHandled(uint64_t count, uint32_t realTimeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs), [&] { return handled_ >= count; });
}

}  // namespace kdx
