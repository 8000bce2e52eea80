// Init: opens one device of the bound module and fills both parameter
// records, trying each optional feature once to set its capability flag.
#include <algorithm>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/camera_control_open_kinds.h"

namespace kinds = kdx::zvc::kinds;

namespace {

// Stands for both connector counts just until the tries in Init replace it: inputs end as 1 or 0,
// outputs as 2, 1 or 0.
constexpr int kDefaultExternalConnectors = 5;
// Stored as the shutter limit when the camera refuses the automatic exposure query.
constexpr int kDefaultAEShutterLimit = 60;

// Looks a value up in one of the record's fixed arrays. The count is clamped to the array's
// capacity first, so a count that is too large cannot take the search past the end, and a zero or
// negative count gives false.
bool Holds(const int32_t* list, int32_t count, int32_t value) {
    const int32_t n = std::clamp<int32_t>(count, 0, kCameraListCapacity);
    return std::find(list, list + n, value) != list + n;
}

// The flags and values Init assumes before it tries the features.
void SetFeatureStartValues(CAMERA_PARAMS& p, CAMERA_PARAMS_EX& x) {
    // Init calls this after the basic settings are read and before the feature tries, because it
    // overwrites flags that those tries then settle. A flag left at 1 here without a later try
    // would claim a feature nobody has asked the camera about.
    p.HaveVariable = 0;
    p.VariableChannel = 0;
    p.HaveEdgeEnhancement = 0;
    p.HaveZoomMode = 0;
    p.HaveTRVA = 1;
    p.HaveIRIG = 1;
    p.HaveRestrictionTime = 1;

    x.HaveEdgeEnhancement = 0;
    x.HaveZoomMode = 0;
    x.HaveTRVA = 1;
    x.HaveIRIG = 1;
    x.HaveRestrictionTime = 1;
    for (int32_t* flag : {&x.HaveDefectCorrection, &x.HaveCameraId, &x.HaveRandomResetTrigger,
                          &x.HaveSensorBitshift, &x.HavePartition, &x.HaveGeometricConvert,
                          &x.HaveShading, &x.HaveLiveResolution, &x.HaveLutMode, &x.HaveCameraLut,
                          &x.HaveChromaMode, &x.HaveExposureOption}) {
        *flag = 1;
    }
    x.IrigOffset = 0;
    x.HaveIrigOffset = 0;
    x.PartitionIncrementMode = 0;
    x.HavePartitionIncrement = 1;
    x.HaveII = 1;
    x.IIPowerOn = 0;
    x.IIGain = x.IIGateMode = x.IIGateCycle = x.IIGateWidth = x.IIGateTimes = x.IIGateDelay = 0;
    x.ShutterLock = 0;
    x.HaveShutterLock = 1;
    x.HaveEventFrame = 1;
    x.HeadType = 1;
    x.HaveEdgeLevel = 1;
    x.EdgeLevel = 0;
    x.HaveColorMatrix = 0;
    x.ColorMatrixEnable = 0;
    // -1 marks the nine coefficients as not read yet; cameras without the matrix keep it.
    std::fill(x.ColorMatrix, x.ColorMatrix + 9, -1);
    x.HaveAutoExposure = 1;
    x.AutoExposure = 0;
    x.HaveIIProtection = 1;
    x.IIProtectionLevel = 1;
}

}  // namespace

