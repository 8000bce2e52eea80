// The 256 connection slots, handles 0 to 255. A slot is free, reserved (a
// connection is being built for it) or holds a connection. Threads take a
// shared reference to a connection, so one freed from the table lives on
// until the last thread working on it lets go.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "gige_interface/dint_connection.h"

namespace kdx::dint {

class ConnectionTable {
public:
    static constexpr int kSlots = 256;

    // The connection of a handle; null for a handle outside 0-255, a free
    // or a reserved slot.
    std::shared_ptr<DintConnection> Get(int handle) const;
    // Reserves the lowest free slot; its handle, or -1 when none is free.
    int ReserveLowest();
    // Puts a connection into its reserved slot.
    void Fill(const std::shared_ptr<DintConnection>& connection);
    // Frees a slot (reserved or filled) and hands back what it held.
    std::shared_ptr<DintConnection> Release(int handle);
    // Frees every slot.
    std::vector<std::shared_ptr<DintConnection>> ReleaseAll();

private:
    struct Slot {
        bool reserved = false;
        std::shared_ptr<DintConnection> connection;
    };
    mutable std::mutex mutex_;
    std::array<Slot, kSlots> slots_;
};

}  // namespace kdx::dint
