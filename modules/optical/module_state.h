// The state of the loaded optical-link module: the shared camera-module
// state (settings, buffers, module mutex, module-wide tables) with the
// module's own camera slots, and the values of the module-wide messages.
// One instance per loaded module, made at attach, gone at detach.
#pragma once

#include <array>
#include <cstdint>

#include "modules/camera_logic/camera_module.h"
#include "modules/optical/optical_slot.h"

// What sets QloxOpt apart: registry key "QloxOpt" with revision 1911, the
// optical link's code 3 and its nominal 1000 in the bus-speed field (kept
// and saved, never applied), no read-ahead, one frame drained after each
// change between live and playback, the map as it is pushed (no spare
// packet), at most 5242 data records a transfer (what the 2 MB receive
// buffer holds) with larger counts refused, and the pauses the link's
// cameras need.
constexpr uint32_t kQloxOptSettingsRevision = 1911;
constexpr int32_t kOpticalLinkCode = 3;
constexpr uint32_t kOpticalBusSpeed = 1000;
constexpr uint32_t kMaxOpticalRecords = 5242;
CameraModuleDescription QloxOptDescription();

struct OpticalModule : CameraModule {
    OpticalModule();

    CameraSlotCommon& Slot(int slot) override { return slots[slot]; }
    void DefectListChanged(int slot) override;
    const uint32_t* NeighbourMasks(int slot) const override;

    // Index 1 .. 64 is the slot number; index 0 is unused.
    std::array<CameraSlot, kMaxCameraSlots + 1> slots;

    // DP_SET_OWNER_WINDOW's values, kept and not used further.
    intptr_t ownerWindow = 0;
    intptr_t ownerValue = 0;
    intptr_t contextValue = 0;  // DP_STORE_CONTEXT's b
};

// The state of this loaded module.
OpticalModule& Module();