// Runs in a fixed order: basic settings first, since later steps depend on the kind, colour flag
// and trigger list in the record, then the optional features. A refused basic query ends Init with
// its code, while a refused feature normally just clears its flag. What was read before a failure
// stays in the records.
int CCameraControl::Init(int device) {
    // 1-4: the device must exist; its number is kept from here on.
    if (m_hModule == nullptr) return ZVC_NO_MODULE;
    if (m_DriverProc == nullptr) return ZVC_NOT_BOUND;
    if (device < 1) return ZVC_NO_DEVICE;
    if (m_DriverProc(DP_OPEN, 0, 0, 0, 0) != 1) return ZVC_NOT_BOUND;
    int count = 0;
    // Numbers are 1-based, so with two devices 1 and 2 pass and 3 gives ZVC_NO_DEVICE. The member
    // fields are still untouched at this point, so a wrong number leaves the previous device
    // selected.
    if (GetNumberOfDevice(count) != ZVC_SUCCESS || count < device) return ZVC_NO_DEVICE;
    m_DeviceCount = count;
    m_DeviceNo = device;
    // Cleared before the first query and set again just before the successful return, so every
    // early return from here on leaves the object marked as not initialised.
    m_Init = 0;

    CAMERA_PARAMS& p = Params();
    CAMERA_PARAMS_EX& x = ParamsEx();
    int result = ZVC_SUCCESS;
    int value = 0;
    uint32_t resolution = 0;
    std::vector<int> list(kCameraListCapacity);
    std::vector<uint32_t> resolutions(kCameraListCapacity);
    // An extended command that fills one int; true when it gave 1.
    auto extra = [&](uint32_t code, int& out) {
        // Zeroed first because callers share one variable across many codes; a call that writes
        // nothing must not leave the previous feature's answer behind.
        out = 0;
        return ExtraCommand(code, reinterpret_cast<uintptr_t>(&out)) == ZVC_SUCCESS;
    };

    // 5-6: live, kind and sensor.
    if ((result = OnLive(1)) != ZVC_SUCCESS) return result;
    int kind = 0;
    GetDeviceType(kind);
    int color = 0;
    IsColor(color);
    p.Color = color != 0 ? 1 : 0;
    // The kind used for all the grouping tests below comes from the parameter record, not from the
    // argument GetDeviceType filled.
    kind = p.DeviceType;

    // 7: value lists and current settings.
    if ((result = GetRecordRateList(list.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetShutterSpeedList(list.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetResolutionList(resolutions.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;
    if ((result = GetTriggerModeList(list.data(), kCameraListCapacity)) != ZVC_SUCCESS) return result;
    // A camera without sessions may answer ZVC_NOT_SUPPORTED and still open; other errors end
    // Init. The shutter speed below is treated the same way, whereas rate, resolution, frame count
    // and trigger mode are mandatory.
    result = GetSessionNumber(value);
    if (result != ZVC_SUCCESS && result != ZVC_NOT_SUPPORTED) return result;
    if ((result = GetRecordRate(value)) != ZVC_SUCCESS) return result;
    result = GetShutterSpeed(value);
    if (result != ZVC_SUCCESS && result != ZVC_NOT_SUPPORTED) return result;
    if ((result = GetResolution(resolution)) != ZVC_SUCCESS) return result;
    if ((result = GetMaxFrame(value)) != ZVC_SUCCESS) return result;
    // GetMaxFrame has already placed the trigger frame, but from whatever mode the record held
    // then. With the mode now read, it is placed again: for 1000 frames TRIGGER_CENTER gives 500
    // and TRIGGER_END gives 999.
    if ((result = GetTriggerMode(value)) != ZVC_SUCCESS) return result;

    // 8-10: trigger positions and the trigger modes on offer.
    UpdateTriggerFrame();
    GetRandomTriggerNumber(value);
    GetManualTriggerPosition(value);
    GetRandomManualPosition(value);
    // These three flags come from the mode list read above, not from a try, so GetTriggerModeList
    // has to succeed before this point.
    p.HaveRandomTrigger = Holds(p.TriggerModeList, p.TriggerModeCount, TRIGGER_RANDOM) ? 1 : 0;
    p.HaveManualTrigger = Holds(p.TriggerModeList, p.TriggerModeCount, TRIGGER_MANUAL) ? 1 : 0;
    p.HaveRandomManualTrigger =
        Holds(p.TriggerModeList, p.TriggerModeCount, TRIGGER_RANDOM_MANUAL) ? 1 : 0;
    result = GetRandomTriggerNumberList(list.data(), kCameraListCapacity);
    if (result != ZVC_SUCCESS && result != ZVC_NOT_SUPPORTED) return result;
    // The number of times is asked for just when the camera reports a maximum; a failure of either
    // call is ignored.
    if (GetMaxRandomTimes(value) == ZVC_SUCCESS) GetRandomTriggerTimes(value);

    // 11-16: image settings and connectors, each flag set by one try.
    p.HaveExternalSyncMode = p.HaveGammaCorrection = p.HaveGainLevel = p.HaveColorTemperature = 1;
    p.HaveExternalOutput = p.HaveExternalInput = 1;
    p.HaveExternalSyncOutMode = p.HaveExternalSyncInMode = 1;
    p.ExternalInputCount = p.ExternalOutputCount = kDefaultExternalConnectors;

    // Needs both a list with entries and a readable current value. The list call comes first, and
    // when it gives 0 or less the current value is not asked for. Gain below follows the same
    // rule.
    p.HaveGammaCorrection = GetGammaCorrectionList(list.data(), kCameraListCapacity) > 0 &&
                                    GetGammaCorrection(value) == ZVC_SUCCESS
                                ? 1
                                : 0;
    p.HaveGainLevel =
        GetGainLevelList(list.data(), kCameraListCapacity) > 0 && GetGainLevel(value) == ZVC_SUCCESS
            ? 1
            : 0;
    // A monochrome camera is never asked for a colour temperature. On a colour camera a refused
    // current value clears the flag, but once that value was read, a list error other than
    // ZVC_NOT_SUPPORTED ends Init.
    if (p.Color) {
        p.HaveColorTemperature = GetColorTemperature(value) == ZVC_SUCCESS ? 1 : 0;
        if (p.HaveColorTemperature) {
            result = GetColorTemperatureList(list.data(), kCameraListCapacity);
            if (result != ZVC_SUCCESS && result != ZVC_NOT_SUPPORTED) return result;
        }
    } else {
        p.HaveColorTemperature = 0;
    }
    // One answer sets two flags: the general sync flag follows the input side, and SetCameraParams
    // later uses that flag to guard the input and output modes alike.
    p.HaveExternalSyncMode = p.HaveExternalSyncInMode =
        GetExternalSyncInMode(value) == ZVC_SUCCESS ? 1 : 0;
    p.HaveExternalSyncOutMode = GetExternalSyncOutMode(value) == ZVC_SUCCESS ? 1 : 0;

    p.HaveExternalInput = GetExternalInMode(1, value) == ZVC_SUCCESS ? 1 : 0;
    // A successful try is not enough: kinds outside the current cameras lose the input flag again,
    // so the count ends as 1 or 0.
    if (p.HaveExternalInput && kinds::IsCurrentHead(kind)) {
        p.ExternalInputCount = 1;
    } else {
        p.HaveExternalInput = 0;
        p.ExternalInputCount = 0;
    }
    p.HaveExternalOutput = GetExternalOutMode(1, value) == ZVC_SUCCESS ? 1 : 0;
    if (p.HaveExternalOutput) {
        // Kind 41 gets 2, so outputs 0 and 1 are read; a kind outside that group gets 1 and just
        // output 0 is read. Failures inside the loop do not change the flag.
        p.ExternalOutputCount = kinds::HasTwoOutputs(kind) ? 2 : 1;
        for (int output = 0; output < p.ExternalOutputCount; ++output) GetExternalOutMode(output, value);
    } else {
        p.ExternalOutputCount = 0;
    }

    // 17-20: the optional features, assumed present until tried.
    SetFeatureStartValues(p, x);
    // Block play is decided by the kind alone. For the monitor output the kind merely allows a
    // try, and the query below can still turn the flag off.
    if (kinds::HasPlaybackOnly(kind)) {
        p.HaveBlockPlay = x.HaveBlockPlay = 1;
        p.HaveMonitorOutMode = x.HaveMonitorOutMode = 0;
    } else if (kinds::HasOwnIrigAndMonitor(kind)) {
        p.HaveBlockPlay = x.HaveBlockPlay = 1;
        p.HaveMonitorOutMode = x.HaveMonitorOutMode = 1;
    } else {
        p.HaveBlockPlay = x.HaveBlockPlay = 0;
        p.HaveMonitorOutMode = x.HaveMonitorOutMode = 0;
    }
    if (x.HaveMonitorOutMode) p.HaveMonitorOutMode = x.HaveMonitorOutMode = extra(1, value) ? 1 : 0;
    p.HaveRestrictionTime = x.HaveRestrictionTime = extra(24, value) ? 1 : 0;
    p.HaveTRVA = x.HaveTRVA = extra(18, value) ? 1 : 0;
    // The answer has to be taken here, since the next query reuses the variable.
    p.EnableTRVA = x.EnableTRVA = x.HaveTRVA ? value : 0;

    // 21: identity.
    char name[kDeviceNameLength];
    if ((result = GetDeviceName(name)) != ZVC_SUCCESS) return result;
    // The version matters later as well: for kind 20 it decides whether a colour matrix is
    // present.
    if ((result = GetDeviceVersion(value)) != ZVC_SUCCESS) {
        p.DeviceVersion = 0;
        return result;
    }

    // 22: IRIG, from the camera's own input or from an IRIG board.
    if (kinds::HasOwnIrigAndMonitor(kind)) {
        // IrigBoardFlag gives access to a flag outside this object. A camera with its own IRIG
        // input switches the board off there.
        kdx::zvc::IrigBoardFlag() = 0;
        p.HaveIRIG = x.HaveIRIG = extra(20, value) ? 1 : 0;
        p.EnableIRIG = x.EnableIRIG = x.HaveIRIG ? value : 0;
        x.HaveIrigOffset = extra(60, value) ? 1 : 0;
        x.IrigOffset = x.HaveIrigOffset ? value : 0;
    } else {
        // With a board, just the basic record carries the IRIG state. The extended flags stay 0,
        // which keeps SetCameraParamsEx from sending IRIG commands to a camera that has no such
        // input.
        p.HaveIRIG = p.EnableIRIG = kdx::zvc::IrigBoardFlag();
        x.HaveIRIG = x.EnableIRIG = x.IrigOffset = 0;
    }

    // 23-25: correction, identity and memory features.
    x.HaveDefectCorrection = extra(22, value) ? 1 : 0;
    x.HaveCameraId = extra(29, value) ? 1 : 0;
    x.HaveRandomResetTrigger = extra(31, value) ? 1 : 0;
    x.HaveSensorBitshift = extra(33, value) ? 1 : 0;
    int first = 0, second = 0, third = 0;
    // Partitions count as present when both the general information and the block list can be
    // read. If the first query fails, the partition number is set to 1.
    x.HavePartition = GetPartitionInfo(first, second, third) == ZVC_SUCCESS ? 1 : 0;
    if (x.HavePartition) {
        GetPartition(value);
        std::vector<int> blocks(kPartitionBlockCapacity);
        x.HavePartition =
            GetPartitionBlockList(blocks.data(), kPartitionBlockCapacity) == ZVC_SUCCESS ? 1 : 0;
    } else {
        x.Partition = 1;
    }
    x.HaveGeometricConvert = GetGeometricConvert(value) == ZVC_SUCCESS ? 1 : 0;

    // 26-27: shading, live reduction, look-up table and colour modes.
    if (kinds::HasShading(kind)) {
        // Kinds 10, 41, 42 and 101 took the board branch of the IRIG step, so p.HaveIRIG has
        // already copied this flag and keeps its value. Moving this block above that step would
        // change the result for them.
        kdx::zvc::IrigBoardFlag() = 0;
        x.HaveShading = 1;
    } else {
        x.HaveShading = 0;
    }
    x.HaveLiveResolution = extra(41, value) ? 1 : 0;
    x.HaveCameraLut = kinds::HasCameraLut(kind) ? 1 : 0;
    x.HaveChromaMode = extra(50, value) ? 1 : 0;
    x.HaveExposureOption = extra(52, value) ? 1 : 0;
    x.HaveLutMode = extra(43, value) ? 1 : 0;
    x.HavePartitionIncrement = extra(62, value) ? 1 : 0;
    int power = 0;
    x.HaveII = extra(69, power) ? 1 : 0;

    // 28: the image intensifier's current values.
    if (x.HaveII) {
        // The camera's answer is 1 for off, so 2 becomes 1 in the record and 1 becomes 0.
        // SetCameraParamsEx translates back when it writes.
        x.IIPowerOn = power != 1 ? 1 : 0;
        for (uint32_t code : {71u, 73u, 75u, 77u, 79u, 81u, 82u, 88u}) extra(code, value);
        if (x.HaveIIProtection) extra(101, value);
    } else {
        x.IIPowerOn = 0;
    }

    // 29-31: shutter lock, event frames and heads.
    x.HaveShutterLock = extra(67, value) ? 1 : 0;
    x.ShutterLock = x.HaveShutterLock ? value : 0;
    int frame = 0, block = 0;
    // This query fills two integers, so it cannot go through the one-value helper.
    x.HaveEventFrame = ExtraCommand(84, 0, reinterpret_cast<uintptr_t>(&frame),
                                    reinterpret_cast<uintptr_t>(&block)) == ZVC_SUCCESS
                           ? 1
                           : 0;
    int head = 0;
    // The success of the call is not tested; a head code of 0 means no head information. If a head
    // is reported but its details are refused, HeadInfo falls back to 1.
    extra(63, head);
    if (head != 0) {
        x.HeadType = head;
        int info = 0;
        x.HeadInfo = extra(64, info) ? info : 1;
    } else {
        x.HeadType = 0;
        x.HeadInfo = 0;
    }

    // 32: variable resolution.
    if (kinds::HasVariableMode(kind)) {
        p.HaveVariable = 1;
        int mode = 0;
        // The first output goes into a variable left over from the partition query; neither result
        // is used further here.
        GetVariableCamMode(&first, &mode);
    } else {
        p.HaveVariable = 0;
    }

    // 33-34: edge level and the second shutter unit.
    x.HaveEdgeLevel = extra(92, value) ? 1 : 0;
    x.EdgeLevel = x.HaveEdgeLevel ? value : 0;
    if (kinds::HasShutterType2(kind)) {
        x.HaveShutterSpeedType2 = 1;
        result = GetShutterSpeedType2List(list.data(), kCameraListCapacity);
        if (result == ZVC_SUCCESS) {
            result = GetShutterSpeedType2(value);
            // A list without a readable current value is acceptable, so this answer must not reach
            // the error return below. A failure of the list itself does, even ZVC_NOT_SUPPORTED,
            // and -1 then marks the speed as unknown.
            if (result == ZVC_NOT_SUPPORTED) result = ZVC_SUCCESS;
        }
        if (result != ZVC_SUCCESS) {
            x.ShutterSpeedType2 = -1;
            return result;
        }
    } else {
        x.HaveShutterSpeedType2 = 0;
        x.ShutterSpeedType2 = -1;
    }

    // 35: colour matrix.
    if (kinds::HasColorMatrix(kind, p.DeviceVersion)) {
        // Kind 20 qualifies from version 215, so 214 skips this block. The matrix is fetched as
        // three rows of three coefficients.
        x.HaveColorMatrix = 1;
        extra(94, value);
        int m0 = 0, m1 = 0, m2 = 0;
        for (int row = 0; row < 3; ++row) GetColorMatrixParam(row, &m0, &m1, &m2);
    }

    // 36: automatic exposure.
    x.HaveAutoExposure = extra(96, value) ? 1 : 0;
    if (x.HaveAutoExposure) {
        x.AutoExposure = value;
        int w = 0, h = 0, px = 0, py = 0, level = 0, range = 0;
        GetAutoExposureArea(&w, &h, &px, &py);
        GetAutoExposureParam(&level, &range);
        extra(98, value);
    } else {
        // Area and position are packed pairs, so one 0 clears both halves.
        x.AEArea = x.AEPosition = x.AELevel = x.AERange = 0;
        x.AEShutterLimit = kDefaultAEShutterLimit;
    }

    // 37.
    m_Init = 1;
    return ZVC_SUCCESS;
}
