// ExtraCommand: the camera features without a member of their own, each code
// gated by a flag of CAMERA_PARAMS_EX, sent as one or two DriverProc
// exchanges and kept in the cached records.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/shared_field.h"

using kdx::zvc::LoadShared;
using kdx::zvc::StoreShared;

using kdx::zvc::DriverAnswer;

namespace {

// An out argument: a pointer to int, or 0 when the caller wants no value.
void Put(uintptr_t out, int value) {
    if (out != 0) *reinterpret_cast<int*>(out) = value;
}

// Keeps the low 32 bits of the argument and reads them as signed. A caller that passes -5 widened
// to 64 bits (0xFFFFFFFFFFFFFFFB) gets -5 back, and whatever sits in the upper half is dropped.
int32_t Value(uintptr_t arg) { return static_cast<int32_t>(static_cast<uint32_t>(arg)); }

// Sign-magnitude form of the camera's IRIG offset: bit 31 the sign, bits
// 0-30 the magnitude.
uint32_t EncodeSignMagnitude(int32_t value) {
    if (value >= 0) return static_cast<uint32_t>(value);
    // Widening to 64 bits before the negation keeps INT32_MIN from overflowing. As an example, -5
    // becomes 0x80000005.
    return 0x80000000u | static_cast<uint32_t>(-static_cast<int64_t>(value));
}

int32_t DecodeSignMagnitude(uint32_t word) {
    // The mask leaves at most 0x7FFFFFFF, so the negation cannot overflow. 0x80000005 gives -5,
    // and a sign bit with magnitude zero gives plain 0.
    if (word & 0x80000000u) return -static_cast<int32_t>(word & 0x7FFFFFFFu);
    return static_cast<int32_t>(word);
}

// Inclusive on both sides: code 59 accepts -999999 and 999999 and turns 1000000 away before
// anything is sent.
constexpr int32_t kIrigOffsetLimit = 999999;
// Reported to the caller and cached by code 98 when the camera gives no limit.
constexpr int kDefaultAEShutterLimit = 60;

// The codes that read (pattern G) or write (pattern S) one property of
// CAMERA_PARAMS_EX under the busy retry: the flag that gates the code, the
// property, and the field that keeps the value. A read that fails also
// clears `clears` where one is named, so the camera is not asked again.
using ExField = int32_t CAMERA_PARAMS_EX::*;
using X = CAMERA_PARAMS_EX;
enum Direction : bool { kGet = false, kSet = true };

// One row of the table below. The fields are member pointers rather than addresses, so the table
// can be a compile-time constant and is applied to whichever record ParamsEx() returns at the time
// of the call.
struct PropertyCode {
    uint32_t code;
    // Must be nonzero before the camera is asked; otherwise the code ends with ZVC_NO_EXTENDED.
    ExField gate;
    int id;
    Direction direction;
    ExField cache;
    // Has an effect on kGet rows only, since setRetry takes no such argument. Where it names the
    // gate itself, one failed read closes the other codes behind that gate too: a time-out on code
    // 71 clears HaveII, and codes 68 to 82, 88, 100 and 101 then answer ZVC_NO_EXTENDED until the
    // flag is set again.
    ExField clears = nullptr;
};

// ExtraCommand looks here before its switch, so a code listed here must not also have a case
// there: the case would never be reached. Codes that need more than one plain exchange stay in the
// switch. For instance 97 is a plain set and sits here, while its read, 98, needs a fallback value
// and does not.
constexpr PropertyCode kPropertyCodes[] = {
    {21, &X::HaveDefectCorrection, CP_DEFECT_CORRECTION, kSet, &X::DefectCorrection},
    {22, &X::HaveDefectCorrection, CP_DEFECT_CORRECTION, kGet, &X::DefectCorrection},
    {31, &X::HaveRandomResetTrigger, CP_RANDOM_RESET_TRIGGER, kGet, &X::RandomResetTrigger},
    {32, &X::HaveRandomResetTrigger, CP_RANDOM_RESET_TRIGGER, kSet, &X::RandomResetTrigger},
    {33, &X::HaveSensorBitshift, CP_SENSOR_BITSHIFT, kGet, &X::SensorBitshift},
    {34, &X::HaveSensorBitshift, CP_SENSOR_BITSHIFT, kSet, &X::SensorBitshift},
    {36, &X::HavePartition, CP_PARTITION, kGet, &X::Partition},
    {37, &X::HavePartition, CP_PARTITION, kSet, &X::Partition},
    {40, &X::HaveLiveResolution, CP_LIVE_RESOLUTION_MODE, kSet, &X::LiveResolutionMode},
    {41, &X::HaveLiveResolution, CP_LIVE_RESOLUTION_MODE, kGet, &X::LiveResolutionMode},
    {42, &X::HaveLutMode, CP_LUT_MODE, kSet, &X::LutMode},
    {43, &X::HaveLutMode, CP_LUT_MODE, kGet, &X::LutMode},
    {49, &X::HaveChromaMode, CP_CHROMA_MODE, kSet, &X::ChromaMode},
    {50, &X::HaveChromaMode, CP_CHROMA_MODE, kGet, &X::ChromaMode},
    {51, &X::HaveExposureOption, CP_EXPOSURE_OPTION, kSet, &X::ExposureOption},
    {52, &X::HaveExposureOption, CP_EXPOSURE_OPTION, kGet, &X::ExposureOption},
    {61, &X::HavePartitionIncrement, CP_PARTITION_INCREMENT_MODE, kSet, &X::PartitionIncrementMode},
    {62, &X::HavePartitionIncrement, CP_PARTITION_INCREMENT_MODE, kGet, &X::PartitionIncrementMode,
     &X::HavePartitionIncrement},
    {66, &X::HaveShutterLock, CP_SHUTTER_LOCK, kSet, &X::ShutterLock},
    {67, &X::HaveShutterLock, CP_SHUTTER_LOCK, kGet, &X::ShutterLock, &X::HaveShutterLock},
    {70, &X::HaveII, CP_II_GAIN, kSet, &X::IIGain},
    {71, &X::HaveII, CP_II_GAIN, kGet, &X::IIGain, &X::HaveII},
    {72, &X::HaveII, CP_II_GATE_MODE, kSet, &X::IIGateMode},
    {73, &X::HaveII, CP_II_GATE_MODE, kGet, &X::IIGateMode, &X::HaveII},
    {74, &X::HaveII, CP_II_GATE_CYCLE, kSet, &X::IIGateCycle},
    {75, &X::HaveII, CP_II_GATE_CYCLE, kGet, &X::IIGateCycle, &X::HaveII},
    {76, &X::HaveII, CP_II_GATE_WIDTH, kSet, &X::IIGateWidth},
    {77, &X::HaveII, CP_II_GATE_WIDTH, kGet, &X::IIGateWidth, &X::HaveII},
    {78, &X::HaveII, CP_II_GATE_TIMES, kSet, &X::IIGateTimes},
    {79, &X::HaveII, CP_II_GATE_TIMES, kGet, &X::IIGateTimes, &X::HaveII},
    {80, &X::HaveII, CP_II_GATE_DELAY, kSet, &X::IIGateDelay},
    {81, &X::HaveII, CP_II_GATE_DELAY, kGet, &X::IIGateDelay, &X::HaveII},
    {82, &X::HaveII, CP_II_GAIN_MIN, kGet, &X::IIGainMin, &X::HaveII},
    {88, &X::HaveII, CP_II_GATE_WIDTH_MIN, kGet, &X::IIGateWidthMin, &X::HaveII},
    {91, &X::HaveEdgeLevel, CP_EDGE_LEVEL, kSet, &X::EdgeLevel},
    {92, &X::HaveEdgeLevel, CP_EDGE_LEVEL, kGet, &X::EdgeLevel, &X::HaveEdgeLevel},
    {96, &X::HaveAutoExposure, CP_AUTO_EXPOSURE, kGet, &X::AutoExposure, &X::HaveAutoExposure},
    {97, &X::HaveAutoExposure, CP_AE_SHUTTER_LIMIT, kSet, &X::AEShutterLimit},
};

// Returns the first row with this code, so codes must be unique in the table. Null sends
// ExtraCommand on to its switch.
const PropertyCode* FindPropertyCode(uint32_t code) {
    for (const PropertyCode& entry : kPropertyCodes) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

}  // namespace

// The meaning of a to d depends on the code: a is the value for a set, the address of an int for a
// get, and a frame index for the transfers. Control passes the bound check, then the table, then
// the switch. The result is normally a ZVC code, but the LUT codes 44 to 48, the link codes 53 and
// 54 and the codes 83 and 89 can hand back the module's own answer.
int CCameraControl::ExtraCommand(uint32_t code, uintptr_t a, uintptr_t b, uintptr_t c,
                                 uintptr_t d) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    // p and x are references, so the assignments made through them below, also inside the lambdas,
    // change the cached records directly.
    CAMERA_PARAMS& p = Params();
    CAMERA_PARAMS_EX& x = ParamsEx();
    // Useful for the codes that take a number in a. For a get, a is an address and this value goes
    // unused.
    const int32_t value = Value(a);

