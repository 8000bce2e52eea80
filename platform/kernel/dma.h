// DMA adapters of bus-master boards (IoGetDmaAdapter): common buffers that
// both the driver and the board reach, the adapter channel with its map
// registers, and the map step that gives the bus address of a locked
// buffer one contiguous run at a time.
//
// The bus is 32 bits wide and the masters do their own scatter/gather, so
// mapping needs no bounce buffers: map registers are a count that bounds a
// transfer, granted up to 65536 (256 MB) per adapter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/mdl.h"
#include "platform/kernel/nt_status.h"

namespace kdx::kernel {

class DeviceObject;
struct Irp;

enum class DMA_WIDTH { Width8Bits, Width16Bits, Width32Bits };
enum class INTERFACE_TYPE { Internal, Isa, PCIBus };

struct DEVICE_DESCRIPTION {
    bool Master = false;
    bool ScatterGather = false;
    bool Dma32BitAddresses = false;
    bool Dma64BitAddresses = false;
    INTERFACE_TYPE InterfaceType = INTERFACE_TYPE::PCIBus;
    DMA_WIDTH DmaWidth = DMA_WIDTH::Width32Bits;
    uint32_t MaximumLength = 0;
};

enum class IO_ALLOCATION_ACTION { KeepObject, DeallocateObject, DeallocateObjectKeepRegisters };

// The map registers a transfer holds (opaque to the driver).
struct MapRegisterBase {
    uint32_t count = 0;
    explicit operator bool() const { return count != 0; }
};

// Memory the driver and its board share: contiguous on the bus.
class CommonBuffer {
public:
    CommonBuffer(uint32_t length, PHYSICAL_ADDRESS logical, std::vector<uint8_t> storage, size_t offset);
    ~CommonBuffer();
    CommonBuffer(const CommonBuffer&) = delete;
    CommonBuffer& operator=(const CommonBuffer&) = delete;

    uint8_t* Virtual() { return storage_.data() + offset_; }
    PHYSICAL_ADDRESS Logical() const { return logical_; }
    uint32_t Length() const { return length_; }

private:
    uint32_t length_;
    PHYSICAL_ADDRESS logical_;
    std::vector<uint8_t> storage_;
    size_t offset_;
};

class DmaAdapter {
public:
    using ExecutionRoutine =
        std::function<IO_ALLOCATION_ACTION(DeviceObject& device, Irp* irp, MapRegisterBase base, void* context)>;

    DmaAdapter(const DEVICE_DESCRIPTION& description, uint32_t mapRegisters)
        : description_(description), mapRegisters_(mapRegisters) {}

    uint32_t MapRegisters() const { return mapRegisters_; }

    // AllocateCommonBuffer: null when the length is 0 or the bus has no room.
    std::unique_ptr<CommonBuffer> AllocateCommonBuffer(uint32_t length, bool cacheEnabled);

    // AllocateAdapterChannel: the routine runs at once on the caller's
    // thread when the channel is free, else when its holder frees it.
    // STATUS_INSUFFICIENT_RESOURCES for more map registers than granted.
    NTSTATUS AllocateAdapterChannel(DeviceObject& device, uint32_t mapRegisters, ExecutionRoutine routine,
                                    void* context);
    void FreeAdapterChannel();
    void FreeMapRegisters(MapRegisterBase base, uint32_t count);

    // MapTransfer: the bus address of the buffer at currentVa; `length` is
    // cut to the run of bus-contiguous pages that starts there.
    PHYSICAL_ADDRESS MapTransfer(const Mdl& mdl, MapRegisterBase base, uint64_t currentVa, uint32_t& length,
                                 bool writeToDevice);
    bool FlushAdapterBuffers(const Mdl& mdl, MapRegisterBase base, uint64_t currentVa, uint32_t length,
                             bool writeToDevice) {
        return true;
    }

    // For tests: keep the channel busy, so a request for it waits.
    void HoldChannel(bool held);

private:
    DEVICE_DESCRIPTION description_;
    uint32_t mapRegisters_;
    std::mutex mutex_;
    bool channelBusy_ = false;
    struct Waiting {
        DeviceObject* device;
        uint32_t mapRegisters;
        ExecutionRoutine routine;
        void* context;
    };
    std::vector<Waiting> waiting_;
    void RunLocked(std::unique_lock<std::mutex>& lock, Waiting w);
};

// IoGetDmaAdapter: the adapter of the physical device object's bus slot;
// `numberOfMapRegisters` is the count asked in and the count granted out.
// Null for a description the bus cannot serve (not a 32-bit bus master).
std::unique_ptr<DmaAdapter> IoGetDmaAdapter(DeviceObject& physicalDevice, const DEVICE_DESCRIPTION& description,
                                            uint32_t& numberOfMapRegisters);

}  // namespace kdx::kernel
