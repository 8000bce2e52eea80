/*
 * Holds one byte buffer and keeps its pointer, in-use flag and size in step, so a block that was
 * moved from, released or failed to allocate reads as null, 0 and 0.
 */
#include "recording_container/global_memory_block.h"

#include <new>
#include <utility>

GlobalMemoryBlock::GlobalMemoryBlock(GlobalMemoryBlock&& other) noexcept
    : memory_(std::move(other.memory_)),
      pointer_(std::exchange(other.pointer_, nullptr)),
      inUse_(std::exchange(other.inUse_, 0)),
      size_(std::exchange(other.size_, 0)) {}

GlobalMemoryBlock& GlobalMemoryBlock::operator=(GlobalMemoryBlock&& other) noexcept {
    if (this != &other) {
        Release();
        memory_ = std::move(other.memory_);
        pointer_ = std::exchange(other.pointer_, nullptr);
        inUse_ = std::exchange(other.inUse_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

int GlobalMemoryBlock::Allocate(int size) {
    Release();
    if (size < 0) return 0;
    try {
        memory_.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        memory_ = std::vector<BYTE>();
        return 0;
    }
    // A size of 0 also succeeds: the block is then in use with size 0, and its pointer may be
    // null.
    pointer_ = memory_.data();
    inUse_ = 1;
    size_ = size;
    return 1;
}

void GlobalMemoryBlock::Release() {
    // Assigning a new vector gives the memory back; clear() would keep the capacity.
    if (inUse_) memory_ = std::vector<BYTE>();
    pointer_ = nullptr;
    inUse_ = 0;
    size_ = 0;
}
