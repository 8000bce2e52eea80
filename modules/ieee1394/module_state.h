// The state of the loaded IEEE 1394 module: the camera slots, their
// settings and buffers, the module mutex that serialises camera exchanges,
// and the module-wide tables. One instance per loaded module, made when the
// module is attached to the process and gone when it is detached.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/ieee1394/camera_logic/camera_settings.h"
#include "modules/ieee1394/camera_logic/slot_map.h"
#include "modules/ieee1394/camera_slot.h"
#include "platform/sync.h"

// Handlers wait this long for the module mutex, then answer -1.
constexpr DWORD kModuleMutexWaitMs = 3000;

// Buffers of one open camera (zero-filled when made at open, freed at close).
struct CameraBuffers {
    std::vector<uint16_t> rawFrame;      // 1024 x 1024 unpacked 10-bit pixels
    std::vector<uint8_t> legacyFrame;    // 1 MB, legacy cameras
    std::vector<uint16_t> toneTable10[6];  // R, G, B and three working tables, 3072 entries each
    std::vector<uint8_t> toneTable8[3];    // 3072 entries each
    std::vector<uint8_t> cameraToneTable[3];
    std::vector<uint16_t> blackLevel;    // 1,048,576 entries
    std::vector<uint16_t> pixelGain;     // 1,048,576 entries
    std::vector<uint16_t> reference;     // kinds 33 and 34 only
    void AllocateMissing();
    void Free();
};

constexpr size_t kSensorEntries = 1024 * 1024;
constexpr size_t kToneTableEntries = 3072;

struct ModuleState {
    ModuleState() = default;
    // Ends any isochronous receive still open, so no completion can reach
    // an event that is gone.
    ~ModuleState();
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    kdx::RecursiveTimedMutex mutex;
    bool enumerated = false;
    int cameraCount = 0;
    // Index 1 .. 64 is the slot number; index 0 is unused.
    std::array<CameraSlot, kMaxCameraSlots + 1> slots;
    std::array<bool, kMaxCameraSlots + 1> open{};
    std::array<CameraSettings, kMaxCameraSlots + 1> settings;
    std::array<CameraBuffers, kMaxCameraSlots + 1> buffers;

    // Pending isochronous transfer (frame path).
    bool transferPending = false;
    int pendingSlot = 1;
    uint32_t armedFrame = 0;
    bool readAhead = false;

    std::vector<uint8_t> receiveBuffer;  // 2 MB isochronous receive buffer
    std::vector<uint16_t> zeroTable;     // 1,048,576 zeros
    LutParams presetLutParams[kPresetLutCount] = {};
    uint16_t defaultChannelGains[4][64] = {};
    std::string pixelGainDirectory;

    // The order values of slots 1 .. 64 (index slot - 1), for the device map.
    std::vector<uint32_t> SlotOrders() const;
};

// The state of this loaded module.
ModuleState& Module();

// Slot number from a DriverProc device number, or 0 when it names no camera.
int SlotOfDevice(int device);

// Holds the module mutex for one handler's camera exchange. The wait is
// 3000 ms; a handler that does not get it answers -1 without touching the
// camera. The mutex is recursive, so a handler may call another that takes
// it again. A failed release pauses 1 ms, as the handlers do.
class ModuleExchange {
public:
    ModuleExchange();
    ~ModuleExchange();
    ModuleExchange(const ModuleExchange&) = delete;
    ModuleExchange& operator=(const ModuleExchange&) = delete;
    bool Owns() const { return owns_; }

private:
    bool owns_;
};
