// The board's bring-up: bridge and FPGA initialisation, the start of the
// device with its resources, and the interrupt service with its deferred
// call.
#include <cstdint>

#include "drivers/optical/qopt_extension.h"
#include "drivers/optical/qopt_registers.h"

namespace qopt {

namespace {

// Each edge is a read-modify-write, so the other control bits keep their values. The wait follows
// both edges, so a pulse takes twice `us`: 1000 gives 2 ms.
void PulseControlBit(QoptExtension& ext, uint32_t bit, uint32_t us) {
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) | 1u << bit);
    KeStallExecutionProcessor(us);
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) & ~(1u << bit));
    KeStallExecutionProcessor(us);
}

// Same shape as PulseControlBit but on the bridge, with 5 ms after each edge, so one pulse holds
// the caller for 10 ms.
void PulseBridgeControl(QoptExtension& ext, uint32_t bit) {
    SetBridge(ext, bridge::kControl, Bridge(ext, bridge::kControl) | 1u << bit);
    KeStallExecutionProcessor(5000);
    SetBridge(ext, bridge::kControl, Bridge(ext, bridge::kControl) & ~(1u << bit));
    KeStallExecutionProcessor(5000);
}

// The interrupt service: the FPGA's command interrupt first, then DMA
// channel 0's; anything else is another device's on the shared line.
bool QoptInterruptService(InterruptObject&, void* context) {
    auto& ext = *static_cast<QoptExtension*>(context);
    // One read decides the whole call. If both sources are pending, only the command is served;
    // the line is level-sensitive, so a DMA interrupt still asserted brings the service back.
    const uint32_t status = Bridge(ext, bridge::kInterruptControl);
    if (status & bridge::kLocalInterruptActive) {
        // The source must be quiet before returning, or the level-sensitive line would fire again
        // at once. The mask clears bits 31 and 27 to 24. Two of these, 31 and 24, are set by
        // fpga::kStart, so StartAndWait arms them anew with each command.
        SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) & 0x70FFFFFFu);
        SetFpga(ext, fpga::kStatus, Fpga(ext, fpga::kStatus) & 0x70FFFFFFu);
        // The kind travels as the context pointer, and QoptDpcForIsr compares it with kDpcCommand.
        IoRequestDpc(*ext.deviceObject, nullptr, reinterpret_cast<void*>(kDpcCommand));
        return true;
    }
    if (status & bridge::kDmaInterruptActive) {
        SetBridge(ext, bridge::kDmaCommand, Bridge(ext, bridge::kDmaCommand) | bridge::kDmaClearInterrupt);
        IoRequestDpc(*ext.deviceObject, nullptr, reinterpret_cast<void*>(kDpcDma));
        return true;
    }
    return false;
}

}  // namespace

// The events live on the stack of the waiting request. Taking the lock that QoptDpcForIsr holds
// while signalling means that, once a withdrawal returns, the deferred call can no longer reach
// the event.
void SetEventSlot(QoptExtension& ext, KEVENT*& slot, KEVENT* event) {
    std::lock_guard<std::mutex> lock(ext.eventSlots);
    slot = event;
}

// The deferred call wakes the request waiting for the interrupt's kind.
void QoptDpcForIsr(DeviceObject& device, Irp*, void* context) {
    auto& ext = device.Extension<QoptExtension>();
    std::lock_guard<std::mutex> lock(ext.eventSlots);
    // A null slot means the waiter has timed out and withdrawn its event, so the wake is dropped.
    KEVENT* event = reinterpret_cast<uintptr_t>(context) == kDpcCommand ? ext.commandEvent : ext.dmaEvent;
    if (event) KeSetEvent(*event);
}

// Runs at start and again from QoptAbortDma when the channel will not report done. The last write
// replaces the whole interrupt control register instead of merging into it, so both paths call
// PciInterruptEnable afterwards.
void BridgeInitialise(QoptExtension& ext) {
    PulseBridgeControl(ext, bridge::kSoftwareResetBit);
    PulseBridgeControl(ext, bridge::kReloadConfigurationBit);
    SetBridge(ext, bridge::kDmaCommand, 0);
    SetBridge(ext, bridge::kDmaThreshold, 0);
    SetBridge(ext, bridge::kArbitration, 0x008B04FFu);
    SetBridge(ext, bridge::kDmaMode, bridge::kDmaModeNormal);
    SetBridge(ext, bridge::kDmaLocalAddress, kFifoLocalAddress);
    SetBridge(ext, bridge::kDmaDescriptor, 8);
    SetBridge(ext, bridge::kInterruptControl, 0x50800u);
}

