// DP_GET_PROPERTY and DP_SET_PROPERTY: every property of the camera, read
// from the settings in force (the live block, or the partition's copy in
// playback) and set through the control workers. Every property call holds
// the board lock, so it never runs inside a frame read.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/pci2/pci2_module.h"
#include "modules/pci2/pci2_rate_table.h"

namespace qlox_pci2 {

namespace {

// The settings in force: the live block, or the partition's copy while the
// recording memory is played back.
const LiveInfo& InForce(CameraSlot& slot) { return slot.state != 0 ? slot.live : slot.Current().live; }

// The top byte of the value picks the trigger kind, and the low 24 bits matter for the manual
// trigger alone, where they carry its frame count. Settings cannot change during playback (state
// 0). Centre and manual share board type 1; the stored TriggerMode is what tells them apart.
int SetPci2TriggerMode(int camera, int32_t value) {
    Pci2Module& m = Module();
    CameraSlot& slot = m.Slot(camera);
    if (slot.state == 0) return -1;
    uint32_t type = 0;
    switch (value & static_cast<int32_t>(0xFF000000u)) {
    case TRIGGER_START: type = 0; break;
    case TRIGGER_CENTER: type = 1; break;
    case TRIGGER_END: type = 2; break;
    case TRIGGER_RANDOM: type = 3; break;
    case TRIGGER_MANUAL: type = 1; break;
    default: return -1;
    }
    // The mode word is shared with the gain and synchronisation bits, so just its low four bits
    // are replaced in the cached copy. The cache and the live block follow only after the board
    // has taken the word.
    const uint32_t word = (slot.RegAccessCamera2 & ~0xFu) | type;
    if (m.WriteReg(camera, reg::kMode, word) != 1) return -1;
    slot.live.TriggerMode = value & static_cast<int32_t>(0xFF000000u);
    slot.RegAccessCamera2 = word;
    // The count is raised to at least 1 and then cut to MaxFrame - 1: with 544 frames, 0 becomes 1
    // and 1000 becomes 543.
    if (slot.live.TriggerMode == TRIGGER_MANUAL)
        slot.live.ManualAfterFrame = std::min(slot.live.MaxFrame - 1, std::max(value & 0xFFFFFF, 1));
    return 1;
}

// Swapping twice gives the first value back, so AsSeen serves both for reporting a size and for
// taking one from the caller: 512x480 becomes 480x512 and returns.
uint32_t Swapped(uint32_t resolution) { return resolution << 16 | resolution >> 16; }

// A frame size as the caller sees it: turned when the orientation transposes.
uint32_t AsSeen(const LiveInfo& s, uint32_t resolution) {
    return (s.ImageProcessMode & 5) ? Swapped(resolution) : resolution;
}

// The inverse of the level-to-gain choice in SetPci2GainLevel. Gain 1, which that function stores
// for every level outside 2 to 5, reads back as level 0.
int GainLevelOf(int gain) {
    switch (gain) {
    case 3: return 2;
    case 4: return 3;
    case 5: return 4;
    case 6: return 5;
    default: return 0;
    }
}

// The top byte names the selection and the three lower bytes are the red, green and blue gains.
// Selection 0 gives 0x00141213, that is 20, 18 and 19, the same gains LoadPciCameraSettings
// applies for it.
int ColourTemperatureOf(const CameraSlot& slot, const LiveInfo& s) {
    if (slot.HardWareType != kColourKind) return DP_RESULT_UNSUPPORTED;
    switch (s.ColorTempreture) {
    case 0: return 0x00141213;
    case 1: return 0x01101215;
    case 2: return 0x02000000 | s.UserColorTempR << 16 | s.UserColorTempG << 8 | s.UserColorTempB;
    default: return -1;
    }
}

// Two bits of the mode word make the four active modes: the sync bit chooses between the pairs 1,
// 2 and 3, 4, and the mode-4 bit picks the second of a pair. SlaveMode 0 overrides both bits.
int ExternalSyncModeOf(const CameraSlot& slot, const LiveInfo& s) {
    if (!slot.slaveCapable) return DP_RESULT_UNSUPPORTED;
    if (s.SlaveMode == 0) return 0;
    const bool second = (slot.RegAccessCamera2 & kSlaveSyncMode4Bit) != 0;
    if (slot.RegAccessCamera2 & kSlaveSyncBit) return second ? 4 : 3;
    return second ? 2 : 1;
}

// Seconds the high-speed restriction leaves; at 0 slave synchronisation is
// left.
int RemainingSeconds(int camera, CameraSlot& slot) {
    // The count runs from start for limit seconds: with limit 600 and start 1000, 400 seconds are
    // left at time 1200. This query also acts on expiry, so reading the property can write the
    // board's mode register.
    const RestrictionTimer& t = slot.live.restriction;
    const int remaining = std::max(t.limit + t.start - NowSeconds(), 0);
    if (remaining == 0 && (slot.RegAccessCamera2 & kSlaveSyncBit)) {
        slot.RegAccessCamera2 &= kModeWordKeepMask;
        Module().WriteReg(camera, reg::kMode, slot.RegAccessCamera2);
        slot.live.SlaveMode = 0;
    }
    return remaining;
}

int SetGamma(int camera, CameraSlot& slot, int32_t index) {
    if (slot.state == 0 || index < 0 || index > 6) return -1;
    // Index 0 to 6 becomes 100 down to 40 in steps of ten, so index 3 stores 70. The channel
    // tables are computed again so that they follow the new value.
    slot.live.Gamma = 100 - 10 * index;
    ComputeChannelLuts(camera);
    return 1;
}

int SetRestrictionEnabled(CameraSlot& slot, int32_t value) {
    RestrictionTimer& t = slot.live.restriction;
    t.enabled = value;
    // A new period begins only when the restriction is switched on at 3000 frames/s or more and
    // the last period has run out. Switching it on again during a running period does not extend
    // it.
    if (value != 0 && slot.live.FrameRate >= 3000 && t.limit + t.start - NowSeconds() <= 0) {
        t.remainingBase = t.limit;
        t.start = NowSeconds();
    }
    return 1;
}

int SetGeometricConvert(CameraSlot& slot, int32_t value) {
    // The value is a set of five bits, 0 to 31. Bits 0 and 2 are the ones AsSeen tests to turn the
    // frame size.
    if (slot.state == 0 || value < 0 || value >= 32) return -1;
    slot.live.ImageProcessMode = value;
    return 1;
}

int SetExternalInMode(int camera, CameraSlot& slot, int32_t value) {
    // Only the two input modes are known; other values would change the
    // trigger type bits of the word.
    if (slot.state == 0 || (value != 0 && value != 1)) return -1;
    // Only the mode-4 bit changes, which moves the reported synchronisation mode between 1 and 2
    // or between 3 and 4.
    const uint32_t word = value ? slot.RegAccessCamera2 | kSlaveSyncMode4Bit : slot.RegAccessCamera2 & ~kSlaveSyncMode4Bit;
    const int32_t result = Module().WriteReg(camera, reg::kMode, word);
    if (result == 1) slot.RegAccessCamera2 = word;
    return result;
}

// A new rate brings the shutter and frame size along: the shutter is set to the same number as the
// rate, and the size to the first one GetResolutionList returns. The list is fetched after the
// rate has been set. The result is that of the size step.
int SetRecordRate(int camera, CameraSlot& slot, int32_t value) {
    SetPci2RecordRate(camera, value);
    BoardPause(30);
    SetPci2ShutterSpeed(camera, value);
    BoardPause(30);
    int32_t list[16] = {};
    if (GetResolutionList(camera, list) < 1) return -1;
    return SetPci2Resolution(camera, AsSeen(InForce(slot), static_cast<uint32_t>(list[0])));
}

}  // namespace

// The caller holds the board for as long as it keeps the returned lock, so the result must be
// stored in a variable. The mutex is recursive: a thread that already owns it passes the first
// attempt and never raises the waiting flag.
std::unique_lock<std::recursive_mutex> TakeBoardLock() {
    Pci2Module& m = Module();
    std::unique_lock<std::recursive_mutex> lock(m.boardLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // A frame read holds the board: the next one lets this call go first.
        m.propertyWaiting = true;
        lock.lock();
        m.propertyWaiting = false;
    }
    return lock;
}

int GetPci2Property(int camera, int32_t id, int32_t c) {
    Pci2Module& m = Module();
    const auto lock = TakeBoardLock();
    CameraSlot& slot = m.Slot(camera);
    // The lock is taken before this choice, since the reference points into the slot itself. Most
    // settings are read through it, while the restriction, partition and board values come from
    // the slot in either state.
    const LiveInfo& s = InForce(slot);
    switch (id) {
    case CP_DEVICE_VERSION: return slot.deviceVersion;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE: return GetPci2CameraMode(camera);
    case CP_RESOLUTION: return static_cast<int>(AsSeen(s, static_cast<uint32_t>(s.Resolution)));
    case CP_COLOR_TEMPERATURE: return ColourTemperatureOf(slot, s);
    case CP_SHUTTER_SPEED: return s.ShutterSpeed;
    case CP_RECORD_RATE: return s.FrameRate;
    case CP_GAIN_LEVEL: return GainLevelOf(s.Gain);
    // Manual and random triggers carry their frame count in the low bits under the kind, the same
    // layout SetPci2TriggerMode takes for the manual trigger.
    case CP_TRIGGER_MODE:
        if (s.TriggerMode == TRIGGER_MANUAL) return s.TriggerMode | s.ManualAfterFrame;
        if (s.TriggerMode == TRIGGER_RANDOM) return s.TriggerMode | s.RandomFrames;
        return s.TriggerMode;
    case CP_STATE_FLAGS:
    case CP_EXTERNAL_SYNC_MODE_2: return 0;
    case CP_RESOLUTION_WIDTH: return static_cast<int>(static_cast<uint32_t>(s.Resolution) >> 16);
    case CP_RESOLUTION_HEIGHT: return s.Resolution & 0xFFFF;
    case CP_MAX_FRAME: return s.MaxFrame;
    case CP_COLOR: return slot.HardWareType == kColourKind ? 1 : 0;
    case CP_DEVICE_TYPE: return slot.HardWareType;
    case CP_EXTERNAL_SYNC_MODE: return ExternalSyncModeOf(slot, s);
    case CP_GAMMA_CORRECTION: return qlox_tau::GammaIndexOf(s.Gamma);
    case CP_EXTERNAL_OUT_MODE: return GetPci2ExternalOutMode(slot, c);
    case CP_ENABLE_RESTRICTION_TIME: return slot.live.restriction.enabled;
    case CP_RESTRICTION_TIME_1: return slot.live.restriction.limit;
    case CP_RESTRICTION_TIME_2: return RemainingSeconds(camera, slot);
    case CP_CAMERA_ID: return slot.DeviceID;
    case CP_RANDOM_RESET_TRIGGER: return s.ResetTrigger;
    case CP_PARTITION_BLOCK_INFO: return slot.NumberOfPartition;
    case CP_PARTITION: return slot.CurrentPartition;
    case CP_GEOMETRIC_CONVERT: return s.ImageProcessMode;
    case CP_RANDOM_TRIGGER_NUMBER: return s.RandomFrames;
    case CP_EXTERNAL_SYNC_OUT_MODE: return GetPci2ExternalOutMode(slot, 1);
    default: return DP_RESULT_UNSUPPORTED;  // CP_DEFECT_CORRECTION among them
    }
}

int SetPci2Property(int camera, int32_t id, int32_t value, int32_t c) {
    Pci2Module& m = Module();
    const auto lock = TakeBoardLock();
    CameraSlot& slot = m.Slot(camera);
    switch (id) {
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE: return SetPci2CameraMode(camera, value);
    // The caller's size is turned back to the board's orientation before it is set.
    case CP_RESOLUTION:
        return SetPci2Resolution(camera, AsSeen(InForce(slot), static_cast<uint32_t>(value)));
    case CP_COLOR_TEMPERATURE: return SetPci2ColorTemperature(camera, value);
    case CP_SHUTTER_SPEED: return SetPci2ShutterSpeed(camera, value);
    case CP_RECORD_RATE: return SetRecordRate(camera, slot, value);
    case CP_GAIN_LEVEL: return SetPci2GainLevel(camera, value);
    case CP_TRIGGER_MODE: return SetPci2TriggerMode(camera, value);
    case CP_EXTERNAL_SYNC_MODE: return SetPci2ExternalSyncMode(camera, value);
    case CP_GAMMA_CORRECTION: return SetGamma(camera, slot, value);
    case CP_EXTERNAL_OUT_MODE: return SetPci2ExternalOutMode(camera, c, value);
    case CP_ENABLE_RESTRICTION_TIME: return SetRestrictionEnabled(slot, value);
    case CP_RANDOM_RESET_TRIGGER: return SetPci2ResetTrigger(camera, value);
    // The partition has to change first: in playback InForce then yields the new partition's
    // stored size, which the board and the DMA chain must match. That size is already in board
    // orientation, so it is not turned.
    case CP_PARTITION:
        if (SetPci2Partition(camera, value) != 1) return -1;
        return SetPci2Resolution(camera, static_cast<uint32_t>(InForce(slot).Resolution));
    case CP_GEOMETRIC_CONVERT: return SetGeometricConvert(slot, value);
    case CP_RANDOM_TRIGGER_NUMBER: return ApplyRandomFrames(camera, value);
    case CP_EXTERNAL_IN_MODE: return SetExternalInMode(camera, slot, value);
    case CP_EXTERNAL_SYNC_MODE_2: return 0;
    case CP_EXTERNAL_SYNC_OUT_MODE: return SetPci2ExternalOutMode(camera, 1, value);
    default: return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_pci2
