/*
 * Turns a buffer of this process into a list of bus pages. The range is first checked against the
 * process's own mappings, then each page it touches is mapped on the bus in address order. The
 * filled busPages_ is itself the locked state, so Unlock, which the destructor also runs, does
 * nothing on a list that holds no pages.
 */
#include "platform/kernel/mdl.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace kdx::kernel {

bool UserRangeAccessible(uint64_t address, uint64_t length, bool write) {
    if (length == 0) return true;
    if (address + length < address) return false;
    // The process's mappings, in address order; the range must be covered
    // without a gap by mappings with the access asked.
    std::ifstream maps("/proc/self/maps");
    if (!maps) return false;
    uint64_t covered = address;
    const uint64_t end = address + length;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, stop = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &stop, perms) != 3) continue;
        // covered is the first address not yet accounted for. For 0x1800 to 0x3000, mappings
        // 0x1000-0x2000 and 0x2000-0x3000 move it to 0x2000 and then 0x3000, which ends the
        // search.
        if (stop <= covered) continue;
        if (start > covered) return false;
        if (perms[0] != 'r' || (write && perms[1] != 'w')) return false;
        covered = stop;
        if (covered >= end) return true;
    }
    return false;
}

std::unique_ptr<Mdl> Mdl::Allocate(uint64_t virtualAddress, uint32_t length) {
    if (length == 0 || length > kMaxLength) return nullptr;
    if (virtualAddress + length < virtualAddress) return nullptr;
    return std::make_unique<Mdl>(Key{}, virtualAddress, length);
}

Mdl::~Mdl() { Unlock(); }

// Counts pages touched, not length divided by page size: PAGE_SIZE bytes starting 100 bytes into a
// page give 2.
uint32_t Mdl::PageCount() const {
    const uint64_t first = va_ / PAGE_SIZE;
    const uint64_t last = (va_ + length_ - 1) / PAGE_SIZE;
    return static_cast<uint32_t>(last - first + 1);
}

NTSTATUS Mdl::ProbeAndLock(KPROCESSOR_MODE mode, LOCK_OPERATION operation) {
    if (Locked()) return STATUS_INVALID_PARAMETER;
    const bool write = operation != LOCK_OPERATION::IoReadAccess;
    if (!UserRangeAccessible(va_, length_, write)) return STATUS_ACCESS_VIOLATION;
    auto& bus = HardwareBus::Instance();
    const uint64_t firstPage = va_ / PAGE_SIZE;
    const uint32_t pages = PageCount();
    busPages_.reserve(pages);
    for (uint32_t i = 0; i < pages; ++i) {
        auto* host = reinterpret_cast<uint8_t*>((firstPage + i) * PAGE_SIZE);
        PHYSICAL_ADDRESS bus_address = bus.MapScattered(host);
        if (bus_address == 0) {
            // Gives back the pages mapped so far, so a failed lock leaves the list unlocked.
            Unlock();
            return STATUS_INSUFFICIENT_RESOURCES;
        }
        busPages_.push_back(bus_address);
    }
    return STATUS_SUCCESS;
}

void Mdl::Unlock() {
    auto& bus = HardwareBus::Instance();
    for (PHYSICAL_ADDRESS page : busPages_) bus.Unmap(page, 1);
    busPages_.clear();
}

}  // namespace kdx::kernel
