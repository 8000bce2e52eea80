// Memory descriptor lists: a caller's buffer described page by page
// (IoAllocateMdl) and locked for a device's access (MmProbeAndLockPages).
// Probing looks at the process's real address space: a buffer with a page
// that is not mapped, or not writable when the device is to write it, is
// refused with a status (never a fault). Locked pages get bus addresses of
// their own, scattered over the bus as a machine's physical pages are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/nt_status.h"

namespace kdx::kernel {

enum class KPROCESSOR_MODE { KernelMode, UserMode };
enum class LOCK_OPERATION { IoReadAccess, IoWriteAccess, IoModifyAccess };

class Mdl {
public:
    ~Mdl();
    Mdl(const Mdl&) = delete;
    Mdl& operator=(const Mdl&) = delete;

    // IoAllocateMdl: null for an empty buffer, one longer than an MDL can
    // describe, or one whose end wraps.
    static std::unique_ptr<Mdl> Allocate(uint64_t virtualAddress, uint32_t length);

    // MmProbeAndLockPages. Answers STATUS_ACCESS_VIOLATION where the system
    // would raise it (a page not mapped, or not writable for a write
    // access), STATUS_SUCCESS once every page is locked.
    NTSTATUS ProbeAndLock(KPROCESSOR_MODE mode, LOCK_OPERATION operation);
    // MmUnlockPages (also done on destruction).
    void Unlock();

    bool Locked() const { return !busPages_.empty(); }
    uint64_t VirtualAddress() const { return va_; }
    uint32_t ByteCount() const { return length_; }
    uint32_t ByteOffset() const { return static_cast<uint32_t>(va_ % PAGE_SIZE); }
    uint32_t PageCount() const;
    // Bus address of locked page i (0 .. PageCount() - 1).
    PHYSICAL_ADDRESS PageBusAddress(uint32_t index) const { return busPages_.at(index); }

    // Largest buffer one list describes.
    static constexpr uint32_t kMaxLength = 64u << 20;

private:
    struct Key {};

public:
    Mdl(Key, uint64_t va, uint32_t length) : va_(va), length_(length) {}

private:
    uint64_t va_;
    uint32_t length_;
    std::vector<PHYSICAL_ADDRESS> busPages_;
};

inline std::unique_ptr<Mdl> IoAllocateMdl(uint64_t virtualAddress, uint32_t length) {
    return Mdl::Allocate(virtualAddress, length);
}
inline NTSTATUS MmProbeAndLockPages(Mdl& mdl, KPROCESSOR_MODE mode, LOCK_OPERATION operation) {
    return mdl.ProbeAndLock(mode, operation);
}
inline void MmUnlockPages(Mdl& mdl) { mdl.Unlock(); }
inline void IoFreeMdl(std::unique_ptr<Mdl>& mdl) { mdl.reset(); }

// True when every page of [address, address + length) is mapped in this
// process with the access asked (write access implies read access).
bool UserRangeAccessible(uint64_t address, uint64_t length, bool write);

}  // namespace kdx::kernel
