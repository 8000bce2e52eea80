// One block of memory that holds a copy of a frame (or of its header data)
// in a recording's on-memory store: the memory, the pointer to it, an
// in-use flag and its size in bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win_types.h"

class GlobalMemoryBlock {
public:
    GlobalMemoryBlock() = default;
    ~GlobalMemoryBlock() { Release(); }
    GlobalMemoryBlock(GlobalMemoryBlock&& other) noexcept;
    GlobalMemoryBlock& operator=(GlobalMemoryBlock&& other) noexcept;
    GlobalMemoryBlock(const GlobalMemoryBlock&) = delete;
    GlobalMemoryBlock& operator=(const GlobalMemoryBlock&) = delete;

    // Releases the present block and gets one of `size` bytes; 1 when it
    // is held, 0 (and the record cleared) when the memory cannot be had or
    // the size is negative.
    int Allocate(int size);
    // Frees the block when one is held and clears pointer, flag and size.
    void Release();

    BYTE* Pointer() const { return pointer_; }
    int InUse() const { return inUse_; }
    int Size() const { return size_; }

private:
    std::vector<BYTE> memory_;
    BYTE* pointer_ = nullptr;
    int inUse_ = 0;
    int size_ = 0;
};