void PciInterruptEnable(QoptExtension& ext) {
    SetBridge(ext, bridge::kInterruptControl, Bridge(ext, bridge::kInterruptControl) | bridge::kPciInterruptEnable);
}

// Four pulses of 2 ms each, then the start bit is dropped so that no command is pending.
void FpgaInitialise(QoptExtension& ext) {
    for (uint32_t bit : {7u, 10u, 11u, 12u}) PulseControlBit(ext, bit, 1000);
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) & ~1u);
    KeStallExecutionProcessor(1000);
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) & 0x70FFFCFFu);
    // Clears the reply-ready, taken and time-out flags (bits 0, 1 and 7) among others, and writes
    // 0xFE into bits 16 to 23, the field CommandWord copies into the top byte of each command.
    SetFpga(ext, fpga::kStatus, (Fpga(ext, fpga::kStatus) & 0x7000FF70u) | 0x00FE0000u);
}

NTSTATUS QoptStartDevice(QoptExtension& ext, const CmResourceList* resources) {
    if (ext.removed) return STATUS_DELETE_PENDING;
    if (!resources || resources->empty()) return STATUS_INSUFFICIENT_RESOURCES;
    int memory = 0;
    for (const CmResource& r : *resources) {
        if (r.type == CmResourceType::Interrupt) {
            ext.interruptLevel = r.level;
            ext.interruptVector = r.vector;
            ext.interruptAffinity = r.affinity;
        } else if (r.type == CmResourceType::Memory) {
            // The windows are told apart only by their order in the list: first the bridge, second
            // the FPGA. Further memory ranges are counted but not mapped.
            if (memory == 0) ext.bridge = MmMapIoSpace(r.start, r.length, MEMORY_CACHING_TYPE::MmNonCached);
            if (memory == 1) ext.fpga = MmMapIoSpace(r.start, r.length, MEMORY_CACHING_TYPE::MmNonCached);
            ++memory;
        }
    }
    // Without both windows there is no board to talk to.
    if (!ext.bridge || !ext.fpga) return STATUS_INSUFFICIENT_RESOURCES;

    BridgeInitialise(ext);
    FpgaInitialise(ext);

    DEVICE_DESCRIPTION description;
    description.Master = true;
    description.ScatterGather = true;
    description.Dma32BitAddresses = true;
    description.InterfaceType = INTERFACE_TYPE::PCIBus;
    description.DmaWidth = DMA_WIDTH::Width32Bits;
    description.MaximumLength = kCommonBufferBytes;
    ext.mapRegisters = 0x100000;
    ext.adapter = IoGetDmaAdapter(*ext.physicalDevice, description, ext.mapRegisters);
    if (!ext.adapter || ext.mapRegisters == 0) return STATUS_UNSUCCESSFUL;
    // Holds the descriptor chain QoptAdapterControl writes: 0x8000 bytes at 16 bytes each give
    // 2048 descriptors.
    ext.commonBuffer = ext.adapter->AllocateCommonBuffer(kCommonBufferBytes, true);
    if (!ext.commonBuffer) return STATUS_UNSUCCESSFUL;

    // The service routine is connected before the board may interrupt.
    IoDisconnectInterrupt(ext.interrupt);
    NTSTATUS status = IoConnectInterrupt(ext.interrupt, QoptInterruptService, &ext, ext.interruptVector,
                                         ext.interruptLevel, ext.interruptAffinity, KINTERRUPT_MODE::LevelSensitive,
                                         true, false);
    if (!NT_SUCCESS(status) || !ext.interrupt) return STATUS_UNSUCCESSFUL;
    PciInterruptEnable(ext);

    // Set last, because QoptIoctl refuses requests until then; a first start that fails above
    // leaves the board closed to them.
    ext.started = true;
    ext.removed = false;
    return STATUS_SUCCESS;
}

}  // namespace qopt
