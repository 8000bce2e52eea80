// The property dispatchers: one for reading and one for writing a camera
// setting, each run under the module-wide property lock.
#include "modules/pci_rho/rho_properties.h"

#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/pci_rho/rho_board_control.h"
#include "modules/pci_rho/rho_rate_tables.h"

namespace qlox_rho {

namespace {

// Reads and changes one camera's settings by property id. Both dispatchers take the property lock,
// find the camera's slot and switch on the id. Reads answer largely from the record GetterRecord
// picks, the live one or the current partition's. Writes mostly go to the board-control functions,
// while a few store a value straight into the slot. Resolution, record rate and partition take
// several steps, so they have helpers here, which rely on the dispatcher already holding the lock.
constexpr int32_t kMaxRandomTimes = 10;

// Property ids this module names differently from the common list.
constexpr int32_t CP_FRAME_WIDTH = CP_RESOLUTION_WIDTH;
constexpr int32_t CP_FRAME_HEIGHT = CP_RESOLUTION_HEIGHT;
constexpr int32_t CP_RESET_TRIGGER = CP_RANDOM_RESET_TRIGGER;
constexpr int32_t CP_PARTITION_COUNT = CP_PARTITION_BLOCK_INFO;

// The property lock: a property call that waits for it keeps frame
// transfers from starting before it (see TransferPciFrame).
class PropertyCall {
public:
    // The count goes up before the lock can block and comes down once it is held, so
    // propertyWaiting covers the calls still waiting and not the one running.
    explicit PropertyCall(RhoModule& m) : m_(m) {
        ++m_.propertyWaiting;
        m_.propertyLock.lock();
        --m_.propertyWaiting;
    }
    // Runs at whichever return ends a dispatcher, so no case has to unlock for itself.
    ~PropertyCall() { m_.propertyLock.unlock(); }
    PropertyCall(const PropertyCall&) = delete;
    PropertyCall& operator=(const PropertyCall&) = delete;

private:
    RhoModule& m_;
};

// Compares the top byte alone, so a mode with a frame count in its low bits, such as 0x300000A,
// still matches.
bool RandomTrigger(int32_t mode) { return (static_cast<uint32_t>(mode) & 0xFF000000u) == 0x3000000u; }
bool ManualTrigger(int32_t mode) {
    const uint32_t top = static_cast<uint32_t>(mode) & 0xFF000000u;
    return top == 0x4000000u || top == 0x7000000u;
}

// Derives the mode from SlaveMode and two control-word bits: 0 when SlaveMode is 0, otherwise 1
// with neither bit, 2 with the second sync, 3 with the input and 4 with both. A slaved camera
// whose word is 0x1200000 (bits 21 and 24) reads 4.
int GetSyncMode(const CameraSlot& slot) {
    if (!slot.externalSync) return DP_RESULT_UNSUPPORTED;
    if (GetterRecord(slot).SlaveMode == 0) return 0;
    const uint32_t w = slot.settings.RegAccessCamera2;
    const bool input = w & kControlSyncInput, second = w & kControlSecondSync;
    if (input && second) return 4;
    if (input) return 3;
    if (second) return 2;
    return 1;
}

// A resolution the caller asks for, in the orientation it sees frames in.
int SetResolution(int camera, int32_t value) {
    CameraSlot& slot = Module().Slot(camera);
    // The rate records keep sizes unrotated, so a request made for turned frames is turned back
    // before it is checked. With mode 1, a request for 256x512 becomes 512x256.
    const int32_t resolution = QuarterTurn(GetterRecord(slot).ImageProcessMode) ? Swapped(value) : value;
    // Only the sizes of the current rate's record fit the board and its
    // transfer buffer.
    if (!ResolutionAllowed(camera, resolution)) return -1;
    return SetPciResolution(camera, static_cast<uint32_t>(resolution)) == 1 ? 0 : -1;
}

int SetRecordRate(int camera, int32_t rate) {
    // A refused rate ends the call before the shutter or the resolution is touched.
    if (SetPciRecordRate(camera, rate) != 1) return -1;
    // A shutter equal to the rate exposes for one whole frame period. One kept from a slower rate
    // could last longer than the new frame.
    SetPciShutterSpeed(camera, rate);
    const RateCapability* rec =
        FindRateRecord(std::min(rate, RateCap(Module().Slot(camera).MaxfrateType)));
    // A record's first resolution is its largest, so this asks for 512x512 at 2000 and 512x256 at
    // 4000. A rate without a record, such as 1500, skips the step.
    if (rec) SetPciResolution(camera, static_cast<uint32_t>(rec->resolutions[0]));
    return 0;
}

int SetPartition(int camera, int32_t partition) {
    if (SelectPartition(camera, partition) != 1) return -1;
    // The record is looked up after the selection, so it reflects the settings SelectPartition
    // leaves behind.
    SetPciResolution(camera, static_cast<uint32_t>(GetterRecord(Module().Slot(camera)).Resolution));
    return 0;
}

}  // namespace

const LiveInfo& GetterRecord(const CameraSlot& slot) {
    if (slot.state != 0) return slot.live;
    // Partitions count from 1 and the array from 0, so partition 3 is index 2. The clamp keeps the
    // index inside the eight records.
    const int current = std::clamp(slot.settings.CurrentPartition, 1, kMaxPartitions);
    return slot.settings.partitions[static_cast<size_t>(current - 1)].live;
}

int GetPciCameraProperty(int camera, int32_t id, int32_t b) {
    RhoModule& m = Module();
    PropertyCall call(m);
    CameraSlot& slot = m.Slot(camera);
    // Chosen under the lock, so another property call cannot change the record between this choice
    // and the answer.
    const LiveInfo& rec = GetterRecord(slot);
    switch (id) {
    case CP_DEVICE_VERSION:
        return slot.deviceVersion;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return GetPciCameraMode(camera);
    case CP_RESOLUTION:
        return QuarterTurn(rec.ImageProcessMode) ? Swapped(rec.Resolution) : rec.Resolution;
    case CP_COLOR_TEMPERATURE:
        return GetPciColorTemperature(camera);
    case CP_SHUTTER_SPEED:
        return rec.ShutterSpeed;
    case CP_RECORD_RATE:
        return rec.FrameRate;
    case CP_GAIN_LEVEL:
        // Stored gains 3, 4 and 5 are reported as 2, 3 and 4 and anything else as 0, which are the
        // levels GetGainLevelList offers.
        switch (rec.Gain) {
        case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        default: return 0;
        }
    case CP_TRIGGER_MODE:
        // The frame count is merged into the low bits of the mode: 0x3000000 with 10 random frames
        // reads 0x300000A.
        if (RandomTrigger(rec.TriggerMode)) return rec.TriggerMode | rec.RandomFrames;
        if (ManualTrigger(rec.TriggerMode)) return rec.TriggerMode | rec.ManualAfterFrame;
        return rec.TriggerMode;
    case CP_STATE_FLAGS:
    case CP_EXTERNAL_SYNC_MODE_2:
        return 0;
    case CP_FRAME_WIDTH:
        return static_cast<int32_t>(static_cast<uint32_t>(rec.Resolution) >> 16);
    case CP_FRAME_HEIGHT:
        return rec.Resolution & 0xFFFF;
    case CP_MAX_FRAME:
        return rec.MaxFrame;
    case CP_COLOR:
        return slot.HardWareType == kColourKind ? 1 : 0;
    case CP_DEVICE_TYPE:
        return slot.HardWareType;
    case CP_EXTERNAL_SYNC_MODE:
        return GetSyncMode(slot);
    case CP_EXTERNAL_OUT_MODE:
        return GetPciExternalOut(camera, b);
    case CP_DEFECT_CORRECTION:
        return slot.settings.DefectCorrection ? 1 : 0;
    case CP_CAMERA_ID:
        return slot.DeviceID;
    case CP_RESET_TRIGGER:
        return rec.ResetTrigger;
    case CP_PARTITION_COUNT:
        return slot.settings.NumberOfPartition;
    case CP_PARTITION:
        return slot.settings.CurrentPartition;
    case CP_GEOMETRIC_CONVERT:
        return rec.ImageProcessMode;
    case CP_RANDOM_TRIGGER_NUMBER:
        return rec.RandomFrames;
    case CP_RANDOM_TRIGGER_TIMES:
        return rec.RandCenterManualTimes;
    case CP_EXTERNAL_SYNC_OUT_MODE:
        return GetPciExternalOut(camera, 1);
    case CP_MAX_RANDOM_TIMES:
        return kMaxRandomTimes;
    case CP_PIXEL_GAIN:
        return slot.settings.PixelGain ? 1 : 0;
    case CP_SENSOR_BITSHIFT:
    case CP_LUT_MODE:
    case CP_DEVICE_ID_1:
    case CP_DEVICE_ID_2:
    case CP_DEVICE_ID_3:
    case CP_DEVICE_ID_4:
        return GetLutProperty(camera, id, b);
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

int SetPciCameraProperty(int camera, int32_t id, int32_t value, int32_t c) {
    RhoModule& m = Module();
    PropertyCall call(m);
    CameraSlot& slot = m.Slot(camera);
    switch (id) {
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return SetPciCameraMode(camera, value);
    case CP_RESOLUTION:
        return SetResolution(camera, value);
    case CP_COLOR_TEMPERATURE:
        return SetPciColorTemperature(camera, value);
    case CP_SHUTTER_SPEED:
        return SetPciShutterSpeed(camera, value);
    case CP_RECORD_RATE:
        return SetRecordRate(camera, value);
    case CP_GAIN_LEVEL:
        return SetPciGain(camera, value);
    case CP_TRIGGER_MODE:
        return SetPciTriggerMode(camera, value);
    case CP_EXTERNAL_SYNC_MODE_2:
        return 0;
    case CP_EXTERNAL_SYNC_MODE:
        SetPciSyncMode(camera, value);
        return 0;
    case CP_EXTERNAL_OUT_MODE:
        return SetPciExternalOut(camera, c, value);
    case CP_DEFECT_CORRECTION:
        slot.settings.DefectCorrection = value != 0;
        return 1;
    case CP_RESET_TRIGGER:
        return SetPciResetTrigger(camera, value);
    case CP_PARTITION:
        return SetPartition(camera, value);
    case CP_GEOMETRIC_CONVERT:
        // The orientation of frames read while the camera runs.
        if (value < 0 || value >= 32 || slot.state == 0) return -1;
        // QuarterTurn tests bits 0 and 2 of this value, so after storing 1 or 4 a 512x256
        // recording is reported by CP_RESOLUTION as 256x512.
        slot.live.ImageProcessMode = value;
        return 1;
    case CP_RANDOM_TRIGGER_NUMBER:
        return SetPciRandomFrames(camera, value);
    case CP_RANDOM_TRIGGER_TIMES:
        // The comparison is unsigned, so 25 becomes 10 and a negative value, being huge as
        // unsigned, also becomes 10. The event arrays of a record have ten entries.
        slot.live.RandCenterManualTimes =
            static_cast<int32_t>(std::min(static_cast<uint32_t>(value), static_cast<uint32_t>(kMaxRandomTimes)));
        return 1;
    case CP_EXTERNAL_SYNC_OUT_MODE:
        return SetPciExternalOut(camera, 1, value);
    // The work lock is taken while the property lock is held. Code that needs both must keep this
    // order, or two threads could each wait for the other.
    case CP_PIXEL_GAIN: {
        // The converters read the switch under the work-buffer lock.
        std::lock_guard<std::mutex> work(m.workLock);
        slot.settings.PixelGain = value != 0;
        return value;
    }
    case CP_SENSOR_BITSHIFT:
    case CP_LUT_MODE:
        return SetLutProperty(camera, id, value);
    // Properties that can be read but have no case here, such as the device version or the frame
    // width, end up here when set.
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_rho
