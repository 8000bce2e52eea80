/*
 * Holds the power-safety values and the safety area of the sheet's camera while the user edits
 * them, and moves them between the settings, the sheet's working copy and the bar's backups. Open
 * must run first: it reads the sensor size and fills the fields that the setters then check and
 * change. Edge and line width edits go into the settings at once and are drawn over the views,
 * while the other values wait for WriteSettings. RestoreSettings undoes both kinds from the backup
 * Open took. A mouse pick closes the sheet midway, so its values wait in the bar until the next
 * Open.
 */
#include "viewer/setup/ii_safety_page_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kdx::viewer {

namespace {

// Accepts the text only when strtod consumes all of it and the result is finite, so "12px", "inf"
// and "nan" are refused. `value` is written only on success, and callers keep their old number
// otherwise.
bool ReadNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Settings and config files hold the factors as whole tenths. The cast cuts toward zero rather
// than rounding: 1.29 becomes 12 and reads back as 1.2.
int32_t Tenths(double factor) { return static_cast<int32_t>(factor * 10); }

// The power-safety values of the record and camera n's area switches (with
// its rectangle and read-out position when `withArea`), from one record to
// another.
void CopySafetyValues(const KdxSettings& from, KdxSettings& to, size_t n, bool withArea) {
    to.IIPowerBase = from.IIPowerBase;
    to.IIPowerValue1 = from.IIPowerValue1;
    to.IIPowerValue2 = from.IIPowerValue2;
    to.IIPowerValue3 = from.IIPowerValue3;
    to.IIPowerValue4 = from.IIPowerValue4;
    to.IIPowerValueLock = from.IIPowerValueLock;
    to.IIPowerEnable = from.IIPowerEnable;
    to.IIPowerSelectLine = from.IIPowerSelectLine;
    to.IIPowerLineWidth = from.IIPowerLineWidth;
    to.Rate[n] = from.Rate[n];
    to.Area[n] = from.Area[n];
    to.AreaDisp[n] = from.AreaDisp[n];
    if (withArea) {
        to.AreaRect[n] = from.AreaRect[n];
        to.AreaOffset[n] = from.AreaOffset[n];
    }
}

}  // namespace

IISafetyPageLogic::IISafetyPageLogic(IIOptionsHost& host, IIControlBarLogic& bar, IIOptionsSheetLogic& sheet)
    : host_(host), bar_(bar), sheet_(sheet) {}

void IISafetyPageLogic::Open() {
    const int camera = sheet_.Camera();
    // The range check protects Index(), which subtracts 1 and casts to size_t: camera 0 would give
    // a huge array index. On this return opened_ stays false.
    if (!host_.FrameWithII() || camera < 1 || camera > kKdxMaxCameras) return;
    const uint32_t resolution = host_.Resolution(camera);
    // Width sits in the upper 16 bits, height in the lower: 67109376 is 1024 << 16 | 512, a sensor
    // of 1024 by 512.
    width_ = resolution >> 16;
    height_ = resolution & 0xFFFF;
    KdxSettings s = host_.Settings();
    const size_t n = Index();
    if (bar_.safetyPickPending) {
        // Back from a mouse pick: the values of before the pick, the picked
        // area from the settings.
        CopySafetyValues(bar_.settingsBackupB, s, n, false);
        // Cleared here so the stash is used once; the next ordinary opening takes fresh backups
        // again. settingsBackupA is left alone on this path, so RestoreSettings still returns to
        // the state before the pick.
        bar_.safetyPickPending = 0;
        sheet_.EnablePrev();
    } else {
        bar_.settingsBackupA = s;
        bar_.settingsBackupB = s;
    }
    base = s.IIPowerBase;
    lock = s.IIPowerValueLock;
    enable = s.IIPowerEnable;
    areaRate = s.Rate[n];
    areaSpec = s.Area[n];
    display = s.AreaDisp[n];
    left = s.AreaRect[n].left;
    top = s.AreaRect[n].top;
    right = s.AreaRect[n].right;
    bottom = s.AreaRect[n].bottom;
    lineWidth = s.IIPowerLineWidth;
    selectLine = std::clamp(s.IIPowerSelectLine, 0, 2);
    factors = {s.IIPowerValue1 / 10.0, s.IIPowerValue2 / 10.0, s.IIPowerValue3 / 10.0, s.IIPowerValue4 / 10.0};
    opened_ = true;
    // Needs the fields above, since it derives the band from selectLine, lineWidth and the edges.
    // It draws the area unconditionally, so ShowAreaFlag follows to hide it again when the
    // switches are off.
    ApplyBand();
    ShowAreaFlag();
}

