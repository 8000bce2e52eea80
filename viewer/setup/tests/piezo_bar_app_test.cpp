// The piezo bar in the running application, with the simulated D/A board
// library on the module path: shown when the start-up probe finds the
// board, switched on by its button, the camera set to random trigger, armed
// and followed to the trigger, and the stage model chosen in its dialog;
// "AD Auto Setup" opens and sets up the CONTEC board when the start-up
// probe found its library (simulated), and is refused without it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/analog_boards/caio_sim_controls.h"
#include "simulated/da_board/h781_sim_controls.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/setup/tests/aux_device_app_support.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

class PiezoBarAppTest : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
    kdx::test::ScopedEnv modules_{"KDX_MODULE_PATH", kdx::test::DaBoardModulePath()};
};

QString Text(CKDXPiezoBar* bar, int id) { return FindControl<QLineEdit>(bar, id)->text(); }

void Type(CKDXPiezoBar* bar, int id, const QString& text) {
    auto* edit = FindControl<ApplyEdit>(bar, id);
    edit->setText(text);
    emit edit->applied(text);
}

TEST_F(PiezoBarAppTest, SwitchOnArmAndFollowTheTrigger) {
    HMODULE board = LoadLibraryA("H781_2K.dll");
    ASSERT_NE(board, nullptr);
    reinterpret_cast<H781SimResetFn>(GetProcAddress(board, "H781SimReset"))();
    auto trigger = reinterpret_cast<H781SimTriggerFn>(GetProcAddress(board, "H781SimTrigger"));

    scripted::Reset(1);
    scripted::Camera(1).Property(CP_RECORD_RATE, 1000).Property(CP_MAX_FRAME, 4096).Property(CP_RANDOM_TRIGGER_NUMBER, 100);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    EXPECT_EQ(running.app.GetSettings().PiezoBoardPresent, 1);
    CKDXPiezoBar* bar = main->GetPiezoBar();
    EXPECT_TRUE(bar->isVisible());
    bar->SetState(1);

    auto* onOff = FindControl<QPushButton>(bar, kIdPiezoOnOff);
    ASSERT_TRUE(onOff->isEnabled());
    EXPECT_FALSE(FindControl<QPushButton>(bar, kIdPiezoOption)->isEnabled());
    onOff->click();
    // Open; the status then tells how the camera's preparation ended (this
    // camera has no external output to reset).
    EXPECT_TRUE(bar->Logic().BoardOpen());
    EXPECT_EQ(Text(bar, kIdPiezoTrigger), "FIFO SIZE= 8190");
    EXPECT_EQ(Text(bar, kIdPiezoStatus), "Error Random Reset");
    EXPECT_EQ(Text(bar, kIdPiezoSlice), "64");
    // The camera goes to random trigger with 2 x 64 x 2 captures.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_TRIGGER_MODE) >> 24, 3);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RANDOM_TRIGGER_NUMBER), 256);

    Type(bar, kIdPiezoSlice, "32");
    EXPECT_EQ(Text(bar, kIdPiezoTimePerCapture), "128");
    ASSERT_TRUE(bar->CheckSettings()) << Text(bar, kIdPiezoStatus).toStdString();
    EXPECT_EQ(Text(bar, kIdPiezoStatus), "WAITING TRIGGER");
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RANDOM_TRIGGER_NUMBER), 128);
    EXPECT_FALSE(onOff->isEnabled());
    EXPECT_FALSE(FindControl<QLineEdit>(bar, kIdPiezoSlice)->isEnabled());

    // The board's trigger: the 50 ms poll sees the output.
    trigger();
    EXPECT_TRUE(ProcessEventsUntil([bar] { return Text(bar, kIdPiezoStatus) == "RECORDING"; }));
    EXPECT_EQ(Text(bar, kIdPiezoTrigger), "Trigger = 1, Data Drop = 0");

    EXPECT_TRUE(bar->ResetDaBoard());
    EXPECT_EQ(Text(bar, kIdPiezoStatus), "STOP");
    ASSERT_TRUE(onOff->isEnabled());

    // Option: the second model, with its limits.
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    modal->Then([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Piezo Option");
        FindControl<QRadioButton>(&d, 1414)->click();
        EXPECT_EQ(FindControl<QLineEdit>(&d, 1415)->text(), "100");
        EXPECT_EQ(FindControl<QLineEdit>(&d, 1416)->text(), "10");
        FindControl<QPushButton>(&d, IDOK)->click();
        return d.result();
    });
    FindControl<QPushButton>(bar, kIdPiezoOption)->click();
    EXPECT_EQ(modal->Runs().size(), 1u);
    EXPECT_EQ(bar->Logic().StageModel(), 1);

    // Off stores the values.
    onOff->click();
    EXPECT_EQ(Text(bar, kIdPiezoStatus), "DA Close Success");
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, PiezoBarLogic::kRegistryKey);
    EXPECT_EQ(key.GetDword("Slice"), 32u);
    EXPECT_EQ(key.GetDword("PiezoDevice"), 1u);
    FreeLibrary(board);
}

// The viewer started over a fresh profile, the D/A board library on the
// module path and the CONTEC library there too when `withContec`; the
// piezo bar switched on for camera 1 with 32 slices, ready to be checked.
class PiezoAdAutoSetupTest : public camtest::ScriptedModuleTest {
protected:
    void SetUp() override {
        modules_ = std::make_unique<kdx::test::ScopedEnv>("KDX_MODULE_PATH", kdx::test::DaBoardModulePath());
        da_ = LoadLibraryA("H781_2K.dll");
        ASSERT_NE(da_, nullptr);
        reinterpret_cast<H781SimResetFn>(GetProcAddress(da_, "H781SimReset"))();
        scripted::Reset(1);
        scripted::Camera(1).Property(CP_RECORD_RATE, 1000).Property(CP_MAX_FRAME, 4096).Property(
            CP_RANDOM_TRIGGER_NUMBER, 100);
    }
    void TearDown() override {
        running_.reset();
        if (da_) FreeLibrary(da_);
        modules_.reset();
        camtest::ScriptedModuleTest::TearDown();
    }

