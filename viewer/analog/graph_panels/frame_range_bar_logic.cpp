/*
 * Keeps a selection of frames in inner numbering and derives the marker pixels and display numbers
 * from it. Bind supplies the frames and SetGeometry the bar's width; both meet in framesPerPixel_,
 * on which markers, hit tests and drags rest. A change of the area, by drag or edit, is followed
 * by a new AreaTotal, Resnap and Redisplay, so that the derived values agree with it. The mode
 * says which part is hovered or dragged and so decides what a pointer step does.
 */
#include "viewer/analog/graph_panels/frame_range_bar_logic.h"

#include <algorithm>
#include <cmath>

#include "viewer/shell/control_bar_frames.h"

namespace kdx::viewer {

namespace {

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// A typed display number kept within low .. high; 0, which no display frame
// has, steps away from the previous value's side.
int CorrectDisplayNumber(int typed, int previous, int low, int high) {
    int v = typed;
    if (v > high) v = high;
    if (v < low) v = low;
    // From a previous 1 a typed 0 becomes -1, and from -1 it becomes 1, so single steps can cross
    // the gap.
    if (v == 0) v = previous <= 0 ? 1 : -1;
    return std::clamp(v, low, std::max(low, high));
}

}  // namespace

FrameRangeNumbering DefaultFrameRangeNumbering() {
    return {BarDisplayFrames, BarInnerFrame};
}

FrameRangeBarLogic::FrameRangeBarLogic(FrameRangeNumbering numbering)
    : numbering_(std::move(numbering)) {}

void FrameRangeBarLogic::SetGeometry(int left, int top, int width, int height) {
    barLeft_ = left + 5;
    barTop_ = top + 4;
    // The 26 pixels are a margin of 13 on either side. A width of 426 leaves 400 pixels, so 1000
    // frames give 2.5 frames a pixel; the floor of 1 prevents a division by zero.
    barWidth_ = std::max(1, width - 26);
    height_ = height;
    if (dataAvailable_) {
        framesPerPixel_ = static_cast<double>(frames_.Total) / barWidth_;
        Resnap();
    } else {
        framesPerPixel_ = 1.0 / barWidth_;
    }
}

void FrameRangeBarLogic::Bind(const FRAME_PARAMS* inner, const MOVIE_PARAMS& movie,
                              int useKeyFrame) {
    mode_ = kIdle;
    // A Total of at least 1 keeps framesPerPixel_ above zero below, and MarkerX and the frame
    // widths divide by it. On refusal the earlier frames_ stay as they were.
    if (!inner || inner->Total < 1) {
        dataAvailable_ = false;
        return;
    }
    dataAvailable_ = true;
    frames_ = *inner;
    useKeyFrame_ = useKeyFrame;
    recordRate_ = movie.RecordRate;
    display_ = numbering_.toDisplay(frames_, useKeyFrame_);
    framesPerPixel_ = static_cast<double>(frames_.Total) / barWidth_;
    Resnap();
}

// At 2.5 frames a pixel, frame 100 lands at 40 + 13 = 53.
int FrameRangeBarLogic::MarkerX(int frame) const { return Trunc(frame / framesPerPixel_) + kMargin; }

void FrameRangeBarLogic::Resnap() {
    startX_ = MarkerX(frames_.AreaStart);
    endX_ = MarkerX(frames_.AreaEnd);
    triggerX_ = MarkerX(frames_.Trigger);
    keyX_ = MarkerX(frames_.Key);
}

void FrameRangeBarLogic::Redisplay() { display_ = numbering_.toDisplay(frames_, useKeyFrame_); }

int FrameRangeBarLogic::HalfFrame() const { return std::max(0, Trunc(0.5 / framesPerPixel_)); }

int FrameRangeBarLogic::FrameWidth() const { return std::max(1, Trunc(1.0 / framesPerPixel_)); }

double FrameRangeBarLogic::SelectionSeconds() const {
    return recordRate_ > 0 ? static_cast<double>(SelectionFrames()) / recordRate_ : 0.0;
}

// In control pixels the start handle spans startX_ - 11 to startX_ - 1, because barLeft_ lies 5
// past the control's edge. If the handles share a pixel, the start is tested first and wins.
int FrameRangeBarLogic::HitTest(int x, int y) const {
    if (y < barTop_ + 17 || y > barTop_ + height_ - 12) return 0;
    const int h2 = 2 * HalfFrame();
    if (x >= barLeft_ + startX_ - 16 && x <= barLeft_ + startX_ - 6) return kDragStart;
    if (x >= barLeft_ + endX_ + h2 - 6 && x <= barLeft_ + endX_ + h2 + 4) return kDragEnd;
    if (x > barLeft_ + startX_ - 6 && x < barLeft_ + endX_ + h2 - 6) return kDragArea;
    return 0;
}

bool FrameRangeBarLogic::ButtonDown(int x, int y) {
    if (!dataAvailable_) return false;
    const int hit = HitTest(x, y);
    if (hit == 0) return false;
    mode_ = hit;
    dragAnchor_ = x;
    return true;
}

bool FrameRangeBarLogic::MouseMove(int x, int y) {
    if (!dataAvailable_) return false;
    if (mode_ == kDragStart || mode_ == kDragEnd || mode_ == kDragArea) {
        DragStep(x);
        return true;
    }
    const int hit = HitTest(x, y);
    // Each over mode is its drag mode plus one, such as 3 and 4 for the start, and the enum values
    // must keep that step.
    const int over = hit == 0 ? kIdle : hit + 1;
    if (over == mode_) return false;
    mode_ = over;
    return true;
}

bool FrameRangeBarLogic::ButtonUp(int x) {
    if (mode_ != kDragStart && mode_ != kDragEnd && mode_ != kDragArea) return false;
    DragStep(x);
    mode_ = kIdle;
    return true;
}

void FrameRangeBarLogic::Timer(int x) {
    if (mode_ == kDragStart || mode_ == kDragEnd || mode_ == kDragArea) DragStep(x);
}

void FrameRangeBarLogic::DragStep(int x) {
    if (!dataAvailable_) return;
    FRAME_PARAMS& f = frames_;
    if (mode_ == kDragStart) {
        // A pointer 8 pixels left of startX_, inside the handle, stands for the start's own frame:
        // at 2.5 frames a pixel, control pixel 45 gives 40 * 2.5 = 100. The clamp leaves at least
        // one frame selected.
        f.AreaStart = std::clamp(Trunc((x - barLeft_) * framesPerPixel_), f.Start, f.AreaEnd);
        f.Current = f.AreaStart;
    } else if (mode_ == kDragEnd) {
        f.AreaEnd = std::clamp(Trunc((x - barLeft_ - 15) * framesPerPixel_), f.AreaStart, f.End);
        f.Current = f.AreaEnd;
    } else if (mode_ == kDragArea) {
        // A pointer still at the anchor moves nothing (the timer steps with
        // the pointer at rest).
        if (x == dragAnchor_) return;
        // Half a frame's width is added for rounding: at 10 pixels a frame, 5 pixels of travel to
        // the right give w = 10, which moves the selection one frame.
        const int w = x + std::max(HalfFrame(), 1) - dragAnchor_;
        int moved = 0;
        if (w < 1) {
            const int start = std::max(Trunc((startX_ + w - kMargin) * framesPerPixel_), f.Start);
            moved = start - f.AreaStart;
        } else {
            const int end = std::min(Trunc((endX_ + w - kMargin) * framesPerPixel_), f.End);
            moved = end - f.AreaEnd;
        }
        // The selection keeps its length inside the recording.
        moved = std::clamp(moved, f.Start - f.AreaStart, f.End - f.AreaEnd);
        if (moved != 0) {
            // The anchor advances only after a real move, so short pointer steps add up until they
            // make a frame.
            dragAnchor_ = x;
            f.AreaStart += moved;
            f.AreaEnd += moved;
            f.Current = std::clamp(f.Current + moved, f.AreaStart, f.AreaEnd);
        }
    } else {
        return;
    }
    f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
    Resnap();
    Redisplay();
}

std::optional<int> FrameRangeBarLogic::ApplyStartEdit(int typed) { return ApplyEdit(true, typed); }

std::optional<int> FrameRangeBarLogic::ApplyEndEdit(int typed) { return ApplyEdit(false, typed); }

// The start edit keeps within the recording's start and the selection's end,
// the end edit within the selection's start and the recording's end.
std::optional<int> FrameRangeBarLogic::ApplyEdit(bool start, int typed) {
    const int previous = start ? display_.AreaStart : display_.AreaEnd;
    if (!dataAvailable_ || typed == previous) return std::nullopt;
    const int v = start ? CorrectDisplayNumber(typed, previous, display_.Start, display_.AreaEnd)
                        : CorrectDisplayNumber(typed, previous, display_.AreaStart, display_.End);
    // The converted number is clamped once more in inner numbering, because the conversion is
    // supplied by the owner. Unlike a drag, an edit leaves frames_.Current alone.
    const int inner = numbering_.toInner(v, frames_, useKeyFrame_);
    if (start)
        frames_.AreaStart = std::clamp(inner, frames_.Start, frames_.AreaEnd);
    else
        frames_.AreaEnd = std::clamp(inner, frames_.AreaStart, frames_.End);
    frames_.AreaTotal = frames_.AreaEnd - frames_.AreaStart + 1;
    Resnap();
    Redisplay();
    return v;
}

}  // namespace kdx::viewer
