// Camera-memory partitions, geometric conversion and camera-head names.
#include <algorithm>
#include <cstring>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_advanced_retry.h"
#include "camera_control/camera/camera_control_list_read.h"

using kdx::zvc::DriverAnswer;

namespace {

// Entries of a caller's block list that are cleared before each try.
constexpr int kBlockListClearLimit = kCameraListCapacity;
constexpr int kBlockListReadRoom = 4 * kPartitionBlockCapacity;
constexpr int kHeadNameBytes = 64;

}  // namespace

// ---------------------------------------------------------------------------
// Partitions

int CCameraControl::GetPartitionInfo(int& first, int& second, int& third) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HavePartition) return ZVC_NO_EXTENDED;
    const DriverAnswer answer =
        CallDriver(DP_GET_PARTITION_INFO, reinterpret_cast<intptr_t>(&first),
                   reinterpret_cast<intptr_t>(&second), reinterpret_cast<intptr_t>(&third));
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
    x.PartitionInfo[0] = first;
    x.PartitionInfo[1] = second;
    x.PartitionInfo[2] = third;
    return ZVC_SUCCESS;
}

int CCameraControl::GetPartition(int& partition) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HavePartition) return ZVC_NO_EXTENDED;
    // The caller sees every answer, the busy and refused ones included.
    const DriverAnswer answer = kdx::zvc::Retry([&] {
        partition = CallDriverOnce(DP_GET_PROPERTY, CP_PARTITION);
        return partition;
    });
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_NOT_SUPPORTED;
    x.Partition = answer.value;
    return ZVC_SUCCESS;
}

int CCameraControl::SetPartition(int partition) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HavePartition) return ZVC_NO_EXTENDED;
    const int result = WriteSetting(CP_PARTITION, partition, x.Partition, ZVC_NOT_SUPPORTED);
    if (result != ZVC_SUCCESS) return result;

    // Another partition has its own frame count, settings and trigger; the
    // settings of a live camera are its current ones and need no re-read.
    int value = 0;
    uint32_t resolution = 0;
    GetMaxFrame(value);
    if (!Params().Live) {
        GetRecordRate(value);
        GetResolution(resolution);
        GetShutterSpeed(value);
        GetShutterSpeedType2(value);
    }
    GetTriggerMode(value);
    int list[kCameraListCapacity] = {};
    GetTriggerModeList(list, kCameraListCapacity);
    GetRandomTriggerNumberList(list, kCameraListCapacity);
    UpdateTriggerFrame();
    return ZVC_SUCCESS;
}

int CCameraControl::GetPartitionBlockList(int* list, int length) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HavePartition) return ZVC_NO_EXTENDED;
    if (list == nullptr) return ZVC_FAILED;
    // The module is not told the length and fills one entry per block the
    // camera reports: it fills the library's own list (room for four times
    // the blocks a memory may have), cleared before every try, and the
    // caller's list is cleared (up to 128 entries) and then receives the
    // entries only when they all fit.
    std::fill(list, list + std::clamp(length, 0, kBlockListClearLimit), 0);
    const kdx::zvc::ListRead<int> r =
        kdx::zvc::ReadList(list, 0, kBlockListReadRoom, 0, [&](intptr_t own, int) {
            return CallDriverOnce(DP_GET_PARTITION_BLOCK_LIST, own);
        });
    if (r.status == ZVC_TIMEOUT) return ZVC_TIMEOUT;
    if (r.answer == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
    // The answer is the number of entries: one that does not fit the
    // caller's list or the cache is refused.
    const int count = r.answer;
    if (count < 0 || count > length || count > kPartitionBlockCapacity) return ZVC_NO_EXTENDED;
    std::copy_n(r.list.begin(), count, list);
    x.PartitionBlockCount = count;
    std::copy_n(r.list.begin(), count, x.PartitionBlockList);
    return ZVC_SUCCESS;
}

int CCameraControl::SetPartitionBlockList(const int* list, int count) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HavePartition) return ZVC_NO_EXTENDED;
    // The cache holds 256 entries; a longer list is refused before the
    // camera sees it.
    if (count < 0 || count > kPartitionBlockCapacity || (list == nullptr && count > 0)) {
        return ZVC_NO_EXTENDED;
    }
    const DriverAnswer answer =
        CallDriver(DP_SET_PARTITION_BLOCK_LIST, count, reinterpret_cast<intptr_t>(list));
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
    x.PartitionBlockCount = count;
    if (count > 0) std::copy(list, list + count, x.PartitionBlockList);
    int first = 0, second = 0, third = 0, partition = 0;
    GetPartitionInfo(first, second, third);
    GetPartition(partition);
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Geometric conversion

int CCameraControl::GetGeometricConvert(int& mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HaveGeometricConvert) return ZVC_NO_EXTENDED;
    const DriverAnswer answer = GetProperty(CP_GEOMETRIC_CONVERT);
    mode = answer.value;
    if (answer.timedOut) return ZVC_TIMEOUT;
    if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_NOT_SUPPORTED;
    // A turned image swaps the sensor's width and height: the resolution
    // and its list are read again when the mode changed behind our back.
    if (answer.value != x.GeometricConvert) {
        uint32_t resolution = 0;
        GetResolution(resolution);
        uint32_t list[kCameraListCapacity] = {};
        GetResolutionList(list, kCameraListCapacity);
    }
    x.GeometricConvert = answer.value;
    return ZVC_SUCCESS;
}

int CCameraControl::SetGeometricConvert(int mode) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.HaveGeometricConvert) return ZVC_NO_EXTENDED;
    const int result = WriteSetting(CP_GEOMETRIC_CONVERT, mode, x.GeometricConvert, ZVC_NOT_SUPPORTED);
    if (result != ZVC_SUCCESS) return result;
    uint32_t resolution = 0;
    GetResolution(resolution);
    uint32_t list[kCameraListCapacity] = {};
    GetResolutionList(list, kCameraListCapacity);
    return ZVC_SUCCESS;
}

// ---------------------------------------------------------------------------
// Camera heads

int CCameraControl::GetHeadName(char* name, int head) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (!ParamsEx().HeadType) return ZVC_NO_EXTENDED;
    char buffer[kHeadNameBytes] = {};
    const DriverAnswer answer =
        CallDriver(DP_GET_HEAD_NAME, head, reinterpret_cast<intptr_t>(buffer));
    if (answer.timedOut) return ZVC_TIMEOUT;
    // A name that fills the whole buffer still ends in a terminator.
    buffer[kHeadNameBytes - 1] = '\0';
    if (name != nullptr) std::memcpy(name, buffer, sizeof(buffer));
    return ZVC_SUCCESS;
}
