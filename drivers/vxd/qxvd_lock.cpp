// IOCTL_LOCK and IOCTL_UNLOCK: a caller's buffer locked into physical
// regions, and the board's descriptor chain over those regions in
// physically contiguous memory.
#include <algorithm>
#include <cstring>

#include "drivers/vxd/qxvd_state.h"

namespace qxvd {

using namespace kdx::kernel;

namespace {

// Descriptors a region list needs: each region in pieces of at most
// kMaxDescriptorBytes.
uint32_t DescriptorsFor(const std::vector<PhysicalRegion>& regions) {
    uint32_t n = 0;
    for (const auto& r : regions) n += (r.length + kMaxDescriptorBytes - 1) / kMaxDescriptorBytes;
    return n;
}

}  // namespace

uint32_t QxvdLock(QxvdDriver& driver, std::span<const uint8_t> in, std::span<uint8_t> out, uint32_t& returned) {
    if (in.size() < sizeof(QXVD_LOCK_INFO) || out.size() < sizeof(QXVD_LOCK_INFO)) return kBadParameter;
    QXVD_LOCK_INFO info;
    std::memcpy(&info, in.data(), sizeof info);

    auto lock = LockLinearRegions(info.bufferAddress, info.length, info.length / PAGE_SIZE + 2);
    if (!lock) return kCannotComplete;
    // Room as the chain size promises, and never less than the regions need:
    // a buffer that starts inside a page may span one page more than its
    // length suggests.
    const uint32_t descriptors = DescriptorsFor(lock->Regions());
    const uint32_t chainSize = std::max(info.length / PAGE_SIZE + 1, descriptors) * sizeof(BoardDescriptor);
    auto chain = PageAllocateContiguous(chainSize);
    if (!chain) return kNoMemory;

    const auto base = static_cast<uint32_t>(chain->Physical());
    uint32_t index = 0;
    auto put = [&](PHYSICAL_ADDRESS data, uint32_t count) {
        BoardDescriptor d{base + (index + 1) * static_cast<uint32_t>(sizeof(BoardDescriptor)), count,
                          static_cast<uint32_t>(data), kDescriptorFlags};
        std::memcpy(chain->Linear() + index * sizeof d, &d, sizeof d);
        ++index;
    };
    for (const auto& region : lock->Regions()) {
        PHYSICAL_ADDRESS at = region.address;
        uint32_t left = region.length;
        while (left > kMaxDescriptorBytes - 1) {
            put(at, kMaxDescriptorBytes);
            at += kMaxDescriptorBytes;
            left -= kMaxDescriptorBytes;
        }
        if (left) put(at, left);
    }
    if (index > 0) {
        BoardDescriptor last;
        std::memcpy(&last, chain->Linear() + (index - 1) * sizeof last, sizeof last);
        last.next |= kEndOfChain;
        last.flags |= kLastDescriptorFlag;
        std::memcpy(chain->Linear() + (index - 1) * sizeof last, &last, sizeof last);
    }

    std::lock_guard guard(driver.mutex);
    const uint32_t chainHandle = driver.nextHandle++;
    const uint32_t lockHandle = driver.nextHandle++;
    info.chainSize = chainSize;
    info.chainLinear = chainHandle;
    info.chainPhysical = base;
    info.chainHandle = chainHandle;
    info.lockRecord = lockHandle;
    driver.chains[chainHandle] = std::move(chain);
    driver.locks[lockHandle] = std::move(lock);
    std::memcpy(out.data(), &info, sizeof info);
    returned = sizeof info;
    return kOk;
}

uint32_t QxvdUnlock(QxvdDriver& driver, std::span<const uint8_t> in) {
    if (in.size() < sizeof(QXVD_LOCK_INFO)) return kBadParameter;
    QXVD_LOCK_INFO info;
    std::memcpy(&info, in.data(), sizeof info);
    std::lock_guard guard(driver.mutex);
    driver.chains.erase(info.chainHandle);
    auto it = driver.locks.find(info.lockRecord);
    if (it == driver.locks.end()) return kCannotComplete;
    driver.locks.erase(it);  // unlocks the pages
    return kOk;
}

}  // namespace qxvd
