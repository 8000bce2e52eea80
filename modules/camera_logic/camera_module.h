// The state of a loaded camera module, as the shared camera logic sees it:
// what sets the module apart (its description), its transport, the module
// mutex that serialises camera exchanges, the cameras' settings and
// buffers, and the module-wide tables. Each module derives its own state
// from this and keeps its own form of the camera slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/camera_logic/camera_buffers.h"
#include "modules/camera_logic/camera_settings.h"
#include "modules/camera_logic/camera_slot_common.h"
#include "modules/camera_logic/camera_transport.h"
#include "modules/camera_logic/feature_state.h"
#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/property_handlers_state.h"
#include "modules/camera_logic/settings_store.h"
#include "modules/camera_logic/slot_map.h"
#include "modules/camera_logic/variable_mode_state.h"
#include "platform/sync.h"

// What differs between the modules that run this logic.
struct CameraModuleDescription {
    // Registry key, settings revision written and accepted, and whether the
    // bus speed is part of the stored record.
    SettingsStoreConfig settingsStore;
    // How long a handler waits for the module mutex before it answers -1.
    uint32_t mutexWaitMs = 3000;
};

class CameraModule {
public:
    CameraModule(CameraModuleDescription description, CameraTransport& transport);
    virtual ~CameraModule() = default;
    CameraModule(const CameraModule&) = delete;
    CameraModule& operator=(const CameraModule&) = delete;

    // The common part of the module's slot record of slot 1 .. 64.
    virtual CameraSlotCommon& Slot(int slot) = 0;
    const CameraSlotCommon& Slot(int slot) const { return const_cast<CameraModule*>(this)->Slot(slot); }

    const CameraModuleDescription description;
    CameraTransport& transport;

    kdx::RecursiveTimedMutex mutex;
    bool enumerated = false;
    int cameraCount = 0;
    // Index 1 .. 64 is the slot number; index 0 is unused.
    std::array<bool, kMaxCameraSlots + 1> open{};
    std::array<CameraSettings, kMaxCameraSlots + 1> settings;
    std::array<CameraBuffers, kMaxCameraSlots + 1> buffers;

    bool readAhead = false;              // CP_READ_AHEAD, module-wide
    // Values the property handlers keep: per camera (index = slot) and
    // module-wide.
    std::array<PropertyCache, kMaxCameraSlots + 1> propertyCache{};
    // The variable-resolution entries of kinds 33/34 (index = slot).
    std::array<VariableEntryTables, kMaxCameraSlots + 1> variableEntries{};
    ModulePropertyValues propertyValues;
    // Image-intensifier safety: levels module-wide, protection area per
    // camera (index = slot). Auto-exposure values staged for the next apply.
    IISafetyLevels iiSafety;
    std::array<IISafetyArea, kMaxCameraSlots + 1> iiSafetyArea{};
    AeStaging aeStaging;
    std::vector<uint8_t> receiveBuffer;  // 2 MB receive buffer of frame transfers
    std::vector<uint16_t> zeroTable;     // 1,048,576 zeros
    LutParams presetLutParams[kPresetLutCount] = {};
    uint16_t defaultChannelGains[4][64] = {};
    std::string pixelGainDirectory;
    // The converters' work buffers, used only under the module mutex.
    ConverterWorkBuffers converterWork;

    // The order values of slots 1 .. 64 (index slot - 1), for the device map.
    std::vector<uint32_t> SlotOrders() const;
    // Slot number from a DriverProc device number, or 0 when it names no camera.
    int SlotOfDevice(int device) const;
};

// Holds the module mutex for one handler's camera exchange, waiting as long
// as the module's description says; a handler that does not get it answers
// -1 without touching the camera. The mutex is recursive, so a handler may
// call another that takes it again. A failed release pauses 1 ms, as the
// handlers do.
class ModuleLock {
public:
    explicit ModuleLock(CameraModule& module);
    ~ModuleLock();
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
    bool Owns() const { return owns_; }

private:
    CameraModule& module_;
    bool owns_;
};
