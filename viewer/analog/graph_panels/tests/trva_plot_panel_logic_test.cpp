// The TRVA plot panel's rules against a recorded window: tick spacing,
// horizontal scrolling through long recordings, time units, display modes
// with the scale dialog, layout and vertical scrolling, and the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/modal_dialog.h"
#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

namespace kdx::viewer {
namespace {

// Runs the panel's logic without real windows: a fake view keeps scroll bar state and child
// rectangles, and a fake owner logs the calls it receives as text. Each test calls the panel's
// handlers in the order a window would, then compares what the fakes recorded with worked-out
// numbers. The view also answers the panel's questions about client size and thumb positions, so
// its state feeds back into later steps.
struct Placement {
    int x, y, width, height;
    bool shown;
};

// Stands in for the panel's window. Setters store their arguments for the checks, and the position
// getters return what was last stored.
class RecordingView : public TrvaPlotPanelView {
public:
    bool GetClientRect(RECT& rect) const override {
        // With exists false the view reports that there is no window and leaves rect unwritten.
        if (!exists) return false;
        rect = client;
        return true;
    }
    void ShowHScrollBar(bool show) override { hShown = show; }
    void SetHScrollRange(int low, int high) override { hLow = low, hHigh = high; }
    void SetHScrollPos(int position) override { hPos = position; }
    int GetHScrollPos() const override { return hPos; }
    void ShowVScrollBar(bool show) override { vShown = show; }
    // The clamp changes results: when a resize lowers the maximum from 545 to 445, a thumb at 545
    // moves to 445 without a SetVScrollPos call.
    void SetVScrollRange(int low, int high) override {
        vLow = low, vHigh = high;
        vPos = std::max(low, std::min(vPos, high));  // as a scroll bar keeps its thumb inside
    }
    void SetVScrollPos(int position) override { vPos = position; }
    int GetVScrollPos() const override { return vPos; }
    void PlaceChild(int child, int x, int y, int width, int height, bool show) override {
        children[static_cast<size_t>(child)] = {x, y, width, height, show};
    }
    // Shifts the stored rectangles as well as logging dy, so a test can check both the step and
    // where the children end up.
    void ScrollChildren(int dy) override {
        scrolled.push_back(dy);
        for (auto& c : children) c.y += dy;
    }
    void Invalidate() override { ++invalidated; }
    // The script plays the user: it edits the choices in place before the call returns. Without
    // one the dialog leaves them unchanged.
    void RunScaleDialog(GraphScaleChoices& choices) override {
        ++dialogs;
        if (script) script(choices);
    }

