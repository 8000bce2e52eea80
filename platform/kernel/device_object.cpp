/*
 * Keeps the device objects of each driver and links them into stacks. Creation puts an object in
 * its driver's list, which owns it until deletion; the links of a stack are plain pointers that
 * own nothing. A request goes straight to the dispatch routine of the device it is sent to, on the
 * caller's thread.
 */
#include "platform/kernel/device_object.h"

#include <algorithm>

#include "platform/kernel/pnp_manager.h"

namespace kdx::kernel {

NTSTATUS CreateDeviceObject(DriverObject& driver, std::shared_ptr<void> extension, uint32_t type, bool exclusive,
                            DeviceObject*& device) {
    auto object = std::make_unique<DeviceObject>(driver, std::move(extension), type, exclusive);
    device = object.get();
    driver.devices_.push_back(std::move(object));
    return STATUS_SUCCESS;
}

void IoDeleteDevice(DeviceObject& device) {
    auto& list = device.Driver().devices_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.get() == &device; });
    if (it == list.end()) return;
    std::unique_ptr<DeviceObject> doomed = std::move(*it);
    // The object has been moved out first, so it is destroyed at the end of the function, when the
    // list no longer holds its entry.
    list.erase(it);
    // Destroying the object waits out its deferred call.
}

DeviceObject* IoAttachDeviceToDeviceStack(DeviceObject& source, DeviceObject& target) {
    DeviceObject* top = &target;
    while (top->attachedDevice_) top = top->attachedDevice_;
    top->attachedDevice_ = &source;
    // This is the former top, not always `target`: with B already on A, attaching C to A links C
    // above B and answers B.
    return top;
}

void IoDetachDevice(DeviceObject& lower) { lower.attachedDevice_ = nullptr; }

NTSTATUS IoCallDriver(DeviceObject& device, Irp& irp) {
    DispatchRoutine routine = device.Driver().Dispatch(irp.major);
    NTSTATUS status = routine ? routine(device, irp) : STATUS_INVALID_DEVICE_REQUEST;
    // The returned status replaces whatever the routine stored in the request.
    irp.status = status;
    return status;
}

void IoInitializeDpcRequest(DeviceObject& device, IoDpcRoutine routine) {
    DeviceObject* d = &device;
    device.dpc_.SetRoutine([d, routine](void* irp, void* context) { routine(*d, static_cast<Irp*>(irp), context); });
}

void IoRequestDpc(DeviceObject& device, Irp* irp, void* context) { device.dpc_.Insert(irp, context); }

}  // namespace kdx::kernel
