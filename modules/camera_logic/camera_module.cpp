/*
 * Gives the shared camera state its few working parts: device numbers are resolved from a fresh
 * snapshot of the slots' order values, and a scope guard takes the module mutex under a time
 * limit.
 */
#include "modules/camera_logic/camera_module.h"

#include <cstring>
#include <utility>

#include "modules/camera_logic/wait_ms.h"

CameraModule::CameraModule(CameraModuleDescription description, CameraTransport& transport)
    : description(std::move(description)), transport(transport) {}

void TimingContext::Write(uint32_t offset, uint32_t aboveLevel, uint32_t ms) const {
    if (!record || level <= aboveLevel) return;
    std::memcpy(record + offset, &ms, sizeof ms);
}

std::vector<uint32_t> CameraModule::SlotOrders() const {
    std::vector<uint32_t> orders(kMaxCameraSlots);
    for (int s = 1; s <= kMaxCameraSlots; ++s) orders[s - 1] = Slot(s).order;
    return orders;
}

int CameraModule::SlotOfDevice(int device) const { return DeviceToSlot(device, cameraCount, SlotOrders()); }

ModuleLock::ModuleLock(CameraModule& module)
    : module_(module), owns_(module.mutex.Lock(module.description.mutexWaitMs)) {}

ModuleLock::~ModuleLock() {
    // Only a lock that was obtained is released; after a timed-out wait the mutex is left alone.
    if (owns_ && !module_.mutex.Unlock()) WaitMilliseconds(1);
}
