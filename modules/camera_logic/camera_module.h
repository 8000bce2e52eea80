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

#include "modules/camera_logic/auto_exposure.h"
#include "modules/camera_logic/camera_buffers.h"
#include "modules/camera_logic/camera_settings.h"
#include "modules/camera_logic/camera_slot_common.h"
#include "modules/camera_logic/camera_transport.h"
#include "modules/camera_logic/captured_frame.h"
#include "modules/camera_logic/defect_map.h"
#include "modules/camera_logic/feature_state.h"
#include "modules/camera_logic/frame_converter.h"
#include "modules/camera_logic/property_handlers_state.h"
#include "modules/camera_logic/settings_store.h"
#include "modules/camera_logic/slot_map.h"
#include "modules/camera_logic/variable_mode_state.h"
#include "platform/sync.h"

// Pauses a module's wire needs after some commands, in milliseconds (0:
// none).
struct CameraPauses {
    uint32_t afterLiveAtOpen = 0;     // after command 183 of the open, before 54
    uint32_t afterLiveAtClose = 0;    // after command 183 of the close, before 144
    uint32_t afterFrameFormat = 0;    // after a record rate (118) or variable mode (130) change
    uint32_t afterAeSwitchOff = 0;    // after auto exposure was switched off (98)
    uint32_t afterAeApply = 0;        // after the four values of an apply (97), mutex still held
    uint32_t afterAeModeWrite = 0;    // after a shutter limit the camera took (99)
    uint32_t afterMapTransfer = 0;    // after a calibration map arrived
};

// How the per-frame data records (TRVA, IRIG) are fetched.
// The receive buffer of frame transfers, allocated with the first camera.
constexpr uint32_t kReceiveBufferBytes = 2 * 1024 * 1024;

struct FrameRecordRules {
    // The most records one transfer takes; a larger count is cut to it,
    // or, with `refuseBeyondLimit`, refused (-1, nothing sent) together
    // with a negative count.
    uint32_t limit = 10000;  // kMaxFrameRecords
    bool refuseBeyondLimit = false;
    // Command 184 is a whole exchange and the data follows its reply; else
    // the data comes between the command and its reply.
    bool dataAfterReply = false;
    // The host waits count / 5 + 33 ms before it takes the data.
    bool waitBeforeData = true;
    // The fewest records command 184 asks for; when more are asked than
    // the caller wants, the block lands in the receive buffer and only the
    // caller's records are copied out.
    uint32_t fewestAsked = 1;
};

// Where a module's frame converters leave out stages of the full family.
struct ConverterProfile {
    // Kinds 33 and 34 have paths of their own (the read-out window the
    // camera reports, reference-table gains, threshold crosstalk rules, their
    // own default gains and pixel-gain file); without, they take the path
    // of kinds 20 and 21.
    bool ownPathForKinds33And34 = true;
    bool intensifierCheck = true;
    bool edgeEnhancement = true;
    // With the channel-gain correction off, a switch chooses between unity
    // and the kind's default gains; without it, the kind's default applies.
    bool unityGainSwitch = true;
    // The gain read (DP_TRANSFER_FRAME_USE_GAIN) also switches the crosstalk
    // correction off for its frame.
    bool gainReadClearsCrosstalk = true;
    // The raw and monochrome converters leave the received frame as it
    // arrived (its pixels stay readable); otherwise the level-corrected rows
    // of the crosstalk path are written back into it.
    bool monoKeepsReceivedFrame = false;
    // The defect's echo 32 (64) columns to the right is repaired as a pixel
    // of its own: its neighbours are tested against the defect list at its
    // own position, and it is repaired even when the defect itself had no
    // usable neighbour. Otherwise it takes the defect's list tests and, on
    // a monochrome sensor, is left alone with the defect.
    bool echoOwnNeighbours = false;
};

// What differs between the modules that run this logic.
struct CameraModuleDescription {
    // Registry key, settings revision written and accepted, and whether the
    // bus speed is part of the stored record.
    SettingsStoreConfig settingsStore;
    // How long a handler waits for the module mutex before it answers -1.
    uint32_t mutexWaitMs = 3000;
    // The bus-speed field: its value when no stored settings are loaded,
    // and whether the handlers set the wire to it (IEEE 1394 falls back to
    // 400 after frame-size and mode changes). A wire without a bus speed
    // only keeps and saves the field.
    uint32_t busSpeedDefault = 400;
    bool appliesBusSpeed = true;
    // The link code of DP_SET_LINK_CONFIG / DP_GET_LINK_CONFIG.
    int32_t linkCode = 1;
    // Whether recorded frames can be read ahead (CP_READ_AHEAD); without it
    // the property is not handled (-2) and changes nothing.
    bool readAhead = true;
    // A change between live and camera-memory playback makes the camera
    // push one frame, which is taken off the wire and dropped.
    bool drainsModeChangeFrames = false;
    // On network cameras that frame is the reply block of the mode's frame
    // command (183 or 178) instead, and the state read before a mode change
    // carries the requested mode as parameter 1.
    bool modeChangeFrameInReply = false;
    // Bytes of the calibration map transfer: the packed map and, on wires
    // that read it in packets, one spare packet.
    uint32_t calibrationTransferBytes = kCalibrationBlockBytes;
    // The block field (request bits 20-23) of a recorded frame's request
    // outside the random trigger modes; record requests there carry none.
    uint32_t frameBlockOutsideRandom = 0;
    FrameRecordRules frameRecords;
    // The frame sizes the frame path reads: both sides a multiple of this.
    uint32_t frameSideStep = kFrameSideStep;
    CameraPauses pauses;
    ConverterProfile converters;
    // The module's own auto-exposure shutter table; none: the shared one.
    const AeShutterTable* aeShutters = nullptr;
};

// Where the timing record takes the time of a calibration map's command
// exchange, and the conversion time of a frame (or the rest of a map read).
constexpr uint32_t kExchangeTimeOffset = 160;
constexpr uint32_t kConversionTimeOffset = 164;

// A caller's timing record (DP_STORE_CONTEXT): when set, frame and map reads
// write how long their steps took, in milliseconds, into it.
struct TimingContext {
    uint8_t* record = nullptr;
    uint32_t level = 0;
    // Writes `ms` as a 32-bit value at byte `offset` when a record is set and
    // the level is above `aboveLevel`.
    void Write(uint32_t offset, uint32_t aboveLevel, uint32_t ms) const;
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

    // Called after every change of a camera's defect list (map reads and
    // DP_SET_DEFECT_PIXEL_LIST), and the neighbour masks a module keeps for
    // the list (see defect_neighbours.h), which the converters of kinds 22
    // and 23 then read instead of searching the list. Modules without masks
    // do nothing and give none.
    virtual void DefectListChanged(int /*slot*/) {}
    virtual const uint32_t* NeighbourMasks(int /*slot*/) const { return nullptr; }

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
    TimingContext timing;                // DP_STORE_CONTEXT, module-wide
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
    std::vector<uint8_t> receiveBuffer;  // kReceiveBufferBytes, frame transfers
    std::vector<uint16_t> zeroTable;     // 1,048,576 zeros
    LutParams presetLutParams[kPresetLutCount] = {};
    uint16_t defaultChannelGains[4][64] = {};
    std::string pixelGainDirectory;
    // The converters' work buffers, used only under the module mutex.
    ConverterWorkBuffers converterWork;
    // The frame of a channel-level measurement or pixel-gain computation,
    // while it runs (GetCapturedPixel reads it).
    CapturedFrame capturedFrame;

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
