/*
 * Converts between frames and pixels with one scale, in frames per pixel, and turns mouse
 * positions into play commands. Layout and SetData both recompute the scale and the marker
 * positions that drawing and hit testing read; a frame copy changed from outside needs
 * UpdatePositions first. A drag goes from HitTest through BeginDrag and repeated DragStep calls to
 * EndDrag. Each step edits the frame copy, moves the markers to match and returns the command for
 * the caller to send.
 */
#include "viewer/shell/control_bar_timeline.h"

#include <algorithm>
#include <cstdio>

#include "driver_api/driver_proc.h"

namespace kdx::viewer {

namespace {

// A pixel or frame count from a quotient, kept inside int so that a stray
// value far outside the recording cannot overflow the conversion.
int ToInt(double v) {
    constexpr double kLimit = 1.0e9;
    // NaN is the one value unequal to itself; clamp would pass it on to a conversion with no
    // defined result.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

int RatioOfTriggerMode(int code) {
    switch (code) {
    case TRIGGER_TWO_STAGE_1_2: return 2;
    case TRIGGER_TWO_STAGE_1_4: return 4;
    case TRIGGER_TWO_STAGE_1_8: return 8;
    default: return 0;
    }
}

}  // namespace

ControlBarTimeline::ControlBarTimeline() { eventX_.fill(-1); }

void ControlBarTimeline::Layout(int clientWidth, int clientHeight, int controlX, int controlY) {
    left_ = kMargin;
    right_ = std::max(clientWidth - kMargin, left_ + 1);
    top_ = 0;
    bottom_ = clientHeight;
    originX_ = controlX + 5;
    originY_ = controlY + 4;
    UpdatePositions();
}

void ControlBarTimeline::SetData(const FRAME_PARAMS& frames, const Recording& recording) {
    frames_ = frames;
    // AreaSeconds divides by the rate.
    recordRate_ = std::max(1, recording.recordRate);
    const int ratio = RatioOfTriggerMode(recording.triggerModeCode);
    twoStage_ = ratio != 0;
    ratio_ = twoStage_ ? ratio : 1;
    lowToHigh_ = recording.twoStageLowToHigh;
    highToLow_ = recording.twoStageHighToLow;
    delay_ = recording.twoStageDelay;
    // Has to run before the markers below, whose pixel step is built on the new scale_.
    UpdatePositions();

    // Switch points and event frames count camera frames; a recording saved
    // with a step keeps every step-th of them.
    const double step = std::max(1, recording.saveStep) * scale_;
    const int trigger = recording.unadjustedTrigger;
    twoStageX_ = {ToInt((static_cast<double>(trigger) + lowToHigh_) / step) + kMargin,
                  ToInt((static_cast<double>(trigger) + highToLow_) / step) + kMargin};
    eventCount_ = std::clamp(recording.eventCount, 0, kMaxEvents);
    eventOffsets_.fill(0);
    eventX_.fill(-1);
    for (int i = 0; i < eventCount_; ++i) {
        const int e = recording.eventFrames[static_cast<size_t>(i)];
        eventOffsets_[static_cast<size_t>(i)] = e;
        if (e == 0) continue;  // an unset event
        // Event numbers skip 0: 1 is the trigger frame itself and -1 the frame before it. With
        // trigger 100, events 1, 5 and -5 lie at frames 100, 104 and 95.
        const double frame = static_cast<double>(trigger) + e - (e > 0 ? 1 : 0);
        eventX_[static_cast<size_t>(i)] = ToInt(frame / step) + kMargin;
    }
}

void ControlBarTimeline::UpdatePositions() {
    // A total of 1000 frames on 500 pixels gives 2 frames per pixel, putting frame 100 at 13 + 50
    // = 63. With no frames the scale becomes 1, since Position divides by it.
    const double scale = static_cast<double>(frames_.Total) / Width();
    scale_ = scale > 0.0 ? scale : 1.0;
    startX_ = Position(frames_.AreaStart);
    endX_ = Position(frames_.AreaEnd);
    currentX_ = Position(frames_.Current);
    triggerX_ = Position(frames_.Trigger);
    keyX_ = Position(frames_.Key);
}

void ControlBarTimeline::SetCurrentFrame(int frame) {
    currentX_ = Position(frame);
    // The stored frame is read back from the marker's pixel: at 2 frames per pixel, frame 101
    // lands on pixel 50 and is stored as 100. During a drag DragStep sets the stored frame, so
    // only the marker moves here.
    if (drag_ == kDragNone) frames_.Current = FrameAt(currentX_ - kMargin);
}

int ControlBarTimeline::Position(int frame) const { return kMargin + ToInt(frame / scale_); }

int ControlBarTimeline::FrameAt(double pixels) const { return ToInt(pixels * scale_); }

int ControlBarTimeline::PixelsPerFrame() const { return std::max(1, ToInt(1.0 / scale_)); }

int ControlBarTimeline::Tip() const {
    const int half = Half();
    if (half < 3) return 3;
    if (half > 7) return 8;
    return half;
}

int ControlBarTimeline::EventX(int i) const {
    if (i < 0 || i >= eventCount_) return -1;
    return eventX_[static_cast<size_t>(i)];
}

double ControlBarTimeline::AreaSeconds() const {
    double lo = frames_.AreaStart;
    // One past the last frame, so an area of a single frame still lasts one frame period.
    double hi = static_cast<double>(frames_.AreaEnd) + 1;
    if (twoStage_) {
        // The slow part of a two-stage recording lasts ratio times longer per
        // stored frame.
        const double r = ratio_;
        const double trigger = frames_.Trigger;
        auto grow = [&](double& v) {
            // Frames after the high-to-low switch and frames before the low-to-high one count r
            // times; -1 means no such switch. With ratio 2, trigger 100, low-to-high 0 and no
            // switch back, frames 0 to 199 count as 300, because the first 100 count double.
            if (highToLow_ != -1 && v > trigger + highToLow_) v += (v - trigger - highToLow_) * (r - 1);
            if (lowToHigh_ != -1) v += std::min(trigger + lowToHigh_, v) * (r - 1) + delay_;
        };
        if (highToLow_ == -1 && lowToHigh_ == -1) {
            lo *= r;
            hi *= r;
        } else {
            grow(lo);
            grow(hi);
        }
    }
    return (hi - lo) / recordRate_;
}

std::string ControlBarTimeline::LabelText() const {
    char text[64];
    std::snprintf(text, sizeof text, "%4.6fs (%d)", AreaSeconds(), frames_.AreaEnd - frames_.AreaStart + 1);
    return text;
}

int ControlBarTimeline::LabelWidth(const CKDXFontHolder& font) const {
    // The font's stored character width, so the layout is the same on every
    // machine.
    return static_cast<int>(LabelText().size()) * font.GetWidth() + 4;
}

int ControlBarTimeline::LabelX(const CKDXFontHolder& font) const {
    const int w = LabelWidth(font);
    const int x = (startX_ + endX_) / 2 - w / 2;
    // The left limit is applied last, so a label wider than the timeline starts at the left margin
    // and runs over on the right.
    return std::max(left_, std::min(x, right_ - w));
}

bool ControlBarTimeline::LabelHasBrackets(const CKDXFontHolder& font) const {
    return LabelWidth(font) + 12 < endX_ - startX_;
}

int ControlBarTimeline::HitTest(int x, int y, bool press) const {
    if (mode_ == 0) return kDragNone;
    const int ox = originX_, oy = originY_;
    const int h = bottom_ - top_;
    const int c = ToInt(0.5 / scale_);
    // Tested first because the current marker can lie over the other zones. Its zone reaches 10
    // rows lower than theirs, and mode 2 has no current marker to pick.
    if (mode_ != 2 && y >= oy + 17 && y <= oy + h - 2) {
        const int centre = currentX_ + ox + c - 4;
        const int m = press ? std::max(c, 3) : std::max(c, 1);
        if (x >= centre - m && x <= centre + m) return kDragCurrent;
    }
    if (y < oy + 17 || y > oy + h - 12) return kDragNone;
    // The start, area and end zones adjoin without a gap. 2 * c is roughly one frame's width,
    // which puts the end zone beyond the last frame's column.
    if (x >= startX_ + ox - 16 && x <= startX_ + ox - 6) return kDragStart;
    const int endLeft = endX_ + 2 * c + ox - 6;
    if (x >= endLeft && x <= endX_ + 2 * c + ox + 4) return kDragEnd;
    if (x > startX_ + ox - 6 && x < endLeft) return kDragArea;
    return kDragNone;
}

int ControlBarTimeline::ZoneCentreX(int state) const {
    const int ox = originX_;
    const int c = ToInt(0.5 / scale_);
    switch (state) {
    case kDragCurrent: return currentX_ + ox + c - 4;
    case kDragStart: return startX_ + ox - 11;
    case kDragEnd: return endX_ + 2 * c + ox - 1;
    case kDragArea: return (startX_ + ox - 6 + endX_ + 2 * c + ox - 6) / 2;
    default: return 0;
    }
}

int ControlBarTimeline::ZoneCentreY() const { return originY_ + 17 + (bottom_ - top_ - 29) / 2; }

void ControlBarTimeline::BeginDrag(int state, int x) {
    drag_ = state;
    if (state == kDragArea) {
        dragOriginX_ = x;
        dragStartX_ = startX_;
        dragEndX_ = endX_;
    }
}

TimelineCommand ControlBarTimeline::DragStep(int x) {
    const int ox = originX_;
    FRAME_PARAMS& f = frames_;
    TimelineCommand command;
    switch (drag_) {
    case kDragCurrent: {
        // ox + 8 is the mouse x that means frame 0 here; the start and end markers use ox and ox +
        // 15.
        const int frame = ClampInt(FrameAt(x - ox - 8), f.Start, f.End);
        currentX_ = Position(frame);
        if (frame != f.Current) {
            f.Current = frame;
            command = {8, frame, 0, 0};
        }
        break;
    }
    case kDragStart:
        // Start and end stop at each other, so the area keeps at least one frame, and the current
        // frame goes along with the dragged end.
        f.AreaStart = ClampInt(FrameAt(x - ox), f.Start, f.AreaEnd);
        f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
        f.Current = f.AreaStart;
        startX_ = Position(f.AreaStart);
        currentX_ = Position(f.Current);
        command = {13, f.AreaStart, 0, 0};
        break;
    case kDragEnd:
        f.AreaEnd = ClampInt(FrameAt(x - ox - 15), f.AreaStart, f.End);
        f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
        f.Current = f.AreaEnd;
        endX_ = Position(f.AreaEnd);
        currentX_ = Position(f.Current);
        command = {14, f.AreaEnd, 0, 0};
        break;
    case kDragArea: {
        const FRAME_PARAMS before = f;
        // Frames the mouse moved since the origin; a mouse standing still
        // moves nothing.
        const int d = FrameAt(x - dragOriginX_);
        int moved = 0;
        if (d > 0) {
            // Limits the shift rather than the end, so the area keeps its length: with end 95,
            // last frame 99 and d = 10, both ends move by 4.
            const long long end = std::min<long long>(static_cast<long long>(f.AreaEnd) + d, f.End);
            moved = static_cast<int>(std::max<long long>(end - f.AreaEnd, 0));
        } else if (d < 0) {
            const long long start = std::max<long long>(static_cast<long long>(f.AreaStart) + d, f.Start);
            moved = static_cast<int>(std::min<long long>(start - f.AreaStart, 0));
        }
        if (moved != 0) {
            f.AreaStart += moved;
            f.AreaEnd += moved;
            dragOriginX_ = ClampInt(x, left_ + ox, right_ + ox);
        }
        startX_ = Position(f.AreaStart);
        endX_ = Position(f.AreaEnd);
        f.Current = ClampInt(f.Current + moved, f.AreaStart, f.AreaEnd);
        // With the area where the drag found it, the gesture counts as a click and puts the
        // current frame under the mouse, within the area.
        if (startX_ == dragStartX_ && endX_ == dragEndX_)
            f.Current = ClampInt(FrameAt(x - ox - 8), f.AreaStart, f.AreaEnd);
        currentX_ = Position(f.Current);
        if (f.AreaStart != before.AreaStart || f.Current != before.Current)
            command = {15, f.AreaStart, f.AreaEnd, f.Current};
        break;
    }
    default:
        break;
    }
    return command;
}

int ControlBarTimeline::ResolveHighlight(int h) {
    if (h == 0) h = drag_;
    else if (h == -1) return lastHighlight_;
    lastHighlight_ = h;
    return h;
}

}  // namespace kdx::viewer
