// The control bar's timeline and frame numbers on the Qt-free logic.
#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "viewer/shell/control_bar_frames.h"
#include "viewer/shell/control_bar_timeline.h"

namespace {

using kdx::viewer::ControlBarTimeline;

// Checks the timeline's pixel arithmetic and the conversion between inner and display frame
// numbers without any widget. The helpers build a consistent set of frames and a timeline already
// laid out, switched to a mode and given its data. Tests then read positions back or run a drag as
// BeginDrag, DragStep and EndDrag, where a step changes the timeline's own frames and returns the
// command to send. Frames written from outside need UpdatePositions before the pixel positions
// follow.
FRAME_PARAMS Frames(int total, int areaStart, int areaEnd, int current, int trigger = 0, int key = 0) {
    FRAME_PARAMS f{};
    f.Start = 0;
    f.End = total - 1;
    f.Total = total;
    f.AreaStart = areaStart;
    f.AreaEnd = areaEnd;
    f.AreaTotal = areaEnd - areaStart + 1;
    f.Current = current;
    f.Trigger = trigger;
    f.Key = key;
    return f;
}

// A timeline 500 pixels wide (plus the two 13-pixel margins), 44 high.
ControlBarTimeline Timeline(const FRAME_PARAMS& f, ControlBarTimeline::Recording r = {}, int mode = 1) {
    ControlBarTimeline t;
    // 526 less two margins of 13 leaves the 500 pixels that the expected positions are worked out
    // from.
    t.Layout(526, 44, 0, 0);
    t.SetMode(mode);
    t.SetData(f, r);
    return t;
}

// 100,000 frames on 500 pixels are 200 frames a pixel, so frame 50,000 sits 250 pixels after the
// margin. Pixels per frame stay at 1 instead of falling to 0, and the marker tip is 3 wide.
TEST(ControlBarTimeline, ScaleTipAndColumnsFollowTheFrameCount) {
    const ControlBarTimeline big = Timeline(Frames(100000, 0, 99999, 50000));
    EXPECT_EQ(big.Width(), 500);
    EXPECT_DOUBLE_EQ(big.Scale(), 200.0);
    EXPECT_EQ(big.PixelsPerFrame(), 1);
    EXPECT_EQ(big.Tip(), 3);
    EXPECT_EQ(big.CurrentX(), 13 + 250);

    // Fewer frames than pixels: five pixels a frame, markers on frame
    // boundaries, the current column ppf + 2 wide.
    const ControlBarTimeline small = Timeline(Frames(100, 10, 20, 15));
    EXPECT_EQ(small.PixelsPerFrame(), 5);
    EXPECT_EQ(small.Position(1) - small.Position(0), 5);
    EXPECT_EQ(small.StartX(), 13 + 50);
    const std::array<int, 2> column = small.CurrentColumn();
    EXPECT_EQ(column[1] - column[0], 5 + 2);
    EXPECT_EQ(Timeline(Frames(10, 0, 9, 0)).Tip(), 8) << "50 pixels a frame: the tip stops at 8";
}

// The label gives the area's length in seconds and frames: 500 frames at 1000 a second are 0.5 s.
// Its text has 15 characters, so at 6 pixels each plus 4 it is 94 wide and fits well inside an
// area of 250 pixels.
TEST(ControlBarTimeline, LabelTextAndBrackets) {
    CKDXFontHolder font("MS UI Gothic");
    font.SetWidth(6);
    ControlBarTimeline::Recording r;
    r.recordRate = 1000;
    const ControlBarTimeline wide = Timeline(Frames(1000, 0, 499, 0), r);
    EXPECT_EQ(wide.LabelText(), "0.500000s (500)");
    EXPECT_EQ(wide.LabelWidth(font), 15 * 6 + 4);
    EXPECT_TRUE(wide.LabelHasBrackets(font));
    EXPECT_EQ(wide.LabelX(font), (wide.StartX() + wide.EndX()) / 2 - wide.LabelWidth(font) / 2);
    // Ten frames of 100,000 are a few pixels: no room for brackets, and the
    // label stays inside the timeline.
    const ControlBarTimeline narrow = Timeline(Frames(100000, 99990, 99999, 99990), r);
    EXPECT_FALSE(narrow.LabelHasBrackets(font));
    // Centred on an area at the very end, the label would stick out on the right, so it is moved
    // left until its edge meets the timeline's.
    EXPECT_EQ(narrow.LabelX(font), narrow.Right() - narrow.LabelWidth(font));
}

TEST(ControlBarTimeline, TwoStageLengthAndMarkers) {
    ControlBarTimeline::Recording r;
    r.recordRate = 100;
    // 200 frames at 100 a second, both ends included: 2 seconds.
    const double plain = Timeline(Frames(1000, 100, 299, 100), r).AreaSeconds();
    EXPECT_DOUBLE_EQ(plain, 2.0);
    r.triggerModeCode = TRIGGER_TWO_STAGE_1_4;
    const ControlBarTimeline quarter = Timeline(Frames(1000, 100, 299, 100), r);
    EXPECT_TRUE(quarter.TwoStage());
    // With no switch point known, the whole area counts as slow: 4 x 2 = 8 seconds.
    EXPECT_DOUBLE_EQ(quarter.AreaSeconds(), 4 * plain) << "both switch points unset";

    // High-to-low at 150 after the trigger 0: the frames beyond it last
    // four times longer.
    r.twoStageHighToLow = 150;
    r.unadjustedTrigger = 0;
    const ControlBarTimeline switched = Timeline(Frames(1000, 100, 299, 100), r);
    // lo 100 stays, hi 300 grows by (300 - 150) x 3.
    EXPECT_DOUBLE_EQ(switched.AreaSeconds(), (300 + 450 - 100) / 100.0);
    // Two frames share a pixel here, so frame 150 is 75 pixels after the margin.
    EXPECT_EQ(switched.TwoStageX()[1], 13 + 75);
}

TEST(ControlBarTimeline, BoundsOnOddLayoutsAndHeaders) {
    ControlBarTimeline t;
    t.Layout(5, 44, 0, 0);  // narrower than its margins
    // 5 - 26 is negative; the width is held to 1 so that the scale, frames divided by width, stays
    // finite and positive.
    EXPECT_EQ(t.Width(), 1);
    ControlBarTimeline::Recording r;
    r.saveStep = 0;
    // More events than there are slots; the count is held to 10, and index 10 already answers -1.
    r.eventCount = 25;
    for (int i = 0; i < ControlBarTimeline::kMaxEvents; ++i) r.eventFrames[static_cast<size_t>(i)] = i * 10;
    r.unadjustedTrigger = 100;
    t.SetData(Frames(1000, 0, 999, 0), r);
    EXPECT_DOUBLE_EQ(t.Scale(), 1000.0);
    EXPECT_EQ(t.EventCount(), 10);
    EXPECT_EQ(t.EventX(0), -1) << "offset 0 hides the marker";
    EXPECT_EQ(t.EventX(1), 13 + 0) << "(100 + 10 - 1) / 1000";
    EXPECT_EQ(t.EventX(10), -1);
}

TEST(ControlBarTimeline, DragRulesKeepTheAreaInOrder) {
    // 500 frames on 500 pixels: one frame a pixel; origin (5, 4).
    ControlBarTimeline t = Timeline(Frames(500, 100, 200, 150));
    const int ox = t.OriginX();
    const int y = t.ZoneCentreY();
    ASSERT_EQ(t.HitTest(t.ZoneCentreX(ControlBarTimeline::kDragStart), y, true), ControlBarTimeline::kDragStart);

    // The start marker dragged past the end stops at the area end.
    t.BeginDrag(ControlBarTimeline::kDragStart, 0);
    kdx::viewer::TimelineCommand cmd = t.DragStep(ox + 400);
    EXPECT_EQ(cmd.code, 13);
    EXPECT_EQ(cmd.a, 200);
    EXPECT_EQ(t.Frames().AreaStart, 200);
    // The current frame is drawn along from 150 to 200, since it may not stay outside the area.
    EXPECT_EQ(t.Frames().Current, 200);
    t.EndDrag();

    // The end marker dragged before the start stops at the start.
    t.Frames().AreaStart = 100;
    // The frame was written directly, so the marker positions are recomputed before the next drag
    // starts from them.
    t.UpdatePositions();
    t.BeginDrag(ControlBarTimeline::kDragEnd, 0);
    cmd = t.DragStep(ox + 20);
    EXPECT_EQ(cmd.code, 14);
    EXPECT_EQ(cmd.a, 100);
    t.EndDrag();

    // An area drag keeps the length and stops at the data end; a mouse
    // standing still moves nothing.
    t.Frames().AreaEnd = 200;
    t.UpdatePositions();
    const int x0 = t.ZoneCentreX(ControlBarTimeline::kDragArea);
    ASSERT_EQ(t.HitTest(x0, y, true), ControlBarTimeline::kDragArea);
    // The grab point is the reference for the move: 50 pixels to the right at one frame a pixel
    // turn 100..200 into 150..250.
    t.BeginDrag(ControlBarTimeline::kDragArea, x0);
    cmd = t.DragStep(x0 + 50);
    EXPECT_EQ(cmd.code, 15);
    EXPECT_EQ(cmd.a, 150);
    EXPECT_EQ(cmd.b, 250);
    // The code -1 means there is nothing to send, which keeps repeated mouse events from flooding
    // the window with equal commands.
    EXPECT_EQ(t.DragStep(x0 + 50).code, -1);
    EXPECT_EQ(t.Frames().AreaStart, 150);
    cmd = t.DragStep(x0 + 1000);
    EXPECT_EQ(cmd.b, 499);
    EXPECT_EQ(cmd.b - cmd.a, 100);
    cmd = t.DragStep(x0 - 2000);
    EXPECT_EQ(cmd.a, 0);
    EXPECT_EQ(cmd.b, 100);
    // The third argument has to lie inside the moved area too.
    EXPECT_GE(cmd.c, cmd.a);
    EXPECT_LE(cmd.c, cmd.b);
}

TEST(ControlBarTimeline, ModeTwoPicksNoCurrentMarkerAndModeZeroNothing) {
    ControlBarTimeline t = Timeline(Frames(500, 100, 400, 250), {}, 2);
    const int y = t.ZoneCentreY();
    // The current marker lies inside the area, so when it cannot be picked the same point falls
    // through to the area drag.
    EXPECT_EQ(t.HitTest(t.ZoneCentreX(ControlBarTimeline::kDragCurrent), y, true), ControlBarTimeline::kDragArea);
    t.SetMode(1);
    EXPECT_EQ(t.HitTest(t.ZoneCentreX(ControlBarTimeline::kDragCurrent), y, true), ControlBarTimeline::kDragCurrent);
    t.SetMode(0);
    EXPECT_EQ(t.HitTest(t.ZoneCentreX(ControlBarTimeline::kDragStart), y, true), ControlBarTimeline::kDragNone);
}

// Positions 1 to 15 stand for periods from 1000 ms down to 1 ms. 33 ms is position 10 and shown as
// 30, from 1000 / 33 = 30.3. A period outside the table, such as 35, gets position 16, which is
// shown as 30 as well.
TEST(ControlBarFrames, PlayRateTable) {
    EXPECT_EQ(kdx::viewer::PlayRatePosition(33), 10);
    EXPECT_EQ(kdx::viewer::PlayRateShown(10), 30);
    EXPECT_EQ(kdx::viewer::PlayRatePosition(35), 16);
    EXPECT_EQ(kdx::viewer::PlayRateShown(16), 30);
    EXPECT_EQ(kdx::viewer::PlayRatePeriod(1), 1000);
    EXPECT_EQ(kdx::viewer::PlayRatePeriod(15), 1);
}

TEST(ControlBarFrames, DisplayNumbersAndBack) {
    // Frames 0..99, trigger 10: shown -10..-1, 1..90.
    const FRAME_PARAMS f = Frames(100, 5, 50, 10, 10, 30);
    // Counted from trigger 10: start 0 - 10 = -10, end 99 - 10 + 1 = 90, and key 30 - 10 + 1 = 21.
    const FRAME_PARAMS d = kdx::viewer::BarDisplayFrames(f, 0);
    EXPECT_EQ(d.Start, -10);
    EXPECT_EQ(d.End, 90);
    EXPECT_EQ(d.AreaStart, -5);
    EXPECT_EQ(d.Current, 1);
    EXPECT_EQ(d.Trigger, 1);
    EXPECT_EQ(d.Key, 21);
    EXPECT_EQ(d.Total, 100);
    // The values stand on both sides of the missing 0: 9 shows as -1, 10 as 1 and 11 as 2, and
    // each must convert back to itself.
    for (int inner : {0, 9, 10, 11, 99})
        EXPECT_EQ(kdx::viewer::BarInnerFrame(kdx::viewer::BarDisplayFrames(Frames(100, 0, 99, inner, 10), 0).Current,
                                             f, 0),
                  inner);
    // Counted from the key frame.
    const FRAME_PARAMS k = kdx::viewer::BarDisplayFrames(f, 1);
    EXPECT_EQ(k.Current, -20);
    EXPECT_EQ(k.Key, 1);
    EXPECT_EQ(k.Trigger, -20);
    EXPECT_EQ(kdx::viewer::BarInnerFrame(1, f, 1), 30);
}

}  // namespace
