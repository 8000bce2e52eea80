// CCameraControl: the camera's value lists. The module writes a list without
// a terminator of its own and without regard to the caller's length, so
// each list is read into the library's own buffer, filled with the end mark
// first (0, or -1 for gain and gamma, whose lists may hold 0), and copied
// into the caller's buffer up to the caller's length (at most the cache's
// 128 entries, 256 for the auto-exposure shutters); the list runs to the
// first end mark among the entries copied.
#include <algorithm>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_list_read.h"

using kdx::zvc::ListRead;

namespace {

constexpr int kAeListCapacity = 256;

// Keeps the entries read in a list of the cached record and its count.
template <typename T>
void Keep(const ListRead<T>& r, int32_t* list, int32_t& count) {
    for (int i = 0; i < r.entries; ++i) list[i] = static_cast<int32_t>(r.list[i]);
    count = r.entries;
}

bool IsRandomEntry(int entry) { return (entry & kTriggerModeMask) == TRIGGER_RANDOM; }

bool ListsFourTemperatures(int kind) { return kind == 20 || kind == 22 || kind == 34; }

}  // namespace

// A list message under the busy retry into the library's buffer of
// `capacity` entries, copied to `buf` up to `len` entries.
template <typename T>
ListRead<T> CCameraControl::ReadValueList(int msg, T* buf, int len, int capacity, T mark) const {
    return kdx::zvc::ReadList(buf, len, capacity, mark,
                              [&](intptr_t list, int room) { return CallDriverOnce(msg, list, room); });
}

int CCameraControl::GetRecordRateList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const ListRead<int> r = ReadValueList(DP_GET_RECORD_RATE_LIST, buf, len, kCameraListCapacity, 0);
    if (r.status == ZVC_SUCCESS) Keep(r, Params().RecordRateList, Params().RecordRateCount);
    return r.status;
}

int CCameraControl::GetShutterSpeedList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const ListRead<int> r = ReadValueList(DP_GET_SHUTTER_SPEED_LIST, buf, len, kCameraListCapacity, 0);
    if (r.status == ZVC_SUCCESS) Keep(r, Params().ShutterSpeedList, Params().ShutterSpeedCount);
    return r.status;
}

int CCameraControl::GetShutterSpeedType2List(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!ParamsEx().HaveShutterSpeedType2) return ZVC_NO_EXTENDED;
    const ListRead<int> r = ReadValueList(DP_GET_SHUTTER_SPEED_TYPE2_LIST, buf, len, kCameraListCapacity, 0);
    // The shutter count then describes the second-unit list.
    if (r.status == ZVC_SUCCESS) Keep(r, ParamsEx().ShutterSpeedType2List, Params().ShutterSpeedCount);
    return r.status;
}

int CCameraControl::GetShutterSpeedAEList(int* buf, int len, int& count) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const ListRead<int> r = ReadValueList(DP_GET_SHUTTER_SPEED_AE_LIST, buf, len, kAeListCapacity, 0);
    // Callers take the count as the number of entries plus the end mark.
    if (r.status == ZVC_SUCCESS) count = r.entries > 0 ? r.entries + 1 : 0;
    return r.status;
}

int CCameraControl::GetResolutionList(uint32_t* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const ListRead<uint32_t> r = ReadValueList(DP_GET_RESOLUTION_LIST, buf, len, kCameraListCapacity, 0u);
    if (r.status == ZVC_SUCCESS) Keep(r, Params().ResolutionList, Params().ResolutionCount);
    return r.status;
}

int CCameraControl::GetTriggerModeList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const ListRead<int> r = ReadValueList(DP_GET_TRIGGER_MODE_LIST, buf, len, kCameraListCapacity, 0);
    if (r.status != ZVC_SUCCESS) return r.status;

    // The first entry counts even when it is 0 (Start); the list ends at
    // the next 0. The random mode is listed once per frame count it offers
    // and kept once; two-stage codes keep their stage ratio.
    CAMERA_PARAMS& p = Params();
    int count = 0;
    bool randomSeen = false;
    for (int i = 0; i < r.usable; ++i) {
        const int entry = r.list[i];
        if (i > 0 && entry == 0) break;
        if (IsRandomEntry(entry)) {
            if (randomSeen) continue;
            randomSeen = true;
            p.TriggerModeList[count++] = TRIGGER_RANDOM;
        } else if ((entry & kTriggerModeMask) == TRIGGER_TWO_STAGE_1_1) {
            p.TriggerModeList[count++] = entry;
        } else {
            p.TriggerModeList[count++] = entry & kTriggerModeMask;
        }
    }
    p.TriggerModeCount = count;
    return ZVC_SUCCESS;
}

int CCameraControl::GetRandomTriggerNumberList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveRandomTrigger) return ZVC_NOT_SUPPORTED;
    const ListRead<int> r = ReadValueList(DP_GET_TRIGGER_MODE_LIST, buf, len, kCameraListCapacity, 0);
    if (r.status != ZVC_SUCCESS) return r.status;

    // Random entries carry the frames per event in their low 16 bits; a bare
    // random entry means the camera offers no choice.
    int count = 0;
    for (int i = 0; i < r.usable; ++i) {
        const int entry = r.list[i];
        if (i > 0 && entry == 0) break;
        if (entry == TRIGGER_RANDOM) {
            p.RandomTriggerNumberCount = 0;
            p.RandomTriggerNumberList[0] = 0;
            return ZVC_SUCCESS;
        }
        if (IsRandomEntry(entry)) p.RandomTriggerNumberList[count++] = entry & 0xFFFF;
    }
    p.RandomTriggerNumberCount = count;
    std::copy(p.RandomTriggerNumberList, p.RandomTriggerNumberList + count, buf);
    return ZVC_SUCCESS;
}

int CCameraControl::GetColorTemperatureList(int* /*buf*/, int /*len*/) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveColorTemperature) return ZVC_NOT_SUPPORTED;
    // Fixed balances 0 and 1, then one or two user balances.
    const bool four = ListsFourTemperatures(p.DeviceType);
    p.ColorTemperatureCount = four ? 4 : 3;
    p.ColorTempUserCount = four ? 2 : 1;
    for (int i = 0; i < p.ColorTemperatureCount; ++i) p.ColorTemperatureList[i] = i;
    return ZVC_SUCCESS;
}

int CCameraControl::GetGainLevelList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveGainLevel) return ZVC_NOT_SUPPORTED;
    const ListRead<int> r = ReadValueList(DP_GET_GAIN_LEVEL_LIST, buf, len, kCameraListCapacity, -1);
    if (r.status == ZVC_SUCCESS) Keep(r, p.GainLevelList, p.GainLevelCount);
    return r.status;
}

int CCameraControl::GetGammaCorrectionList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveGammaCorrection) return ZVC_NOT_SUPPORTED;
    const ListRead<int> r = ReadValueList(DP_GET_GAMMA_LIST, buf, len, kCameraListCapacity, -1);
    if (r.status == ZVC_SUCCESS) Keep(r, p.GammaCorrectionList, p.GammaCorrectionCount);
    return r.status;
}
