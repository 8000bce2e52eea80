/*
 * Runs the state behind the intensifier bar: a user's action is checked against the shown camera,
 * sent through host_ as parameter writes, and the shown values are then renewed from a camera read
 * or from the members. The gate width is kept in ns and the gain in hundredths of a volt; the
 * display copies are derived from these, and the outgoing width and gain are rebuilt from the
 * display copies. Power handling and the focus count share powerOn_, so a camera refresh can also
 * start or stop the count.
 */
#include "viewer/setup/ii_control_bar_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Combo index <-> gate mode: OFF, CONTINUOUS, GATING, DELAY, EXTERNAL.
constexpr int32_t kGateModeOfIndex[] = {1, 2, 4, 5, 3};

}  // namespace

int32_t IIControlBarLogic::GainValue(double volts) { return static_cast<int32_t>(volts * 100.1); }

void IIControlBarLogic::Initialize() {
    unit_ = 0;
    initialised_ = true;
}

int IIControlBarLogic::Camera() const { return host_.MultiDisplay() ? 1 : host_.FrameCameraNo(); }

bool IIControlBarLogic::FrameWithII() {
    if (!host_.HasCameraFrame()) return false;
    CAMERA_PARAMS_EX ex{};
    return host_.ReadCameraParamsEx(Camera(), ex) && ex.HaveII != 0;
}

void IIControlBarLogic::Apply(int id, int value) { host_.Apply(host_.MultiDisplay(), Camera(), id, value); }

uint32_t IIControlBarLogic::UnitFactor() const { return unit_ == 2 ? 1000000u : unit_ == 1 ? 1000u : 1u; }

int IIControlBarLogic::GateIndex() const {
    for (int i = 0; i < 5; ++i)
        if (kGateModeOfIndex[i] == gateMode) return i;
    return 0;  // unknown modes show OFF
}

// Takes over the power and gate values but not the gain, so a gain typed and not yet applied
// survives a refresh.
void IIControlBarLogic::UpdateFromCamera() {
    if (!host_.HasCameraFrame()) return;
    const int camera = Camera();
    CAMERA_PARAMS_EX ex{};
    if (!host_.ReadCameraParamsEx(camera, ex)) return;
    powerOn_ = ex.IIPowerOn != 0 ? 1 : 0;
    gateMode = ex.IIGateMode;
    width = static_cast<uint32_t>(ex.IIGateWidth);
    cycle = static_cast<uint32_t>(ex.IIGateCycle);
    delay = static_cast<uint32_t>(ex.IIGateDelay);
    times = ex.IIGateTimes;
    protectionLevel = ex.IIProtectionLevel;
    UpdateWidthUnit();
    // StartFocusTimer leaves a running count alone, so repeated refreshes do not extend the
    // time-out; arming a recording or losing power clears the count.
    if (host_.FocusMode().Enable) {
        if (powerOn_ && !host_.RecordArmed(camera))
            StartFocusTimer();
        else
            StopFocusTimer();
    }
}

void IIControlBarLogic::LoadIIParams() {
    if (!host_.HasCameraFrame()) return;
    Apply(kParamIIPowerSafety, 0);
    CAMERA_PARAMS_EX ex{};
    if (!host_.ReadCameraParamsEx(Camera(), ex)) return;
    gain = ex.IIGain;
    gainMin_ = ex.IIGainMin;
    gateMode = ex.IIGateMode;
    width = static_cast<uint32_t>(ex.IIGateWidth);
    cycle = static_cast<uint32_t>(ex.IIGateCycle);
    delay = static_cast<uint32_t>(ex.IIGateDelay);
    times = ex.IIGateTimes;
    protectionLevel = ex.IIProtectionLevel;
    gainDisplay_ = gain / 100.0;
}

void IIControlBarLogic::UpdateWidthUnit() {
    if (!host_.HasCameraFrame()) return;
    uint32_t minimum = 0, maximum = 0;
    if (!host_.IIWidthRange(Camera(), minimum, maximum)) return;
    const uint32_t factor = UnitFactor();
    // Whole-number division drops the rest: 1500 ns shows as 1 in us, and a minimum of 20 ns
    // becomes 0.
    widthDisplay_ = width / factor;
    widthDisplayMin_ = minimum / factor;
    widthDisplayMax_ = maximum / factor;
}

