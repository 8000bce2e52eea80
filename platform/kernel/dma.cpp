/*
 * Gives a bus-master driver its shared memory, its turn on the adapter channel and the bus
 * addresses of its transfers. One mutex guards the channel's busy flag and the queue of waiting
 * requests; a request runs at once or is started by the thread that frees the channel. Mapping
 * touches none of that state: it reads the page addresses of a locked buffer, so a driver calls it
 * again for each further run.
 */
#include "platform/kernel/dma.h"

#include <algorithm>

namespace kdx::kernel {

namespace {
constexpr uint32_t kMaxMapRegisters = 0x10000;
}

CommonBuffer::CommonBuffer(uint32_t length, PHYSICAL_ADDRESS logical, std::vector<uint8_t> storage, size_t offset)
    : length_(length), logical_(logical), storage_(std::move(storage)), offset_(offset) {}

CommonBuffer::~CommonBuffer() {
    // Rounds up to pages as the allocation did, so the same count is unmapped, and does so before
    // the storage member is freed.
    HardwareBus::Instance().Unmap(logical_, (length_ + PAGE_SIZE - 1) / PAGE_SIZE);
}

std::unique_ptr<CommonBuffer> DmaAdapter::AllocateCommonBuffer(uint32_t length, bool cacheEnabled) {
    if (length == 0) return nullptr;
    const uint32_t pages = (length + PAGE_SIZE - 1) / PAGE_SIZE;
    // Page-aligned storage inside an over-sized vector.
    std::vector<uint8_t> storage(size_t{pages} * PAGE_SIZE + PAGE_SIZE, 0);
    const auto base = reinterpret_cast<uintptr_t>(storage.data());
    // With 4096-byte pages, a base 16 bytes into a page gives offset 4080; the outer remainder
    // turns 4096 into 0 for a base already aligned. The extra page allocated above makes room for
    // this shift.
    const size_t offset = (PAGE_SIZE - base % PAGE_SIZE) % PAGE_SIZE;
    PHYSICAL_ADDRESS logical = HardwareBus::Instance().MapContiguous(storage.data() + offset, pages);
    if (logical == 0) return nullptr;
    // Moving the vector keeps its heap block, so the address just mapped stays valid.
    return std::make_unique<CommonBuffer>(length, logical, std::move(storage), offset);
}

// Entered and left with the mutex held. The routine runs without it, so it may itself call the
// adapter's channel methods, while the busy flag, set beforehand, makes other requests queue.
void DmaAdapter::RunLocked(std::unique_lock<std::mutex>& lock, Waiting w) {
    channelBusy_ = true;
    lock.unlock();
    IO_ALLOCATION_ACTION action = w.routine(*w.device, nullptr, MapRegisterBase{w.mapRegisters}, w.context);
    lock.lock();
    // With KeepObject the flag stays as the routine left it: set, unless the channel was freed
    // meanwhile.
    if (action != IO_ALLOCATION_ACTION::KeepObject) channelBusy_ = false;
}

NTSTATUS DmaAdapter::AllocateAdapterChannel(DeviceObject& device, uint32_t mapRegisters, ExecutionRoutine routine,
                                            void* context) {
    if (mapRegisters == 0 || mapRegisters > mapRegisters_ || !routine) return STATUS_INSUFFICIENT_RESOURCES;
    std::unique_lock<std::mutex> lock(mutex_);
    Waiting w{&device, mapRegisters, std::move(routine), context};
    if (channelBusy_) {
        // A queued request also answers success, so the caller can't tell from the status whether
        // its routine has run; `device` and `context` must stay valid until it does.
        waiting_.push_back(std::move(w));
        return STATUS_SUCCESS;
    }
    RunLocked(lock, std::move(w));
    return STATUS_SUCCESS;
}

void DmaAdapter::FreeAdapterChannel() {
    std::unique_lock<std::mutex> lock(mutex_);
    channelBusy_ = false;
    if (!waiting_.empty()) {
        Waiting w = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        // The mutex is held from clearing the flag until this sets it again, so no other request
        // gets in ahead of the oldest waiter.
        RunLocked(lock, std::move(w));
    }
}

void DmaAdapter::HoldChannel(bool held) {
    if (held) {
        std::lock_guard<std::mutex> lock(mutex_);
        channelBusy_ = true;
    } else {
        FreeAdapterChannel();
    }
}

void DmaAdapter::FreeMapRegisters(MapRegisterBase, uint32_t) {}

PHYSICAL_ADDRESS DmaAdapter::MapTransfer(const Mdl& mdl, MapRegisterBase base, uint64_t currentVa, uint32_t& length,
                                         bool writeToDevice) {
    const uint64_t start = mdl.VirtualAddress();
    const uint64_t end = start + mdl.ByteCount();
    if (!mdl.Locked() || currentVa < start || currentVa >= end || length == 0) {
        length = 0;
        return 0;
    }
    length = static_cast<uint32_t>(std::min<uint64_t>(length, end - currentVa));
    // Counts page boundaries crossed, not bytes: from 0x1F00 to 0x2010 is only 0x110 bytes, yet it
    // is page 1 of the buffer.
    const uint32_t firstPage = static_cast<uint32_t>(currentVa / PAGE_SIZE - start / PAGE_SIZE);
    const uint32_t inPage = static_cast<uint32_t>(currentVa % PAGE_SIZE);
    const PHYSICAL_ADDRESS address = mdl.PageBusAddress(firstPage) + inPage;
    uint32_t run = PAGE_SIZE - inPage;
    uint32_t page = firstPage;
    // Starting 0x800 into a page with length 0x3000, the run is 0x800, then 0x1800 if the next
    // page follows on the bus; a gap after that cuts `length` to 0x1800.
    while (run < length && page + 1 < mdl.PageCount() &&
           mdl.PageBusAddress(page + 1) == mdl.PageBusAddress(page) + PAGE_SIZE) {
        ++page;
        run += PAGE_SIZE;
    }
    length = std::min(length, run);
    return address;
}

std::unique_ptr<DmaAdapter> IoGetDmaAdapter(DeviceObject& physicalDevice, const DEVICE_DESCRIPTION& description,
                                            uint32_t& numberOfMapRegisters) {
    if (!description.Master || !description.Dma32BitAddresses) return nullptr;
    numberOfMapRegisters = std::min(numberOfMapRegisters, kMaxMapRegisters);
    return std::make_unique<DmaAdapter>(description, numberOfMapRegisters);
}

}  // namespace kdx::kernel
