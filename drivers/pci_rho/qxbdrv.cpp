// QXBDRV: the RhoPCI board's driver. Its entry fills the dispatch table;
// AddDevice makes one device object per board with the board's device
// interface; create, close, read, write and the device-control requests of
// qxb_requests.h are served here, and the PnP requests with the
// outstanding-request count that a removal waits on.
#include <cstring>

#include "drivers/pci_rho/qxb_extension.h"
#include "drivers/pci_rho/qxb_requests.h"

namespace qxb {

namespace {

// Requests arrive through the dispatch routines, which take a reference on the extension before
// looking at its state and drop it when done. The flags started, stopPending, removePending and
// removed are set by the PnP requests and read together by Accepting, which gates creates and
// device control. An open handle keeps its reference from create to close, so QxbRemoveDevice,
// after dropping the initial reference, can wait for the count to reach zero before it takes the
// device apart.
void TakeReference(QxbExtension& ext) { ext.outstanding.fetch_add(1); }

// The value after the subtraction is used, not a second read of the counter, so of several threads
// dropping references just one sees 0.
void DropReference(QxbExtension& ext) {
    const int32_t left = ext.outstanding.fetch_sub(1) - 1;
    if (left == 1) KeSetEvent(ext.idle);
    if (left == 0) KeSetEvent(ext.noReferences);
}

// The caller must already hold a reference; otherwise a removal could finish between this answer
// and the use of the extension.
bool Accepting(const QxbExtension& ext) {
    return ext.started && !ext.removed && !ext.removePending && !ext.stopPending;
}

NTSTATUS QxbIoctl(QxbExtension& ext, Irp& irp) {
    irp.information = 0;
    switch (irp.ioControlCode) {
    case QXB_IOCTL_START_DMA:
        return QxbStartDma(ext);
    case QXB_IOCTL_BUILD_DMA_CHAIN:
        return QxbBuildDmaChain(ext, irp);
    case QXB_IOCTL_LOAD_FPGA: {
        // The result of the load does not change the request's.
        const size_t length = std::min<size_t>(irp.inputLength, irp.systemBuffer.size());
        // The smaller of the stated length and the real buffer size is passed, so the load cannot
        // read past the buffer.
        QxbLoadFpga(ext, irp.systemBuffer.data(), length);
        return STATUS_SUCCESS;
    }
    default:
        return QxbRegisterRequest(ext, irp);  // refuses every code outside the register set
    }
}

NTSTATUS QxbDispatch(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QxbExtension>();
    irp.information = 0;
    switch (irp.major) {
    case IrpMajor::Create:
        // The create's reference stays until the matching close.
        TakeReference(ext);
        if (!Accepting(ext)) {
            // A refused create gets no close, so its reference has to go back here or a removal
            // would wait forever.
            DropReference(ext);
            return STATUS_DELETE_PENDING;
        }
        // The chain belongs to the device, not to a handle: opening a second handle also ends a
        // chain built through the first.
        QxbForgetChain(ext);
        return STATUS_SUCCESS;
    case IrpMajor::Close:
        // A close always gives back its create's reference, also while a
        // removal is pending: the removal waits for exactly that.
        QxbForgetChain(ext);
        DropReference(ext);
        return STATUS_SUCCESS;
    case IrpMajor::DeviceControl: {
        TakeReference(ext);
        const NTSTATUS status = Accepting(ext) ? QxbIoctl(ext, irp) : STATUS_DELETE_PENDING;
        DropReference(ext);
        return status;
    }
    default:
        return STATUS_INVALID_DEVICE_REQUEST;
    }
}

// A PnP irp handled here must go down with a success status, which tells the drivers below that
// this one did not refuse it.
NTSTATUS PassDown(QxbExtension& ext, Irp& irp) {
    irp.status = STATUS_SUCCESS;
    return IoCallDriver(*ext.lowerDevice, irp);
}

// With one handle open the count is 3 on entry: the initial reference, the handle's and this
// request's. The two drops leave 1, and the wait ends when the close brings it to 0. Interface,
// stack, interrupt and buffers are released only after that, since requests still running may use
// them.
NTSTATUS QxbRemoveDevice(DeviceObject& device, QxbExtension& ext, Irp& irp) {
    DropReference(ext);  // this request's
    ext.removed = true;
    const NTSTATUS status = PassDown(ext, irp);
    DropReference(ext);  // the initial one
    KeWaitForSingleObject(ext.noReferences, std::nullopt);
    IoSetDeviceInterfaceState(ext.symbolicLink, false);
    IoDetachDevice(*ext.lowerDevice);
    // Disconnected before commonBuffer and adapter are released, so no interrupt comes in while
    // they go away.
    IoDisconnectInterrupt(ext.interrupt);
    QxbForgetChain(ext);
    ext.commonBuffer.reset();
    ext.adapter.reset();
    ext.removePending = false;
    IoDeleteDevice(device);  // the extension goes with it
    return status;
}

NTSTATUS QxbDispatchPnp(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QxbExtension>();
    TakeReference(ext);
    NTSTATUS status = STATUS_SUCCESS;
    switch (irp.minor) {
    case pnp_minor::IRP_MN_START_DEVICE:
        // The lower driver starts first, and the call returns only when it is done: the board's
        // resources cannot be used before the bus has enabled them.
        status = IoForwardIrpSynchronously(*ext.lowerDevice, irp);
        if (NT_SUCCESS(status)) status = QxbStartDevice(ext, irp.allocatedResourcesTranslated);
        // Set only after the hardware setup succeeded; from here on Accepting can let creates and
        // requests in.
        if (NT_SUCCESS(status)) ext.started = true;
        break;
    case pnp_minor::IRP_MN_QUERY_REMOVE_DEVICE:
        if (ext.started) {
            ext.removePending = true;
            KeWaitForSingleObject(ext.idle, std::nullopt);
        }
        status = PassDown(ext, irp);
        break;
    case pnp_minor::IRP_MN_REMOVE_DEVICE:
        // Returns directly: the extension is gone by then and this request's reference was already
        // dropped, so the DropReference after the switch must not run.
        return QxbRemoveDevice(device, ext, irp);
    case pnp_minor::IRP_MN_CANCEL_REMOVE_DEVICE:
        if (ext.started) ext.removePending = false;
        status = PassDown(ext, irp);
        break;
    case pnp_minor::IRP_MN_STOP_DEVICE:
        // Accepting refuses everything until another start succeeds.
        ext.started = false;
        ext.stopPending = false;
        status = PassDown(ext, irp);
        break;
    case pnp_minor::IRP_MN_QUERY_STOP_DEVICE:
        if (ext.started) ext.stopPending = true;
        status = PassDown(ext, irp);
        break;
    case pnp_minor::IRP_MN_CANCEL_STOP_DEVICE:
        if (ext.started) ext.stopPending = false;
        status = PassDown(ext, irp);
        break;
    default:
        // Requests not handled here go down with their status untouched, so the driver does not
        // claim success for something it does not know.
        status = IoCallDriver(*ext.lowerDevice, irp);
        break;
    }
    DropReference(ext);
    return status;
}

NTSTATUS QxbDispatchSystemControl(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QxbExtension>();
    TakeReference(ext);
    const NTSTATUS status = IoCallDriver(*ext.lowerDevice, irp);
    DropReference(ext);
    return status;
}

// Each failure undoes what was done before it: the device is deleted, and after a failed attach
// the interface is disabled first. The interface is enabled here, ahead of the start request, so
// an early create is possible and is turned away by Accepting.
NTSTATUS QxbAddDevice(DriverObject& driver, DeviceObject& physicalDevice) {
    DeviceObject* device = nullptr;
    NTSTATUS status = IoCreateDevice<QxbExtension>(driver, FILE_DEVICE_UNKNOWN, false, device);
    if (!NT_SUCCESS(status)) return status;
    auto& ext = device->Extension<QxbExtension>();
    ext.deviceObject = device;
    ext.physicalDevice = &physicalDevice;
    status = IoRegisterDeviceInterface(physicalDevice, QxbBoardInterfaceClass(), ext.symbolicLink);
    if (NT_SUCCESS(status)) status = IoSetDeviceInterfaceState(ext.symbolicLink, true);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(*device);
        return status;
    }
    device->Flags |= DO_POWER_PAGABLE;
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    ext.lowerDevice = IoAttachDeviceToDeviceStack(*device, physicalDevice);
    if (!ext.lowerDevice) {
        IoSetDeviceInterfaceState(ext.symbolicLink, false);
        IoDeleteDevice(*device);
        return STATUS_NO_SUCH_DEVICE;
    }
    // SetPower compares against this value, so a system request for the working state on a fresh
    // device asks for no device power change.
    ext.devicePower = kPowerD0;
    IoInitializeDpcRequest(*device, QxbDpcForIsr);
    return STATUS_SUCCESS;
}

void QxbUnload(DriverObject&) {}

}  // namespace

}  // namespace qxb

// No hardware is touched here; that waits for the start request. Create, close and device control
// share one routine, which tells them apart by irp.major.
KDX_DRIVER_ENTRY {
    using namespace kdx::kernel;
    (void)registryPath;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Create)] = qxb::QxbDispatch;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Close)] = qxb::QxbDispatch;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::DeviceControl)] = qxb::QxbDispatch;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Pnp)] = qxb::QxbDispatchPnp;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Power)] = qxb::QxbDispatchPower;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::SystemControl)] = qxb::QxbDispatchSystemControl;
    driver.AddDevice = qxb::QxbAddDevice;
    driver.DriverUnload = qxb::QxbUnload;
    return STATUS_SUCCESS;
}
