// Value lists read from the module. A module writes its whole list, however
// long the caller's buffer is, so a list is read into the library's own
// buffer, room for the longest list the message may bring, and only then
// copied into the caller's buffer, at most the caller's length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "camera_control/camera/camera_control_advanced_retry.h"

namespace kdx::zvc {

template <typename T>
struct ListRead {
    int status = ZVC_FAILED;  // ZVC_SUCCESS, ZVC_TIMEOUT, or ZVC_FAILED without a buffer
    int answer = DP_RESULT_BUSY;  // the module's last answer
    std::vector<T> list;      // the module's list, end marks after it
    int usable = 0;           // entries copied to the caller: min(length, capacity), 0 for length <= 0
    int entries = 0;          // entries before the first end mark among the usable ones
};

// Reads a list: before every try the library's buffer of `capacity`
// entries is set to `mark`, and `exchange(address, capacity)` asks the
// module under the busy retry. The first min(length, capacity) entries
// are then copied into `caller` (nothing for a length of 0 or less).
template <typename T, typename Exchange>
ListRead<T> ReadList(T* caller, int length, int capacity, T mark, Exchange&& exchange) {
    ListRead<T> r;
    if (caller == nullptr) return r;
    r.list.assign(static_cast<size_t>(capacity), mark);
    const DriverAnswer answer = Retry([&] {
        std::fill(r.list.begin(), r.list.end(), mark);
        return exchange(reinterpret_cast<intptr_t>(r.list.data()), capacity);
    });
    r.answer = answer.value;
    if (answer.timedOut) {
        r.status = ZVC_TIMEOUT;
        return r;
    }
    r.usable = std::clamp(length, 0, capacity);
    std::copy_n(r.list.begin(), r.usable, caller);
    r.entries = static_cast<int>(std::find(r.list.begin(), r.list.begin() + r.usable, mark) - r.list.begin());
    r.status = ZVC_SUCCESS;
    return r;
}

}  // namespace kdx::zvc