// Controls depend on one another in steps: the main switch, then the area switch, then the shape.
// A full-height band (selectLine 1) leaves only Left and Right to edit, a full-width band (2) only
// Top and Bottom, and a rectangle (0) all four edges but no line width.
bool IISafetyPageLogic::Enabled(int id) const {
    const bool on = enable != 0;
    const bool area = on && areaSpec != 0;
    if (id >= kIdSafetyFactor1 && id <= kIdSafetyFactor1 + 3) return on && !lock;
    switch (id) {
    case kIdSafetyEnable: return true;
    case kIdSafetyBaseSlider:
    case kIdSafetyLock:
    case kIdSafetyBase:
    case kIdSafetyAreaRate:
    case kIdSafetyAreaSpec: return on;
    case kIdSafetyAreaDisplay:
    case kIdSafetyMoveMouse:
    case kIdSafetySelectLine: return area;
    case kIdSafetyChangeMouse: return area && selectLine == 0;
    case kIdSafetyLineWidth: return area && selectLine != 0;
    case kIdSafetyLeft:
    case kIdSafetyLeftSpin:
    case kIdSafetyRight:
    case kIdSafetyRightSpin: return area && selectLine != 2;
    case kIdSafetyTop:
    case kIdSafetyTopSpin:
    case kIdSafetyBottom:
    case kIdSafetyBottomSpin: return area && selectLine != 1;
    default: return true;
    }
}

// Uses the rectangles in the settings, not the page's edges. The display switch does not count
// here, so the area stays visible while it is being edited; WriteSettings takes that switch into
// account.
void IISafetyPageLogic::ShowAreaFlag() {
    const KdxSettings s = host_.Settings();
    for (int camera : host_.FrameCameras()) {
        if (camera < 1 || camera > kKdxMaxCameras) continue;
        host_.SetViewSafetyArea(camera, s.AreaRect[static_cast<size_t>(camera - 1)], areaSpec && enable);
    }
}

void IISafetyPageLogic::SetCheck(int id, bool on) {
    const int32_t v = on ? 1 : 0;
    switch (id) {
    case kIdSafetyEnable: enable = v; break;
    case kIdSafetyLock: lock = v; break;
    case kIdSafetyAreaSpec: areaSpec = v; break;
    case kIdSafetyAreaDisplay: display = v; break;
    default: return;
    }
    sheet_.EnablePrev();
    ShowAreaFlag();
}

void IISafetyPageLogic::SetBase(int32_t value) {
    base = std::clamp(value, -64, 64);
    sheet_.EnablePrev();
}

// Any finite number is taken, with no range check. The page keeps it in full precision; the cut to
// tenths comes when it is stashed, copied or written to the settings.
bool IISafetyPageLogic::SetFactorText(int index, const std::string& text) {
    double v = 0;
    if (index < 0 || index > 3 || !ReadNumber(text, v)) return false;
    factors[static_cast<size_t>(index)] = v;
    sheet_.EnablePrev();
    return true;
}

bool IISafetyPageLogic::SetAreaRateText(const std::string& text) {
    double v = 0;
    // Comparing with floor lets "50.0" through and refuses "50.5".
    if (!ReadNumber(text, v) || v != std::floor(v) || v < 1 || v > 100) return false;
    areaRate = static_cast<int32_t>(v);
    sheet_.EnablePrev();
    return true;
}

// Only the page's edges change here, not the stored rectangle, so trying a band and going back to
// mode 0 brings the rectangle back as long as no edge or width was edited in between.
void IISafetyPageLogic::SelectLine(int mode) {
    if (mode < 0 || mode > 2) return;
    selectLine = mode;
    ApplyBand();
    ShowAreaFlag();
}

