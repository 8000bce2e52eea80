// Image-intensifier gate ranges, power-safety parameters and the vertical
// sensor read-out position.
//
// The ranges are worked out from what the object last read: the record rate
// of CAMERA_PARAMS and the gate cycle, width, repetitions and smallest width
// of CAMERA_PARAMS_EX. All values are nanoseconds and compared unsigned.
#include <cstdint>

#include "camera_control/camera/camera_control.h"

namespace {

// The gate cannot cycle faster than this, and its edges keep this distance.
constexpr uint32_t kMinGateCycleNs = 6666;
constexpr uint32_t kGateMarginNs = 20;

// The frame period in ns at `rate` frames per second, truncated; 0 when the
// camera has no usable rate.
uint32_t FramePeriodNs(int32_t rate) {
    if (rate <= 0) return 0;
    return static_cast<uint32_t>(1000000000.0 / static_cast<double>(rate));
}

void Put(uint32_t* minimum, uint32_t* maximum, uint32_t low, uint32_t high) {
    if (minimum != nullptr) *minimum = low;
    if (maximum != nullptr) *maximum = high;
}

}  // namespace

void CCameraControl::GetIICycleRange(uint32_t* minimum, uint32_t* maximum) const {
    const int32_t rate = Params().RecordRate;
    if (rate <= 0) {
        Put(minimum, maximum, kMinGateCycleNs, kMinGateCycleNs);
        return;
    }
    // The gate must stay open for its width plus a margin in each cycle.
    const uint32_t widthPlusMargin = static_cast<uint32_t>(ParamsEx().IIGateWidth) + kGateMarginNs;
    Put(minimum, maximum, widthPlusMargin >= kMinGateCycleNs ? widthPlusMargin : kMinGateCycleNs,
        FramePeriodNs(rate));
}

void CCameraControl::GetIIWidthRange(uint32_t* minimum, uint32_t* maximum) const {
    const CAMERA_PARAMS_EX& x = ParamsEx();
    const uint32_t widthMin = static_cast<uint32_t>(x.IIGateWidthMin);
    const uint32_t cycle = static_cast<uint32_t>(x.IIGateCycle);
    const int32_t rate = Params().RecordRate;
    if (rate <= 0 || cycle == 0) {
        Put(minimum, maximum, widthMin, widthMin);
        return;
    }
    const uint32_t period = FramePeriodNs(rate);
    const uint64_t allCycles = static_cast<uint64_t>(cycle) * static_cast<uint32_t>(x.IIGateTimes);
    // When the repetitions do not fit the frame, the last (short) cycle
    // bounds the width; otherwise one whole cycle less the margin.
    uint32_t widest = period < allCycles ? period % cycle : cycle - kGateMarginNs;
    if (widest <= widthMin) widest = widthMin;
    Put(minimum, maximum, widthMin, widest);
}

void CCameraControl::GetIIDelayRange(uint32_t* minimum, uint32_t* maximum) const {
    const int32_t rate = Params().RecordRate;
    Put(minimum, maximum, kGateMarginNs, rate <= 0 ? kGateMarginNs : FramePeriodNs(rate));
}

void CCameraControl::GetIITimesRange(uint32_t* minimum, uint32_t* maximum) const {
    const uint32_t cycle = static_cast<uint32_t>(ParamsEx().IIGateCycle);
    const int32_t rate = Params().RecordRate;
    if (rate <= 0 || cycle == 0) {
        Put(minimum, maximum, 1, 1);
        return;
    }
    const uint32_t period = FramePeriodNs(rate);
    Put(minimum, maximum, 1, period / cycle + (period % cycle != 0 ? 1 : 0));
}

void CCameraControl::SetIIPowerSafetyParam(int setting, uint32_t* values, uint32_t lo, uint32_t hi) {
    if (!IsBound()) return;
    const uint32_t limits = ((hi & 0xFFFFu) << 16) + (lo & 0xFFFFu);
    CallDriverOnce(DP_SET_II_POWER_SAFETY, setting, reinterpret_cast<intptr_t>(values),
                   static_cast<intptr_t>(limits));
}

void CCameraControl::GetVSensorPosition(uint32_t* first, uint32_t* second) {
    if (!IsBound()) return;
    CallDriverOnce(DP_GET_VSENSOR_POSITION, reinterpret_cast<intptr_t>(first),
                   reinterpret_cast<intptr_t>(second), 0);
}
