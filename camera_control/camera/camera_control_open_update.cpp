// UpdateCameraParams and UpdateCameraParamsEx: read the camera's current
// settings into the object's records again, with the flags Init found.
#include <algorithm>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_open_kinds.h"

namespace {

// Passes when the result equals one of the listed codes. Success is not implied, so callers name
// it next to the codes they tolerate.
bool OneOf(int result, std::initializer_list<int> accepted) {
    return std::find(accepted.begin(), accepted.end(), result) != accepted.end();
}

// Shading states in which the camera holds calibration data that the
// module must load again.
bool ShadingDataHeld(int state) { return state >= 1 && state <= 3; }
// Handed to extended command 55 as a plain number, whereas command 56, which reads the state, is
// given an address to fill.
constexpr int kLoadShadingData = 6;

}  // namespace

// Refreshes by calling the ordinary getters, such as GetRecordRate, which store their answers in
// the records; the local buffers and `value` are only scratch. The first code that is not accepted
// ends the pass, and fields refreshed before it keep their new values.
int CCameraControl::UpdateCameraParams() {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& p = Params();
    int result = ZVC_SUCCESS;
    int value = 0;
    uint32_t resolution = 0;
    std::vector<int> list(kCameraListCapacity);
    std::vector<uint32_t> resolutions(kCameraListCapacity);

    result = GetRecordRateList(list.data(), kCameraListCapacity);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    result = GetShutterSpeedList(list.data(), kCameraListCapacity);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    // Unlike the two lists before it, this one must succeed: ZVC_NOT_SUPPORTED ends the pass here.
    if ((result = GetResolutionList(resolutions.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;

    // The sensor is asked, not the cached answer.
    m_Init = 0;
    int color = 0;
    // IsColor may answer from Params().Color while m_Init is set, so clearing the flag first
    // forces the read. On a timeout `color` keeps its starting 0 and that is what gets recorded.
    // No return lies between the two writes to m_Init, so it cannot stay cleared.
    IsColor(color);
    p.Color = color != 0 ? 1 : 0;
    m_Init = 1;

    if ((result = GetRecordRate(value)) != ZVC_SUCCESS) return result;
    result = GetShutterSpeed(value);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    if ((result = GetResolution(resolution)) != ZVC_SUCCESS) return result;
    if ((result = GetMaxFrame(value)) != ZVC_SUCCESS) return result;
    if ((result = GetTriggerMode(value)) != ZVC_SUCCESS) return result;
    UpdateTriggerFrame();
    result = GetRandomTriggerNumber(value);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    result = GetManualTriggerPosition(value);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_OUT_OF_RANGE, ZVC_NOT_SUPPORTED})) return result;
    result = GetRandomManualPosition(value);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_OUT_OF_RANGE, ZVC_NOT_SUPPORTED})) return result;

    // No flags are tested here, because getters such as GetGammaCorrection check their own and
    // answer ZVC_NOT_SUPPORTED, which the loop accepts.
    for (int (CCameraControl::*read)(int&) :
         {&CCameraControl::GetSessionNumber, &CCameraControl::GetGammaCorrection,
          &CCameraControl::GetGainLevel, &CCameraControl::GetColorTemperature,
          &CCameraControl::GetExternalSyncInMode, &CCameraControl::GetExternalSyncOutMode}) {
        result = (this->*read)(value);
        if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    }

    if (p.HaveExternalInput && p.ExternalInputCount > 0) {
        // The cap keeps the index below kCameraListCapacity even if the recorded count is larger.
        const int inputs = std::min<int>(p.ExternalInputCount, kCameraListCapacity);
        for (int input = 0; input < inputs; ++input) {
            result = GetExternalInMode(input, value);
            if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
        }
    }
    if (p.HaveExternalOutput && p.ExternalOutputCount > 0) {
        const int outputs = std::min<int>(p.ExternalOutputCount, kCameraListCapacity);
        for (int output = 0; output < outputs; ++output) {
            result = GetExternalOutMode(output, value);
            if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
        }
    }
    // The test is needed because a camera without the second shutter unit would answer
    // ZVC_NO_EXTENDED, which is not an accepted code here.
    if (ParamsEx().HaveShutterSpeedType2) {
        // Comes after the first shutter reads on purpose: the list getter overwrites
        // Params().ShutterSpeedCount and GetShutterSpeedType2 sets AutoExposure again, so the
        // second unit's answers are the ones that remain.
        if ((result = GetShutterSpeedType2List(list.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;
        result = GetShutterSpeedType2(value);
        if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    }
    return ZVC_SUCCESS;
}

int CCameraControl::UpdateCameraParamsEx() {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& x = ParamsEx();
    int result = ZVC_SUCCESS;
    int value = 0;
    // One extended read under its flag; it must give 1.
    auto read = [&](int32_t flag, uint32_t code) -> int {
        // With the flag off nothing is sent, and `value` still holds whatever an earlier read left
        // in it.
        if (!flag) return ZVC_SUCCESS;
        value = 0;
        return ExtraCommand(code, reinterpret_cast<uintptr_t>(&value));
    };

    if ((result = read(x.HaveIRIG, 20)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveIrigOffset, 60)) != ZVC_SUCCESS) return result;
    // The flag is tested again because a skipped read leaves `value` alone; without the test the
    // answer to command 20 could be stored as the offset.
    if (x.HaveIrigOffset) x.IrigOffset = value;
    if ((result = read(x.HaveTRVA, 18)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveDefectCorrection, 22)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveRestrictionTime, 24)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveMonitorOutMode, 1)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveRandomResetTrigger, 31)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveSensorBitshift, 33)) != ZVC_SUCCESS) return result;
    if (x.HavePartition) {
        if ((result = GetPartition(value)) != ZVC_SUCCESS) return result;
        int first = 0, second = 0, third = 0;
        if ((result = GetPartitionInfo(first, second, third)) != ZVC_SUCCESS) return result;
        std::vector<int> blocks(kPartitionBlockCapacity);
        if ((result = GetPartitionBlockList(blocks.data(), kPartitionBlockCapacity)) != ZVC_SUCCESS) return result;
    }
    if (x.HaveGeometricConvert && (result = GetGeometricConvert(value)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveLiveResolution, 41)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveChromaMode, 50)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveExposureOption, 52)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveLutMode, 43)) != ZVC_SUCCESS) return result;

    // Cameras that keep their shading state: calibration data they hold
    // is loaded again.
    if (kdx::zvc::kinds::KeepsShadingState(Params().DeviceType)) {
        int state = 0;
        if ((result = ExtraCommand(56, reinterpret_cast<uintptr_t>(&state))) != ZVC_SUCCESS) return result;
        // States 1, 2 and 3 trigger the load; state 0 or 4 goes straight on.
        if (ShadingDataHeld(state) &&
            (result = ExtraCommand(55, kLoadShadingData)) != ZVC_SUCCESS) {
            return result;
        }
    }

    if ((result = read(x.HavePartitionIncrement, 62)) != ZVC_SUCCESS) return result;
    for (uint32_t code : {69u, 71u, 73u, 75u, 77u, 79u, 81u, 82u, 88u}) {
        if ((result = read(x.HaveII, code)) != ZVC_SUCCESS) return result;
    }
    if ((result = read(x.HaveII && x.HaveIIProtection, 101)) != ZVC_SUCCESS) return result;
    if ((result = read(x.HaveShutterLock, 67)) != ZVC_SUCCESS) return result;
    if (x.HeadType != 0) {
        // The constant 1 makes the read unconditional, as HeadType has already decided. If it
        // fails, HeadInfo becomes 1 rather than keeping an earlier answer.
        if ((result = read(1, 64)) != ZVC_SUCCESS) {
            x.HeadInfo = 1;
            return result;
        }
        x.HeadInfo = value;
    }
    if ((result = read(x.HaveEdgeLevel, 92)) != ZVC_SUCCESS) return result;
    if (x.HaveAutoExposure) {
        // Only this read decides the result of the block; the two getters and command 98 run
        // without a test.
        if ((result = read(1, 96)) != ZVC_SUCCESS) return result;
        int w = 0, h = 0, px = 0, py = 0, level = 0, range = 0;
        GetAutoExposureArea(&w, &h, &px, &py);
        GetAutoExposureParam(&level, &range);
        read(1, 98);
    }
    return ZVC_SUCCESS;
}
