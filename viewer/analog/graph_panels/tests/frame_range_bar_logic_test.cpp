// The frame range selector's logic: typed range edits (clamping, the missing
// frame 0), marker and selection drags, and the frames it leaves selected.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "viewer/analog/graph_panels/frame_range_bar_logic.h"

namespace kdx::viewer {
namespace {

// 100 frames (inner 0..99), selection 10..59, trigger 20, key 30. Display
// numbers count from the trigger: inner 19 is -1, inner 20 is 1. The bar is
// 200 pixels wide, so half a frame per pixel.
FRAME_PARAMS Recording(int trigger = 20) {
    FRAME_PARAMS f{};
    f.Start = 0;
    f.End = 99;
    f.Total = 100;
    f.AreaStart = 10;
    f.AreaEnd = 59;
    f.AreaTotal = 50;
    f.Current = 15;
    f.Trigger = trigger;
    f.Key = 30;
    return f;
}

struct FrameRangeBar : testing::Test {
    void Bind(const FRAME_PARAMS& f, int useKey = 0) {
        bar.SetGeometry(0, 0, 226, 60);
        MOVIE_PARAMS movie{};
        movie.RecordRate = 1000;
        bar.Bind(&f, movie, useKey);
    }
    FrameRangeBarLogic bar;
    static constexpr int kY = 30;  // inside the markers' band
};

TEST_F(FrameRangeBar, BindingShowsTheSelectionInDisplayNumbers) {
    Bind(Recording());
    EXPECT_TRUE(bar.DataAvailable());
    EXPECT_DOUBLE_EQ(bar.FramesPerPixel(), 0.5);
    EXPECT_EQ(bar.DisplayFrames().Start, -20);
    EXPECT_EQ(bar.DisplayFrames().End, 80);
    EXPECT_EQ(bar.DisplayFrames().AreaStart, -10);
    EXPECT_EQ(bar.DisplayFrames().AreaEnd, 40);
    EXPECT_EQ(bar.StartX(), 10 * 2 + 13);
    EXPECT_EQ(bar.EndX(), 59 * 2 + 13);
    EXPECT_EQ(bar.TriggerX(), 20 * 2 + 13);
    EXPECT_EQ(bar.FrameWidth(), 2);
    EXPECT_DOUBLE_EQ(bar.SelectionSeconds(), 0.05);

    // Keyed numbering counts from the key frame.
    Bind(Recording(), 1);
    EXPECT_EQ(bar.DisplayFrames().AreaStart, -20);
    EXPECT_EQ(bar.DisplayFrames().AreaEnd, 30);

    MOVIE_PARAMS movie{};
    bar.Bind(nullptr, movie, 0);
    EXPECT_FALSE(bar.DataAvailable());
    EXPECT_FALSE(bar.ButtonDown(bar.StartX(), kY));
    EXPECT_EQ(bar.ApplyStartEdit(5), std::nullopt);
}

TEST_F(FrameRangeBar, TypedNumbersAreClampedAndSkipFrameZero) {
    struct Step {
        bool start;  // start edit, else end edit
        int typed;
        std::optional<int> written;
        int areaStart, areaEnd;  // inner selection afterwards
    };
    struct Case {
        int trigger;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {20, {{true, 5, 5, 24, 59}, {true, 0, -1, 19, 59}, {true, 0, 1, 20, 59}}},
        {20, {{true, -10, std::nullopt, 10, 59}}},  // unchanged
        {20, {{true, 100, 40, 59, 59}}},            // above the selection's end
        {20, {{true, -50, -20, 0, 59}}},            // before the recording
        {20, {{true, -3, -3, 17, 59}, {true, 0, 1, 20, 59}}},
        {20, {{false, 0, -1, 10, 19}, {false, 0, 1, 10, 20}}},
        {20, {{false, -15, -10, 10, 10}}},  // before the selection's start
        {20, {{false, 200, 80, 10, 99}}},   // after the recording
        // The recording starts at the trigger: display frames run 1..100 and
        // a 0 typed after 1 stays inside the recording.
        {0, {{true, 0, 1, 0, 59}, {true, 5, 5, 4, 59}, {true, 0, 1, 0, 59}}},
    };
    for (const Case& c : cases) {
        Bind(Recording(c.trigger));
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << "trigger " << c.trigger << (s.start ? " start " : " end ")
                                            << s.typed);
            EXPECT_EQ(s.start ? bar.ApplyStartEdit(s.typed) : bar.ApplyEndEdit(s.typed), s.written);
            EXPECT_EQ(bar.Frames().AreaStart, s.areaStart);
            EXPECT_EQ(bar.Frames().AreaEnd, s.areaEnd);
            EXPECT_EQ(bar.Frames().AreaTotal, s.areaEnd - s.areaStart + 1);
            EXPECT_EQ(bar.StartX(), s.areaStart * 2 + 13);
            if (s.written) {
                EXPECT_EQ(s.start ? bar.DisplayFrames().AreaStart : bar.DisplayFrames().AreaEnd,
                          *s.written);
            }
        }
    }
}

