// QXBDRV's device extension and the routines its source files share.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/pci_rho/qxb_registers.h"
#include "platform/device_registry.h"
#include "platform/kernel/device_object.h"
#include "platform/kernel/dma.h"
#include "platform/kernel/interrupt.h"
#include "platform/kernel/kernel_sync.h"
#include "platform/kernel/registers.h"

namespace qxb {

using namespace kdx::kernel;

constexpr NTSTATUS STATUS_DEVICE_CONFIGURATION_ERROR = Status(0xC0000182);

// Device power states (D0 on .. D3 off) and the system's working state.
constexpr uint32_t kPowerD0 = 1;
constexpr uint32_t kPowerD3 = 4;
constexpr uint32_t kSystemWorking = 1;

// The device interface class the driver registers its boards under: the
// RhoPCI board's for QXBDRV; the same driver code serves the other board
// generations' request set under theirs.
const GUID& QxbBoardInterfaceClass();
// Whether a start and a return to D0 clock the built-in configuration image
// into the board's FPGA. The RhoPCI board's driver does; the stand-ins for
// the other boards' drivers serve only the request set, and the image is
// the RhoPCI board's, not theirs.
bool QxbLoadsBuiltInFpga();

// One per board.
struct QxbExtension {
    DeviceObject* lowerDevice = nullptr;
    DeviceObject* physicalDevice = nullptr;
    uint32_t wakeState = kPowerD3;  // the deepest state the board can wake from
    std::atomic<uint32_t> devicePower{kPowerD0};
    KEVENT wakeD0Event;
    std::atomic<int32_t> outstanding{1};
    KEVENT noReferences;  // the count reached 0
    KEVENT idle;          // the count dropped to 1
    std::atomic<bool> started{false};
    std::atomic<bool> removed{false};
    std::atomic<bool> removePending{false};
    std::atomic<bool> stopPending{false};
    std::string symbolicLink;
    MappedRegisters boardWindow;
    MappedRegisters bridgeWindow;
    uint32_t boardLength = 0;
    uint32_t bridgeLength = 0;
    std::unique_ptr<InterruptObject> interrupt;
    std::unique_ptr<DmaAdapter> adapter;
    uint32_t mapRegisters = 0;
    KEVENT interruptEvent;
    std::unique_ptr<CommonBuffer> commonBuffer;  // logical and virtual address
    uint64_t memorySize = 0;
    DeviceObject* deviceObject = nullptr;

    // The chain and the locked pages it points at: kept locked until the
    // next build, the closing of a handle or the removal.
    std::mutex chainMutex;
    bool chainValid = false;
    std::unique_ptr<Mdl> chainPages;
    uint32_t descriptorCount = 0;
};

inline uint32_t Bridge(QxbExtension& ext, uint32_t offset) { return READ_REGISTER_ULONG(ext.bridgeWindow, offset); }
inline void SetBridge(QxbExtension& ext, uint32_t offset, uint32_t v) {
    WRITE_REGISTER_ULONG(ext.bridgeWindow, offset, v);
}
inline uint32_t Board(QxbExtension& ext, uint32_t offset) { return READ_REGISTER_ULONG(ext.boardWindow, offset); }
inline void SetBoard(QxbExtension& ext, uint32_t offset, uint32_t v) {
    WRITE_REGISTER_ULONG(ext.boardWindow, offset, v);
}

// qxb_hardware.cpp
void QxbInitHardware(QxbExtension& ext);
bool QxbLoadFpga(QxbExtension& ext, const uint8_t* image, size_t length);
NTSTATUS QxbStartDevice(QxbExtension& ext, const CmResourceList* resources);
void QxbDpcForIsr(DeviceObject& device, Irp* irp, void* context);
// The configuration image the driver carries, loaded at every start and
// every return to D0.
const std::vector<uint8_t>& BuiltInFpgaImage();
constexpr size_t kBuiltInFpgaImageBytes = 246002;

// qxb_requests.cpp
NTSTATUS QxbRegisterRequest(QxbExtension& ext, Irp& irp);
NTSTATUS QxbBuildDmaChain(QxbExtension& ext, Irp& irp);
NTSTATUS QxbStartDma(QxbExtension& ext);
void QxbForgetChain(QxbExtension& ext);

// qxb_power.cpp
NTSTATUS QxbDispatchPower(DeviceObject& device, Irp& irp);

}  // namespace qxb
