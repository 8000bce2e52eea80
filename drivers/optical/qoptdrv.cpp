// qoptdrv: the driver of the optical-link board. Its entry fills the
// dispatch table; AddDevice makes one exclusive device object per board
// with the board's device interface; create, close and the device-control
// requests of qoptdrv_requests.h are served here, PnP, power and system
// control requests passed down the stack.
#include <atomic>
#include <cstring>

#include "drivers/optical/qopt_extension.h"
#include "drivers/optical/qopt_registers.h"
#include "drivers/optical/qoptdrv_requests.h"

namespace qopt {

namespace {

// Boards are numbered in the order they are added, from 0.
std::atomic<uint32_t> g_boardCount{0};

NTSTATUS QoptReadRegisters(QoptExtension& ext, Irp& irp) {
    // Checked before any register is read, so a short buffer gets an error and not a partial
    // image.
    if (irp.outputLength < kQoptRegistersBytes) return STATUS_INVALID_PARAMETER;
    for (uint32_t word = 0; word < kQoptRegisterCount; ++word) {
        const uint32_t v = Fpga(ext, word);
        std::memcpy(irp.systemBuffer.data() + 4 * word, &v, 4);
    }
    irp.information = kQoptRegistersBytes;
    return STATUS_SUCCESS;
}

// The system buffer carries the index in and the value out, so the index is copied to a local
// before the buffer is overwritten.
NTSTATUS QoptReadRegister(QoptExtension& ext, Irp& irp) {
    if (irp.inputLength < 4 || irp.outputLength < 4) return STATUS_INVALID_PARAMETER;
    uint32_t index;
    std::memcpy(&index, irp.systemBuffer.data(), 4);
    // The bound is the mapped window, not kQoptRegisterCount: a window of 256 bytes would admit
    // indexes 0 to 63.
    if (index >= ext.fpga.Length() / 4) return STATUS_INVALID_PARAMETER;
    const uint32_t v = Fpga(ext, index);
    std::memcpy(irp.systemBuffer.data(), &v, 4);
    irp.information = 4;
    return STATUS_SUCCESS;
}

NTSTATUS QoptIoctl(QoptExtension& ext, Irp& irp) {
    // Cleared first so that the early return, the failing handlers and the default case report no
    // data; a handler sets it only on success.
    irp.information = 0;
    // No board to talk to before the start or after the removal.
    if (!ext.started || ext.removed) return STATUS_DELETE_PENDING;
    switch (irp.ioControlCode) {
    case QOPT_IOCTL_READ_REGISTERS:
        return QoptReadRegisters(ext, irp);
    case QOPT_IOCTL_SEND_COMMAND:
        return QoptSendCommand(ext, irp);
    case QOPT_IOCTL_READ_REPLY:
        return QoptReadReply(ext, irp);
    case QOPT_IOCTL_SEND_COMMAND_DATA:
        return QoptSendCommandData(ext, irp);
    case QOPT_IOCTL_READ_FIFO:
        return QoptReadFifo(ext, irp);
    case QOPT_IOCTL_READ_REGISTER:
        return QoptReadRegister(ext, irp);
    case QOPT_IOCTL_READ_FIFO_DMA:
        return QoptReadFifoDma(ext, irp);
    default:
        return STATUS_SUCCESS;  // codes outside the set: success, no data
    }
}

// Create and close keep no state per handle, so they succeed whether or not the board has started.
NTSTATUS QoptDispatch(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QoptExtension>();
    switch (irp.major) {
    case IrpMajor::Create:
    case IrpMajor::Close:
        irp.information = 0;
        return STATUS_SUCCESS;
    case IrpMajor::DeviceControl:
        return QoptIoctl(ext, irp);
    default:
        return STATUS_INVALID_DEVICE_REQUEST;
    }
}

// The removeDone flag lets the teardown run only once. The state flags change before anything is
// released, so that QoptIoctl turns away new requests before the common buffer goes.
void QoptRemove(QoptExtension& ext) {
    if (ext.removeDone) return;
    ext.removeDone = true;
    ext.started = false;
    ext.removed = true;
    IoSetDeviceInterfaceState(ext.symbolicLink, false);
    ext.commonBuffer.reset();
    IoDisconnectInterrupt(ext.interrupt);
}

NTSTATUS QoptDispatchPnp(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QoptExtension>();
    DeviceObject& lower = *ext.lowerDevice;
    switch (irp.minor) {
    case pnp_minor::IRP_MN_START_DEVICE: {
        // The start goes down first and is waited for, because the bus driver below must have
        // started the device before its registers can be touched. If the lower stack fails,
        // QoptStartDevice is not run.
        NTSTATUS status = IoForwardIrpSynchronously(lower, irp);
        if (NT_SUCCESS(status)) status = QoptStartDevice(ext, irp.allocatedResourcesTranslated);
        return status;
    }
    case pnp_minor::IRP_MN_QUERY_REMOVE_DEVICE:
    case pnp_minor::IRP_MN_CANCEL_REMOVE_DEVICE:
    case pnp_minor::IRP_MN_STOP_DEVICE:
    case pnp_minor::IRP_MN_CANCEL_STOP_DEVICE:
    case pnp_minor::IRP_MN_QUERY_DEVICE_RELATIONS:
        // A PnP request passed down must carry a success status if this driver agrees to it; the
        // lower drivers then settle the final result.
        irp.status = STATUS_SUCCESS;
        return IoCallDriver(lower, irp);
    case pnp_minor::IRP_MN_QUERY_STOP_DEVICE:
        // The board is never stopped once started.
        return STATUS_UNSUCCESSFUL;
    case pnp_minor::IRP_MN_REMOVE_DEVICE: {
        // The order matters: release our resources, pass the request down while still attached,
        // then detach and delete. The lower device's status is kept in a local, since neither
        // `ext` nor `device` may be used after the delete.
        QoptRemove(ext);
        irp.status = STATUS_SUCCESS;
        NTSTATUS status = IoCallDriver(lower, irp);
        IoDetachDevice(lower);
        IoDeleteDevice(device);  // the extension goes with it
        return status;
    }
    case pnp_minor::IRP_MN_SURPRISE_REMOVAL:
        // The hardware is already gone, so this only marks the state. The teardown waits for the
        // remove request, where QoptRemove still does its full work because removeDone is not set
        // here.
        ext.started = false;
        ext.removed = true;
        irp.status = STATUS_SUCCESS;
        return IoCallDriver(lower, irp);
    default:
        return IoCallDriver(lower, irp);
    }
}

// Power requests go down the stack; the board keeps no power state of its
// own.
NTSTATUS QoptDispatchPower(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QoptExtension>();
    // Both paths call PoStartNextPowerIrp before they finish with the request, so the power
    // manager can send the next one.
    if (ext.removed) {
        PoStartNextPowerIrp(irp);
        return STATUS_DELETE_PENDING;
    }
    PoStartNextPowerIrp(irp);
    return PoCallDriver(*ext.lowerDevice, irp);
}

NTSTATUS QoptDispatchSystemControl(DeviceObject& device, Irp& irp) {
    return IoCallDriver(*device.Extension<QoptExtension>().lowerDevice, irp);
}

// Builds the software side only; no register is touched until IRP_MN_START_DEVICE brings the
// resources.
NTSTATUS QoptAddDevice(DriverObject& driver, DeviceObject& physicalDevice) {
    DeviceObject* device = nullptr;
    // The `true` asks for an exclusive device, which allows one open handle at a time.
    NTSTATUS status = IoCreateDevice<QoptExtension>(driver, FILE_DEVICE_UNKNOWN, true, device);
    if (!NT_SUCCESS(status)) return status;
    auto& ext = device->Extension<QoptExtension>();
    ext.deviceObject = device;
    ext.driverObject = &driver;
    ext.physicalDevice = &physicalDevice;
    status = IoRegisterDeviceInterface(physicalDevice, kQoptInterfaceClass, ext.symbolicLink);
    if (NT_SUCCESS(status)) IoSetDeviceInterfaceState(ext.symbolicLink, true);
    ext.lowerDevice = IoAttachDeviceToDeviceStack(*device, physicalDevice);
    // Without a lower device there is nothing to forward requests to, so the steps so far are
    // undone: the interface is disabled, then the device deleted. No detach is needed because the
    // attach failed.
    if (!ext.lowerDevice) {
        IoSetDeviceInterfaceState(ext.symbolicLink, false);
        IoDeleteDevice(*device);
        return STATUS_NO_SUCH_DEVICE;
    }
    device->Flags |= DO_BUFFERED_IO | DO_POWER_PAGABLE;
    ext.started = false;
    ext.removed = false;
    // fetch_add returns the old count, so the first board gets 0 and the second 1. It comes after
    // the failure exits, so a failed add uses up no number; a removed board's number is not given
    // out again.
    ext.boardNumber = g_boardCount.fetch_add(1);
    ext.initialising = false;
    // Must be registered before the start connects QoptInterruptService, which queues this call
    // through IoRequestDpc.
    IoInitializeDpcRequest(*device, QoptDpcForIsr);
    // Cleared last, since the I/O manager refuses opens while this flag is set.
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

// Nothing to release here: resources belong to a board's extension and go with its remove request.
void QoptUnload(DriverObject&) {}

}  // namespace

}  // namespace qopt

// Only fills in the table. Create, close and device control share QoptDispatch, which tells them
// apart by the major code, so a new major code needs both an entry here and a case there.
KDX_DRIVER_ENTRY {
    using namespace kdx::kernel;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Create)] = qopt::QoptDispatch;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Close)] = qopt::QoptDispatch;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::DeviceControl)] = qopt::QoptDispatch;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Pnp)] = qopt::QoptDispatchPnp;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::Power)] = qopt::QoptDispatchPower;
    driver.MajorFunction[static_cast<size_t>(IrpMajor::SystemControl)] = qopt::QoptDispatchSystemControl;
    driver.AddDevice = qopt::QoptAddDevice;
    driver.DriverUnload = qopt::QoptUnload;
    return STATUS_SUCCESS;
}
