// CCameraControl: the camera's value lists. The module writes a list into
// the caller's buffer without a terminator of its own, so the buffer is
// filled with the end mark first (0, or -1 for gain and gamma, whose lists
// may hold 0); the list then runs to the first end mark. Only as much of the
// buffer as the caller gave (and at most the cache's 128 entries) is read.
#include <algorithm>

#include "camera_control/camera/camera_control.h"

namespace {

constexpr int kAeListCapacity = 256;

// Entries of the caller's buffer that may be filled and read.
int Usable(int len, int capacity) { return std::clamp(len, 0, capacity); }

template <typename T>
void Prefill(T* buf, int n, T mark) {
    std::fill(buf, buf + n, mark);
}

// Entries before the first end mark among the first n.
template <typename T>
int CountUntil(const T* buf, int n, T mark) {
    return static_cast<int>(std::find(buf, buf + n, mark) - buf);
}

// Reads a list into the caller's buffer: the first `n` usable entries are
// set to the end mark, `exchange` asks the module (under the busy retry)
// and the entries before the first end mark are counted. -2 for a missing
// buffer, -3 when the module stayed busy, else 1.
template <typename T, typename Exchange>
int ReadList(T* buf, int len, int capacity, T mark, Exchange&& exchange, int& n, int& entries) {
    if (buf == nullptr) return ZVC_FAILED;
    n = Usable(len, capacity);
    Prefill(buf, n, mark);
    if (exchange().timedOut) return ZVC_TIMEOUT;
    entries = CountUntil(buf, n, mark);
    return ZVC_SUCCESS;
}

// Keeps the entries read in a list of the cached record and its count.
template <typename T>
void Keep(const T* buf, int entries, int32_t* list, int32_t& count) {
    for (int i = 0; i < entries; ++i) list[i] = static_cast<int32_t>(buf[i]);
    count = entries;
}

intptr_t Address(const void* buf) { return reinterpret_cast<intptr_t>(buf); }

bool IsRandomEntry(int entry) { return (entry & kTriggerModeMask) == TRIGGER_RANDOM; }

bool ListsFourTemperatures(int kind) { return kind == 20 || kind == 22 || kind == 34; }

}  // namespace


int CCameraControl::GetRecordRateList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, 0,
        [&] { return CallDriver(DP_GET_RECORD_RATE_LIST, Address(buf), len); }, n, entries);
    if (result == ZVC_SUCCESS) Keep(buf, entries, p.RecordRateList, p.RecordRateCount);
    return result;
}

int CCameraControl::GetShutterSpeedList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, 0,
        [&] { return CallDriver(DP_GET_SHUTTER_SPEED_LIST, Address(buf), len); }, n, entries);
    if (result == ZVC_SUCCESS) Keep(buf, entries, p.ShutterSpeedList, p.ShutterSpeedCount);
    return result;
}

int CCameraControl::GetShutterSpeedType2List(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!ParamsEx().HaveShutterSpeedType2) return ZVC_NO_EXTENDED;
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, 0,
        [&] { return CallDriver(DP_GET_SHUTTER_SPEED_TYPE2_LIST, Address(buf), len); }, n, entries);
    // The shutter count then describes the second-unit list.
    if (result == ZVC_SUCCESS) {
        Keep(buf, entries, ParamsEx().ShutterSpeedType2List, Params().ShutterSpeedCount);
    }
    return result;
}

int CCameraControl::GetShutterSpeedAEList(int* buf, int len, int& count) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kAeListCapacity, 0,
        [&] { return CallDriver(DP_GET_SHUTTER_SPEED_AE_LIST, Address(buf), len); }, n, entries);
    // Callers take the count as the number of entries plus the end mark.
    if (result == ZVC_SUCCESS) count = entries > 0 ? entries + 1 : 0;
    return result;
}

int CCameraControl::GetResolutionList(uint32_t* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, 0u,
        [&] { return CallDriver(DP_GET_RESOLUTION_LIST, Address(buf), len); }, n, entries);
    if (result == ZVC_SUCCESS) Keep(buf, entries, p.ResolutionList, p.ResolutionCount);
    return result;
}

int CCameraControl::GetTriggerModeList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, 0,
        [&] { return CallDriver(DP_GET_TRIGGER_MODE_LIST, Address(buf), len); }, n, entries);
    if (result != ZVC_SUCCESS) return result;

    // The first entry counts even when it is 0 (Start); the list ends at
    // the next 0. The random mode is listed once per frame count it offers
    // and kept once; two-stage codes keep their stage ratio.
    CAMERA_PARAMS& p = Params();
    int count = 0;
    bool randomSeen = false;
    for (int i = 0; i < n; ++i) {
        const int entry = buf[i];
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
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, 0,
        [&] { return CallDriver(DP_GET_TRIGGER_MODE_LIST, Address(buf), len); }, n, entries);
    if (result != ZVC_SUCCESS) return result;

    // Random entries carry the frames per event in their low 16 bits; a bare
    // random entry means the camera offers no choice.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const int entry = buf[i];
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
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, -1,
        [&] { return CallDriver(DP_GET_GAIN_LEVEL_LIST, Address(buf), len); }, n, entries);
    if (result == ZVC_SUCCESS) Keep(buf, entries, p.GainLevelList, p.GainLevelCount);
    return result;
}

int CCameraControl::GetGammaCorrectionList(int* buf, int len) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    if (!p.HaveGammaCorrection) return ZVC_NOT_SUPPORTED;
    int n = 0, entries = 0;
    const int result = ReadList(buf, len, kCameraListCapacity, -1,
        [&] { return CallDriver(DP_GET_GAMMA_LIST, Address(buf), len); }, n, entries);
    if (result == ZVC_SUCCESS) Keep(buf, entries, p.GammaCorrectionList, p.GammaCorrectionCount);
    return result;
}
