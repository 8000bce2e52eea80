// FIFO DMA: the caller's buffer locked, its bus runs written as a
// descriptor chain into the common buffer, DMA channel 0 started on the
// chain, and the wait for its done interrupt; the abort when it does not
// come.
#include <cstring>

#include "drivers/optical/qopt_extension.h"
#include "drivers/optical/qopt_registers.h"
#include "drivers/optical/qoptdrv_requests.h"

namespace qopt {

namespace {

constexpr uint64_t kDmaTimeoutUs = 2000000;
// The adapter's channel is ours at once unless another transfer holds it;
// we wait no longer for it than for the transfer itself.
constexpr uint64_t kAdapterTimeoutUs = kDmaTimeoutUs;

void PutDescriptor(uint8_t* at, uint32_t pci, uint32_t local, uint32_t count, uint32_t next) {
    const uint32_t words[4] = {pci, local, count, next};
    std::memcpy(at, words, sizeof words);
}

// The adapter routine: one descriptor per bus-contiguous run of the locked
// buffer; the last one ends the chain.
IO_ALLOCATION_ACTION QoptAdapterControl(DeviceObject&, Irp*, MapRegisterBase base, void* context) {
    auto& ext = *static_cast<QoptExtension*>(context);
    std::lock_guard<std::mutex> lock(ext.eventSlots);
    ext.mapRegisterBase = base;
    if (!ext.lockedBuffer || !ext.adapterEvent) return IO_ALLOCATION_ACTION::DeallocateObject;  // given up
    Mdl& mdl = *ext.lockedBuffer;
    uint8_t* chain = ext.commonBuffer->Virtual();
    const PHYSICAL_ADDRESS chainLogical = ext.commonBuffer->Logical();
    uint64_t va = mdl.VirtualAddress() + ext.offset;
    uint32_t remaining = ext.byteLength;
    uint32_t n = 0;
    ext.firstDescriptor[0] = 0;
    ext.chainStatus = STATUS_SUCCESS;
    while (remaining > 0) {
        if (n == kMaxDescriptors) {
            ext.chainStatus = STATUS_INVALID_PARAMETER;  // the chain would leave the common buffer
            break;
        }
        uint32_t length = remaining;
        const PHYSICAL_ADDRESS address = ext.adapter->MapTransfer(mdl, base, va, length, false);
        if (length == 0) {
            ext.chainStatus = STATUS_UNSUCCESSFUL;
            break;
        }
        const auto next = static_cast<uint32_t>(chainLogical + (n + 1) * kDescriptorBytes) | kNextDescriptorFlags;
        PutDescriptor(chain + n * kDescriptorBytes, static_cast<uint32_t>(address), ext.localAddress, length, next);
        va += length;
        remaining -= length;
        ++n;
    }
    if (n > 0) std::memcpy(chain + (n - 1) * kDescriptorBytes + 12, &kLastDescriptorNext, 4);
    ext.descriptorCount = n;
    KeSetEvent(*ext.adapterEvent);
    return IO_ALLOCATION_ACTION::DeallocateObjectKeepRegisters;
}

bool DmaDone(QoptExtension& ext) { return Bridge(ext, bridge::kDmaCommand) & bridge::kDmaDone; }

}  // namespace

void QoptAbortDma(QoptExtension& ext) {
    if (DmaDone(ext)) return;
    SetBridge(ext, bridge::kDmaMode, bridge::kDmaModeAbort);
    SetBridge(ext, bridge::kDmaCommand, bridge::kDmaAbort);
    KeStallExecutionProcessor(1000);
    if (!DmaDone(ext)) {
        KeStallExecutionProcessor(1000);
        if (!DmaDone(ext)) {
            BridgeInitialise(ext);
            PciInterruptEnable(ext);
        }
    }
    SetBridge(ext, bridge::kDmaMode, bridge::kDmaModeAfterAbort);
}

NTSTATUS QoptReadFifoDma(QoptExtension& ext, Irp& irp) {
    if (irp.inputLength < sizeof(QoptFifoDmaRequest)) return STATUS_INVALID_PARAMETER;
    QoptFifoDmaRequest request;
    std::memcpy(&request, irp.systemBuffer.data(), sizeof request);
    if (request.address + request.length < request.address) return STATUS_INVALID_PARAMETER;

    std::unique_ptr<Mdl> mdl = IoAllocateMdl(request.address, request.length);
    if (!mdl) return STATUS_UNSUCCESSFUL;
    if (!NT_SUCCESS(MmProbeAndLockPages(*mdl, irp.requestorMode, LOCK_OPERATION::IoWriteAccess)))
        return STATUS_UNSUCCESSFUL;

    KEVENT adapterEvent;
    {
        std::lock_guard<std::mutex> lock(ext.eventSlots);
        ext.adapterEvent = &adapterEvent;
        ext.lockedBuffer = mdl.get();
        ext.bufferCount = 1;
        ext.offset = 0;
        ext.byteLength = request.length;
        ext.localAddress = kFifoLocalAddress;
    }
    auto forgetBuffer = [&ext] {
        std::lock_guard<std::mutex> lock(ext.eventSlots);
        ext.adapterEvent = nullptr;
        ext.lockedBuffer = nullptr;
    };
    NTSTATUS status = ext.adapter->AllocateAdapterChannel(*ext.deviceObject, ext.mapRegisters, QoptAdapterControl, &ext);
    if (!NT_SUCCESS(status)) {
        forgetBuffer();
        return status;
    }
    if (KeWaitForSingleObject(adapterEvent, kAdapterTimeoutUs) != STATUS_SUCCESS) {
        forgetBuffer();
        return STATUS_IO_TIMEOUT;
    }
    forgetBuffer();
    ext.adapter->FreeAdapterChannel();
    if (!NT_SUCCESS(ext.chainStatus)) {
        ext.adapter->FreeMapRegisters(ext.mapRegisterBase, ext.mapRegisters);
        return ext.chainStatus;
    }

    // The DMA event is in its slot before the transfer starts: the board
    // may finish at once.
    KEVENT dmaEvent;
    SetEventSlot(ext, ext.dmaEvent, &dmaEvent);
    SetBridge(ext, bridge::kDmaDescriptor,
              static_cast<uint32_t>(ext.commonBuffer->Logical()) | kNextDescriptorFlags);
    SetBridge(ext, bridge::kDmaPciAddress, 0);
    SetBridge(ext, bridge::kDmaCount, 0);
    SetBridge(ext, bridge::kDmaLocalAddress, 0);
    KeStallExecutionProcessor(10);
    SetBridge(ext, bridge::kDmaCommand, bridge::kDmaEnableStart);
    status = STATUS_SUCCESS;
    if (KeWaitForSingleObject(dmaEvent, kDmaTimeoutUs) != STATUS_SUCCESS) {
        QoptAbortDma(ext);
        status = STATUS_IO_TIMEOUT;
    }
    SetEventSlot(ext, ext.dmaEvent, nullptr);
    ext.adapter->FreeMapRegisters(ext.mapRegisterBase, ext.mapRegisters);
    MmUnlockPages(*mdl);
    return status;
}

}  // namespace qopt