bool IISafetyPageLogic::SetLineWidthText(const std::string& text) {
    double v = 0;
    if (!ReadNumber(text, v) || v != std::floor(v) || v <= 0) return false;
    // A full-width band is measured along the height; the other modes are measured along the
    // width.
    const double limit = selectLine == 2 ? height_ : width_;
    if (v > limit) return false;
    lineWidth = static_cast<int32_t>(v);
    // Must precede StoreRect: it works out the edges for the new width, and StoreRect writes
    // whatever edges the page holds.
    ApplyBand();
    sheet_.EnablePrev();
    StoreRect();
    return true;
}

// Rebuilds the page's edges from the stored rectangle and the shape. A band spans the sensor in
// one direction and is lineWidth thick in the other, pushed back when it would run over the far
// side: on a 1024 wide sensor, left 1000 with a width of 100 gives 924 to 1024.
void IISafetyPageLogic::ApplyBand() {
    const KdxSettings s = host_.Settings();
    const RECT stored = s.AreaRect[Index()];
    const int32_t w = static_cast<int32_t>(width_), h = static_cast<int32_t>(height_);
    switch (selectLine) {
    case 1:
        // Capped before the edges are worked out, otherwise w - lineWidth could make left
        // negative. SetEdge relies on this cap too.
        lineWidth = std::min(lineWidth, w);
        top = 0;
        bottom = h;
        if (left + lineWidth > w) {
            right = w;
            left = w - lineWidth;
        } else {
            left = stored.left;
            right = left + lineWidth;
        }
        break;
    case 2:
        lineWidth = std::min(lineWidth, h);
        left = 0;
        right = w;
        if (top + lineWidth > h) {
            bottom = h;
            top = h - lineWidth;
        } else {
            top = stored.top;
            bottom = top + lineWidth;
        }
        break;
    default:
        left = stored.left;
        top = stored.top;
        right = stored.right;
        bottom = stored.bottom;
        break;
    }
    const RECT r{left, top, right, bottom};
    for (int camera : host_.FrameCameras()) host_.SetViewSafetyArea(camera, r, true);
}

int32_t IISafetyPageLogic::Edge(IIAreaEdge edge) const {
    switch (edge) {
    case IIAreaEdge::Left: return left;
    case IIAreaEdge::Right: return right;
    case IIAreaEdge::Top: return top;
    case IIAreaEdge::Bottom: return bottom;
    }
    return 0;
}

void IISafetyPageLogic::StepEdge(IIAreaEdge edge, int delta) {
    // Left and Right move against the spin's direction, Top and Bottom with it.
    const bool across = edge == IIAreaEdge::Left || edge == IIAreaEdge::Right;
    // Widened to 64 bits before negating and adding, so neither can overflow; SetEdge then applies
    // the limits. With delta 1, a Left of 200 becomes 199 and a Top of 200 becomes 201.
    SetEdge(edge, static_cast<int64_t>(Edge(edge)) + (across ? -static_cast<int64_t>(delta) : delta));
}

bool IISafetyPageLogic::SetEdgeText(IIAreaEdge edge, const std::string& text) {
    double v = 0;
    if (!ReadNumber(text, v) || v != std::floor(v)) return false;
    // Far out of range is as good as the nearest limit.
    const int64_t value = static_cast<int64_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    // Without this return, a text equal to the current edge would still enable Prev and rewrite
    // the settings.
    if (value == Edge(edge)) return true;
    SetEdge(edge, value);
    return true;
}

