// The main window's devices: the CONTEC board opened for the piezo bar when
// its library was found, the kind of board opened last, the pixel-defects
// tool's readouts, the piezo bar's forwarders and the About box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "viewer/shell/aux_bars.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::ProcessEventsUntil;
namespace cmd = kdx::viewer::cmd;

struct DeviceBoardLog {
    std::vector<std::string> calls;
};

class ScriptedBoard : public kdx::viewer::CKDXAnalogBoard {
public:
    // autoSetup is read at each setup, so a test can change it.
    ScriptedBoard(DeviceBoardLog& log, std::string name, bool opens, const bool& autoSetup)
        : log_(log), name_(std::move(name)), opens_(opens), autoSetup_(autoSetup) {}
    ~ScriptedBoard() override { log_.calls.push_back("delete " + name_); }
    BOOL Open() override {
        log_.calls.push_back("open " + name_);
        return opens_;
    }
    void Close() override { log_.calls.push_back("close " + name_); }
    BOOL Setup() override { return TRUE; }
    BOOL AutoSetup() override {
        log_.calls.push_back("auto " + name_);
        return autoSetup_;
    }
    int SaveWaveDataFiles(const std::string&, const std::string&, int, int, int, int) override { return 1; }

private:
    DeviceBoardLog& log_;
    std::string name_;
    bool opens_;
    const bool& autoSetup_;
};

void SetOpenedBoard(CKDXApp& app, int kind) {
    KdxSettings settings = app.GetSettings();
    settings.OpendAnalogBoard = kind;
    app.SetSettings(settings);
}

TEST(MainFrameDevices, ContecBoardForThePiezoBar) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CKDXApp& app = running.app;
    CMainFrame* frame = app.GetMainFrame();

    DeviceBoardLog log;
    bool opens = true, autoSetup = true;
    kdx::viewer::AnalogBoardServices services;
    services.runOpenDialog = [](kdx::viewer::AnalogBoardChoice& choice) {
        choice.kind = kdx::viewer::kInterfaceBoard;
        choice.boardCount = 5;  // more than the names it chose
        choice.names = {"IF0", "IF1"};
        return true;
    };
    services.create = [&](const kdx::viewer::AnalogBoardChoice& choice) {
        EXPECT_LE(static_cast<size_t>(choice.boardCount), choice.names.size());
        return std::make_unique<ScriptedBoard>(log, choice.kind == kdx::viewer::kContecBoard ? choice.names.at(0)
                                                                                            : "interface",
                                               opens, autoSetup);
    };
    frame->SetAnalogBoardServices(services);

    // An Interface board opened through the menu is remembered as the kind
    // opened last.
    SetOpenedBoard(app, 0);
    const auto setFound = [&app](int kinds) {
        KdxSettings found = app.GetSettings();
        found.AvailableAnalogBoards = kinds;
        app.SetSettings(found);
    };
    setFound(kdx::viewer::kInterfaceBoard);
    ASSERT_TRUE(frame->Router().Execute(cmd::kBoardOpen));
    EXPECT_EQ(frame->OpenAnalogBoardKind(), kdx::viewer::kInterfaceBoard);
    EXPECT_EQ(app.GetSettings().OpendAnalogBoard, kdx::viewer::kInterfaceBoard);
    // No CONTEC library found at start-up: refused, whatever was opened
    // last, and the open board stays.
    for (int last : {kdx::viewer::kInterfaceBoard, kdx::viewer::kContecBoard}) {
        SetOpenedBoard(app, last);
        log.calls.clear();
        EXPECT_FALSE(frame->OpenContecBoardAuto());
        EXPECT_TRUE(log.calls.empty());
        EXPECT_EQ(frame->OpenAnalogBoardKind(), kdx::viewer::kInterfaceBoard);
    }

    // The CONTEC library found, an Interface board opened last: the other
    // board is closed, "AIO000" opened and set up; the kind opened last
    // from the menu stays.
    SetOpenedBoard(app, kdx::viewer::kInterfaceBoard);
    setFound(kdx::viewer::kInterfaceBoard | kdx::viewer::kContecBoard);
    EXPECT_TRUE(frame->OpenContecBoardAuto());
    EXPECT_EQ(log.calls, std::vector<std::string>(
                             {"close interface", "delete interface", "open AIO000", "auto AIO000"}));
    EXPECT_EQ(frame->OpenAnalogBoardKind(), kdx::viewer::kContecBoard);
    EXPECT_EQ(app.GetSettings().OpendAnalogBoard, kdx::viewer::kInterfaceBoard);
    // Already open: only the setup runs again, and its failure is reported.
    log.calls.clear();
    autoSetup = false;
    ScriptedBoard* kept = static_cast<ScriptedBoard*>(frame->GetAnalogBoard());
    EXPECT_FALSE(frame->OpenContecBoardAuto());
    EXPECT_EQ(frame->GetAnalogBoard(), kept);
    EXPECT_EQ(log.calls, std::vector<std::string>({"auto AIO000"}));

    // A board that does not open is not kept.
    ASSERT_TRUE(frame->Router().Execute(cmd::kBoardClose));
    log.calls.clear();
    opens = false;
    EXPECT_FALSE(frame->OpenContecBoardAuto());
    EXPECT_EQ(log.calls, std::vector<std::string>({"open AIO000", "delete AIO000"}));
    EXPECT_EQ(frame->GetAnalogBoard(), nullptr);
    EXPECT_EQ(frame->OpenAnalogBoardKind(), 0);
}

