// The board's bring-up: bridge set-up, memory size, FPGA configuration, the
// start of the device with its resources, and the interrupt service with
// its deferred call.
#include <cstdint>

#include "drivers/pci_rho/qxb_extension.h"

namespace qxb {

namespace {

// The interrupt service: the board's local interrupt or DMA channel 0's;
// anything else is another device's on the shared line.
bool QxbInterruptService(InterruptObject&, void* context) {
    // The context is the extension that QxbStartDevice passed when it connected the interrupt.
    auto& ext = *static_cast<QxbExtension*>(context);
    const uint32_t status = Bridge(ext, bridge::kInterruptControl);
    const bool local = status & bridge::kLocalInterruptActive;
    const bool dma = status & bridge::kDmaInterruptActive;
    if (!local && !dma) return false;
    // A DMA interrupt on its own is acknowledged here, by read-modify-write to keep the other
    // command bits. If the local interrupt is active as well, the command register is left alone.
    if (dma && !local)
        SetBridge(ext, bridge::kDmaCommand, Bridge(ext, bridge::kDmaCommand) | bridge::kDmaClearInterrupt);
    // An event may not be set at interrupt level, so the service only queues QxbDpcForIsr, which
    // sets it.
    IoRequestDpc(*ext.deviceObject, nullptr, nullptr);
    return true;
}

}  // namespace

const std::vector<uint8_t>& BuiltInFpgaImage() {
    // A configuration stream: a sync header, then the frames of the
    // board's logic.
    static const std::vector<uint8_t> image = [] {
        // Built once, on the first call. Bytes after the header come from a generator with a fixed
        // seed whose 32-bit arithmetic wraps, so the content is the same on each run.
        std::vector<uint8_t> bytes(kBuiltInFpgaImageBytes);
        const uint8_t header[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
        uint32_t state = 0x2545F491u;
        for (size_t i = 0; i < bytes.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            bytes[i] = i < sizeof header ? header[i] : static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return image;
}

// Wakes whoever waits for the board. interruptEvent is a notification event and stays set until it
// is cleared.
void QxbDpcForIsr(DeviceObject& device, Irp*, void*) { KeSetEvent(device.Extension<QxbExtension>().interruptEvent); }

// Shifts the image out through board register 0, one bit at a time, lowest bit first. The stalls
// alone add up to 2 µs a bit, about 3.9 s of busy waiting for the built-in image. Returns false
// once the FPGA has signalled an error.
bool QxbLoadFpga(QxbExtension& ext, const uint8_t* image, size_t length) {
    uint32_t control = Bridge(ext, bridge::kControl);
    control = (control & ~bridge::kGeneralOutput) | bridge::kGeneralSelect;
    SetBridge(ext, bridge::kControl, control);
    // Configuration mode is dropped and raised again, so that each load begins from a fresh enable
    // edge.
    SetBoard(ext, board::kRegister0, 0);
    KeStallExecutionProcessor(2);
    SetBoard(ext, board::kRegister0, board::kConfigEnable);
    KeStallExecutionProcessor(3);
    bool ok = true;
    for (size_t i = 0; i < length && ok; ++i) {
        uint32_t byte = image[i];
        uint32_t bits = 8;
        if (Bridge(ext, bridge::kControl) & bridge::kGeneralInput) {
            // The FPGA reports an error: clock the pending byte and zeros
            // out, 8,000 bits in all, and give up.
            bits = 8000;
            ok = false;
        }
        for (uint32_t b = 0; b < bits; ++b) {
            // Past bit 7 only zeros follow. The test on b also keeps the shift count within the
            // width of the type during the 8,000-bit run-out. The data bit sits at bit 1 of the
            // register.
            const uint32_t data = (b < 8 ? (byte >> b) & 1u : 0u) << 1;
            // Three writes make one clock pulse: data is in place 1 µs before the clock rises and
            // stays unchanged until it has fallen.
            SetBoard(ext, board::kRegister0, board::kConfigEnable | data);
            KeStallExecutionProcessor(1);
            SetBoard(ext, board::kRegister0, board::kConfigEnable | board::kConfigClock | data);
            KeStallExecutionProcessor(1);
            SetBoard(ext, board::kRegister0, board::kConfigEnable | data);
        }
    }
    // Raises the general output that was cleared at the top, after a failed load too.
    SetBridge(ext, bridge::kControl, Bridge(ext, bridge::kControl) | bridge::kGeneralOutput);
    return ok;
}

// Needs both register windows mapped. The DMA command register is zeroed first, so the channel is
// off while its other registers change.
void QxbInitHardware(QxbExtension& ext) {
    SetBridge(ext, bridge::kDmaCommand, 0);
    SetBridge(ext, bridge::kArbitration, bridge::kArbitrationSetup);
    SetBridge(ext, bridge::kDmaMode, bridge::kDmaModeSetup);
    SetBridge(ext, bridge::kDmaThreshold, 0);
    SetBridge(ext, bridge::kDmaLocalAddress, 0);
    SetBridge(ext, bridge::kDmaDescriptor, 8);
    SetBridge(ext, bridge::kInterruptControl, bridge::kInterruptSetup);

    SetBoard(ext, board::kRegister0, 0);
    KeStallExecutionProcessor(10);
    SetBoard(ext, board::kRegister1, 0);
    KeStallExecutionProcessor(20);
    const uint32_t v = Board(ext, board::kRegister0);
    KeStallExecutionProcessor(10);
    // Bits 4 to 7 hold the size inverted: a field of 13 means 15 - 13 = 2 units, and 15 means
    // none. The product is formed in 64 bits.
    ext.memorySize = uint64_t{15 - ((v >> 4) & 15)} * kMemoryUnitBytes;

    // The memory size is already set here, so drivers that load no image have it too.
    if (!QxbLoadsBuiltInFpga()) return;
    const auto& image = BuiltInFpgaImage();
    QxbLoadFpga(ext, image.data(), image.size());  // a failed load does not fail the start
}

// Maps the windows, sets up the hardware, then acquires DMA and interrupt. Adapter, buffer and
// interrupt are created only if absent, so a repeated start reuses what an earlier one left.
NTSTATUS QxbStartDevice(QxbExtension& ext, const CmResourceList* resources) {
    if (ext.started) return STATUS_DELETE_PENDING;
    if (!resources) return STATUS_DEVICE_CONFIGURATION_ERROR;
    int memory = 0;
    bool haveInterrupt = false;
    uint32_t vector = 0, level = 0;
    uint64_t affinity = 0;
    for (const CmResource& r : *resources) {
        if (r.type == CmResourceType::Interrupt) {
            vector = r.vector;
            level = r.level;
            affinity = r.affinity;
            haveInterrupt = true;
        } else if (r.type == CmResourceType::Memory && memory < 2) {
            MappedRegisters window = MmMapIoSpace(r.start, r.length, MEMORY_CACHING_TYPE::MmNonCached);
            if (!window) return STATUS_INSUFFICIENT_RESOURCES;
            // The order of the resource list decides: the first memory range is the bridge, the
            // second the board, and further ones are ignored.
            if (memory == 0) {
                ext.bridgeWindow = window;
                ext.bridgeLength = r.length;
            } else {
                ext.boardWindow = window;
                ext.boardLength = r.length;
            }
            ++memory;
        }
    }
    if (memory < 2 || !haveInterrupt) return STATUS_DEVICE_CONFIGURATION_ERROR;

    QxbInitHardware(ext);

    DEVICE_DESCRIPTION description;
    description.Master = true;
    description.ScatterGather = false;
    description.Dma32BitAddresses = true;
    description.InterfaceType = INTERFACE_TYPE::PCIBus;
    description.DmaWidth = DMA_WIDTH::Width32Bits;
    description.MaximumLength = kCommonBufferBytes;
    ext.mapRegisters = 513;
    if (!ext.adapter) ext.adapter = IoGetDmaAdapter(*ext.physicalDevice, description, ext.mapRegisters);
    if (!ext.adapter) return STATUS_INSUFFICIENT_RESOURCES;
    if (!ext.commonBuffer) ext.commonBuffer = ext.adapter->AllocateCommonBuffer(kCommonBufferBytes, true);
    if (!ext.commonBuffer) return STATUS_INSUFFICIENT_RESOURCES;
    // Must come before the interrupt is connected, since the deferred call sets this event.
    KeInitializeEvent(ext.interruptEvent, EVENT_TYPE::NotificationEvent, false);
    if (!ext.interrupt) {
        NTSTATUS status = IoConnectInterrupt(ext.interrupt, QxbInterruptService, &ext, vector, level, affinity,
                                             KINTERRUPT_MODE::Latched, true, false);
        if (!NT_SUCCESS(status)) return status;
    }
    // Comes last, so the board can raise its interrupt line only once the service routine and its
    // event are ready.
    SetBridge(ext, bridge::kInterruptControl, Bridge(ext, bridge::kInterruptControl) | bridge::kPciInterruptEnable);
    return STATUS_SUCCESS;
}

}  // namespace qxb