void IISafetyPageLogic::SetEdge(IIAreaEdge edge, int64_t value) {
    const int64_t w = width_, h = height_;
    // One axis: a band of line width moves whole, kept inside the sensor;
    // otherwise the edge stays at least one pixel short of its opposite.
    const auto axis = [&](bool band, bool low, int64_t size, int32_t& lo, int32_t& hi) {
        if (band) {
            // A band is placed by its low edge, so a new high edge is first turned into a start.
            // With a width of 100 on a size of 1024, Right set to 50 gives -50, which is raised to
            // 0, and the band becomes 0 to 100.
            int64_t start = low ? value : value - lineWidth;
            if (start < 0) start = 0;
            if (start + lineWidth > size) start = size - lineWidth;
            lo = static_cast<int32_t>(start);
            hi = static_cast<int32_t>(start + lineWidth);
        } else if (low) {
            // With right at 500, a Left of 600 ends at 499. The inner max keeps the upper bound
            // from falling below 0, as std::clamp requires bounds in order.
            lo = static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::max<int64_t>(0, hi - 1)));
        } else {
            // The upper bound is at least lo + 1 for the same reason, even when lo already sits at
            // the sensor's end.
            hi = static_cast<int32_t>(std::clamp<int64_t>(value, lo + 1, std::max<int64_t>(lo + 1, size)));
        }
    };
    switch (edge) {
    case IIAreaEdge::Left: axis(selectLine == 1, true, w, left, right); break;
    case IIAreaEdge::Right: axis(selectLine == 1, false, w, left, right); break;
    case IIAreaEdge::Top: axis(selectLine == 2, true, h, top, bottom); break;
    case IIAreaEdge::Bottom: axis(selectLine == 2, false, h, top, bottom); break;
    }
    sheet_.EnablePrev();
    StoreRect();
}

// Gives every camera of the frame the same rectangle, at once and not only on OK. That is why
// RestoreSettings has to bring the rectangles back as well.
void IISafetyPageLogic::StoreRect() {
    KdxSettings s = host_.Settings();
    const RECT r{left, top, right, bottom};
    for (int camera : host_.FrameCameras()) {
        if (camera < 1 || camera > kKdxMaxCameras) continue;
        s.AreaRect[static_cast<size_t>(camera - 1)] = r;
        host_.SetViewSafetyArea(camera, r, true);
    }
    host_.SetSettings(s);
}

// The rectangle is not stashed, because Open takes the picked one from the settings. The values go
// into the bar's record by reference, and the pending flag makes the next Open read them from
// there.
void IISafetyPageLogic::PickWithMouse(bool move) {
    KdxSettings& b = bar_.settingsBackupB;
    const size_t n = Index();
    b.IIPowerSelectLine = selectLine;
    b.IIPowerLineWidth = lineWidth;
    b.IIPowerValue1 = Tenths(factors[0]);
    b.IIPowerValue2 = Tenths(factors[1]);
    b.IIPowerValue3 = Tenths(factors[2]);
    b.IIPowerValue4 = Tenths(factors[3]);
    b.IIPowerBase = base;
    b.IIPowerValueLock = lock;
    b.IIPowerEnable = enable;
    b.Rate[n] = areaRate;
    b.Area[n] = areaSpec;
    b.AreaDisp[n] = display;
    bar_.safetyPickPending = 1;
    sheet_.SetPendingPick(move ? 2 : 1);
}

void IISafetyPageLogic::HandEdgesToCamera() { host_.ApplySafetyArea(left, top, right, bottom); }

void IISafetyPageLogic::Prev() {
    HandEdgesToCamera();
    sheet_.Prev();
}

void IISafetyPageLogic::Save() {
    // Runs before ToCopy, which reads the area offset from the settings as they stand after this
    // call. ToCopy in turn comes before SaveConfig, so the sheet's copy holds this page's values
    // by then.
    Prev();
    ToCopy();
    sheet_.SaveConfig();
}

void IISafetyPageLogic::Load() {
    ToCopy();
    // When loading fails, the page's fields and the camera are left as they were; only the working
    // copy has taken over the page's values.
    if (!sheet_.LoadConfig()) return;
    FromCopy();
    sheet_.ApplyToCamera();
}

void IISafetyPageLogic::ToCopy() {
    CKDXIIConfigFile& c = sheet_.MutableCopy();
    const KdxSettings s = host_.Settings();
    c.safetyBase = base;
    c.safetyValue1 = Tenths(factors[0]);
    c.safetyValue2 = Tenths(factors[1]);
    c.safetyValue3 = Tenths(factors[2]);
    c.safetyValue4 = Tenths(factors[3]);
    c.safetyLock = lock;
    c.safetyEnable = enable;
    c.areaRate = areaRate;
    c.safetyArea = areaSpec;
    c.areaDisplay = display;
    c.selectLine = selectLine;
    c.lineWidth = lineWidth;
    c.areaLeft = left;
    c.areaRight = right;
    c.areaTop = top;
    c.areaBottom = bottom;
    // The page has no fields for the offset, so it comes straight from the settings.
    c.areaOffsetX = s.AreaOffset[Index()].x;
    c.areaOffsetY = s.AreaOffset[Index()].y;
}

