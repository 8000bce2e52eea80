// Fields of the camera object's records that a frame transfer on one thread
// reads or writes while a setting change on another thread rewrites them:
// the maximum frame, the trigger frame and the current frame. The library
// takes no lock of its own, so these fields are accessed atomically
// (relaxed) in place; the records keep their layout.
#pragma once

#include <atomic>
#include <cstdint>

namespace kdx::zvc {

static_assert(std::atomic_ref<int32_t>::required_alignment <= alignof(int32_t));

inline int32_t LoadShared(const int32_t& field) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(field)).load(std::memory_order_relaxed);
}

inline void StoreShared(int32_t& field, int32_t value) {
    std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}

}  // namespace kdx::zvc
