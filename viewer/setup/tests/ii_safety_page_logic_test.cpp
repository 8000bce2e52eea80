// The SAFETY page of the I.I. options sheet over the recording host: the
// enabling rules, bands, edge steps, mouse picks and Cancel's restore.
#include "viewer/setup/ii_safety_page_logic.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/setup/tests/ii_recording_host.h"

namespace kdx::viewer {
namespace {

// Drives the safety page's rules without widgets: a recording host supplies the settings and keeps
// the views and edges it is handed, while bar, sheet and page logic run for real on top of it. The
// page works on the bar's camera, number 2 here, so settings and areas sit at index 1 while the
// host's views are looked up by 2. An edge change goes from the page straight into the host's
// settings, and the sheet's Cancel or Ok later undoes or confirms it. Settings must be filled in
// before the bar loads, and the page attached before the sheet adds its pages.
class IISafety : public ::testing::Test {
protected:
    void SetUp() override {
        host_.params.RecordRate = 1000;
        host_.settings.IIPowerEnable = 1;
        host_.settings.Area[1] = 1;
        host_.settings.Rate[1] = 10;
        host_.settings.AreaRect[1] = RECT{1020, 100, 1024, 200};
        host_.settings.IIPowerValue1 = 15;
        bar_.Initialize();
        bar_.LoadIIParams();
        bar_.UpdateFromCamera();
        sheet_.AttachSafety(&page_);
        sheet_.AddPages(2);
        ASSERT_TRUE(sheet_.InitDialog());
        page_.Open();
        ASSERT_TRUE(page_.Opened());
    }

