/*
 * Keeps the working values of an options sheet and computes the line lists for its two timing
 * charts. AddPages fills copy_ from the bar and the stored settings. The Open methods then read
 * the camera, and the Validate methods hold edited displays to ranges that depend on each other
 * and on the frame period. ApplyToCamera sends copy_ to the camera without touching the bar; Ok
 * then commits it to the bar, while Cancel sends the bar's own values back. Times are held in
 * nanoseconds, and the displays hold the same times in a chosen unit.
 */
#include "viewer/setup/ii_options_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "viewer/setup/ii_safety_page_logic.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr uint32_t kMinimumCycle = 6666;  // ns
constexpr uint32_t kMinimumDelay = 20;    // ns

FileDialogRequest ConfigFileRequest(bool save) {
    FileDialogRequest request;
    request.save = save;
    request.defaultExtension = "iicf";
    request.initialName = "config.iicf";
    request.filter = "II Config File (*.iicf)|*.iicf|";
    return request;
}

// Time t (ns) as chart pixels: the whole part of span / period x t.
int Pixels(int span, uint32_t period, uint32_t t) {
    // The zero test avoids a division whose result could not be converted to int. With span 300,
    // period 30000000 and t 10050000 the product is 100.5, which gives 100.
    return period == 0 ? 0 : static_cast<int>(static_cast<double>(span) / period * t);
}

