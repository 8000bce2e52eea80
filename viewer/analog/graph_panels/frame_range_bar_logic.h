// The frame range selector of the export and download dialogs, without Qt:
// a bar showing the recording's frames with draggable start and end markers
// and two numeric edits in display numbering. The selection is the area
// start and area end of the dialog's copy of the recording's frames (inner
// numbering); display frames count from the trigger or key frame and have
// no frame 0.
#pragma once

#include <functional>
#include <optional>

#include "camera_control/camera/camera_params.h"
#include "recording_container/zvc_records.h"

namespace kdx::viewer {

// The owning dialog's conversions between inner and display numbering.
struct FrameRangeNumbering {
    std::function<FRAME_PARAMS(const FRAME_PARAMS& inner, int useKeyFrame)> toDisplay;
    // One display frame number back to an inner index.
    std::function<int(int display, const FRAME_PARAMS& inner, int useKeyFrame)> toInner;
};
// The viewer's numbering (BarDisplayFrames / BarInnerFrame).
FrameRangeNumbering DefaultFrameRangeNumbering();

class FrameRangeBarLogic {
public:
    enum Mode {
        kIdle = 0,
        kDragStart = 3,
        kOverStart = 4,
        kDragEnd = 5,
        kOverEnd = 6,
        kDragArea = 7,
        kOverArea = 8,
    };
    static constexpr int kMargin = 13;  // pixels between the control's edge and frame 0

    explicit FrameRangeBarLogic(FrameRangeNumbering numbering = DefaultFrameRangeNumbering());

    // The static control's place in dialog coordinates and client size.
    void SetGeometry(int left, int top, int width, int height);
    // Binds a recording's frames (inner) and play record, or unbinds (null).
    void Bind(const FRAME_PARAMS* inner, const MOVIE_PARAMS& movie, int useKeyFrame);
    void SetDataAvailable(bool on) { dataAvailable_ = on; }

    // Pointer in dialog coordinates. Each answers whether the bar must be
    // repainted.
    bool ButtonDown(int x, int y);
    bool MouseMove(int x, int y);
    bool ButtonUp(int x);
    // The one-second timer: a drag step at the pointer while dragging.
    void Timer(int x);

    // A number typed into the start (1076) or end (1077) edit. Answers the
    // corrected display number to write back, or nothing when the edit is
    // left alone.
    std::optional<int> ApplyStartEdit(int typed);
    std::optional<int> ApplyEndEdit(int typed);

    // Painting measures: one frame's width (at least 1) and the label.
    int FrameWidth() const;
    double SelectionSeconds() const;
    int SelectionFrames() const { return frames_.AreaEnd - frames_.AreaStart + 1; }

    bool DataAvailable() const { return dataAvailable_; }
    int GetMode() const { return mode_; }
    const FRAME_PARAMS& Frames() const { return frames_; }
    const FRAME_PARAMS& DisplayFrames() const { return display_; }
    int UseKeyFrame() const { return useKeyFrame_; }
    int StartX() const { return startX_; }
    int EndX() const { return endX_; }
    int TriggerX() const { return triggerX_; }
    int KeyX() const { return keyX_; }
    double FramesPerPixel() const { return framesPerPixel_; }
    int ControlHeight() const { return height_; }

private:
    int HitTest(int x, int y) const;  // kDragStart, kDragEnd, kDragArea or 0
    int HalfFrame() const;            // trunc(0.5 / frames per pixel), not below 0
    int MarkerX(int frame) const;
    std::optional<int> ApplyEdit(bool start, int typed);
    void DragStep(int x);
    void Resnap();
    void Redisplay();

    FrameRangeNumbering numbering_;
    bool dataAvailable_ = false;
    FRAME_PARAMS frames_{};
    FRAME_PARAMS display_{};
    int recordRate_ = 0;
    int useKeyFrame_ = 0;
    int barLeft_ = 5, barTop_ = 4, barWidth_ = 1, height_ = 0;
    double framesPerPixel_ = 1.0;
    int startX_ = kMargin, endX_ = 1, triggerX_ = kMargin, keyX_ = kMargin;
    int mode_ = kIdle;
    int dragAnchor_ = 0;
};

}  // namespace kdx::viewer