    bool exists = true;
    RECT client{0, 0, 601, 400};
    bool hShown = false, vShown = false;
    int hLow = 0, hHigh = 0, hPos = 0, vLow = 0, vHigh = 0, vPos = 0;
    Placement children[5]{};
    std::vector<int> scrolled;
    int invalidated = 0;
    int dialogs = 0;
    std::function<void(GraphScaleChoices&)> script;
};

class RecordingOwner : public TrvaPlotPanelOwner {
public:
    void MoveCursor(int frame, int sample) override {
        calls.push_back("move " + std::to_string(frame) + "." + std::to_string(sample));
    }
    void GoToFrame(int frame) override { calls.push_back("go " + std::to_string(frame)); }
    std::vector<std::string> calls;
};

// The view and owner come before the panel because the panel is constructed with them and must be
// destroyed first.
struct PanelFixture : testing::Test {
    RecordingView view;
    RecordingOwner owner;
    TrvaPlotPanelLogic panel{view, &owner};
};

using TrvaPlotPanelLogicTest = PanelFixture;

TEST_F(TrvaPlotPanelLogicTest, TickSpacingFollowsTheVisibleFrames) {
    struct Case {
        int visible, step, interval;  // frames
    } cases[] = {
        {9, 1, 1},        {10, 1, 2},         {20, 1, 5},          {45, 2, 10},
        {55, 2, 20},      {100, 5, 50},       {250, 10, 100},      {1000, 10, 200},
        {30000, 300, 6000}, {100000, 1000, 20000}, {2500000, 20000, 400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        panel.SetVisibleRange(7, 7 + c.visible - 1);
        for (TQGraphXAxis* axis : {&panel.AnalogXAxis(0), &panel.AnalogXAxis(3), &panel.DigitalXAxis()}) {
            // The axes count samples, ten to a frame. Nine visible frames from frame 7 are frames
            // 7..15, so the axis runs from 70 to 159.
            EXPECT_EQ(axis->Step(), c.step * 10);
            EXPECT_EQ(axis->LabelInterval(), c.interval * 10);
            EXPECT_EQ(axis->Minimum(), 70);
            EXPECT_EQ(axis->Maximum(), (7 + c.visible - 1) * 10 + 9);
            EXPECT_EQ(axis->Origin(), 70);
        }
    }
    int first = 0, last = 0;
    panel.GetVisibleRange(&first, &last);
    EXPECT_EQ(first, 7);
    // The last case is still in force: 7 + 2500000 - 1.
    EXPECT_EQ(last, 2500006);
}

TEST_F(TrvaPlotPanelLogicTest, HorizontalScrollingThroughALongRecording) {
    panel.OnInitDialog();
    panel.SetTrvaData(nullptr, 0, 99999, 60);
    panel.SetVisibleRange(0, 511);
    // There are 100000 - 512 = 99488 possible first frames, but the scroll range stops at 30000,
    // so one scroll unit stands for 99488 / 30000 = 3.3163 frames.
    EXPECT_EQ(panel.ScrollLimit(), 30000);
    EXPECT_NEAR(panel.ScrollScale(), 3.3163, 1e-4);
    EXPECT_EQ(view.hHigh, 30000);

    panel.OnHScroll(SB_THUMBPOSITION, 30000);  // the last 512 frames
    int first = 0, last = 0;
    panel.GetVisibleRange(&first, &last);
    EXPECT_EQ(first, 99488);
    EXPECT_EQ(last, 99999);
    EXPECT_EQ(view.hPos, 30000);
    panel.OnHScroll(SB_PAGERIGHT, 0);  // clamped at the end
    EXPECT_EQ(view.hPos, 30000);
    panel.OnHScroll(SB_THUMBTRACK, 15000);
    panel.GetVisibleRange(&first, &last);
    // Half of the scroll range gives 15000 x 3.3163, which is frame 49744.
    EXPECT_EQ(first, 49744);

    // A short recording scrolls frame by frame.
    panel.SetTrvaData(nullptr, 10, 1009, 60);
    panel.SetVisibleRange(10, 109);
    // 1000 frames less the 100 visible leave 900 positions, below the cap, so one unit is one
    // frame.
    EXPECT_EQ(panel.ScrollLimit(), 900);
    EXPECT_EQ(panel.ScrollScale(), 1.0);
    EXPECT_EQ(view.hPos, 0);
    panel.OnHScroll(SB_PAGERIGHT, 0);
    panel.OnHScroll(SB_LINERIGHT, 0);
    panel.GetVisibleRange(&first, &last);
    // The page and line steps together move the view by 23 frames, counted from the recording's
    // first frame 10.
    EXPECT_EQ(first, 33);
    EXPECT_EQ(last, 132);
    // The second page left would pass the start and stops at 0.
    panel.OnHScroll(SB_PAGELEFT, 0);
    panel.OnHScroll(SB_PAGELEFT, 0);
    EXPECT_EQ(view.hPos, 0);

    panel.SetHideHScroll(1);  // the owner's All mode
    panel.SetVisibleRange(10, 1009);
    EXPECT_FALSE(view.hShown);
}

TEST_F(TrvaPlotPanelLogicTest, TimeUnitsCountFromTheTrigger) {
    panel.SetTrvaData(nullptr, 0, 999, 1000);
    panel.SetVisibleRange(95, 103);  // nine frames: every frame labelled
    panel.SetTriggerFrame(100);
    panel.SetHUnit(2);  // frames, without 0
    const TQGraphXAxis& axis = panel.AnalogXAxis(1);
    // Sample 1000 is the trigger frame 100, labelled 1; sample 990 lies in the frame before it,
    // labelled -1. Sample 1500 is 50 frames after the trigger and so reads 51.
    EXPECT_EQ(axis.LabelText(1000), "1");
    EXPECT_EQ(axis.LabelText(990), "-1");
    EXPECT_EQ(axis.LabelText(1500), "51");
    EXPECT_EQ(panel.DigitalXAxis().LabelText(1000), "1");
    panel.SetHUnit(0);  // seconds at 1000 frames a second
    // Time has no gap at the trigger: 50 frames at 1000 a second are 0.05 seconds.
    EXPECT_EQ(axis.LabelText(1500), "0.05000");
    panel.SetHUnit(1);  // milliseconds
    EXPECT_EQ(axis.LabelText(1500), "50.00000");
    EXPECT_EQ(axis.LabelText(0), "-100.00000");
    panel.SetHUnit(7);  // stored, nothing else changes
    EXPECT_EQ(axis.LabelText(1500), "50.00000");

    panel.SetVScale(2);
    panel.AnalogYAxis(3).SetOrientation(TQGRAPH_VERTICAL);  // as the frame draws it
    EXPECT_EQ(panel.AnalogYAxis(3).Minimum(), -1000);
    EXPECT_EQ(panel.AnalogYAxis(3).Maximum(), 1000);
    // The axis works in hundredths, so 500 is labelled 5.00.
    EXPECT_EQ(panel.AnalogYAxis(3).LabelText(500), "5.00");
    // An unknown scale number keeps the previous limits.
    panel.SetVScale(9);
    EXPECT_EQ(panel.AnalogYAxis(3).Maximum(), 1000);
}

TEST_F(TrvaPlotPanelLogicTest, ScaleDialogHidesChannelsInMultiModeOnly) {
    panel.OnInitDialog();
    EXPECT_TRUE(panel.Combined());
    EXPECT_EQ(panel.AnalogFrame(0).SourceCount(), 4);
    EXPECT_EQ(panel.DigitalFrame().SourceCount(), 6);

    view.script = [](GraphScaleChoices& c) { c.showB = 0; };
    EXPECT_TRUE(panel.OnRightButtonUp(true));
    EXPECT_EQ(view.dialogs, 1);
    // Starts as 1 so that the 0 expected below can only come from GetVisible.
    BOOL visible = 1;
    panel.AnalogSource(1).GetVisible(&visible);
    EXPECT_EQ(visible, 0);
    panel.AnalogSource(0).GetVisible(&visible);
    EXPECT_EQ(visible, 1);

    panel.SetDisplayMode(0);  // Separate: one plot each, all shown
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.AnalogFrame(i).SourceCount(), 1);
        panel.AnalogSource(i).GetVisible(&visible);
        EXPECT_EQ(visible, 1);
    }
    EXPECT_TRUE(panel.OnRightButtonUp(true));  // swallowed, no dialog
    EXPECT_EQ(view.dialogs, 1);
    EXPECT_FALSE(panel.OnRightButtonUp(false));  // not over a plot window

