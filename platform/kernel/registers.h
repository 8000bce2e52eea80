// Mapped register windows (MmMapIoSpace): a driver's view of a memory
// resource of its board. Each 32-bit access reaches the board's register
// space on the bus; an access outside the mapped length reads all ones and
// writes nothing, as an access that no board decodes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/kernel/hardware_bus.h"

namespace kdx::kernel {

enum class MEMORY_CACHING_TYPE { MmNonCached, MmCached };

class MappedRegisters {
public:
    MappedRegisters() = default;
    MappedRegisters(std::shared_ptr<RegisterSpace> space, uint32_t offset, uint32_t length)
        : space_(std::move(space)), offset_(offset), length_(length) {}

    explicit operator bool() const { return space_ != nullptr; }
    uint32_t Length() const { return length_; }

    uint32_t Read(uint32_t offset) const {
        if (!space_ || offset > length_ || length_ - offset < 4) return 0xFFFFFFFFu;
        return space_->Read32(offset_ + offset);
    }
    void Write(uint32_t offset, uint32_t value) const {
        if (!space_ || offset > length_ || length_ - offset < 4) return;
        space_->Write32(offset_ + offset, value);
    }

private:
    std::shared_ptr<RegisterSpace> space_;
    uint32_t offset_ = 0;
    uint32_t length_ = 0;
};

// Maps `length` bytes of bus memory space; an empty mapping when no board
// decodes the whole range.
inline MappedRegisters MmMapIoSpace(PHYSICAL_ADDRESS address, uint32_t length, MEMORY_CACHING_TYPE) {
    uint32_t offset = 0, windowLength = 0;
    auto space = HardwareBus::Instance().FindWindow(address, length, offset, windowLength);
    if (!space) return {};
    return MappedRegisters(std::move(space), offset, length);
}

inline void MmUnmapIoSpace(MappedRegisters& registers) { registers = MappedRegisters(); }

inline uint32_t READ_REGISTER_ULONG(const MappedRegisters& window, uint32_t offset) { return window.Read(offset); }
inline void WRITE_REGISTER_ULONG(const MappedRegisters& window, uint32_t offset, uint32_t value) {
    window.Write(offset, value);
}

}  // namespace kdx::kernel
