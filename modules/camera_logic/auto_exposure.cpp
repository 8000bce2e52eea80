#include "modules/camera_logic/auto_exposure.h"

#include <algorithm>
#include <iterator>

#include "modules/camera_logic/camera_module.h"
#include "modules/camera_logic/wait_ms.h"

namespace {

constexpr uint32_t kStatePlayback = 0x4000000;
constexpr uint32_t kNoValue = 0xFFFFFFFFu;
constexpr int kUnsupported = -2;
constexpr int kFailed = -1;

enum AeWord { kFlag = 0, kArea0 = 1, kArea1 = 2, kParam0 = 3, kParam1 = 4 };

void Reset(CameraModule& m, int slot) {
    std::fill(std::begin(m.settings[slot].AeState), std::end(m.settings[slot].AeState), 0u);
}

bool Exchange(CameraModule& m, int slot, CameraCommand& c) { return m.transport.SendCameraCommand(slot, c) == 1; }
// The auto-exposure commands (75-77, 97-99) take the transport's slow
// exchange.
bool SlowExchange(CameraModule& m, int slot, CameraCommand& c) {
    return m.transport.SendCameraCommandSlow(slot, c) == 1;
}
void Pause(uint32_t ms) {
    if (ms) WaitMilliseconds(ms);
}

// Area (which = 0) or parameters (which = 1) from the camera, under the
// module mutex.
int GetAeValues(CameraModule& m, int slot, uint32_t which, int32_t* a, int32_t* b) {
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    CameraCommand c{CC_AE_AREA_PARAM, 0, which};
    if (!SlowExchange(m, slot, c) || c.a == kNoValue) {
        Reset(m, slot);
        return kUnsupported;
    }
    uint32_t* kept = m.settings[slot].AeState + (which == 0 ? kArea0 : kParam0);
    kept[0] = c.a;
    kept[1] = c.b;
    if (a) *a = static_cast<int32_t>(c.a);
    if (b) *b = static_cast<int32_t>(c.b);
    return 1;
}

int StageAeValues(CameraModule& m, int slot, uint32_t (&staged)[2], uint32_t a, uint32_t b) {
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    // Module-wide, so kept under the module mutex; the staging itself is
    // shared by all cameras (the caller stages and applies for one camera
    // at a time).
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    staged[0] = a;
    staged[1] = b;
    return 1;
}

}  // namespace

int AeShutterColumn(uint32_t width) {
    if (width >= 1024) return 0;
    const uint32_t listed = (width + 127) / 128 * 128;  // next listed width up
    return listed == 0 ? kAeShutterColumns - 1 : static_cast<int>((1024 - listed) / 128);
}

bool HasAutoExposure(const CameraModule& m, int slot) {
    const CameraSlotCommon& cs = m.Slot(slot);
    return (cs.kind == 33 || cs.kind == 34) && cs.firmwareVersion >= 108;
}

int ReadAutoExposureState(CameraModule& m, int slot) {
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    const CameraSettings& s = m.settings[slot];
    CameraCommand c{CC_AE_STATE, 0, s.CameraState == kStatePlayback ? s.Partition << 24 : 0};
    if (!SlowExchange(m, slot, c) || c.a == kNoValue) {
        Reset(m, slot);
        return kUnsupported;
    }
    const bool on = c.a == 0;
    m.settings[slot].AeState[kFlag] = on ? 1 : 0;
    return on ? 1 : 0;
}

int SwitchAutoExposure(CameraModule& m, int slot, int32_t on) {
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    m.settings[slot].AeState[kFlag] = on != 0 ? 1 : 0;
    CameraCommand c{CC_AE_SWITCH, on != 0 ? 0u : 1u, 0};
    if (!SlowExchange(m, slot, c)) {
        Reset(m, slot);
        return kUnsupported;
    }
    if (on == 0) Pause(m.description.pauses.afterAeSwitchOff);
    return 0;
}

int ReadAutoExposureMode(CameraModule& m, int slot) {
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    CameraCommand c{CC_AE_MODE, 0, 0};
    if (!SlowExchange(m, slot, c) || c.a == kNoValue) {
        Reset(m, slot);
        return kUnsupported;
    }
    return static_cast<int32_t>(c.a);
}

int WriteAutoExposureMode(CameraModule& m, int slot, int32_t limit) {
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    CameraCommand c{CC_AE_MODE_WRITE, static_cast<uint32_t>(limit), 0};
    if (!SlowExchange(m, slot, c)) {
        Reset(m, slot);
        return kUnsupported;
    }
    Pause(m.description.pauses.afterAeModeWrite);
    return 0;
}

int HandleSetAeArea(CameraModule& m, int slot, uint32_t a, uint32_t b) {
    return StageAeValues(m, slot, m.aeStaging.area, a, b);
}

int HandleSetAeParam(CameraModule& m, int slot, uint32_t a, uint32_t b) {
    return StageAeValues(m, slot, m.aeStaging.param, a, b);
}

int HandleGetAeArea(CameraModule& m, int slot, int32_t* a, int32_t* b) { return GetAeValues(m, slot, 0, a, b); }

int HandleGetAeParam(CameraModule& m, int slot, int32_t* a, int32_t* b) { return GetAeValues(m, slot, 1, a, b); }

int HandleApplyAe(CameraModule& m, int slot) {
    if (!HasAutoExposure(m, slot)) {
        Reset(m, slot);
        return kUnsupported;
    }
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    const uint32_t values[4] = {m.aeStaging.area[0], m.aeStaging.area[1], m.aeStaging.param[0],
                                m.aeStaging.param[1]};
    // Each word is kept as the camera answered it, or as sent when the
    // camera did not answer; a word the camera did not take fails the apply.
    bool taken = true;
    for (uint32_t i = 0; i < 4; ++i) {
        CameraCommand c{CC_AE_VALUE, i, values[i]};
        if (!SlowExchange(m, slot, c)) taken = false;
        m.settings[slot].AeState[kArea0 + i] = c.b;
    }
    Pause(m.description.pauses.afterAeApply);
    return taken ? 1 : kFailed;
}

int HandleGetShutterSpeedAeList(CameraModule& m, int slot, int32_t* shutters, int32_t capacity) {
    if (!HasAutoExposure(m, slot)) return kUnsupported;
    if (!shutters) return kFailed;
    ModuleLock lock(m);
    if (!lock.Owns()) return kFailed;
    if (m.transport.FinishPendingTransfer(slot) == -1) return kFailed;
    CameraCommand c{CC_RECORD_RATE, 0, 0};
    if (!Exchange(m, slot, c)) return kFailed;
    const uint32_t rate = c.a == 30 ? 2000 : c.a;
    const int column = AeShutterColumn(m.Slot(slot).width);
    // Never more entries than the caller's list holds.
    const int room = std::clamp(capacity, 0, kAeShutterRows);
    int count = 0;
    for (int row = 0; row < kAeShutterRows && count < room; ++row) {
        const uint32_t shutter = AeShutter(m.description.aeShutters, row, column);
        if (shutter >= rate) shutters[count++] = static_cast<int32_t>(shutter);
    }
    return count;
}
