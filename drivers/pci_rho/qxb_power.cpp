// Power requests: a system state change becomes a device state change of
// the board; the return to D0 sets the board up again (bridge, memory size,
// FPGA configuration); a wait-wake ends with the board back in D0.
#include "drivers/pci_rho/qxb_extension.h"

namespace qxb {

namespace {

// A system power request is not applied to the board itself: SetPower turns it into a device power
// request sent to the driver's own device object, which comes back through QxbDispatchPower as a
// separate irp. That second pass updates devicePower and decides whether QxbInitHardware runs.
// Each dispatch holds a count in ext.outstanding, so a removal cannot free the extension
// underneath it.
constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = Status(0xC0000184);

NTSTATUS RequestDevicePower(QxbExtension& ext, uint32_t state) {
    Irp request;
    request.major = IrpMajor::Power;
    request.minor = power_minor::IRP_MN_SET_POWER;
    request.power.systemPower = false;
    request.power.state = state;
    return IoCallDriver(*ext.deviceObject, request);
}

NTSTATUS SetPower(QxbExtension& ext, Irp& irp) {
    if (irp.power.systemPower) {
        const uint32_t target = irp.power.state == kSystemWorking ? kPowerD0 : kPowerD3;
        if (target != ext.devicePower) RequestDevicePower(ext, target);
        PoStartNextPowerIrp(irp);
        return PoCallDriver(*ext.lowerDevice, irp);
    }
    if (irp.power.state != kPowerD0) {
        ext.devicePower = irp.power.state;
        PoStartNextPowerIrp(irp);
        return PoCallDriver(*ext.lowerDevice, irp);
    }
    // Going up, the lower driver has to succeed first, because the setup below needs a powered
    // board; on failure devicePower keeps its old value.
    const NTSTATUS status = PoCallDriver(*ext.lowerDevice, irp);
    if (!NT_SUCCESS(status)) return status;
    const bool wasOff = ext.devicePower != kPowerD0;
    ext.devicePower = kPowerD0;
    PoStartNextPowerIrp(irp);
    // Only a change from off to D0 sets the board up. A D0 request in D0 skips it, and a board
    // that is not started is left to its start request.
    if (wasOff && ext.started) QxbInitHardware(ext);
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS QxbDispatchPower(DeviceObject& device, Irp& irp) {
    auto& ext = device.Extension<QxbExtension>();
    ext.outstanding.fetch_add(1);
    NTSTATUS status;
    switch (irp.minor) {
    case power_minor::IRP_MN_SET_POWER:
        status = SetPower(ext, irp);
        break;
    case power_minor::IRP_MN_WAIT_WAKE:
        if (ext.devicePower == kPowerD0 || ext.devicePower < ext.wakeState) {
            status = STATUS_INVALID_DEVICE_STATE;
            break;
        }
        status = PoCallDriver(*ext.lowerDevice, irp);
        if (NT_SUCCESS(status)) RequestDevicePower(ext, kPowerD0);
        break;
    default:
        PoStartNextPowerIrp(irp);
        status = PoCallDriver(*ext.lowerDevice, irp);
        break;
    }
    const int32_t left = ext.outstanding.fetch_sub(1) - 1;
    // At 1 only the initial reference is left; 0 is reached once the removal has given up that one
    // too.
    if (left == 1) KeSetEvent(ext.idle);
    if (left == 0) KeSetEvent(ext.noReferences);
    return status;
}

}  // namespace qxb
