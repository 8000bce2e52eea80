// The control bar's timeline, without Qt: the geometry of the bound
// recording's frame range on the timeline's pixels (frames per pixel,
// marker positions), the play area's label, the two-stage switch points and
// event frames, the mouse hit zones of the markers and the rules by which
// dragging a marker moves the current frame and the play area.
//
// Positions are in the timeline control's own coordinates: frame 0 sits at
// the left margin (13). Mouse coordinates are those of the window that
// takes the mouse; `origin` is where the control's top-left lies in them,
// plus (5, 4).
#pragma once

#include <array>
#include <string>

#include "camera_control/camera/camera_params.h"
#include "viewer/shell/font_holder.h"

namespace kdx::viewer {

// What a drag step asks the bar to do: a play command (8 go frame, 13 area
// start, 14 area end, 15 both area ends and the current frame) with its
// arguments, or nothing (code -1).
struct TimelineCommand {
    int code = -1;
    int a = 0;
    int b = 0;
    int c = 0;
};

class ControlBarTimeline {
public:
    static constexpr int kMargin = 13;
    static constexpr int kMaxEvents = 10;
    // Drag states; hover highlights are the state + 1.
    enum DragState : int { kDragNone = 0, kDragCurrent = 1, kDragStart = 3, kDragEnd = 5, kDragArea = 7 };

    // What SetData hands over besides the frame copy.
    struct Recording {
        int triggerModeCode = 0;   // the data's trigger mode (TriggerModeCode)
        int unadjustedTrigger = 0;
        int twoStageLowToHigh = -1;
        int twoStageHighToLow = -1;
        int twoStageDelay = -1;
        int saveStep = 1;
        int recordRate = 1;
        int eventCount = 0;
        std::array<int, kMaxEvents> eventFrames{};
    };

    ControlBarTimeline();

    // The control's client size and where its top-left lies in the mouse
    // window's coordinates. A control narrower than the margins keeps a
    // timeline one pixel wide.
    void Layout(int clientWidth, int clientHeight, int controlX, int controlY);

    // The bar's mode (0-3, 4 as 1) and key-frame numbering, for drawing and
    // picking.
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    void SetUseKeyFrame(int on) { useKeyFrame_ = on; }
    int UseKeyFrame() const { return useKeyFrame_; }

    // The frame copy (inner numbers, trigger skip-adjusted) and the
    // recording's values: scale, positions, two-stage and event markers.
    void SetData(const FRAME_PARAMS& frames, const Recording& recording);
    FRAME_PARAMS& Frames() { return frames_; }
    const FRAME_PARAMS& Frames() const { return frames_; }
    // Marker positions after the frame copy changed.
    void UpdatePositions();

    // Moves the current marker; the stored current frame follows it unless
    // a marker is being dragged.
    void SetCurrentFrame(int frame);

    // ---- Geometry ----
    int Position(int frame) const;
    double Scale() const { return scale_; }
    int Width() const { return right_ - left_; }
    int PixelsPerFrame() const;
    int Half() const { return PixelsPerFrame() / 2; }
    int Tip() const;
    // The current marker's column: from x0 to x1 (ppf + 2 wide).
    std::array<int, 2> CurrentColumn() const { return {currentX_ - 1, currentX_ + PixelsPerFrame() + 1}; }
    int Left() const { return left_; }
    int Right() const { return right_; }
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    int OriginX() const { return originX_; }
    int OriginY() const { return originY_; }
    int StartX() const { return startX_; }
    int EndX() const { return endX_; }
    int CurrentX() const { return currentX_; }
    int TriggerX() const { return triggerX_; }
    int KeyX() const { return keyX_; }
    bool TwoStage() const { return twoStage_; }
    int TwoStageRatio() const { return ratio_; }
    std::array<int, 2> TwoStageX() const { return twoStageX_; }
    bool HasEvents() const { return eventCount_ > 0; }
    int EventCount() const { return eventCount_; }
    // Position of event marker i, or -1 for a hidden one.
    int EventX(int i) const;

    // ---- The label ----
    double AreaSeconds() const;
    std::string LabelText() const;
    int LabelWidth(const CKDXFontHolder& font) const;
    int LabelX(const CKDXFontHolder& font) const;
    bool LabelHasBrackets(const CKDXFontHolder& font) const;

    // ---- Mouse ----
    // The zone under (x, y): a drag state, or 0. A press picks the current
    // marker in a wider zone than the hover does.
    int HitTest(int x, int y, bool press) const;
    // Zone centres for a caller that wants to aim at a marker.
    int ZoneCentreX(int state) const;
    int ZoneCentreY() const;
    void BeginDrag(int state, int x);
    int DragState() const { return drag_; }
    // One drag step with the mouse at x.
    TimelineCommand DragStep(int x);
    void EndDrag() { drag_ = kDragNone; }

    // Highlight bookkeeping: 0 takes the drag state, -1 repeats the last,
    // anything else is stored.
    int ResolveHighlight(int h);

private:
    int ClampInt(int v, int lo, int hi) const { return v < lo ? lo : (v > hi ? hi : v); }
    int FrameAt(double pixels) const;

    int left_ = kMargin, top_ = 0, right_ = kMargin + 1, bottom_ = 0;
    int originX_ = 5, originY_ = 4;
    double scale_ = 1.0;
    int startX_ = kMargin, endX_ = kMargin, currentX_ = kMargin, triggerX_ = kMargin, keyX_ = kMargin;
    int mode_ = 0;
    int useKeyFrame_ = 0;
    FRAME_PARAMS frames_{};
    int recordRate_ = 1;
    bool twoStage_ = false;
    int ratio_ = 1;
    int lowToHigh_ = -1, highToLow_ = -1, delay_ = -1;
    std::array<int, 2> twoStageX_{};
    int eventCount_ = 0;
    std::array<int, kMaxEvents> eventOffsets_{};
    std::array<int, kMaxEvents> eventX_{};
    int drag_ = kDragNone;
    int dragOriginX_ = 0;
    int dragStartX_ = 0, dragEndX_ = 0;
    int lastHighlight_ = 0;
};

}  // namespace kdx::viewer
