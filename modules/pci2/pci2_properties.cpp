// The camera properties served so far: identity, camera mode, trigger
// mode, frame count, random-trigger count and partition. Every property
// call holds the board lock, so it never runs inside a frame read.
#include <algorithm>

#include "driver_api/driver_proc.h"
#include "modules/pci2/pci2_module.h"

namespace qlox_pci2 {

namespace {

// The settings in force: the live block, or the partition's copy while the
// recording memory is played back.
const LiveInfo& InForce(CameraSlot& slot) { return slot.state != 0 ? slot.live : slot.Current().live; }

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
    const uint32_t word = (slot.RegAccessCamera2 & ~0xFu) | type;
    if (m.WriteReg(camera, reg::kMode, word) != 1) return -1;
    slot.live.TriggerMode = value & static_cast<int32_t>(0xFF000000u);
    slot.RegAccessCamera2 = word;
    if (slot.live.TriggerMode == TRIGGER_MANUAL)
        slot.live.ManualAfterFrame = std::min(slot.live.MaxFrame - 1, std::max(value & 0xFFFFFF, 1));
    return 1;
}

}  // namespace

int GetPci2Property(int camera, int32_t id) {
    Pci2Module& m = Module();
    std::lock_guard<std::recursive_mutex> lock(m.boardLock);
    CameraSlot& slot = m.Slot(camera);
    switch (id) {
    case CP_DEVICE_VERSION:
        return slot.deviceVersion;
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return GetPci2CameraMode(camera);
    case CP_TRIGGER_MODE: {
        const LiveInfo& s = InForce(slot);
        if (s.TriggerMode == TRIGGER_MANUAL) return s.TriggerMode | s.ManualAfterFrame;
        if (s.TriggerMode == TRIGGER_RANDOM) return s.TriggerMode | s.RandomFrames;
        return s.TriggerMode;
    }
    case CP_MAX_FRAME:
        return InForce(slot).MaxFrame;
    case CP_COLOR:
        return slot.HardWareType == kColourKind ? 1 : 0;
    case CP_DEVICE_TYPE:
        return slot.HardWareType;
    case CP_CAMERA_ID:
        return slot.DeviceID;
    case CP_PARTITION_BLOCK_INFO:
        return slot.NumberOfPartition;
    case CP_PARTITION:
        return slot.CurrentPartition;
    case CP_RANDOM_TRIGGER_NUMBER:
        return InForce(slot).RandomFrames;
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

int SetPci2Property(int camera, int32_t id, int32_t value) {
    Pci2Module& m = Module();
    std::lock_guard<std::recursive_mutex> lock(m.boardLock);
    switch (id) {
    case CP_CAMERA_STATE:
    case CP_CAMERA_MODE:
        return SetPci2CameraMode(camera, value);
    case CP_TRIGGER_MODE:
        return SetPci2TriggerMode(camera, value);
    case CP_RANDOM_TRIGGER_NUMBER:
        return ApplyRandomFrames(camera, value);
    case CP_PARTITION:
        if (SetPci2Partition(camera, value) != 1) return -1;
        return SetPci2Resolution(camera, static_cast<uint32_t>(m.Slot(camera).live.Resolution));
    default:
        return DP_RESULT_UNSUPPORTED;
    }
}

}  // namespace qlox_pci2