void IISafetyPageLogic::FromCopy() {
    const CKDXIIConfigFile& c = sheet_.Copy();
    // Loaded numbers are held to the same range as SetBase; selectLine is clamped below because it
    // picks the shape in ApplyBand and SetEdge.
    base = std::clamp(c.safetyBase, -64, 64);
    factors = {c.safetyValue1 / 10.0, c.safetyValue2 / 10.0, c.safetyValue3 / 10.0, c.safetyValue4 / 10.0};
    lock = c.safetyLock;
    enable = c.safetyEnable;
    areaRate = c.areaRate;
    areaSpec = c.safetyArea;
    display = c.areaDisplay;
    lineWidth = c.lineWidth;
    left = c.areaLeft;
    right = c.areaRight;
    top = c.areaTop;
    bottom = c.areaBottom;
    selectLine = std::clamp(c.selectLine, 0, 2);
    const int camera = sheet_.Camera();
    KdxSettings s = host_.Settings();
    // The loaded rectangle and its offset must be in the settings before FitSafetyAreaToSensor,
    // which works on the stored area. The result is read back from there into the page's edges.
    s.AreaRect[Index()] = RECT{left, top, right, bottom};
    s.AreaOffset[Index()] = POINT{c.areaOffsetX, c.areaOffsetY};
    host_.SetSettings(s);
    uint32_t sx = 0, sy = 0;
    host_.SensorPosition(camera, sx, sy);
    host_.FitSafetyAreaToSensor(camera, static_cast<int>(width_), static_cast<int>(height_), static_cast<int>(sx),
                                static_cast<int>(sy));
    const RECT fitted = host_.Settings().AreaRect[Index()];
    left = fitted.left;
    top = fitted.top;
    right = fitted.right;
    bottom = fitted.bottom;
    // Spreads the fitted rectangle to the frame's other cameras, as the fit ran for the sheet's
    // camera only.
    StoreRect();
    ApplyBand();
    ShowAreaFlag();
}

// The rectangles are not written here, since StoreRect has already put them in the settings. Power
// values are shared by all cameras, while rate and the area switches are set per camera of the
// frame.
void IISafetyPageLogic::WriteSettings() {
    KdxSettings s = host_.Settings();
    s.IIPowerValue1 = Tenths(factors[0]);
    s.IIPowerValue2 = Tenths(factors[1]);
    s.IIPowerValue3 = Tenths(factors[2]);
    s.IIPowerValue4 = Tenths(factors[3]);
    s.IIPowerBase = base;
    s.IIPowerValueLock = lock;
    s.IIPowerEnable = enable;
    s.IIPowerSelectLine = selectLine;
    s.IIPowerLineWidth = lineWidth;
    for (int camera : host_.FrameCameras()) {
        if (camera < 1 || camera > kKdxMaxCameras) continue;
        const size_t n = static_cast<size_t>(camera - 1);
        s.Rate[n] = areaRate;
        s.Area[n] = areaSpec;
        s.AreaDisp[n] = display;
        host_.SetViewSafetyArea(camera, s.AreaRect[n], s.AreaDisp[n] && s.Area[n] && s.IIPowerEnable);
    }
    host_.SetSettings(s);
    // Comes after SetSettings because the call carries only an id and 0, none of the new values.
    // It is skipped while the intensifier is not powered.
    if (sheet_.IsPowered()) host_.Apply(kParamIIPowerSafety, 0);
}

void IISafetyPageLogic::RestoreSettings() {
    KdxSettings s = host_.Settings();
    for (int camera : host_.FrameCameras()) {
        if (camera < 1 || camera > kKdxMaxCameras) continue;
        const size_t n = static_cast<size_t>(camera - 1);
        // The shared power values are copied again for each camera, always from the same backup,
        // so the repeats change nothing; `true` brings back the rectangle and offset too.
        CopySafetyValues(bar_.settingsBackupA, s, n, true);
        host_.SetViewSafetyArea(camera, s.AreaRect[n], s.AreaDisp[n] && s.Area[n] && s.IIPowerEnable);
    }
    host_.SetSettings(s);
}

}  // namespace kdx::viewer
