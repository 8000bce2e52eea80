// The running viewer's analog board: the Open command makes the board the
// Analog Board Open dialog chose over the simulated maker libraries, runs
// its setup dialog, keeps it for the Setup command, and Close stores the
// settings the setup left in the application's record.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "viewer/analog/analog_board.h"
#include "viewer/analog/analog_board_settings.h"
#include "viewer/analog/analog_open_dlg.h"
#include "viewer/analog/tests/caio_controls.h"
#include "viewer/analog/tests/fbiad_sim_fixture.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

namespace cmd = kdx::viewer::cmd;
using OpenDlg = CKDXAnalogBoardOpenDlg;

// The board libraries on the module search path for the whole viewer.
std::string ModulePath() {
    const char* path = std::getenv("KDX_MODULE_PATH");
    return std::string(path ? path : "") + ":" KDX_ANALOG_BOARD_DIR;
}

// Answers the Open dialog with a kind (0 Interface, 1 CONTEC) and OK.
void ChooseKind(ScriptedModalRunner& runner, int kindIndex) {
    runner.Then([kindIndex](QDialog& shown) {
        FindControl<QComboBox>(&shown, OpenDlg::IDC_BOARD_KIND)->setCurrentIndex(kindIndex);
        FindControl<QPushButton>(&shown, 1)->click();
        return shown.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}

// Answers the board's setup dialog with OK (1) or Cancel (2).
void AnswerSetup(ScriptedModalRunner& runner, int button) {
    runner.Then([button](QDialog& shown) {
        FindControl<QPushButton>(&shown, button)->click();
        return shown.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
}

class ViewerAnalogBoard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(caio_.module && fbiad_.module);
        caio_.reset();
        fbiad_.reset();
        ASSERT_TRUE(running_.started);
        // Both libraries were found at start-up.
        EXPECT_EQ(running_.app.GetSettings().AvailableAnalogBoards, kInterfaceBoard | kContecBoard);
    }

    kdx::test::AppEnvironment env_;
    kdx::test::ScopedEnv modules_{"KDX_MODULE_PATH", ModulePath()};
    CaioControls caio_;
    FbiadControls fbiad_;
    kdx::test::ScriptedApp running_;
};

TEST_F(ViewerAnalogBoard, InterfaceBoardOpensSetsUpAndClosesByCommand) {
    CMainFrame& frame = *running_.frame;
    // Setup cancelled right after Open: no board is kept.
    ChooseKind(*running_.runner, 0);
    AnswerSetup(*running_.runner, 2);
    ASSERT_TRUE(frame.Router().Update(cmd::kBoardOpen).enabled);
    ASSERT_TRUE(frame.Router().Execute(cmd::kBoardOpen));
    EXPECT_EQ(frame.GetAnalogBoard(), nullptr);
    EXPECT_FALSE(frame.Router().Update(cmd::kBoardSetup).enabled);

    // Set up with OK: the board is kept, its kind remembered, and the
    // settings record marked as set up in this run.
    ChooseKind(*running_.runner, 0);
    AnswerSetup(*running_.runner, 1);
    ASSERT_TRUE(frame.Router().Execute(cmd::kBoardOpen));
    ASSERT_NE(frame.GetAnalogBoard(), nullptr);
    ASSERT_NE(frame.GetAnalogBoard()->Board(), nullptr);
    EXPECT_EQ(frame.GetAnalogBoard()->Board()->GetBoardCount(), 1);
    EXPECT_EQ(frame.OpenAnalogBoardKind(), kInterfaceBoard);
    EXPECT_EQ(running_.app.GetSettings().OpendAnalogBoard, kInterfaceBoard);
    EXPECT_EQ(running_.app.GetAnalogBoardSettings().SetUp, 1);
    EXPECT_FALSE(frame.Router().Update(cmd::kBoardOpen).enabled);

    // The Setup command shows the board's setup dialog again.
    AnswerSetup(*running_.runner, 2);
    ASSERT_TRUE(frame.Router().Execute(cmd::kBoardSetup));

    // Close stores the settings under the kind's key.
    ASSERT_TRUE(frame.Router().Execute(cmd::kBoardClose));
    EXPECT_EQ(frame.GetAnalogBoard(), nullptr);
    EXPECT_EQ(running_.app.GetAnalogBoardSettings().SetUp, 0);
    AnalogBoardSettings stored{};
    EXPECT_TRUE(LoadAnalogBoardSettings(kInterfaceBoard, stored));
    EXPECT_EQ(stored.Exist, 1);
    EXPECT_EQ(running_.runner->Runs(), (std::vector<std::string>{"290", "291", "290", "291", "291"}));
}

// The CONTEC board opens on the simulated library and shows its setup
// dialog; without a camera window the dialog has nothing to set up from,
// so the user cancels and the board is dropped.
TEST_F(ViewerAnalogBoard, ContecBoardOpensAndShowsItsSetupDialog) {
    CMainFrame& frame = *running_.frame;
    ChooseKind(*running_.runner, 1);
    AnswerSetup(*running_.runner, 2);
    ASSERT_TRUE(frame.Router().Execute(cmd::kBoardOpen));
    EXPECT_EQ(running_.runner->Runs(), (std::vector<std::string>{"290", "Analog Board Setup"}));
    EXPECT_EQ(frame.GetAnalogBoard(), nullptr);
    EXPECT_TRUE(frame.Router().Update(cmd::kBoardOpen).enabled);
}

}  // namespace
}  // namespace kdx::viewer