void IIControlBarLogic::ShowOptions() {
    if (initialised_) OnOption();
}

void IIControlBarLogic::OnOption() {
    if (!FrameWithII()) return;
    int page = optionsPage_;
    const int result = host_.RunOptions(*this, Camera(), page);
    // The sheet may change this object's gate members, so the shown width is derived again
    // whatever the result; the gain follows only a non-zero one.
    UpdateWidthUnit();
    if (result != 0) gainDisplay_ = gain / 100.0;  // the gate mode shows from its member
    optionsPage_ = page;
}

void IIControlBarLogic::OnPower() {
    if (!FrameWithII()) return;
    const KdxSettings settings = host_.Settings();
    CAMERA_PARAMS_EX ex{};
    if (!host_.ReadCameraParamsEx(Camera(), ex)) return;
    // The camera's own state decides the direction, not the cached powerOn_.
    if (ex.IIPowerOn != 0) {
        Apply(kParamIIPower, 1);
        UpdateFromCamera();
        return;
    }
    if (settings.IIPowerDialog &&
        host_.Boxes().Show("Are you ready for I.I. Power ON ?", "KDX", MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    Apply(kParamIIPowerSafety, 0);
    Apply(kParamIIPower, 2);
    SendAllIIParams();
    UpdateFromCamera();
}

void IIControlBarLogic::SendAllIIParams() {
    // The width in ns from the display and its unit, held to what the
    // parameter can carry.
    const uint64_t ns = static_cast<uint64_t>(widthDisplay_) * UnitFactor();
    // The product is formed in 64 bits so that it cannot wrap before the cap: 5000 ms is
    // 5,000,000,000 ns and goes out as 2147483647.
    const int32_t widthNs = static_cast<int32_t>(std::min<uint64_t>(ns, std::numeric_limits<int32_t>::max()));
    Apply(kParamIIGateMode, gateMode);
    Apply(kParamIIGain, GainValue(gainDisplay_));
    Apply(kParamIIGateTimes, times);
    Apply(kParamIIGateCycle, static_cast<int32_t>(cycle));
    Apply(kParamIIGateWidth, widthNs);
    Apply(kParamIIGateDelay, static_cast<int32_t>(delay));
    Apply(kParamIIProtectionLevel, protectionLevel);
}

void IIControlBarLogic::OnGateMode(int index) {
    if (!FrameWithII() || index < 0 || index > 4) return;
    gateMode = kGateModeOfIndex[index];
    Apply(kParamIIGateMode, gateMode);
    UpdateFromCamera();
}

void IIControlBarLogic::OnUnit(int index) {
    if (index < 0 || index > 2) return;
    // The new number comes from width in ns, not from the old number, so a width typed but not
    // applied is dropped.
    unit_ = index;
    UpdateWidthUnit();
    UpdateFromCamera();
}

void IIControlBarLogic::OnApply() {
    if (!FrameWithII() || widthDisplay_ == 0) return;
    const uint64_t ns = static_cast<uint64_t>(widthDisplay_) * UnitFactor();
    Apply(kParamIIGateWidth, static_cast<int32_t>(std::min<uint64_t>(ns, std::numeric_limits<int32_t>::max())));
    Apply(kParamIIGain, GainValue(gainDisplay_));
    Apply(kParamIIGateMode, gateMode);
}

bool IIControlBarLogic::SetGainText(const std::string& text) {
    char* end = nullptr;
    const double volts = std::strtod(text.c_str(), &end);
    // The whole text must be one number, so "2.5x" fails; the isfinite test is needed because NaN
    // would pass both range comparisons. A refused text leaves the gain as it was.
    if (text.empty() || end == text.c_str() || *end != '\0' || !std::isfinite(volts) || volts < 0.0 || volts > 4.6) {
        host_.Boxes().Show("Enter a number between 0 and 4.6.", "KDX", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    gainDisplay_ = volts;
    return true;
}

void IIControlBarLogic::GainFocusLost() {
    const int32_t value = GainValue(gainDisplay_);
    const int32_t held = std::clamp(value, gainMin_, kIIGainMax);
    // Written back only when the limits changed it, so 2.355 V keeps its third decimal although it
    // is sent as 235.
    if (held != value) gainDisplay_ = held / 100.0;
}

void IIControlBarLogic::WidthFocusLost() {
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp
    // requires.
    widthDisplay_ = std::clamp(widthDisplay_, widthDisplayMin_, std::max(widthDisplayMin_, widthDisplayMax_));
}

void IIControlBarLogic::GainDelta(int delta) {
    const int32_t value = std::clamp(GainValue(gainDisplay_) + delta, gainMin_, kIIGainMax);
    gainDisplay_ = value / 100.0;
}

bool IIControlBarLogic::Enabled(int id) const {
    switch (id) {
    case kIdIIGateMode:
    case kIdIIWidthUnit:
    case kIdIIGain:
    case kIdIIGainSpin:
    case kIdIIWidth:
    case kIdIIWidthSpin:
    case kIdIIPower:
        return controlsEnabled_;
    case kIdIIOption:
        return controlsEnabled_ && host_.HasCameraFrame();
    case kIdIIApply:
        return controlsEnabled_ && host_.HasCameraFrame() && powerOn_ != 0;
    default:
        return true;
    }
}

void IIControlBarLogic::StartFocusTimer() {
    if (!host_.FocusMode().Enable || powerOn_ != 1) return;
    timedOut_ = 0;
    if (!host_.Timers().IsTimerRunning(kFocusModeTimer))
        host_.Timers().SetTimer(kFocusModeTimer, 1000, [this] { FocusTick(); });
}

void IIControlBarLogic::StopFocusTimer() {
    // timedOut_ is left standing so that the TIME OUT text outlives the count.
    focusCount_ = 0;
    host_.Timers().KillTimer(kFocusModeTimer);
}

bool IIControlBarLogic::FocusTimerRunning() const { return host_.Timers().IsTimerRunning(kFocusModeTimer); }

void IIControlBarLogic::FocusTick() {
    const FocusModeTimeOut setting = host_.FocusMode();
    if (!setting.Enable || powerOn_ == 0) return;
    if (++focusCount_ >= setting.Time) {
        // Set before OnPower, whose refresh ends in StopFocusTimer once the power reads off and so
        // keeps the mark; with Time at 30 this happens on the thirtieth tick.
        timedOut_ = 1;
        StopFocusTimer();
        OnPower();
    }
}

void IIControlBarLogic::UpdateFocusModeTimer(int state) {
    if (state == 0 || state == 4) {
        if (host_.FocusMode().Enable) StopFocusTimer();
    } else if (state == 1) {
        if (host_.FocusMode().Enable && powerOn_) StartFocusTimer();
    }
}

void IIControlBarLogic::ApplyFocusModeSetting() {
    timedOut_ = 0;
    focusCount_ = 0;
    if (host_.FocusMode().Enable) {
        if (powerOn_) StartFocusTimer();
    } else {
        StopFocusTimer();
    }
}

std::string IIControlBarLogic::FocusStateText() const {
    return host_.FocusMode().Enable ? "FOCUS MODE TIME OUT ON" : "FOCUS MODE TIME OUT OFF";
}

std::string IIControlBarLogic::FocusCountText() const {
    const FocusModeTimeOut setting = host_.FocusMode();
    if (!setting.Enable) return {};
    // Tested before the count, because the time-out has already set that to 0.
    if (timedOut_) return "TIME OUT !!";
    if (focusCount_ <= 0) return {};
    const int remaining = setting.Time - focusCount_;
    char text[64];
    std::snprintf(text, sizeof text, remaining == 1 ? "REMAINING %d SECOND" : "REMAINING %d SECONDS", remaining);
    return text;
}

bool IIControlBarLogic::FocusCountRed() const { return host_.FocusMode().Enable && timedOut_ != 0; }

}  // namespace kdx::viewer
