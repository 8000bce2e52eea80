#include "modules/ieee1394/module_state.h"

#include "modules/ieee1394/ieee1394_transport.h"

CameraModuleDescription Qlox1394Description() {
    CameraModuleDescription d;
    d.settingsStore = SettingsStoreConfig{"Qlox1394", kQlox1394SettingsRevision, kQlox1394SettingsRevision, true};
    d.mutexWaitMs = kModuleMutexWaitMs;
    return d;
}

ModuleState::ModuleState() : CameraModule(Qlox1394Description(), Transport()) {}

ModuleState::~ModuleState() {
    for (auto& slot : slots) {
        if (slot.listenHandle != INVALID_HANDLE_VALUE) CloseHandle(slot.listenHandle);
        slot.listenHandle = INVALID_HANDLE_VALUE;
    }
}

ModuleState& Module() {
    // Made on first use, which is the process attach of the module, and
    // destroyed after the detach work when the module is unloaded.
    static ModuleState state;
    return state;
}

int SlotOfDevice(int device) { return Module().SlotOfDevice(device); }

ModuleExchange::ModuleExchange() : ModuleLock(Module()) {}
