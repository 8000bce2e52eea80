// The pixel-defects tool's rules over a recording host: the magnifier's
// window, list editing, and the camera exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tests/support/temp_folder.h"
#include "viewer/setup/pixel_defects_dlg_logic.h"
#include "viewer/shell/ui_services.h"

namespace {

using namespace kdx::viewer;

TEST(MagnifierWindow, SourceWindowAndCursorCell) {
    struct Case {
        int x, y, w, h;
        int xs, ys, cx, cy;
    };
    const Case cases[] = {
        {0, 0, 1280, 1024, 0, 1024 - 15, 0, 0},            // top-left corner
        {1279, 1023, 1280, 1024, 1280 - 15, 0, 14, 14},    // last column and row
        {1020, 500, 1280, 1024, 1013, 1024 - 508, 7, 7},   // middle cell
        {3, 1020, 1280, 1024, 0, 0, 3, 11},                 // near left and bottom edges
        {-4, -2, 640, 480, 0, 480 - 15, 0, 0},              // outside: clamped
        {5, 5, 10, 10, 0, 0, 10, 10},                       // image smaller than the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " in " << c.w << "x" << c.h);
        const MagnifierWindow m = ComputeMagnifierWindow(c.x, c.y, c.w, c.h);
        EXPECT_EQ(m.xs, c.xs);
        EXPECT_EQ(m.ys, c.ys);
        EXPECT_EQ(m.cx, c.cx);
        EXPECT_EQ(m.cy, c.cy);
    }
    const MagnifierWindow origin = ComputeMagnifierWindow(0, 0, 1280, 1024);
    EXPECT_EQ(origin.Left(), -1);
    EXPECT_EQ(origin.Right(), 6);
    const MagnifierWindow last = ComputeMagnifierWindow(1279, 1023, 1280, 1024);
    EXPECT_EQ(last.Left(), 83);
    EXPECT_EQ(last.Bottom(), 90);
}

class RecordingHost : public PixelDefectsHost {
public:
    bool CameraReady(int camera) override { return camera == 1; }
    int DeviceType(int) override { return deviceType; }
    int GetProperty(int, int) override { return correction; }
    void SetProperty(int, int id, int value) override {
        if (id == kDefectCorrectionProperty) correction = value;
    }
    void GetDefectList(int, int32_t& count, uint32_t* points, int capacity) override {
        // A module that reports more than it may write.
        std::copy_n(camera.begin(), std::min<size_t>(camera.size(), static_cast<size_t>(capacity)), points);
        count = reportedCount != kNoReport ? reportedCount : static_cast<int32_t>(camera.size());
    }
    void SetDefectList(int, int32_t count, const uint32_t* points) override { camera.assign(points, points + count); }
    bool IsLiveRunning(int) override { return live; }
    void SetLive(int, bool run) override {
        live = run;
        liveChanges++;
    }
    void RunCameraWait(int, const std::string& caption, const std::string&) override { waits.push_back(caption); }
    void ViewToolCursor(bool, bool, bool shown, bool) override { toolCursor = shown; }
    void ViewShowMarks(bool show) override { marks = show; }
    void ViewSetDefectPoints(const std::vector<uint32_t>& points) override { viewPoints = points; }
    void ViewSetCursorPos(int x, int y) override { cursorPos = PackDefectPoint(x, y); }
    MessageBoxService& Boxes() override { return boxes; }