    // Declaration order matters: bar, sheet and page each keep working on the objects declared
    // above them, so those have to be built first and destroyed last.
    RecordingHost host_;
    IIControlBarLogic bar_{host_};
    IIOptionsSheetLogic sheet_{host_, bar_};
    IISafetyPageLogic page_{host_, bar_, sheet_};
};

TEST_F(IISafety, EnablingFollowsTheSwitches) {
    // The setting holds tenths: IIPowerValue1 = 15 from SetUp shows as 1.5.
    EXPECT_DOUBLE_EQ(page_.factors[0], 1.5);
    page_.SetCheck(kIdSafetyLock, true);
    // The four factor edits are addressed by consecutive ids starting at kIdSafetyFactor1. The
    // lock greys just these, and the loop below shows that base, rate and area stay usable.
    for (int id = kIdSafetyFactor1; id < kIdSafetyFactor1 + 4; ++id) EXPECT_FALSE(page_.Enabled(id));
    for (int id : {kIdSafetyBase, kIdSafetyAreaRate, kIdSafetyAreaSpec, kIdSafetySelectLine, kIdSafetyLeft})
        EXPECT_TRUE(page_.Enabled(id)) << id;
    page_.SetCheck(kIdSafetyEnable, false);
    for (int id : {kIdSafetyBase, kIdSafetyAreaRate, kIdSafetyLock, kIdSafetyAreaSpec, kIdSafetyChangeMouse,
                   kIdSafetyLineWidth, kIdSafetyLeft, kIdSafetyTopSpin, kIdSafetyFactor1})
        EXPECT_FALSE(page_.Enabled(id)) << id;
    EXPECT_TRUE(page_.Enabled(kIdSafetyEnable));
    EXPECT_FALSE(host_.views[2].second);  // the area is no longer marked
}

TEST_F(IISafety, BandsStayInsideTheSensor) {
    // The stored area starts at 1020, and 1020 + 16 = 1036 would leave the 1024-pixel sensor, so
    // the band is pushed back to 1008..1024 and spans the full height.
    page_.lineWidth = 16;
    page_.SelectLine(1);
    EXPECT_EQ(page_.left, 1008);
    EXPECT_EQ(page_.right, 1024);
    EXPECT_EQ(page_.top, 0);
    EXPECT_EQ(page_.bottom, 1024);
    EXPECT_FALSE(page_.Enabled(kIdSafetyTop));
    EXPECT_TRUE(page_.Enabled(kIdSafetyLineWidth));
    EXPECT_FALSE(page_.SetLineWidthText("2000"));  // wider than the sensor
    EXPECT_EQ(page_.lineWidth, 16);
    EXPECT_FALSE(page_.SetLineWidthText("-3"));
    // Left and Right subtract the step where Top and Bottom add it. In band mode both vertical
    // edges travel together: 1008 - 100 = 908 and 1024 - 100 = 924.
    page_.StepEdge(IIAreaEdge::Left, 100);  // the band moves left by the negated step
    EXPECT_EQ(page_.left, 908);
    EXPECT_EQ(page_.right, 924);
    EXPECT_EQ(host_.settings.AreaRect[1].left, 908);

    page_.SelectLine(0);
    page_.left = 500;
    page_.right = 510;
    // Nine steps take right from 510 to 501, one pixel past left at 500. The other eleven must
    // change nothing, since the area may not become empty.
    for (int i = 0; i < 20; ++i) page_.StepEdge(IIAreaEdge::Right, 1);  // right steps down
    EXPECT_EQ(page_.right, 501);
    page_.StepEdge(IIAreaEdge::Bottom, 5000);
    EXPECT_EQ(page_.bottom, 1024);
}

TEST_F(IISafety, TypedEdgesAreClampedAsSpinsAre) {
    // Stored area of camera 2: 1020,100 - 1024,200 on a 1024 x 1024 sensor.
    EXPECT_FALSE(sheet_.PrevEnabled());
    // Accepted means the text was a valid number, not that something changed, so the call returns
    // true while Prev stays disabled.
    EXPECT_TRUE(page_.SetEdgeText(IIAreaEdge::Left, "1020"));  // unchanged: nothing to apply
    EXPECT_FALSE(sheet_.PrevEnabled());

    struct Case {
        int line, lineWidth;  // 0 no band, 1 vertical, 2 horizontal
        IIAreaEdge edge;
        const char* text;
        bool accepted;
        RECT before, after;
    };
    const RECT start{500, 100, 600, 200};
    // A free edge is held between the sensor border and one pixel from its opposite edge, so Left
    // 700 against right 600 gives 599. A number too large for 32 bits is clamped the same way, but
    // empty or non-integer text is refused. For a band the width is kept: Right 10 with width 16
    // would put left at -6, so the band becomes 0..16, and Bottom 2000 with width 8 ends as
    // 1016..1024.
    const Case cases[] = {
        {0, 0, IIAreaEdge::Left, "10", true, start, {10, 100, 600, 200}},
        {0, 0, IIAreaEdge::Right, "5000", true, start, {500, 100, 1024, 200}},
        {0, 0, IIAreaEdge::Left, "700", true, start, {599, 100, 600, 200}},  // past Right: one short of it
        {0, 0, IIAreaEdge::Right, "20", true, start, {500, 100, 501, 200}},
        {0, 0, IIAreaEdge::Top, "300", true, start, {500, 199, 600, 200}},
        {0, 0, IIAreaEdge::Bottom, "4096", true, start, {500, 100, 600, 1024}},
        {0, 0, IIAreaEdge::Left, "-5", true, start, {0, 100, 600, 200}},
        {0, 0, IIAreaEdge::Top, "99999999999", true, start, {500, 199, 600, 200}},
        {0, 0, IIAreaEdge::Left, "", false, start, start},
        {0, 0, IIAreaEdge::Bottom, "12x", false, start, start},
        {0, 0, IIAreaEdge::Right, "550.5", false, start, start},
        // A band moves whole and stays on the sensor.
        {1, 16, IIAreaEdge::Left, "1020", true, {500, 0, 516, 1024}, {1008, 0, 1024, 1024}},
        {1, 16, IIAreaEdge::Right, "10", true, {500, 0, 516, 1024}, {0, 0, 16, 1024}},
        {1, 16, IIAreaEdge::Right, "300", true, {500, 0, 516, 1024}, {284, 0, 300, 1024}},
        {2, 8, IIAreaEdge::Top, "5", true, {0, 500, 1024, 508}, {0, 5, 1024, 13}},
        {2, 8, IIAreaEdge::Bottom, "2000", true, {0, 500, 1024, 508}, {0, 1016, 1024, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " line " + std::to_string(c.line));
        page_.selectLine = c.line;
        page_.lineWidth = c.lineWidth;
        page_.left = c.before.left;
        page_.top = c.before.top;
        page_.right = c.before.right;
        page_.bottom = c.before.bottom;
        // The stored area is seeded along with the page's fields, so that a refused text is
        // compared with its own row's start and not with what the previous row stored.
        host_.settings.AreaRect[1] = c.before;
        EXPECT_EQ(page_.SetEdgeText(c.edge, c.text), c.accepted);
        EXPECT_EQ(page_.left, c.after.left);
        EXPECT_EQ(page_.top, c.after.top);
        EXPECT_EQ(page_.right, c.after.right);
        EXPECT_EQ(page_.bottom, c.after.bottom);
        // An applied edge is stored at once and shown on the camera view.
        EXPECT_EQ(host_.settings.AreaRect[1].left, c.after.left);
        EXPECT_EQ(host_.settings.AreaRect[1].bottom, c.after.bottom);
        // A refused text is not expected to reach the view, which may still show an earlier row's
        // area, so the view is checked for accepted rows alone.
        if (c.accepted) {
            EXPECT_EQ(host_.views[2].first.right, c.after.right);
        }
    }
    EXPECT_TRUE(sheet_.PrevEnabled());
}

TEST_F(IISafety, MousePickStashesThePageAndReopensWithIt) {
    page_.SetBase(12);
    ASSERT_TRUE(page_.SetAreaRateText("55"));
    // The refused 101 must leave the 55 in place, which the reopened page shows further down.
    EXPECT_FALSE(page_.SetAreaRateText("101"));
    page_.PickWithMouse(false);
    EXPECT_EQ(sheet_.PendingPick(), 1);
    EXPECT_EQ(bar_.safetyPickPending, 1);
    // With a pick pending, Cancel skips its usual restore. The 12 and 55 entered above have to
    // survive it, although they were never confirmed with OK.
    sheet_.Cancel();  // the sheet closes for the pick: nothing restored
    // The camera window stores the picked area and reopens the sheet.
    host_.settings.AreaRect[1] = RECT{10, 20, 30, 40};
    // A second sheet and page share just the host and the bar with the first pair, so the entered
    // values can reach them through those two alone. Opening the page also clears the bar's
    // pending pick, so the stashed values are used once.
    IIOptionsSheetLogic reopened(host_, bar_);
    IISafetyPageLogic page(host_, bar_, reopened);
    reopened.AttachSafety(&page);
    reopened.AddPages(2);
    ASSERT_TRUE(reopened.InitDialog());
    page.Open();
    EXPECT_EQ(page.base, 12);
    EXPECT_EQ(page.areaRate, 55);
    EXPECT_EQ(page.left, 10);
    EXPECT_EQ(page.bottom, 40);
    // The picked area has not been applied yet, so Prev is available at once without an edit.
    EXPECT_TRUE(reopened.PrevEnabled());
    EXPECT_EQ(bar_.safetyPickPending, 0);

    // OK hands the typed edges to the camera window and keeps the values.
    reopened.Ok();
    ASSERT_EQ(host_.typedEdges.size(), 1u);
    EXPECT_EQ(host_.typedEdges[0].right, 30);
    EXPECT_EQ(host_.settings.IIPowerBase, 12);
    EXPECT_EQ(host_.settings.Rate[1], 55);
}

TEST_F(IISafety, CancelRestoresTheAreasFromBeforeTheSheet) {
    // The step is written to the settings immediately (100 + 10 = 110), so Cancel has to put the
    // old area back and cannot simply drop the page's values. No pick is pending here, unlike in
    // the test above.
    page_.StepEdge(IIAreaEdge::Top, 10);
    EXPECT_EQ(host_.settings.AreaRect[1].top, 110);
    page_.SetBase(-20);
    sheet_.Cancel();
    EXPECT_EQ(host_.settings.AreaRect[1].top, 100);
    EXPECT_EQ(host_.settings.IIPowerBase, 0);
}

}  // namespace
}  // namespace kdx::viewer