TEST_F(FrameRangeBar, MarkerDragsStopAtTheOtherEndOfTheSelection) {
    Bind(Recording());
    // Start marker: dialog x 5 + start x - 16 .. 5 + start x - 6.
    const int onStart = 5 + bar.StartX() - 10;
    EXPECT_TRUE(bar.MouseMove(onStart, kY));
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kOverStart);
    EXPECT_TRUE(bar.MouseMove(onStart, 5));  // above the band: no hit
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kIdle);

    ASSERT_TRUE(bar.ButtonDown(onStart, kY));
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kDragStart);
    bar.MouseMove(105, kY);  // (105 - 5) x 0.5
    EXPECT_EQ(bar.Frames().AreaStart, 50);
    EXPECT_EQ(bar.Frames().Current, 50);
    EXPECT_EQ(bar.StartX(), 50 * 2 + 13);
    bar.MouseMove(400, kY);  // past the end marker
    EXPECT_EQ(bar.Frames().AreaStart, 59);
    EXPECT_EQ(bar.DisplayFrames().AreaStart, 40);
    bar.ButtonUp(-100);  // the last step, before the recording
    EXPECT_EQ(bar.Frames().AreaStart, 0);
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kIdle);

    // End marker: 5 + end x + 2h - 6 .. + 4, h = 1 here.
    const int onEnd = 5 + bar.EndX() + 2 - 1;
    ASSERT_TRUE(bar.ButtonDown(onEnd, kY));
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kDragEnd);
    bar.MouseMove(5 + 15 + 140, kY);
    EXPECT_EQ(bar.Frames().AreaEnd, 70);
    EXPECT_EQ(bar.Frames().Current, 70);
    EXPECT_EQ(bar.DisplayFrames().AreaEnd, 51);
    bar.MouseMove(2000, kY);
    EXPECT_EQ(bar.Frames().AreaEnd, 99);
    bar.ButtonUp(-500);
    EXPECT_EQ(bar.Frames().AreaEnd, bar.Frames().AreaStart);
    EXPECT_EQ(bar.Frames().AreaTotal, 1);
}

TEST_F(FrameRangeBar, DraggingTheSelectionKeepsItsLength) {
    Bind(Recording());
    const int inside = 5 + (bar.StartX() + bar.EndX()) / 2;
    ASSERT_TRUE(bar.ButtonDown(inside, kY));
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kDragArea);

    bar.Timer(inside);  // pointer at rest: nothing moves
    EXPECT_EQ(bar.Frames().AreaStart, 10);
    EXPECT_EQ(bar.Frames().AreaEnd, 59);

    bar.MouseMove(inside + 20, kY);
    EXPECT_EQ(bar.Frames().AreaEnd - bar.Frames().AreaStart, 49);
    EXPECT_GT(bar.Frames().AreaStart, 10);

    bar.MouseMove(inside + 5000, kY);  // against the recording's end
    EXPECT_EQ(bar.Frames().AreaEnd, 99);
    EXPECT_EQ(bar.Frames().AreaStart, 50);
    EXPECT_GE(bar.Frames().Current, 50);
    EXPECT_EQ(bar.DisplayFrames().AreaEnd, 80);

    bar.MouseMove(-5000, kY);  // against its start
    EXPECT_EQ(bar.Frames().AreaStart, 0);
    EXPECT_EQ(bar.Frames().AreaEnd, 49);
    EXPECT_LE(bar.Frames().Current, 49);
    EXPECT_EQ(bar.StartX(), 13);
    EXPECT_EQ(bar.EndX(), 49 * 2 + 13);
    bar.ButtonUp(-5000);
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kIdle);
}

TEST_F(FrameRangeBar, FewFramesOnAWideBar) {
    FRAME_PARAMS f = Recording();
    f.End = 9;
    f.Total = 10;
    f.AreaStart = 2;
    f.AreaEnd = 5;
    f.Trigger = 0;
    f.Key = 0;
    f.Current = 2;
    Bind(f);
    EXPECT_EQ(bar.FrameWidth(), 20);
    EXPECT_EQ(bar.EndX(), 5 * 20 + 13);
    // The end marker's grip lies one frame width after the end frame.
    const int onEnd = 5 + bar.EndX() + 20 - 1;
    ASSERT_TRUE(bar.ButtonDown(onEnd, kY));
    EXPECT_EQ(bar.GetMode(), FrameRangeBarLogic::kDragEnd);
    bar.ButtonUp(onEnd);
    EXPECT_EQ(bar.Frames().AreaEnd, 5);
}

}  // namespace
}  // namespace kdx::viewer