    int deviceType = 20;
    int correction = 0;
    static constexpr int32_t kNoReport = INT32_MIN;
    int32_t reportedCount = kNoReport;
    std::vector<uint32_t> camera;
    bool live = true;
    int liveChanges = 0;
    std::vector<std::string> waits;
    bool toolCursor = false;
    bool marks = false;
    std::vector<uint32_t> viewPoints;
    uint32_t cursorPos = 0;
    ScriptedMessageBox boxes;
};

TEST(PixelDefectsLogic, BindingReadsTheListWhenCorrectionIsOn) {
    RecordingHost host;
    host.correction = 1;
    host.camera = {PackDefectPoint(1, 2), PackDefectPoint(3, 4)};
    PixelDefectsLogic tool(host);
    EXPECT_EQ(tool.SetCamera(1), 0) << "not initialised";
    tool.Initialize();
    EXPECT_TRUE(tool.Bound());
    EXPECT_TRUE(tool.CorrectionOn());
    EXPECT_EQ(tool.Points(), host.camera);
    EXPECT_EQ(host.viewPoints, host.camera);
    EXPECT_TRUE(host.toolCursor);
    EXPECT_TRUE(host.live) << "live view restarted";
    EXPECT_EQ(tool.SetCamera(2), 0);
    EXPECT_FALSE(tool.Bound());
    tool.OnAdd();
    EXPECT_EQ(tool.Points().size(), 2u) << "commands do nothing without a camera";
}

TEST(PixelDefectsLogic, ReadTakesNoMoreThanTheListHolds) {
    RecordingHost host;
    PixelDefectsLogic tool(host);
    tool.Initialize();
    host.camera.assign(kMaxDefectPoints, PackDefectPoint(5, 5));
    for (int32_t reported : {100000, -7}) {
        host.reportedCount = reported;
        EXPECT_EQ(tool.ReadDefectList(), 1);
        EXPECT_EQ(tool.Points().size(), reported > 0 ? static_cast<size_t>(kMaxDefectPoints) : 0u);
    }
}

TEST(PixelDefectsLogic, AddDeleteAndTheirButtons) {
    RecordingHost host;
    PixelDefectsLogic tool(host);
    tool.Initialize();
    EXPECT_FALSE(tool.Enabled(kIdPdDelete));
    for (int i = 0; i < 3; ++i) {
        tool.SetCursor(i, 10 * i);
        tool.OnAdd();
    }
    EXPECT_TRUE(tool.Enabled(kIdPdDelete));
    EXPECT_TRUE(tool.Enabled(kIdPdDeleteAll));
    EXPECT_EQ(tool.OnDelete(-1), -1);
    EXPECT_EQ(tool.OnDelete(1), 1);
    EXPECT_EQ(tool.Points(), (std::vector<uint32_t>{PackDefectPoint(0, 0), PackDefectPoint(2, 20)}));
    EXPECT_EQ(host.viewPoints, tool.Points());
    EXPECT_EQ(tool.OnDelete(1), 0) << "the new last row";
    EXPECT_EQ(tool.OnDelete(5), -1) << "past the list";
    EXPECT_EQ(tool.OnDelete(0), -1);
    EXPECT_FALSE(tool.Enabled(kIdPdDelete));

    for (int i = 0; i < kMaxDefectPoints; ++i) tool.OnAdd();
    EXPECT_TRUE(host.boxes.Boxes().empty());
    tool.OnAdd();
    ASSERT_EQ(host.boxes.Boxes().size(), 1u);
    EXPECT_EQ(host.boxes.Boxes()[0].text, "No more add point.");
    EXPECT_EQ(tool.Points().size(), static_cast<size_t>(kMaxDefectPoints));
    tool.OnDeleteAll();
    EXPECT_TRUE(tool.Points().empty());
    EXPECT_TRUE(host.viewPoints.empty());
    EXPECT_FALSE(tool.Enabled(kIdPdDeleteAll));
}

TEST(PixelDefectsLogic, WriteWaitsOnlyForSlowStoringCameras) {
    for (int type : {20, 33, 34}) {
        SCOPED_TRACE(type);
        RecordingHost host;
        host.deviceType = type;
        PixelDefectsLogic tool(host);
        tool.Initialize();
        tool.SetCursor(7, 8);
        tool.OnAdd();
        tool.OnRegWrite();
        EXPECT_EQ(host.camera, tool.Points());
        EXPECT_EQ(host.waits.size(), type == 20 ? 0u : 1u);
        EXPECT_EQ(host.boxes.Boxes().back().text, "Data Wrote OK.");
        EXPECT_TRUE(host.live);
    }
}

TEST(PixelDefectsLogic, ReadErrorWithoutCameraEmptiesTheList) {
    RecordingHost host;
    host.camera = {PackDefectPoint(9, 9)};
    PixelDefectsLogic tool(host);
    tool.Initialize();
    tool.OnRegRead();
    EXPECT_EQ(host.boxes.Boxes().back().text, "Data Read OK.");
    EXPECT_TRUE(tool.Enabled(kIdPdRegWrite));
    tool.SetCamera(3);
    tool.OnRegRead();
    EXPECT_EQ(host.boxes.Boxes().back().text, "Data Read Error!.");
    EXPECT_TRUE(tool.Points().empty());
    EXPECT_FALSE(tool.Enabled(kIdPdRegWrite));
}

TEST(PixelDefectsLogic, FilesRoundTripThroughTheTool) {
    kdx::test::TempFolder dir("pixel-defects");
    RecordingHost host;
    PixelDefectsLogic tool(host);
    tool.Initialize();
    tool.SetCursor(11, 12);
    tool.OnAdd();
    std::tm now{};
    tool.OnCsvSave(dir / "i.csv", now);
    tool.OnFileSave(dir / "d.csv");
    tool.OnDeleteAll();
    tool.OnCsvOpen(dir / "i.csv");
    EXPECT_EQ(tool.Points(), (std::vector<uint32_t>{PackDefectPoint(11, 12)}));
    EXPECT_EQ(host.viewPoints, tool.Points());
    tool.OnCsvOpen(dir / "missing.csv");
    EXPECT_EQ(tool.Points().size(), 1u);
    std::vector<std::string> texts;
    for (const auto& b : host.boxes.Boxes()) texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"File Saved.", "File Saved.", "File Read OK.", "File Open Error!"}));
}

TEST(PixelDefectsLogic, Readouts) {
    EXPECT_EQ(PixelDefectsLogic::RowNumber(0), "00001");
    EXPECT_EQ(PixelDefectsLogic::PointText(3, 40), "( 3, 40 )");
    EXPECT_EQ(PixelDefectsLogic::ValueText(0x00FF0A01), "R:255 G:010 B:001");
    EXPECT_EQ(PixelDefectsLogic::Value16Text(1023, 0x10005, 7), "R:1023 G:0005 B:0007");
}

}  // namespace
