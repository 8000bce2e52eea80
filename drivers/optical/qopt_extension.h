// qoptdrv's device extension and the routines its source files share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/device_object.h"
#include "platform/kernel/dma.h"
#include "platform/kernel/interrupt.h"
#include "platform/kernel/kernel_sync.h"
#include "platform/kernel/registers.h"

namespace qopt {

using namespace kdx::kernel;

// One per board.
struct QoptExtension {
    DeviceObject* deviceObject = nullptr;
    DriverObject* driverObject = nullptr;
    uint32_t boardNumber = 0;
    MappedRegisters fpga;
    MappedRegisters bridge;
    std::unique_ptr<InterruptObject> interrupt;
    std::unique_ptr<DmaAdapter> adapter;
    uint32_t mapRegisters = 0;
    MapRegisterBase mapRegisterBase;
    std::unique_ptr<CommonBuffer> commonBuffer;  // logical and virtual address
    uint32_t bufferCount = 0;
    std::array<uint32_t, 1> firstDescriptor{};  // per buffer of the transfer
    DeviceObject* lowerDevice = nullptr;
    bool started = false;
    bool removed = false;
    uint32_t interruptLevel = 0;
    uint32_t interruptVector = 0;
    uint64_t interruptAffinity = 0;
    DeviceObject* physicalDevice = nullptr;
    KEVENT* adapterEvent = nullptr;
    std::string symbolicLink;
    Mdl* lockedBuffer = nullptr;
    uint32_t offset = 0;
    uint32_t byteLength = 0;
    uint32_t localAddress = 0;
    KEVENT* dmaEvent = nullptr;
    KEVENT* commandEvent = nullptr;

    // Our own bookkeeping beyond the board's.
    std::mutex eventSlots;  // the three event slots, against the deferred call
    bool removeDone = false;
    bool initialising = false;
    uint16_t lastCommandCode = 0;  // bounds the reply wait
    uint32_t descriptorCount = 0;
    NTSTATUS chainStatus = STATUS_SUCCESS;
};

// FPGA words and bridge registers.
inline uint32_t Fpga(QoptExtension& ext, uint32_t word) { return READ_REGISTER_ULONG(ext.fpga, 4 * word); }
inline void SetFpga(QoptExtension& ext, uint32_t word, uint32_t v) { WRITE_REGISTER_ULONG(ext.fpga, 4 * word, v); }
inline uint32_t Bridge(QoptExtension& ext, uint32_t offset) { return READ_REGISTER_ULONG(ext.bridge, offset); }
inline void SetBridge(QoptExtension& ext, uint32_t offset, uint32_t v) { WRITE_REGISTER_ULONG(ext.bridge, offset, v); }

// Registers (or, with null, withdraws) the event of a waiting request in
// one of the extension's slots.
void SetEventSlot(QoptExtension& ext, KEVENT*& slot, KEVENT* event);

// qopt_hardware.cpp
void BridgeInitialise(QoptExtension& ext);
void PciInterruptEnable(QoptExtension& ext);
void FpgaInitialise(QoptExtension& ext);
NTSTATUS QoptStartDevice(QoptExtension& ext, const CmResourceList* resources);
void QoptDpcForIsr(DeviceObject& device, Irp* irp, void* context);

// qopt_commands.cpp
NTSTATUS QoptSendCommand(QoptExtension& ext, Irp& irp);
NTSTATUS QoptSendCommandData(QoptExtension& ext, Irp& irp);
NTSTATUS QoptReadReply(QoptExtension& ext, Irp& irp);
NTSTATUS QoptReadFifo(QoptExtension& ext, Irp& irp);

// qopt_dma.cpp
NTSTATUS QoptReadFifoDma(QoptExtension& ext, Irp& irp);
void QoptAbortDma(QoptExtension& ext);

}  // namespace qopt