    CKDXPiezoBar* StartWithBarOn(bool withContec) {
        if (withContec) {
            const std::string path = kdx::test::DaBoardModulePath() + ":" KDX_ANALOG_BOARD_DIR;
            modules_.reset();
            modules_ = std::make_unique<kdx::test::ScopedEnv>("KDX_MODULE_PATH", path);
        }
        running_ = std::make_unique<kdx::test::ScriptedApp>();
        if (!running_->started) return nullptr;
        main_ = running_->frame;
        if (!ProcessEventsUntil([this] { return main_->GetCameraFrame() != nullptr; })) return nullptr;
        CKDXPiezoBar* bar = main_->GetPiezoBar();
        bar->SetState(1);
        FindControl<QPushButton>(bar, kIdPiezoOnOff)->click();
        if (!bar->Logic().BoardOpen()) return nullptr;
        Type(bar, kIdPiezoSlice, "32");
        return bar;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& shown : running_->boxes->Boxes()) texts.push_back(shown.text);
        return texts;
    }

    AppEnvironment env_;
    HMODULE da_ = nullptr;
    std::unique_ptr<kdx::test::ScopedEnv> modules_;
    std::unique_ptr<kdx::test::ScriptedApp> running_;
    CMainFrame* main_ = nullptr;
};

// A fresh profile (the kind of board opened last is the default, an
// Interface board) and the CONTEC library found at start-up: the box is
// offered, and the check before a recording opens the CONTEC board
// "AIO000" and sets it up from the camera.
TEST_F(PiezoAdAutoSetupTest, RunsWithTheContecLibraryFoundOnAFreshProfile) {
    CKDXPiezoBar* bar = StartWithBarOn(true);
    ASSERT_NE(bar, nullptr);
    const KdxSettings fresh = running_->app.GetSettings();
    EXPECT_EQ(fresh.OpendAnalogBoard, kInterfaceBoard);
    ASSERT_TRUE(fresh.AvailableAnalogBoards & kContecBoard);
    HMODULE caio = LoadLibraryA("caio.dll");
    ASSERT_NE(caio, nullptr);
    reinterpret_cast<CaioSimResetFn>(GetProcAddress(caio, "CaioSimReset"))();

    auto* adAuto = FindControl<QCheckBox>(bar, kIdPiezoAdAuto);
    ASSERT_TRUE(adAuto->isEnabled());
    adAuto->click();
    ASSERT_TRUE(adAuto->isChecked());
    ASSERT_TRUE(bar->CheckSettings()) << Text(bar, kIdPiezoStatus).toStdString();
    EXPECT_EQ(Text(bar, kIdPiezoStatus), "WAITING TRIGGER");
    EXPECT_TRUE(Boxes().empty());
    // The CONTEC board is open, set up for 128 captures a trigger at the
    // camera's 1000 frames/s over its 4096 frames.
    EXPECT_EQ(main_->OpenAnalogBoardKind(), kContecBoard);
    ASSERT_NE(main_->GetAnalogBoard(), nullptr);
    const AnalogBoardSettings set = running_->app.GetAnalogBoardSettings();
    EXPECT_EQ(set.SetUp, 1);
    EXPECT_EQ(set.DeviceType, kContecBoard);
    EXPECT_EQ(set.SamplingFreq, 1000.0f);
    EXPECT_EQ(set.SamplingNum, 128);
    EXPECT_EQ(set.Repeat, 32);
    // Opened for the piezo run, not from the menu: the kind opened last
    // stays as it was.
    EXPECT_EQ(running_->app.GetSettings().OpendAnalogBoard, kInterfaceBoard);
    EXPECT_TRUE(bar->ResetDaBoard());
    FindControl<QPushButton>(bar, kIdPiezoOnOff)->click();
    EXPECT_FALSE(bar->Logic().BoardOpen());
    FreeLibrary(caio);
}

// Without the CONTEC library the box is not offered; ticked in a run when
// the library was there (stored), the check is refused with "Analog Board
// Error" and no board opens.
TEST_F(PiezoAdAutoSetupTest, RefusedWithoutTheContecLibrary) {
    kdx::RegKey::Create(HKEY_CURRENT_USER, PiezoBarLogic::kRegistryKey).SetDword("ADAutoSetup", 1);
    CKDXPiezoBar* bar = StartWithBarOn(false);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(running_->app.GetSettings().AvailableAnalogBoards & kContecBoard, 0);
    auto* adAuto = FindControl<QCheckBox>(bar, kIdPiezoAdAuto);
    EXPECT_FALSE(adAuto->isEnabled());
    ASSERT_TRUE(adAuto->isChecked());
    // Even with a CONTEC board opened last from the menu.
    running_->Store([](KdxSettings& s) { s.OpendAnalogBoard = kContecBoard; });

    EXPECT_FALSE(bar->CheckSettings());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Analog Board Error"});
    EXPECT_EQ(main_->GetAnalogBoard(), nullptr);
    EXPECT_EQ(main_->OpenAnalogBoardKind(), 0);
    EXPECT_TRUE(bar->ResetDaBoard());
    FindControl<QPushButton>(bar, kIdPiezoOnOff)->click();
    EXPECT_FALSE(bar->Logic().BoardOpen());
}

}  // namespace
