/*
 * Turns what the user enters into a trigger position p and keeps the View the popup displays. The
 * state kept is after_, the frames after the trigger, with p = n - after_ for a range of n frames.
 * Init must find a camera first, since the entry methods return at once without one. Frame,
 * percentage and slider entries all end in ApplyPosition, which sends p, while a new window size
 * has the position and then the event count worked out again.
 */
#include "viewer/camera/trigger_position_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/random_trigger_logic.h"

namespace kdx::viewer {

// Rounds to two decimals, so 33.333 gives 33.33.
std::string PercentText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", value);
    return text;
}

namespace {

// The number a percentage edit holds; false when it holds none.
bool ParsePercent(const std::string& text, double& value) {
    // strtod stops at the first character that does not fit, so "25 %" reads as 25. Text without a
    // number leaves end at begin, and isfinite refuses "inf" and "nan".
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && std::isfinite(value);
}

}  // namespace

bool TriggerPositionLogic::Init(CameraPopupPath& path) {
    CZvcDataFromCamera* camera = path.ShownCamera();
    hasCamera_ = camera != nullptr;
    view_ = View{};
    if (!camera) return false;
    const CAMERA_PARAMS p = camera->GetCameraParams();
    total_ = p.MaxFrame;
    if (kind_ == Kind::Manual) {
        after_ = total_ - p.ManualTriggerPosition;
    } else {
        window_ = p.RandomTriggerNumber;
        // Keeps at least one frame after the trigger and, in windows of two or more, one before:
        // with 100 frames, position 0 gives 99 and position 100 gives 1.
        after_ = std::max(std::min(window_ - p.RandomManualPosition, window_ - 1), 1);
        maxEvents_ = p.MaxRandomTimes;
        view_.window = window_;
        view_.maxEvents = maxEvents_;
        view_.eventsEnabled = RandomTimesAvailable(maxEvents_, p.TriggerMode);
        if (view_.eventsEnabled) {
            events_ = p.RandomTriggerTimes;
            // Cuts the count to what fits in memory: 5 events of 300 frames in 1000 become 3. The
            // product is formed in 64 bits because it can exceed an int.
            if (window_ > 0 && static_cast<long long>(window_) * events_ > total_) events_ = total_ / window_;
            events_ = std::max(events_, 1);
            view_.events = events_;
        }
    }
    ShowFrames();
    SetSlider();
    view_.sliderPos = Range() - after_;
    return true;
}

// An empty range would divide by zero, so its percentage after the trigger is set to 0.
void TriggerPositionLogic::ShowFrames() {
    const int n = Range();
    const double afterPercent = n != 0 ? after_ * 100.0 / n : 0.0;
    view_.after = std::to_string(after_);
    view_.before = std::to_string(n - after_);
    view_.afterPercent = PercentText(afterPercent);
    view_.beforePercent = PercentText(100.0 - afterPercent);
}

// For 1000 frames the slider runs from 1 to 999 with a page of 100; ranges of 0 or 1 collapse to
// 1..1.
void TriggerPositionLogic::SetSlider() {
    const int n = Range();
    view_.sliderMin = 1;
    view_.sliderMax = std::max(n - 1, 1);
    view_.sliderPage = std::max(n / 10, 1);
}

void TriggerPositionLogic::ApplyPosition(int p, CameraPopupPath& path) {
    view_.sliderPos = p;
    // A range of 0 or 1 frames has no position 1 .. n - 1 to apply.
    if (Range() < 2) return;
    path.Apply(kind_ == Kind::Manual ? kParamManualTriggerPosition : kParamRandomManualPosition, p);
}

void TriggerPositionLogic::ApplyAfterFrames(int entry, CameraPopupPath& path) {
    if (!hasCamera_) return;
    const int n = Range();
    // With 1000 frames, an entry of 0 gives p = 1000, cut to 999, and an entry of 1000 gives 0,
    // raised to 1.
    int p = n - entry;
    if (p >= n) p = n - 1;
    if (p < 1) p = 1;
    after_ = n - p;
    ShowFrames();
    ApplyPosition(p, path);
}

void TriggerPositionLogic::ApplyAfterPercent(const std::string& text, CameraPopupPath& path) {
    if (!hasCamera_) return;
    const int n = Range();
    double v = 0;
    const bool typed = ParsePercent(text, v) && v <= 99.99 && v >= 0.01;
    if (!typed) {
        // Back to what is set now.
        v = n != 0 ? after_ * 100.0 / n : 0.0;
    }
    // Rounds to the nearest frame: 33.33 of 1000 gives 667 before and 333 after.
    const int p = static_cast<int>(std::floor(n * (100.0 - v) / 100.0 + 0.5));
    after_ = n - p;
    view_.after = std::to_string(after_);
    view_.before = std::to_string(p);
    // A valid entry stays as typed, though the whole frames may stand for a slightly different
    // percentage.
    view_.afterPercent = typed ? text : PercentText(v);
    view_.beforePercent = PercentText(100.0 - v);
    ApplyPosition(p, path);
}

void TriggerPositionLogic::SliderMoved(int pos) {
    if (!hasCamera_) return;
    after_ = Range() - pos;
    view_.sliderPos = pos;
    ShowFrames();
}

void TriggerPositionLogic::SliderEnded(int pos, CameraPopupPath& path) {
    SliderMoved(pos);
    // Goes through the typed-entry path for its limits; position 400 of 1000 becomes 600 after and
    // 400 again.
    ApplyAfterFrames(after_, path);
}

void TriggerPositionLogic::ApplyRandomFrames(int entry, int eventsEntry, CameraPopupPath& path) {
    if (!hasCamera_ || kind_ != Kind::RandomManual) return;
    window_ = std::max(std::min(entry, total_), 1);
    view_.window = window_;
    SetSlider();
    // The window is sent before the position that has to fit in it. Cutting 100 frames to 50 with
    // 80 after leaves 49 after and p = 1.
    path.Apply(kParamRandomTriggerNumber, window_);
    ApplyAfterFrames(after_, path);
    if (view_.eventsEnabled) ApplyRandomTimes(eventsEntry, path);
}

void TriggerPositionLogic::ApplyRandomTimes(int entry, CameraPopupPath& path) {
    if (!hasCamera_ || kind_ != Kind::RandomManual || !view_.eventsEnabled) return;
    // Uses window_, so a changed window must be stored before this runs.
    events_ = LimitRandomTimes(entry, window_, total_, maxEvents_);
    view_.events = events_;
    path.Apply(kParamRandomTriggerTimes, events_);
}

}  // namespace kdx::viewer
