// SetCameraParams and SetCameraParamsEx: apply a caller's copy of the
// parameter records to the camera, in the order the camera needs them,
// stopping at the first write it refuses (the writes before stay applied).
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_open_kinds.h"

namespace {

// Lets a step name the answers that do not stop the apply, because the tolerated set differs
// between settings.
bool OneOf(int result, std::initializer_list<int> accepted) {
    return std::find(accepted.begin(), accepted.end(), result) != accepted.end();
}

// External connector modes a camera accepts; other entries (-1 for an
// input the caller never read) are left alone.
bool IsConnectorMode(int32_t mode) { return mode >= 0 && mode <= 9; }

// Balance entries below this index are never written by SetCameraParams.
constexpr int kFirstUserBalance = 2;
// The camera's power command takes 2 and 1, while the parameter record holds 1 and 0.
constexpr int kIIPowerOn = 2;
constexpr int kIIPowerOff = 1;

}  // namespace

// The record arrives by value, so setters that refresh this object's record cannot alter what is
// still to be applied, even when the caller passed that very record. Optional image settings
// follow the Have flags in the caller's copy; connector counts and the second-unit shutter follow
// this object's record. There is no rollback: after an error the camera holds a mixture of old and
// new settings.
int CCameraControl::SetCameraParams(CAMERA_PARAMS params) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS& own = Params();
    int result = ZVC_SUCCESS;

    // 1. Rate, resolution and shutter: a variable-resolution entry brings
    // its own rate and size.
    if (params.VariableChannel > 0) {
        // The entry is selected first and RecordRate is not written on this path. The resolution
        // comparison then uses the record as it stands after this command, so an equal size is not
        // sent again.
        if ((result = ExtraCommand(86, static_cast<uint32_t>(params.VariableChannel))) != ZVC_SUCCESS) {
            return result;
        }
        if (params.Resolution != own.Resolution &&
            (result = SetResolution(static_cast<uint32_t>(params.Resolution))) != ZVC_SUCCESS) {
            return result;
        }
        if ((result = SetShutterSpeed(params.ShutterSpeed)) != ZVC_SUCCESS) return result;
    } else {
        if ((result = SetRecordRate(params.RecordRate)) != ZVC_SUCCESS) return result;
        if ((result = SetResolution(static_cast<uint32_t>(params.Resolution))) != ZVC_SUCCESS) return result;
        if ((result = SetShutterSpeed(params.ShutterSpeed)) != ZVC_SUCCESS) return result;
    }

    // 2-3. Trigger.
    if ((result = SetTriggerMode(params.TriggerMode)) != ZVC_SUCCESS) return result;
    // Device frame numbers count from the trigger frame, so they shift with the mode. With 1000
    // frames and the trigger at 500, inner frame 500 is device frame 1 and inner frame 0 is device
    // frame 501.
    UpdateTriggerFrame();
    result = SetRandomTriggerNumber(params.RandomTriggerNumber);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;
    result = SetManualTriggerPosition(params.ManualTriggerPosition);
    // A position that is out of range is tolerated as well, here and for the random manual
    // position, so the remaining settings are still applied.
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED, ZVC_OUT_OF_RANGE})) return result;
    result = SetRandomManualPosition(params.RandomManualPosition);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED, ZVC_OUT_OF_RANGE})) return result;
    result = SetSessionNumber(params.SessionNumber);
    if (!OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED})) return result;

    // 4. State: record ready only from live.
    if ((result = OnLive(params.Live)) != ZVC_SUCCESS) return result;
    // RecordReady 1 with Live 0 is sent as 0, so a contradictory copy leaves the camera out of
    // record ready instead of failing.
    if ((result = OnRecordReady(params.RecordReady && params.Live ? 1 : 0)) != ZVC_SUCCESS) return result;

    // 5. Image settings, each under the caller's flag.
    auto optional = [&](int written) {
        // Keeps the code in the outer variable, so that a caller seeing false can return the
        // actual error. ZVC_NOT_SUPPORTED counts as done.
        result = written;
        return OneOf(result, {ZVC_SUCCESS, ZVC_NOT_SUPPORTED});
    };
    // The flag is tested first, so a setting the caller marks as absent is never sent.
    if (params.HaveGammaCorrection && !optional(SetGammaCorrection(params.GammaCorrection))) return result;
    if (params.HaveGainLevel && !optional(SetGainLevel(params.GainLevel))) return result;
    if (params.HaveExternalSyncMode) {
        if (!optional(SetExternalSyncMode(params.ExternalSyncMode))) return result;
        if (!optional(SetExternalSyncInMode(params.ExternalSyncInMode))) return result;
        if (!optional(SetExternalSyncOutMode(params.ExternalSyncOutMode))) return result;
    }

    // 6. Connectors: as many as this camera has, not as many as the copy says.
    if (params.HaveExternalInput) {
        // The clamp keeps the index inside the caller's mode array whatever the count holds.
        const int inputs = std::clamp<int>(own.ExternalInputCount, 0, kCameraListCapacity);
        for (int i = 0; i < inputs; ++i) {
            // Modes 0 to 9 are written; -1 or 10 skips this connector and the loop goes on to the
            // next.
            if (IsConnectorMode(params.ExternalInMode[i]) &&
                !optional(SetExternalInMode(i, params.ExternalInMode[i]))) {
                return result;
            }
        }
    }
    if (params.HaveExternalOutput) {
        const int outputs = std::clamp<int>(own.ExternalOutputCount, 0, kCameraListCapacity);
        for (int i = 0; i < outputs; ++i) {
            if (IsConnectorMode(params.ExternalOutMode[i]) &&
                !optional(SetExternalOutMode(i, params.ExternalOutMode[i]))) {
                return result;
            }
        }
    }

    // 7. Colour temperature around the user balances, which are stored
    // under their index.
    if (params.HaveColorTemperature) {
        if (!optional(SetColorTemperature(params.ColorTemperature))) return result;
        const int temperatures = std::min<int>(params.ColorTemperatureCount, kCameraListCapacity);
        // A count of 5 writes balances 2, 3 and 4; a count of 2 or less writes none.
        for (int n = kFirstUserBalance; n < temperatures; ++n) {
            const int32_t* rgb = params.ColorBalance[n];
            if (!optional(SetColorTempUser(n, rgb[0], rgb[1], rgb[2]))) return result;
        }
        // The temperature is sent a second time so that the caller's choice is the last one
        // written, after the balances. The result of the read that follows is ignored.
        if (!optional(SetColorTemperature(params.ColorTemperature))) return result;
        int index = 0;
        GetColorTemperature(index);
    }

    // 8. The second-unit shutter follows the shutter just written.
    if (ParamsEx().HaveShutterSpeedType2) {
        std::vector<int> list(kCameraListCapacity);
        // The second-unit values are read here, not written: ShutterSpeedType2 in the caller's
        // copy has no effect. A list error stops the apply, while a current value that is not
        // supported does not.
        if ((result = GetShutterSpeedType2List(list.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;
        int shutter = 0;
        if (!optional(GetShutterSpeedType2(shutter))) return result;
    }
    return ZVC_SUCCESS;
}

// Unlike SetCameraParams, this goes by the flags Init found for this camera, not those in the
// caller's copy, so a record saved from a different model does not send commands for features this
// one lacks. For most writes ZVC_NOT_SUPPORTED is an error too, since a set flag means the camera
// answered before.
int CCameraControl::SetCameraParamsEx(CAMERA_PARAMS_EX params) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    CAMERA_PARAMS_EX& own = ParamsEx();
    int result = ZVC_SUCCESS;
    // One extended write under this object's flag; it must give 1.
    auto write = [&](int32_t flag, uint32_t code, int32_t value) -> int {
        // An absent feature counts as success, which lets the callers below chain writes without
        // testing the flag themselves.
        if (!flag) return ZVC_SUCCESS;
        return ExtraCommand(code, static_cast<uint32_t>(value));
    };

    // 1-2. Recording options.
    if (own.HaveIRIG) {
        if ((result = write(1, 19, params.EnableIRIG)) != ZVC_SUCCESS) return result;
        // The offset is written after IRIG itself and its answer is dropped, so a refused offset
        // does not stop the apply.
        if (own.HaveIrigOffset) write(1, 59, params.IrigOffset);
    }
    // Init reads with code 18 what this writes with 17, but the pairs do not all run that way:
    // sensor bit shift is queried with 33 and written with 34. Look both codes up when adding a
    // setting.
    if ((result = write(own.HaveTRVA, 17, params.EnableTRVA)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveDefectCorrection, 21, params.DefectCorrection)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveRestrictionTime, 23, params.EnableRestrictionTime)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveMonitorOutMode, 0, params.MonitorOutMode)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveRandomResetTrigger, 32, params.RandomResetTrigger)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveSensorBitshift, 34, params.SensorBitshift)) != ZVC_SUCCESS) return result;

    // 3. Partitions. The current cameras keep their block list while the
    // count stays; the others get it again at the first changed entry.
    if (own.HavePartition) {
        bool rewrite = params.PartitionBlockCount != own.PartitionBlockCount;
        if (!rewrite && !kdx::zvc::kinds::IsCurrentHead(Params().DeviceType)) {
            // The clamp bounds the comparison to the block array. With a count of 0 the lists
            // compare as equal and nothing is rewritten.
            const int count = std::clamp<int>(params.PartitionBlockCount, 0, kPartitionBlockCapacity);
            rewrite = !std::equal(params.PartitionBlockList, params.PartitionBlockList + count,
                                  own.PartitionBlockList);
        }
        if (rewrite &&
            (result = SetPartitionBlockList(params.PartitionBlockList, params.PartitionBlockCount)) !=
                ZVC_SUCCESS) {
            return result;
        }
        // The partition is selected after the block list, so the number refers to the new
        // division. The information is then read again, with its result ignored.
        if ((result = SetPartition(params.Partition)) != ZVC_SUCCESS) return result;
        int first = 0, second = 0, third = 0;
        GetPartitionInfo(first, second, third);
    }

    // 4. Image options.
    if (own.HaveGeometricConvert && (result = SetGeometricConvert(params.GeometricConvert)) != ZVC_SUCCESS) {
        return result;
    }
    if ((result = write(own.HaveLiveResolution, 40, params.LiveResolutionMode)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveChromaMode, 49, params.ChromaMode)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveExposureOption, 51, params.ExposureOption)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveLutMode, 42, params.LutMode)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HavePartitionIncrement, 61, params.PartitionIncrementMode)) != ZVC_SUCCESS) {
        return result;
    }

    // 5. Image intensifier: power first, then the gate.
    if (own.HaveII) {
        // IIPowerOn 1 is sent as 2, and 0 as 1. The gate values follow in both cases, so they are
        // also written while the intensifier is off.
        if ((result = write(1, 68, params.IIPowerOn ? kIIPowerOn : kIIPowerOff)) != ZVC_SUCCESS) return result;
        const struct {
            uint32_t code;
            int32_t value;
        } gate[] = {{70, params.IIGain},      {72, params.IIGateMode},  {74, params.IIGateCycle},
                    {76, params.IIGateWidth}, {78, params.IIGateTimes}, {80, params.IIGateDelay}};
        // Sent in table order; the first refusal returns and leaves the later gate values
        // unwritten.
        for (const auto& g : gate) {
            if ((result = write(1, g.code, g.value)) != ZVC_SUCCESS) return result;
        }
        if ((result = write(own.HaveIIProtection, 100, params.IIProtectionLevel)) != ZVC_SUCCESS) return result;
    }

    // 6. Shutter lock and edge level.
    if ((result = write(own.HaveShutterLock, 66, params.ShutterLock)) != ZVC_SUCCESS) return result;
    if ((result = write(own.HaveEdgeLevel, 91, params.EdgeLevel)) != ZVC_SUCCESS) return result;

    // 7. Automatic exposure; the camera settles these itself, so no answer
    // stops the apply.
    if (own.HaveAutoExposure) {
        write(1, 95, params.AutoExposure);
        // Each field packs two 16-bit numbers, the first in the upper half: 0x02800168 splits into
        // 640 and 360. The unsigned cast keeps the right shift from spreading a sign bit when the
        // upper half is 0x8000 or more.
        const uint32_t area = static_cast<uint32_t>(params.AEArea);
        const uint32_t position = static_cast<uint32_t>(params.AEPosition);
        SetAutoExposure(static_cast<int>(area >> 16), static_cast<int>(area & 0xFFFFu),
                        static_cast<int>(position >> 16), static_cast<int>(position & 0xFFFFu),
                        params.AELevel, params.AERange);
        write(1, 97, params.AEShutterLimit);
    }
    return ZVC_SUCCESS;
}
