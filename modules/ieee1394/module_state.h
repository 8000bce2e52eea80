// The state of the loaded IEEE 1394 module: the shared camera-module state
// (settings, buffers, module mutex, module-wide tables) with the module's
// own camera slots, the legacy cameras' frame buffers and the transfer left
// pending on the isochronous channel. One instance per loaded module, made
// when the module is attached to the process and gone when it is detached.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "modules/camera_logic/camera_module.h"
#include "modules/ieee1394/camera_slot.h"

// What sets the IEEE 1394 module apart from the other camera modules: its
// registry key "Qlox1394", settings revision 1911 (a stored record is read
// back from 1911 on), the bus speed among the stored values, and a module
// mutex wait of 3000 ms.
constexpr uint32_t kQlox1394SettingsRevision = 1911;
constexpr DWORD kModuleMutexWaitMs = 3000;
CameraModuleDescription Qlox1394Description();

struct ModuleState : CameraModule {
    ModuleState();
    // Ends any isochronous receive still open, so no completion can reach
    // an event that is gone.
    ~ModuleState() override;

    CameraSlotCommon& Slot(int slot) override { return slots[slot]; }

    // Index 1 .. 64 is the slot number; index 0 is unused.
    std::array<CameraSlot, kMaxCameraSlots + 1> slots;
    std::array<std::vector<uint8_t>, kMaxCameraSlots + 1> legacyFrames;  // 1 MB each, legacy cameras

    // Pending isochronous transfer (frame path).
    bool transferPending = false;
    int pendingSlot = 1;
    uint32_t armedFrame = 0;
};

// The state of this loaded module.
ModuleState& Module();

// Slot number from a DriverProc device number, or 0 when it names no camera.
int SlotOfDevice(int device);

// Holds the module mutex of this module for one handler's camera exchange
// (3000 ms wait; see ModuleLock).
class ModuleExchange : public ModuleLock {
public:
    ModuleExchange();
};