    panel.SetDisplayMode(1);
    EXPECT_EQ(panel.AnalogFrame(0).SourceCount(), 4);
    EXPECT_EQ(panel.AnalogFrame(1).SourceCount(), 0);
    // The hidden channel was remembered while Separate mode showed every channel.
    panel.AnalogSource(1).GetVisible(&visible);
    EXPECT_EQ(visible, 0);

    // Destroyed in Separate mode, the panel comes back in Multi mode with
    // every channel shown and no plot left twice.
    panel.SetDisplayMode(0);
    panel.OnDestroy();
    panel.OnInitDialog();
    EXPECT_TRUE(panel.Combined());
    EXPECT_EQ(panel.AnalogFrame(0).SourceCount(), 4);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(panel.AnalogFrame(i).SourceCount(), 0);
    EXPECT_EQ(panel.DigitalFrame().SourceCount(), 6);
    panel.AnalogSource(1).GetVisible(&visible);
    EXPECT_EQ(visible, 1);
}

TEST_F(TrvaPlotPanelLogicTest, LayoutAndVerticalScrolling) {
    panel.OnInitDialog();
    panel.OnSize();  // the owner places the panel
    // Drops scroll steps logged during set-up, so the list compared later holds only those of this
    // test.
    view.scrolled.clear();
    const Placement& first = view.children[0];
    EXPECT_EQ((std::vector<int>{first.x, first.y, first.width, first.height}),
              (std::vector<int>{0, 0, 600, 189}));
    EXPECT_TRUE(first.shown);
    EXPECT_FALSE(view.children[1].shown);
    EXPECT_EQ(view.children[4].y, 190);
    EXPECT_TRUE(view.children[4].shown);
    EXPECT_FALSE(view.vShown);  // 378 fits into 400

    panel.SetDisplayMode(0);
    // Five plots are counted at 189 each, 945 in all, less the client height of 400.
    EXPECT_EQ(panel.VerticalOverflow(), 545);
    EXPECT_TRUE(view.vShown);
    EXPECT_EQ(view.vHigh, 545);
    EXPECT_EQ(view.children[3].y, 570);
    EXPECT_EQ(view.children[4].y, 760);

    // The horizontal scroll codes have the same values as the vertical ones, so SB_LINERIGHT is
    // line down and SB_PAGELEFT is page up.
    panel.OnVScroll(SB_LINERIGHT, 0);  // line down
    EXPECT_EQ(view.vPos, 3);
    panel.OnVScroll(SB_PAGELEFT, 0);  // page up: only back to 0
    EXPECT_EQ(view.vPos, 0);
    panel.OnVScroll(SB_THUMBTRACK, 10000);
    EXPECT_EQ(view.vPos, 545);
    // The steps are differences of thumb positions with the sign turned: 0 to 3, 3 to 0, then 0 to
    // 545. The page up moved only 3 because it met the top.
    EXPECT_EQ(view.scrolled, (std::vector<int>{-3, 3, -545}));
    EXPECT_EQ(view.children[0].y, -545);

    // A resize lays the windows out again and keeps the scroll position.
    view.client = RECT{0, 0, 801, 500};
    panel.OnSize();
    EXPECT_EQ(view.children[0].width, 800);
    // The same 945 less the new height of 500.
    EXPECT_EQ(panel.VerticalOverflow(), 445);
    EXPECT_EQ(view.vPos, 445);
    EXPECT_EQ(view.children[0].y, -445);
    // The layout position 760 is shifted by the kept scroll position, so the children and the
    // thumb agree after a resize.
    EXPECT_EQ(view.children[4].y, 760 - 445);
}

TEST_F(TrvaPlotPanelLogicTest, DraggingAndReleasingOverAPlotReportToTheOwner) {
    std::vector<TRVA_PARAMS> records(50);
    for (auto& r : records) r = TRVA_PARAMS{};
    panel.OnInitDialog();
    panel.SetTrvaData(records.data(), 0, 49, 60);
    panel.SetVScale(0);
    panel.SetVisibleRange(0, 49);  // 500 samples over 500 columns
    // Column 80 + 237 is frame 23, sample 7.
    panel.OnMouseMove(true, 80 + 237, 60);
    panel.OnMouseMove(false, 80 + 240, 60);  // other buttons held: nothing
    // A release reports the frame only: sample 301 lies in frame 30.
    panel.OnLeftButtonUp(80 + 301, 60);
    panel.OnLeftButtonUp(10, 60);  // left of the plot
    // Exactly two calls, which shows that the move without the left button and the release at
    // column 10 reached no one.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"move 23.7", "go 30"}));
}

}  // namespace
}  // namespace kdx::viewer