// The result is defined even when low is above high, which std::clamp does not allow: a value
// below low gives low, any other gives high.
uint32_t Clamp(uint32_t value, uint32_t low, uint32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

// Nanoseconds in one unit: index 2 is milliseconds, 1 is microseconds, and any other index counts
// as nanoseconds.
uint32_t IIUnitFactor(int unit) { return unit == 2 ? 1000000u : unit == 1 ? 1000u : 1u; }

// The V term runs along the top, falling from T + 10 to T + 30. The gate line rests at T + 100 and
// rises to T + 80, as y grows downwards. Only the gate line and its measures depend on the timing
// arguments.
std::vector<IIChartLine> GatingChart(int L, int T, int R, uint32_t period, uint32_t width, uint32_t cycle,
                                     int32_t times) {
    using P = IIChartLine::Pen;
    std::vector<IIChartLine> lines;
    auto line = [&](P pen, int x1, int y1, int x2, int y2) { lines.push_back({pen, x1, y1, x2, y2}); };
    // V term with its two low pulses, then the gate line's start.
    int x = L;
    // x carries the end of the last pulse, so each high stretch starts where the previous pulse
    // stopped.
    for (int pulse : {L + 20, R - 25}) {
        line(P::Black, x, T + 10, pulse, T + 10);
        line(P::Black, pulse, T + 10, pulse, T + 30);
        line(P::Black, pulse, T + 30, pulse + 5, T + 30);
        line(P::Black, pulse + 5, T + 30, pulse + 5, T + 10);
        x = pulse + 5;
    }
    line(P::Black, x, T + 10, R, T + 10);
    line(P::Black, L, T + 100, L + 25, T + 100);

    // One frame period is drawn from the end of the first V pulse, L + 25, to the end of the
    // second, R - 20. For L = 0 and R = 345 the span is 300 pixels.
    const int span = (R - 20) - (L + 25);
    const int w = Pixels(span, period, width);
    const int c = Pixels(span, period, cycle);
    x = L + 25;
    // Draws up to `times` gate pulses, each c pixels after the one before. With L = 0, R = 345, w
    // = 20, c = 100 and times = 3 they cover 25-45, 125-145 and 225-245, and the line after the
    // loop draws the low rest from 245 to 345.
    for (int32_t i = 0; i < times && x <= R; ++i) {
        const int start = L + 25 + static_cast<int>(i) * c;
        if (start > R) break;
        // A low stretch is drawn only when there is a gap; pulses as wide as the cycle or wider
        // run into each other.
        if (start > x) line(P::Black, x, T + 100, start, T + 100);
        const int end = std::min(start + w, R);
        line(P::Black, start, T + 100, start, T + 80);
        line(P::Black, start, T + 80, end, T + 80);
        // A pulse cut off at R gets no falling edge, which shows that it goes on past the chart.
        if (start + w <= R) line(P::Black, end, T + 80, end, T + 100);
        x = end;
        // With a cycle of less than one pixel every pulse would start at the same place, so one
        // stands for all and the loop does not run through a large count.
        if (c <= 0) break;
    }
    if (x < R) line(P::Black, x, T + 100, R, T + 100);
    // Dotted markers at the start and end of the first width and the first cycle; the red and blue
    // lines between them show the two lengths.
    line(P::Dotted, L + 25, T + 60, L + 25, T + 80);
    line(P::Dotted, L + 25 + w, T + 60, L + 25 + w, T + 80);
    line(P::Dotted, L + 25, T + 100, L + 25, T + 120);
    line(P::Dotted, L + 25 + c, T + 100, L + 25 + c, T + 120);
    line(P::Red, L + 25, T + 70, L + 25 + w, T + 70);
    line(P::Blue, L + 25, T + 110, L + 25 + c, T + 110);
    return lines;
}

// A schematic with a fixed 70 pixels per frame. Frames start at the ends of the V pulses: L + 15,
// L + 85, L + 155 and so on. Only the gate pulses from L + 155 onwards move with the delay.
std::vector<IIChartLine> DelayChart(int L, int T, int R, uint32_t period, uint32_t delay) {
    using P = IIChartLine::Pen;
    std::vector<IIChartLine> lines;
    auto line = [&](P pen, int x1, int y1, int x2, int y2) { lines.push_back({pen, x1, y1, x2, y2}); };
    // Draws three sides of a box 5 pixels wide. It serves low and high pulses alike, as peak may
    // lie below or above base.
    auto pulse = [&](int x, int base, int peak) {
        line(P::Black, x, base, x, peak);
        line(P::Black, x, peak, x + 5, peak);
        line(P::Black, x + 5, peak, x + 5, base);
    };
    // The recording signal rises at the second frame.
    line(P::Black, L, T + 30, L + 85, T + 30);
    line(P::Black, L + 85, T + 30, L + 85, T + 10);
    line(P::Black, L + 85, T + 10, R, T + 10);
    // V term: a low pulse every frame (70 pixels).
    int x = L;
    for (int start = L + 10; start + 5 <= R; start += 70) {
        line(P::Black, x, T + 40, start, T + 40);
        pulse(start, T + 40, T + 60);
        x = start + 5;
    }
    line(P::Black, x, T + 40, R, T + 40);
    // The gate before recording, then one pulse a frame at the delay after
    // each frame's start.
    line(P::Black, L, T + 120, L + 15, T + 120);
    pulse(L + 15, T + 120, T + 100);
    line(P::Black, L + 20, T + 120, L + 85, T + 120);
    pulse(L + 85, T + 120, T + 100);
    line(P::Black, L + 90, T + 120, L + 155, T + 120);
    // The delay as a share of the 70-pixel frame: period 30000000 and delay 15150000 give 35.35,
    // so 35 pixels, and the first delayed pulse starts at L + 190.
    const int d = Pixels(70, period, delay);
    x = L + 155;
    // Only pulses that fit whole before R are drawn; the rest of the line stays low.
    for (int frame = L + 155; frame + d + 5 <= R; frame += 70) {
        line(P::Black, x, T + 120, frame + d, T + 120);
        pulse(frame + d, T + 120, T + 100);
        x = frame + d + 5;
    }
    if (x < R) line(P::Black, x, T + 120, R, T + 120);
    line(P::Dotted, L + 155, T + 60, L + 155, T + 100);
    line(P::Dotted, L + 155 + d, T + 60, L + 155 + d, T + 100);
    line(P::Green, L + 155, T + 90, L + 155 + d, T + 90);
    return lines;
}

IIOptionsSheetLogic::IIOptionsSheetLogic(IIOptionsHost& host, IIControlBarLogic& bar) : host_(host), bar_(bar) {}

// Takes the working copy that the other methods edit, so it must run before a page opens. `camera`
// counts from 1, and camera 1 uses array index 0. For a number outside the range the area fields
// keep their earlier values.
void IIOptionsSheetLogic::AddPages(int camera) {
    camera_ = camera;
    copy_.width = static_cast<int32_t>(bar_.width);
    copy_.cycle = static_cast<int32_t>(bar_.cycle);
    copy_.times = bar_.times;
    copy_.delay = static_cast<int32_t>(bar_.delay);
    copy_.gain = bar_.gain;
    copy_.gateMode = bar_.gateMode;
    copy_.protection = bar_.protectionLevel;
    const KdxSettings s = host_.Settings();
    copy_.safetyBase = s.IIPowerBase;
    copy_.safetyValue1 = s.IIPowerValue1;
    copy_.safetyValue2 = s.IIPowerValue2;
    copy_.safetyValue3 = s.IIPowerValue3;
    copy_.safetyValue4 = s.IIPowerValue4;
    copy_.safetyLock = s.IIPowerValueLock;
    copy_.safetyEnable = s.IIPowerEnable;
    copy_.selectLine = s.IIPowerSelectLine;
    copy_.lineWidth = s.IIPowerLineWidth;
    if (camera >= 1 && camera <= kKdxMaxCameras) {
        const size_t n = static_cast<size_t>(camera - 1);
        copy_.areaRate = s.Rate[n];
        copy_.safetyArea = s.Area[n];
        copy_.areaDisplay = s.AreaDisp[n];
        copy_.areaLeft = s.AreaRect[n].left;
        copy_.areaRight = s.AreaRect[n].right;
        copy_.areaTop = s.AreaRect[n].top;
        copy_.areaBottom = s.AreaRect[n].bottom;
        copy_.areaOffsetX = s.AreaOffset[n].x;
        copy_.areaOffsetY = s.AreaOffset[n].y;
    }
    copy_.focusTimeOut = host_.FocusMode().Enable;
    // The focus switch shows the application's setting until the page
    // changes it.
    focusSwitch_ = copy_.focusTimeOut;
}

// A page number outside the sheet becomes the first or the last page.
void IIOptionsSheetLogic::SetStartPage(int page) { startPage_ = std::clamp(page, 0, kIIOptionsPageCount - 1); }

bool IIOptionsSheetLogic::InitDialog() {
    prevEnabled_ = false;
    activePage_ = startPage_;
    return host_.FrameWithII();
}

// Each page becomes the active one, but only those below kIIOptionsRememberedPages also become the
// start page; for others startPage_ keeps its earlier value.
void IIOptionsSheetLogic::NoteActivePage(int page) {
    activePage_ = page;
    if (page >= 0 && page < kIIOptionsRememberedPages) startPage_ = page;
}

// In multi-display mode the power state is read from camera 1, whichever camera the sheet is for.
// A failed read counts as not powered, so no gate values are sent.
bool IIOptionsSheetLogic::Powered() {
    CAMERA_PARAMS_EX ex{};
    const int camera = host_.MultiDisplay() ? 1 : camera_;
    return host_.ReadCameraParamsEx(camera, ex) && ex.IIPowerOn != 0;
}

// Both reads must succeed before anything changes. After a failure gatingOpened_ is not set here,
// and ApplyToCamera leaves the gate times alone unless an earlier opening succeeded.
void IIOptionsSheetLogic::OpenGating() {
    if (!host_.FrameWithII()) return;
    CAMERA_PARAMS params{};
    CAMERA_PARAMS_EX ex{};
    if (!host_.ReadCameraParams(camera_, params) || !host_.ReadCameraParamsEx(camera_, ex)) return;
    // The frame period in whole nanoseconds: 30 frames a second give 33333333. A rate of zero or
    // less gives 0 instead of a division by zero.
    period_ = params.RecordRate > 0 ? static_cast<uint32_t>(1000000000u / static_cast<uint32_t>(params.RecordRate)) : 0;
    minWidth_ = static_cast<uint32_t>(std::max(ex.IIGateWidthMin, 0));
    gatingOpened_ = true;
    RefreshDisplays();
}

void IIOptionsSheetLogic::OpenDelay() {
    if (!host_.FrameWithII()) return;
    CAMERA_PARAMS params{};
    if (!host_.ReadCameraParams(camera_, params)) return;
    period_ = params.RecordRate > 0 ? static_cast<uint32_t>(1000000000u / static_cast<uint32_t>(params.RecordRate)) : 0;
    delayOpened_ = true;
    RefreshDisplays();
}

void IIOptionsSheetLogic::OpenSafety2() {
    if (!host_.FrameWithII()) return;
    protection_ = copy_.protection;
    focusSwitch_ = copy_.focusTimeOut;
    safety2Opened_ = true;
}

// If all cycles fit in the period, the width must end 20 ns before the next cycle. Otherwise the
// last pulse has only the remainder. With period 33333333 and cycle 10000000, 3 times allow
// 9999980, but 4 times allow 3333333. The 64-bit product cannot overflow, and the upper limit
// never falls below minWidth_.
IIOptionsSheetLogic::Range IIOptionsSheetLogic::WidthRange() const {
    const uint64_t cycle = static_cast<uint32_t>(copy_.cycle);
    const uint64_t times = static_cast<uint32_t>(std::max(copy_.times, 0));
    uint32_t high = 0;
    if (cycle == 0)
        high = minWidth_;
    else if (period_ < cycle * times)
        high = static_cast<uint32_t>(period_ % cycle);
    else
        high = cycle > 20 ? static_cast<uint32_t>(cycle - 20) : 0;
    return {minWidth_, std::max(high, minWidth_)};
}

// A cycle must leave at least 20 ns after the pulse and be no shorter than kMinimumCycle: width
// 10000 gives a lower limit of 10020, width 1000 gives 6666.
IIOptionsSheetLogic::Range IIOptionsSheetLogic::CycleRange() const {
    const uint32_t width = static_cast<uint32_t>(copy_.width);
    return {std::max(width + 20, kMinimumCycle), period_};
}

// The last pulse needs room for its width only, not for a full cycle. Period 33333333, width
// 2000000 and cycle 10000000 give 31333333 / 10000000 + 1 = 4. The test before it prevents
// division by zero and unsigned wrap-around.
IIOptionsSheetLogic::Range IIOptionsSheetLogic::TimesRange() const {
    const uint32_t width = static_cast<uint32_t>(copy_.width);
    const uint32_t cycle = static_cast<uint32_t>(copy_.cycle);
    const uint32_t high = cycle == 0 || period_ < width ? 1 : (period_ - width) / cycle + 1;
    return {1, high};
}

IIOptionsSheetLogic::Range IIOptionsSheetLogic::DelayRange() const { return {kMinimumDelay, period_}; }

// Must follow any change to copy_ made outside the Validate methods, because ApplyToCamera
// rebuilds the times from these displays.
void IIOptionsSheetLogic::RefreshDisplays() {
    widthDisplay_ = InUnit(static_cast<uint32_t>(copy_.width), widthUnit);
    cycleDisplay_ = InUnit(static_cast<uint32_t>(copy_.cycle), cycleUnit);
    timesDisplay_ = static_cast<uint32_t>(std::max(copy_.times, 0));
    delayDisplay_ = InUnit(static_cast<uint32_t>(copy_.delay), delayUnit);
}

namespace {

// A display in `unit` held to a range in ns; the ns value it stands for.
uint32_t HoldDisplay(uint32_t& display, IIOptionsSheetLogic::Range range, int unit) {
    // The limits are cut to whole units and the display is corrected in place. With a limit of
    // 33333333 ns, 40000 microseconds becomes 33333 and the result is 33333000 ns. The product is
    // formed in 64 bits and capped because the callers store it as int32_t.
    const uint32_t factor = IIUnitFactor(unit);
    display = Clamp(display, range.low / factor, range.high / factor);
    const uint64_t ns = static_cast<uint64_t>(display) * factor;
    return static_cast<uint32_t>(std::min<uint64_t>(ns, INT32_MAX));
}

}  // namespace

// Width goes first because TimesRange reads it; a wider pulse can lower the allowed count. Unit 0
// has factor 1, so the count passes through HoldDisplay unscaled.
void IIOptionsSheetLogic::ValidateWidth() {
    copy_.width = static_cast<int32_t>(HoldDisplay(widthDisplay_, WidthRange(), widthUnit));
    copy_.times = static_cast<int32_t>(HoldDisplay(timesDisplay_, TimesRange(), 0));
}

// The order matters: the limit for times needs the new cycle, and the limit for width needs both.
// The width display is rebuilt from copy_ first, so the stored width is what gets checked.
void IIOptionsSheetLogic::ValidateCycle() {
    copy_.cycle = static_cast<int32_t>(HoldDisplay(cycleDisplay_, CycleRange(), cycleUnit));
    copy_.times = static_cast<int32_t>(HoldDisplay(timesDisplay_, TimesRange(), 0));
    widthDisplay_ = InUnit(static_cast<uint32_t>(copy_.width), widthUnit);
    copy_.width = static_cast<int32_t>(HoldDisplay(widthDisplay_, WidthRange(), widthUnit));
}

// More pulses may leave less room for the last one, so the width is held again after the count.
void IIOptionsSheetLogic::ValidateTimes() {
    copy_.times = static_cast<int32_t>(HoldDisplay(timesDisplay_, TimesRange(), 0));
    widthDisplay_ = InUnit(static_cast<uint32_t>(copy_.width), widthUnit);
    copy_.width = static_cast<int32_t>(HoldDisplay(widthDisplay_, WidthRange(), widthUnit));
}

void IIOptionsSheetLogic::ValidateDelay() {
    copy_.delay = static_cast<int32_t>(HoldDisplay(delayDisplay_, DelayRange(), delayUnit));
}

// List positions 0 to 4 stand for levels 1 to 5. Other indexes, such as -1 for no selection,
// change nothing.
void IIOptionsSheetLogic::SelectProtection(int index) {
    if (index < 0 || index > 4) return;
    protection_ = index + 1;
    copy_.protection = protection_;
    prevEnabled_ = true;
}

void IIOptionsSheetLogic::SetFocusSwitch(bool on) {
    focusSwitch_ = on ? 1 : 0;
    copy_.focusTimeOut = focusSwitch_;
    prevEnabled_ = true;
}

// Covers the gate values only; the safety settings and the focus switch are handled separately by
// the callers.
bool IIOptionsSheetLogic::GateDiffersFromBar() const {
    return static_cast<uint32_t>(copy_.width) != bar_.width || static_cast<uint32_t>(copy_.cycle) != bar_.cycle ||
           copy_.times != bar_.times || static_cast<uint32_t>(copy_.delay) != bar_.delay ||
           copy_.gateMode != bar_.gateMode || copy_.gain != bar_.gain || copy_.protection != bar_.protectionLevel;
}

// Revert sends the same parameters in the same order from the bar, so a parameter added here is
// needed there too.
void IIOptionsSheetLogic::SendGate() {
    host_.Apply(kParamIIGateMode, copy_.gateMode);
    host_.Apply(kParamIIGain, copy_.gain);
    host_.Apply(kParamIIGateTimes, copy_.times);
    host_.Apply(kParamIIGateCycle, copy_.cycle);
    host_.Apply(kParamIIGateWidth, copy_.width);
    host_.Apply(kParamIIGateDelay, copy_.delay);
    host_.Apply(kParamIIProtectionLevel, copy_.protection);
}

// Only pages that were opened give their displays to copy_; the displays of an unopened page may
// not hold current values. The bar stays unchanged, which lets Revert undo what is sent here.
void IIOptionsSheetLogic::ApplyToCamera() {
    if (gatingOpened_) {
        copy_.width = static_cast<int32_t>(std::min<uint64_t>(
            static_cast<uint64_t>(widthDisplay_) * IIUnitFactor(widthUnit), INT32_MAX));
        copy_.cycle = static_cast<int32_t>(std::min<uint64_t>(
            static_cast<uint64_t>(cycleDisplay_) * IIUnitFactor(cycleUnit), INT32_MAX));
        copy_.times = static_cast<int32_t>(std::min<uint32_t>(timesDisplay_, INT32_MAX));
    }
    if (delayOpened_)
        copy_.delay = static_cast<int32_t>(std::min<uint64_t>(
            static_cast<uint64_t>(delayDisplay_) * IIUnitFactor(delayUnit), INT32_MAX));
    if (safety2Opened_ && protection_ >= 0) copy_.protection = protection_;
    // The comparison comes first, so the camera's power state is read only when there is something
    // to send.
    if (GateDiffersFromBar() && Powered()) SendGate();
    if (safety_ && safety_->Opened()) safety_->WriteSettings();
    copy_.focusTimeOut = focusSwitch_;
}

// Must run after ApplyToCamera: once the bar matches copy_, GateDiffersFromBar returns false and
// nothing would be sent. The values are kept even when the camera is not powered and received
// none.
void IIOptionsSheetLogic::CommitToBar() {
    if (GateDiffersFromBar()) {
        bar_.width = static_cast<uint32_t>(copy_.width);
        bar_.cycle = static_cast<uint32_t>(copy_.cycle);
        bar_.times = copy_.times;
        bar_.delay = static_cast<uint32_t>(copy_.delay);
        bar_.gain = copy_.gain;
        bar_.gateMode = copy_.gateMode;
        bar_.protectionLevel = copy_.protection;
    }
    NoteActivePage(activePage_);
    if (copy_.focusTimeOut != host_.FocusMode().Enable) {
        host_.SetFocusModeEnable(copy_.focusTimeOut);
        bar_.ApplyFocusModeSetting();
    }
}

// The bar still holds the values from before the edits, as only CommitToBar writes the sheet's
// values there. copy_ itself is not reset.
void IIOptionsSheetLogic::Revert() {
    if (GateDiffersFromBar() && Powered()) {
        host_.Apply(kParamIIGateMode, bar_.gateMode);
        host_.Apply(kParamIIGain, bar_.gain);
        host_.Apply(kParamIIGateTimes, bar_.times);
        host_.Apply(kParamIIGateCycle, static_cast<int32_t>(bar_.cycle));
        host_.Apply(kParamIIGateWidth, static_cast<int32_t>(bar_.width));
        host_.Apply(kParamIIGateDelay, static_cast<int32_t>(bar_.delay));
        host_.Apply(kParamIIProtectionLevel, bar_.protectionLevel);
    }
    // While a safety pick is pending on the bar, the safety settings are not restored.
    if (safety_ && safety_->Opened() && !bar_.safetyPickPending) safety_->RestoreSettings();
    NoteActivePage(activePage_);
}

void IIOptionsSheetLogic::Ok() {
    // Whichever page the user worked on, its values are sent and kept.
    const bool safetyOpened = safety_ && safety_->Opened();
    if (!gatingOpened_ && !delayOpened_ && !safety2Opened_ && !safetyOpened) return;
    // The edges are handed over before ApplyToCamera has the safety page write its settings.
    if (safetyOpened) safety_->HandEdgesToCamera();
    ApplyToCamera();
    CommitToBar();
}

void IIOptionsSheetLogic::Cancel() {
    if (gatingOpened_ || delayOpened_ || safety2Opened_ || (safety_ && safety_->Opened())) Revert();
}

// Sends the values without committing them, so Cancel can still put the bar's values back.
void IIOptionsSheetLogic::Prev() {
    prevEnabled_ = false;
    ApplyToCamera();
}

// If the camera cannot be read, `file` stays as the caller passed it.
void IIOptionsSheetLogic::FillConfig(CKDXIIConfigFile& file) {
    CAMERA_PARAMS params{};
    if (!host_.ReadCameraParams(camera_, params)) return;
    file = copy_;
    // strnlen stops at the end of the array, so a name that fills it without a terminator is not
    // read past its end.
    file.cameraType.assign(params.DeviceName, strnlen(params.DeviceName, sizeof params.DeviceName));
    file.recordRate = params.RecordRate;
}

// Changes the working copy and the displays only; nothing reaches the camera until ApplyToCamera
// runs.
bool IIOptionsSheetLogic::TakeConfig(const CKDXIIConfigFile& file) {
    CAMERA_PARAMS params{};
    if (!host_.ReadCameraParams(camera_, params)) return true;
    copy_.safetyBase = file.safetyBase;
    copy_.safetyValue1 = file.safetyValue1;
    copy_.safetyValue2 = file.safetyValue2;
    copy_.safetyValue3 = file.safetyValue3;
    copy_.safetyValue4 = file.safetyValue4;
    copy_.safetyLock = file.safetyLock;
    copy_.safetyEnable = file.safetyEnable;
    copy_.areaRate = file.areaRate;
    copy_.safetyArea = file.safetyArea;
    copy_.areaDisplay = file.areaDisplay;
    copy_.selectLine = file.selectLine;
    copy_.lineWidth = file.lineWidth;
    copy_.areaLeft = file.areaLeft;
    copy_.areaRight = file.areaRight;
    copy_.areaTop = file.areaTop;
    copy_.areaBottom = file.areaBottom;
    copy_.areaOffsetX = file.areaOffsetX;
    copy_.areaOffsetY = file.areaOffsetY;
    // Gate times are bound to a frame period, so they are taken only when the record rates match.
    // Otherwise a message names the rate to set, while the safety, area and focus values are still
    // taken.
    if (file.recordRate == params.RecordRate) {
        copy_.width = file.width;
        copy_.cycle = file.cycle;
        copy_.times = file.times;
        copy_.delay = file.delay;
        copy_.gain = file.gain;
        copy_.gateMode = file.gateMode;
        copy_.protection = file.protection;
    } else {
        char text[96];
        std::snprintf(text, sizeof text, "Please Set record rate %d %s.", file.recordRate, "fps");
        host_.Boxes().Show(text, "KDX", MB_OK);
    }
    copy_.focusTimeOut = file.focusTimeOut;
    focusSwitch_ = copy_.focusTimeOut;
    // protection_ and the displays must follow copy_ here, or ApplyToCamera would write the old
    // values back over the loaded ones.
    protection_ = copy_.protection;
    RefreshDisplays();
    return true;
}

bool IIOptionsSheetLogic::LoadConfig() {
    const std::optional<std::string> path = host_.Files().Choose(ConfigFileRequest(false));
    if (!path) return false;
    CKDXIIConfigFile file;
    // Starting from the current values means that a refused file hands TakeConfig what copy_
    // already holds.
    FillConfig(file);
    // A file that cannot be opened gives nothing; one that is not a config
    // file (or is damaged) is refused whole and changes nothing.
    if (file.Read(*path) == IIConfigReadResult::CannotOpen) return false;
    return TakeConfig(file);
}

// Saves copy_ as it stands when the dialog opens, not the displays. Returns false when no path is
// chosen.
bool IIOptionsSheetLogic::SaveConfig() {
    CKDXIIConfigFile file;
    FillConfig(file);
    const std::optional<std::string> path = host_.Files().Choose(ConfigFileRequest(true));
    if (!path) return false;
    return file.Write(*path);
}

}  // namespace kdx::viewer
