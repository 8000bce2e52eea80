/*
 * Maps handles to connections under one mutex. A slot is first reserved, then filled, so two opens
 * cannot get the same handle while a connection is being built; Get returns null in between.
 */
#include "gige_interface/dint_connection_table.h"

namespace kdx::dint {

std::shared_ptr<DintConnection> ConnectionTable::Get(int handle) const {
    if (handle < 0 || handle >= kSlots) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_[static_cast<size_t>(handle)].connection;
}

// Freed handles are reused: with 0 and 2 taken, the next is 1.
int ConnectionTable::ReserveLowest() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int h = 0; h < kSlots; ++h) {
        Slot& slot = slots_[static_cast<size_t>(h)];
        if (!slot.reserved) {
            slot.reserved = true;
            return h;
        }
    }
    return -1;
}

void ConnectionTable::Fill(const std::shared_ptr<DintConnection>& connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[static_cast<size_t>(connection->handle)].connection = connection;
}

// Moves the table's reference to the caller, so the connection is not destroyed under the mutex.
std::shared_ptr<DintConnection> ConnectionTable::Release(int handle) {
    if (handle < 0 || handle >= kSlots) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[static_cast<size_t>(handle)];
    slot.reserved = false;
    return std::move(slot.connection);
}

// Slots reserved but not filled are freed too, without an entry in the result.
std::vector<std::shared_ptr<DintConnection>> ConnectionTable::ReleaseAll() {
    std::vector<std::shared_ptr<DintConnection>> all;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& slot : slots_) {
        if (slot.connection) all.push_back(std::move(slot.connection));
        slot.reserved = false;
    }
    return all;
}

}  // namespace kdx::dint