    // Pattern G: a get under the busy retry; a refusal or time-out leaves 0
    // in *a (and clears `clears` when given).
    auto getRetry = [&](int id, int32_t* cache, int32_t* clears = nullptr) -> int {
        const DriverAnswer answer = GetProperty(id);
        // On failure the caller sees 0 but the cache keeps the last value that was read, so the
        // two can differ afterwards. A time-out clears the flag just as a refusal does.
        if (answer.timedOut || answer.value == DP_RESULT_UNSUPPORTED) {
            Put(a, 0);
            if (clears != nullptr) *clears = 0;
            return answer.timedOut ? ZVC_TIMEOUT : ZVC_NO_EXTENDED;
        }
        Put(a, answer.value);
        if (cache != nullptr) *cache = answer.value;
        return ZVC_SUCCESS;
    };
    // Pattern S: a set under the busy retry; the value is cached once taken.
    auto setRetry = [&](int id, int32_t* cache) -> int {
        // A failed set leaves the cache at its earlier value and, unlike a failed read, clears no
        // flag.
        const DriverAnswer answer = SetProperty(id, value);
        if (answer.timedOut) return ZVC_TIMEOUT;
        if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
        if (cache != nullptr) *cache = value;
        return ZVC_SUCCESS;
    };
    // A single-shot exchange: busy is -2, a refusal -18.
    auto onceResult = [](int answer) -> int {
        if (answer == DP_RESULT_BUSY) return ZVC_FAILED;
        if (answer == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
        return ZVC_SUCCESS;
    };
    // A single-shot set: once taken, the value goes into both records.
    auto setOnce = [&](int id, int32_t& cache, int32_t& cacheEx) -> int {
        // The setting is held in both CAMERA_PARAMS and CAMERA_PARAMS_EX. Both are written
        // together, and only after the module has taken the value, so a failed set cannot make
        // them disagree.
        const int result = onceResult(CallDriverOnce(DP_SET_PROPERTY, id, value));
        if (result != ZVC_SUCCESS) return result;
        cache = value;
        cacheEx = value;
        return ZVC_SUCCESS;
    };
    // A single-shot get: the answer goes to *a and into the caches given.
    auto getOnce = [&](int id, int32_t* cache, int32_t* cacheEx) -> int {
        const int answer = CallDriverOnce(DP_GET_PROPERTY, id);
        const int result = onceResult(answer);
        // Unlike getRetry, a failure here returns before *a is written, so the caller's int keeps
        // its old content.
        if (result != ZVC_SUCCESS) return result;
        Put(a, answer);
        if (cache != nullptr) *cache = answer;
        if (cacheEx != nullptr) *cacheEx = answer;
        return ZVC_SUCCESS;
    };
    // The TRVA and IRIG enables: a refusal is -2 here, not -18.
    auto setEnable = [&](int id, int32_t& cache, int32_t& cacheEx) -> int {
        const DriverAnswer answer = SetProperty(id, value);
        if (answer.timedOut) return ZVC_TIMEOUT;
        if (answer.value == DP_RESULT_UNSUPPORTED) return ZVC_FAILED;
        cache = value;
        cacheEx = value;
        return ZVC_SUCCESS;
    };
    auto getEnable = [&](int id, int32_t& cache, int32_t& cacheEx) -> int {
        const DriverAnswer answer = GetProperty(id);
        // *a becomes 0 on failure but both cached enables stay as they were. Codes 26, 27 and 58
        // test the cached enable, so a failed read does not block a later transfer.
        if (answer.timedOut || answer.value == DP_RESULT_UNSUPPORTED) {
            Put(a, 0);
            return answer.timedOut ? ZVC_TIMEOUT : ZVC_FAILED;
        }
        Put(a, answer.value);
        cache = answer.value;
        cacheEx = answer.value;
        return ZVC_SUCCESS;
    };
    // A frame record of one frame into buffer b.
    auto transferRecord = [&](int msg, int32_t enabled, int disabledResult) -> int {
        // The caller supplies the result for a switched-off feature, so TRVA and IRIG can answer
        // with different codes. This is apart from the Have flag, which the case tests first.
        if (!enabled) return disabledResult;
        const int32_t frames = LoadShared(p.MaxFrame);
        // The count is tested for zero or less first, because a negative count cast to unsigned
        // would be huge and admit nearly any index. With 1000 frames, index 999 passes and 1000
        // fails; an index of -1 becomes 4294967295 and fails as well.
        if (frames <= 0 || static_cast<uint32_t>(a) >= static_cast<uint32_t>(frames))
            return ZVC_OUT_OF_RANGE;
        const int frame = static_cast<int>(static_cast<uint32_t>(a));
        // The caller's index is in inner numbering and has to go through InnerToDeviceFrame before
        // the module sees it. Buffer b must have room for one record; its size is not passed
        // along.
        const DriverAnswer answer =
            CallDriver(msg, InnerToDeviceFrame(frame), 0, static_cast<intptr_t>(b));
        if (answer.timedOut) return ZVC_TIMEOUT;
        // Keeps the inner index, not the device one, and moves only after the transfer, so a
        // time-out leaves the current frame where it was.
        StoreShared(m_FrameParams.Current, frame);
        return ZVC_SUCCESS;
    };
    // Codes answering the module's own value, a refusal as -18.
    auto passThrough = [](DriverAnswer answer) -> int {
        if (answer.timedOut) return ZVC_TIMEOUT;
        return answer.value == DP_RESULT_UNSUPPORTED ? ZVC_NO_EXTENDED : answer.value;
    };
    // Head type and head information: any failure clears HeadType.
    auto getHead = [&](int id) -> int {
        const DriverAnswer answer = GetProperty(id);
        // A time-out is reported as ZVC_NO_EXTENDED too, unlike in getRetry. Since HeadType is the
        // gate of codes 63, 64 and 65, one failed read closes those three. A successful answer
        // goes to the caller alone and does not update HeadType.
        if (answer.timedOut || answer.value == DP_RESULT_UNSUPPORTED) {
            Put(a, 0);
            x.HeadType = 0;
            return ZVC_NO_EXTENDED;
        }
        Put(a, answer.value);
        return ZVC_SUCCESS;
    };
    // Reads that set a cache and clear a flag together on failure.
    auto getOrDefault = [&](int id, int32_t& cache, int32_t& flag, int fallback) -> int {
        const DriverAnswer answer = GetProperty(id);
        // In contrast to getRetry, the fallback replaces the cached value as well, so caller and
        // record agree after a failure. For code 98 that means 60 in both *a and AEShutterLimit,
        // with HaveAutoExposure cleared, which closes codes 95 to 98.
        if (answer.timedOut || answer.value == DP_RESULT_UNSUPPORTED) {
            Put(a, fallback);
            cache = fallback;
            flag = 0;
            return answer.timedOut ? ZVC_TIMEOUT : ZVC_NO_EXTENDED;
        }
        Put(a, answer.value);
        cache = answer.value;
        return ZVC_SUCCESS;
    };

    if (const PropertyCode* entry = FindPropertyCode(code)) {
        // The gate is read from the live record on each call, so a flag cleared by an earlier
        // failed read takes effect here at once.
        if (!(x.*entry->gate)) return ZVC_NO_EXTENDED;
        int32_t& cache = x.*entry->cache;
        if (entry->direction == kSet) return setRetry(entry->id, &cache);
        return getRetry(entry->id, &cache, entry->clears != nullptr ? &(x.*entry->clears) : nullptr);
    }

    switch (code) {
    case 0:
        if (!x.HaveMonitorOutMode) return ZVC_NO_EXTENDED;
        return setOnce(CP_MONITOR_OUT_MODE, p.MonitorOutMode, x.MonitorOutMode);
    case 1:
        if (!x.HaveMonitorOutMode) return ZVC_NO_EXTENDED;
        return getOnce(CP_MONITOR_OUT_MODE, &p.MonitorOutMode, &x.MonitorOutMode);
    case 17:
        if (!x.HaveTRVA) return ZVC_NO_EXTENDED;
        // Once accepted, this sets the enable that code 26 requires before it transfers a record.
        return setEnable(CP_ENABLE_TRVA, p.EnableTRVA, x.EnableTRVA);
    case 18:
        if (!x.HaveTRVA) return ZVC_NO_EXTENDED;
        return getEnable(CP_ENABLE_TRVA, p.EnableTRVA, x.EnableTRVA);
    case 19:
        if (!x.HaveIRIG) return ZVC_NO_EXTENDED;
        return setEnable(CP_ENABLE_IRIG, p.EnableIRIG, x.EnableIRIG);
    case 20:
        if (!x.HaveIRIG) return ZVC_NO_EXTENDED;
        return getEnable(CP_ENABLE_IRIG, p.EnableIRIG, x.EnableIRIG);
    case 23:
        if (!x.HaveRestrictionTime) return ZVC_NO_EXTENDED;
        return setOnce(CP_ENABLE_RESTRICTION_TIME, p.EnableRestrictionTime, x.EnableRestrictionTime);
    case 24:
        if (!x.HaveRestrictionTime) return ZVC_NO_EXTENDED;
        return getOnce(CP_ENABLE_RESTRICTION_TIME, &p.EnableRestrictionTime, &x.EnableRestrictionTime);
    case 25: {
        if (!x.HaveRestrictionTime) {
            Put(a, 0);
            Put(b, 0);
            return ZVC_NO_EXTENDED;
        }
        // Two separate single-shot exchanges. A busy answer to the first ends the code before the
        // second is sent, and *b is then left untouched.
        const int first = CallDriverOnce(DP_GET_PROPERTY, CP_RESTRICTION_TIME_1);
        Put(a, first);
        if (first == DP_RESULT_BUSY) return ZVC_FAILED;
        const int second = CallDriverOnce(DP_GET_PROPERTY, CP_RESTRICTION_TIME_2);
        Put(b, second);
        return second == DP_RESULT_BUSY ? ZVC_FAILED : ZVC_SUCCESS;
    }
    case 26:
        if (!x.HaveTRVA) return ZVC_NO_EXTENDED;
        return transferRecord(DP_TRANSFER_TRVA, x.EnableTRVA, ZVC_NO_TRVA);
    case 27:
        if (!x.HaveIRIG) return ZVC_NO_EXTENDED;
        return transferRecord(DP_TRANSFER_IRIG, x.EnableIRIG, ZVC_NO_IRIG);
    case 28:
    case 55:
        if (!x.HaveShading) return ZVC_NO_EXTENDED;
        // The value matters only for kinds that calibrate in the camera. For the others
        // ExtraCalibrate ignores it, sets ShadingMode to 1 and starts the recording run.
        return ExtraCalibrate(value);
    case 29:
        if (!x.HaveCameraId) return ZVC_NO_EXTENDED;
        return getOnce(CP_CAMERA_ID, nullptr, &x.CameraId);
    case 35: {
        if (!x.HavePartition) return ZVC_NO_EXTENDED;
        // Refreshes just the first element of PartitionInfo. On failure getRetry has already put 0
        // in *a, which is then overwritten with 1; the cached element and HavePartition stay as
        // they are.
        const int result = getRetry(CP_PARTITION_BLOCK_INFO, &x.PartitionInfo[0]);
        // Without an answer the camera counts as one partition.
        if (result != ZVC_SUCCESS) Put(a, 1);
        return result;
    }
    case 38:
        // Answered from the flag alone, with no exchange.
        return x.HavePartition ? ZVC_SUCCESS : ZVC_NO_EXTENDED;
    case 44:
        if (!x.HaveCameraLut) return ZVC_NO_EXTENDED;
        // The LUT codes pass their arguments at full width rather than through the 32-bit value,
        // so an address among them is not cut on a 64-bit build.
        return passThrough(CallDriver(DP_SET_LUT_PARAM, static_cast<intptr_t>(a),
                                      static_cast<intptr_t>(b), 0));
    case 45:
        if (!x.HaveCameraLut) return ZVC_NO_EXTENDED;
        return passThrough(CallDriver(DP_GET_LUT_PARAM, static_cast<intptr_t>(a),
                                      static_cast<intptr_t>(b), 0));
    case 46:
        if (!x.HaveCameraLut) return ZVC_NO_EXTENDED;
        return passThrough(CallDriver(DP_CALC_LUT, static_cast<intptr_t>(a),
                                      static_cast<intptr_t>(b), static_cast<intptr_t>(c)));
    case 47:
        if (!x.HaveCameraLut) return ZVC_NO_EXTENDED;
        return passThrough(CallDriver(DP_GET_LUT, static_cast<intptr_t>(a),
                                      static_cast<intptr_t>(b), static_cast<intptr_t>(c)));
    case 48:
        if (!x.HaveCameraLut) return ZVC_NO_EXTENDED;
        // The arguments are ignored; the property is always written with 0.
        return passThrough(SetProperty(CP_UPLOAD_LUT, 0));
    case 53:
        // Codes 53 and 54 have no gate and return the module's answer untranslated, so busy and
        // refusal reach the caller as DP_RESULT values, not as ZVC codes.
        return CallDriverOnce(DP_SET_LINK_CONFIG, static_cast<intptr_t>(a),
                              static_cast<intptr_t>(b), static_cast<intptr_t>(c));
    case 54:
        return CallDriverOnce(DP_GET_LINK_CONFIG, static_cast<intptr_t>(a),
                              static_cast<intptr_t>(b), static_cast<intptr_t>(c));
    case 56:
    case 57: {
        if (!x.HaveShading) return ZVC_NO_EXTENDED;
        // The same kinds as in CalibratesInCamera, which decides how codes 28 and 55 run; a kind
        // added to one list belongs in the other. For the remaining kinds the call succeeds
        // without writing *a.
        switch (p.DeviceType) {
        case 20: case 21: case 22: case 23: case 33: case 34: case 41: case 42:
            break;
        default:
            return ZVC_SUCCESS;  // calibrated by the host: nothing to ask
        }
        // Code 56 also refreshes the cached mode, while the state asked for by code 57 goes to the
        // caller alone.
        if (code == 56) return getOnce(CP_SHADING_MODE, nullptr, &x.ShadingMode);
        return getOnce(CP_STATE_DETAIL, nullptr, nullptr);
    }
    case 58:
        // Both features must be present, although ExtraTransferBlock is content with one of them
        // enabled. Here a is the first frame, b the count, c the buffer and d its size in bytes. A
        // size of 0 stands for a default block of kTrvaBlockFrames records, and a count too large
        // for the buffer is cut to what fits, with success still returned.
        if (!x.HaveTRVA || !x.HaveIRIG) return ZVC_NO_EXTENDED;
        return ExtraTransferBlock(static_cast<uint32_t>(a), static_cast<uint32_t>(b), c, d);
    case 59: {
        if (value < -kIrigOffsetLimit || value > kIrigOffsetLimit) return ZVC_FAILED;
        // The offset travels in sign-magnitude form, so -5 is sent as 0x80000005. The cast through
        // int32_t keeps those 32 bits unchanged when the value is widened to intptr_t.
        const DriverAnswer answer = SetProperty(
            CP_IRIG_OFFSET, static_cast<intptr_t>(static_cast<int32_t>(EncodeSignMagnitude(value))));
        if (answer.timedOut) return ZVC_TIMEOUT;
        // A refusal resets the offset and its flag, whereas a time-out leaves both alone because
        // it does not show whether the camera has the feature.
        if (answer.value == DP_RESULT_UNSUPPORTED) {
            x.IrigOffset = 0;
            x.HaveIrigOffset = 0;
            return ZVC_NO_EXTENDED;
        }
        x.IrigOffset = value;
        return ZVC_SUCCESS;
    }
    case 60: {
        const DriverAnswer answer = GetProperty(CP_IRIG_OFFSET);
        // The refusal is recognised on the raw answer, so this test has to come before the
        // decoding. A failure gives the caller 0 but leaves the cached offset and HaveIrigOffset
        // alone.
        if (answer.timedOut || answer.value == DP_RESULT_UNSUPPORTED) {
            Put(a, 0);
            return answer.timedOut ? ZVC_TIMEOUT : ZVC_NO_EXTENDED;
        }
        const int32_t offset = DecodeSignMagnitude(static_cast<uint32_t>(answer.value));
        Put(a, offset);
        x.IrigOffset = offset;
        return ZVC_SUCCESS;
    }
    case 63:
        // HeadType doubles as the gate for codes 63 to 65; getHead sets it to 0 on failure.
        if (!x.HeadType) return ZVC_NO_EXTENDED;
        return getHead(CP_HEAD_TYPE);
    case 64:
        if (!x.HeadType) return ZVC_NO_EXTENDED;
        return getHead(CP_HEAD_INFO);
    case 65:
        if (!x.HeadType) return ZVC_NO_EXTENDED;
        return setRetry(CP_HEAD_INFO, nullptr);
    case 68: {
        if (!x.HaveII) return ZVC_NO_EXTENDED;
        const int result = setRetry(CP_II_POWER, nullptr);
        // The record holds the opposite sense of the property: a value of 1 is kept as IIPowerOn
        // 0, and any other value as 1. It changes only once the set was accepted.
        if (result == ZVC_SUCCESS) x.IIPowerOn = value != 1 ? 1 : 0;
        return result;
    }
    case 69: {
        if (!x.HaveII) return ZVC_NO_EXTENDED;
        int32_t power = 0;
        // The raw answer goes to *a, while the local copy feeds the inverted IIPowerOn below. A
        // failure clears HaveII and leaves IIPowerOn unchanged.
        const int result = getRetry(CP_II_POWER, &power, &x.HaveII);
        if (result == ZVC_SUCCESS) x.IIPowerOn = power != 1 ? 1 : 0;
        return result;
    }
    case 83:
    case 89: {
        // Sent once; the module's answer is passed on, except that a busy
        // module is a failure (-2) like every other single-shot exchange.
        const int answer =
            CallDriverOnce(DP_SET_PROPERTY, code == 83 ? CP_READ_AHEAD : CP_PIXEL_GAIN, value);
        if (answer == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
        if (answer == DP_RESULT_BUSY) return ZVC_FAILED;
        return answer;
    }
    case 84:
        if (!x.HaveEventFrame) return ZVC_NO_EXTENDED;
        // ExtraEventMarker turns away an index of 10 or more before asking, and sends the index
        // plus one: 0 asks for marker 1. Either output address may be 0. A failed read clears
        // HaveEventFrame, so the next call stops at the gate above.
        return ExtraEventMarker(static_cast<uint32_t>(a), reinterpret_cast<int*>(b),
                                reinterpret_cast<int*>(c));
    case 86:
        // The new channel is stored before the dependent values are read back. A failure result
        // can therefore come from that refresh, with the camera already on the new channel.
        return ExtraSelectVariableChannel(value);
    case 87:
        return setRetry(CP_DELETE_VARIABLE_ENTRY, nullptr);
    case 90:
    case 99: {
        const int answer =
            CallDriverOnce(DP_GET_PROPERTY, code == 90 ? CP_PIXEL_GAIN : CP_FRAME_PERIOD);
        if (answer == DP_RESULT_UNSUPPORTED) {
            Put(a, 0);
            return ZVC_NO_EXTENDED;
        }
        Put(a, answer);
        return ZVC_SUCCESS;
    }
    case 93: {
        const int answer = CallDriverOnce(DP_SET_PROPERTY, CP_COLOR_MATRIX_ENABLE, value);
        if (answer == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
        x.ColorMatrixEnable = value;
        return ZVC_SUCCESS;
    }
    case 94: {
        const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_COLOR_MATRIX_ENABLE);
        if (answer == DP_RESULT_UNSUPPORTED) {
            Put(a, 0);
            return ZVC_NO_EXTENDED;
        }
        Put(a, answer);
        x.ColorMatrixEnable = answer;
        return ZVC_SUCCESS;
    }
    case 95: {
        if (!x.HaveAutoExposure) return ZVC_NO_EXTENDED;
        const int result = setRetry(CP_AUTO_EXPOSURE, &x.AutoExposure);
        if (result == ZVC_SUCCESS) {
            // Auto exposure moves the shutter: refresh the cached speed.
            int shutter = 0;
            // The local and the result are both dropped, so a failed refresh does not turn an
            // accepted set into an error.
            GetShutterSpeed(shutter);
        }
        return result;
    }
    case 98:
        if (!x.HaveAutoExposure) return ZVC_NO_EXTENDED;
        return getOrDefault(CP_AE_SHUTTER_LIMIT, x.AEShutterLimit, x.HaveAutoExposure,
                            kDefaultAEShutterLimit);
    case 100:
        if (!x.HaveII || !x.HaveIIProtection) return ZVC_NO_EXTENDED;
        return setRetry(CP_II_PROTECTION_LEVEL, &x.IIProtectionLevel);
    case 101:
        if (!x.HaveII || !x.HaveIIProtection) return ZVC_NO_EXTENDED;
        // A failed read caches 0 and clears HaveIIProtection but not HaveII, so codes 100 and 101
        // close while the others behind HaveII stay open.
        return getOrDefault(CP_II_PROTECTION_LEVEL, x.IIProtectionLevel, x.HaveIIProtection, 0);
    default:
        // 2-16, 30, 39, 85 and every code above 101.
        return ZVC_NO_EXTENDED;
    }
}
