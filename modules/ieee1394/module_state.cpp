#include "modules/ieee1394/module_state.h"

#include "modules/ieee1394/camera_logic/wait_ms.h"

void CameraBuffers::AllocateMissing() {
    if (rawFrame.empty()) rawFrame.assign(kSensorEntries, 0);
    if (legacyFrame.empty()) legacyFrame.assign(1024 * 1024, 0);
    for (auto& t : toneTable10)
        if (t.empty()) t.assign(kToneTableEntries, 0);
    for (auto& t : toneTable8)
        if (t.empty()) t.assign(kToneTableEntries, 0);
    for (auto& t : cameraToneTable)
        if (t.empty()) t.assign(kToneTableEntries, 0);
    if (blackLevel.empty()) blackLevel.assign(kSensorEntries, 0);
    if (pixelGain.empty()) pixelGain.assign(kSensorEntries, 0);
}

void CameraBuffers::Free() { *this = CameraBuffers{}; }

ModuleState::~ModuleState() {
    for (auto& slot : slots) {
        if (slot.listenHandle != INVALID_HANDLE_VALUE) CloseHandle(slot.listenHandle);
        slot.listenHandle = INVALID_HANDLE_VALUE;
    }
}

std::vector<uint32_t> ModuleState::SlotOrders() const {
    std::vector<uint32_t> orders(kMaxCameraSlots);
    for (int s = 1; s <= kMaxCameraSlots; ++s) orders[s - 1] = slots[s].order;
    return orders;
}

ModuleState& Module() {
    // Made on first use, which is the process attach of the module, and
    // destroyed after the detach work when the module is unloaded.
    static ModuleState state;
    return state;
}

int SlotOfDevice(int device) {
    ModuleState& m = Module();
    return DeviceToSlot(device, m.cameraCount, m.SlotOrders());
}

ModuleExchange::ModuleExchange() : owns_(Module().mutex.Lock(kModuleMutexWaitMs)) {}

ModuleExchange::~ModuleExchange() {
    if (owns_ && !Module().mutex.Unlock()) WaitMilliseconds(1);
}