TEST(MainFrameDevices, PiezoBarForwardersAndAbout) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* frame = running.app.GetMainFrame();
    CKDXPiezoBar* bar = frame->GetPiezoBar();
    ASSERT_EQ(running.app.GetSettings().PiezoBoardPresent, 0);
    // The File Viewer page's activation at start-up leaves the bar cleared
    // (no recording shown); a run state enables it.
    bar->SetState(1);
    ASSERT_TRUE(bar->ControlsEnabled());
    // Without the D/A board no slot is chosen; the controls go off.
    frame->SelectPiezoSettings(2);
    EXPECT_EQ(bar->GetSelectedSettings(), 0);
    EXPECT_FALSE(bar->ControlsEnabled());
    KdxSettings settings = running.app.GetSettings();
    settings.PiezoBoardPresent = 1;
    running.app.SetSettings(settings);
    frame->SelectPiezoSettings(2);
    EXPECT_EQ(bar->GetSelectedSettings(), 2);

    std::array<int, 11> params{};
    for (int i = 0; i < 11; ++i) params[static_cast<size_t>(i)] = 10 * i;
    frame->SetPiezoBarParams(params);
    EXPECT_EQ(bar->GetParams(), params);
    frame->ShowPiezoBar(TRUE);
    EXPECT_TRUE(bar->isVisible());
    frame->ShowPiezoBar(FALSE);
    EXPECT_FALSE(bar->isVisible());

    std::string version;
    running.runner->Then([&version](QDialog& dialog) {
        version = dialog.findChild<QLabel*>(QStringLiteral("version"))->text().toStdString();
        return kdx::viewer::IDOK;
    });
    ASSERT_TRUE(frame->Router().Execute(cmd::kAbout));
    ASSERT_EQ(running.runner->Runs(), std::vector<std::string>({"100"}));
    EXPECT_EQ(version.rfind("KDX Version ", 0), 0u);
}

struct ToolLog {
    std::vector<std::string> calls;
    int deleted = 0;
};

struct ScriptedPixelTool : kdx::viewer::PixelDefectsTool {
    explicit ScriptedPixelTool(ToolLog& log) : log_(log) {}
    ~ScriptedPixelTool() override { ++log_.deleted; }
    void Close() override { log_.calls.push_back("close"); }
    bool IsOpen() const override { return true; }
    int ShowCursorImage(int x, int y) override { return Log("image", x, y); }
    int ShowCursorImageRaw(int x, int y) override { return Log("raw", x, y); }
    int ShowPixelValue(uint32_t rgb) override { return Log("value", static_cast<int>(rgb), 0); }
    int ShowPixelValue16(int r, int g, int b) override { return Log("value16", r, g + b); }
    int Log(const char* what, int a, int b) {
        log_.calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
        return 1;
    }
    ToolLog& log_;
};

class MainFrameDevicesLive : public camtest::ScriptedModuleTest {
protected:
    kdx::test::AppEnvironment env_;
};

TEST_F(MainFrameDevicesLive, PixelToolReadoutsReachTheToolOnlyWhileItIsActive) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* frame = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
    ToolLog log;
    frame->SetPixelDefectsToolFactory([&log](int) { return std::make_unique<ScriptedPixelTool>(log); });

    const auto feed = [frame] {
        return frame->PixelToolShowCursorImage(3, 4) + frame->PixelToolShowCursorImageRaw(5, 6) +
               frame->PixelToolShowPixelValue(0x123456) + frame->PixelToolShowPixelValue16(1, 2, 3);
    };
    EXPECT_EQ(feed(), 0);
    ASSERT_TRUE(frame->Router().Execute(cmd::kPixelDefects));
    ASSERT_TRUE(frame->IsPixelToolActive());
    EXPECT_EQ(feed(), 4);
    EXPECT_EQ(log.calls, std::vector<std::string>({"image 3 4", "raw 5 6", "value 1193046 0", "value16 1 5"}));

    // The tool closing itself: inactive at once, deleted after its handler.
    frame->SetPixelToolActive(FALSE);
    EXPECT_FALSE(frame->IsPixelToolActive());
    EXPECT_EQ(feed(), 0);
    ASSERT_TRUE(ProcessEventsUntil([&log] { return log.deleted == 1; }));

    // The menu command toggles it off again the same way.
    ASSERT_TRUE(frame->Router().Execute(cmd::kPixelDefects));
    ASSERT_TRUE(frame->Router().Execute(cmd::kPixelDefects));
    EXPECT_EQ(log.calls.back(), "close");
    EXPECT_FALSE(frame->IsPixelToolActive());
    ASSERT_TRUE(ProcessEventsUntil([&log] { return log.deleted == 2; }));
}

}  // namespace
