// The progress dialog of a recording, driven through its wrappers with
// scripted user-interface services: creation with the owner window
// disabled, the percentage text, Stop and Cancel, and the owner enabled
// again on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/locale.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/thread_messages.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"

namespace {

using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::TestRecording;

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        // Drops what Init logged, so that line counts and the empty-log check see only the test's
        // own calls.
        ui_->ClearLog();
    }
    void TearDown() override { r_.Exit(); }

    bool OwnerEnabled() { return ui_->IsWindowEnabled(owner_.Hwnd()); }
    // The log line of the last window made.
    std::string CreateLine() {
        // Searches from the newest line back. rfind with position 0 can match only at the start of
        // a line, so it serves as a prefix test. The result is empty if no window was made.
        const auto log = ui_->Log();
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind("create ", 0) == 0) return *it;
        return {};
    }
    // Whole lines are compared, so counting "pos 1" would not pick up "pos 11".
    int Count(const std::string& line) {
        const auto log = ui_->Log();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }

    // The order of these members matters. The services must exist before they are installed, and
    // they are installed before the window and the recording are built. Destruction runs the other
    // way, so both are gone before the services are taken out.
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    TestRecording r_;
};

TEST_F(ProgressTest, ShowDisablesTheOwnerAndCloseEnablesIt) {
    r_.ShowProgressDlg(1, 10, "File Writing");
    ASSERT_TRUE(ui_->IsWindowShown());
    EXPECT_FALSE(OwnerEnabled());
    EXPECT_EQ(ui_->RangeLow(), 0);
    EXPECT_EQ(ui_->RangeHigh(), 10);
    // The opening text has no step counter; that appears with the first UpdateProgressDlg.
    EXPECT_EQ(ui_->ControlText(CSaveProgressDlg::kIdPercentText), " 0 %");
    EXPECT_EQ(CreateLine(),
              "create parent=" + std::to_string(owner_.Hwnd()) +
                  " title=File Writing stop=Stop cancel=Cancel");
    // 0 means the dialog is open and no button was pressed. Without a dialog the answer is -1, as
    // after the close below, whereas CancelCheckProgressDlg gives 0 in both cases.
    EXPECT_EQ(r_.ClickCheckProgressDlg(), 0);

    // Showing again keeps the window and its title, takes the new range.
    r_.ShowProgressDlg(1, 20, "Downloading");
    EXPECT_EQ(ui_->WindowsCreated(), 1);
    EXPECT_EQ(ui_->RangeHigh(), 20);

    r_.ShowProgressDlg(0, 1, "");
    EXPECT_FALSE(ui_->IsWindowShown());
    EXPECT_TRUE(OwnerEnabled());
    EXPECT_EQ(r_.ClickCheckProgressDlg(), -1);
    EXPECT_EQ(r_.CancelCheckProgressDlg(), 0);
}

TEST_F(ProgressTest, PercentageTextIsWrittenOnlyWhenItChanges) {
    r_.ShowProgressDlg(1, 10, "File Writing");
    // Taken after the show, because opening the dialog writes this text too.
    const int before = ui_->ControlWrites(CSaveProgressDlg::kIdPercentText);
    r_.UpdateProgressDlg(4);
    // The range 0-10 has 11 positions and the counter starts at 1, so position 4 reads 5/11, while
    // the percentage is 4 / 10 = 40%.
    EXPECT_EQ(ui_->ControlText(CSaveProgressDlg::kIdPercentText), "40%\t(5/11)");
    EXPECT_EQ(ui_->Position(), 4);
    r_.UpdateProgressDlg(4);
    // Two updates to position 4 add a single write, since the second would produce the same text.
    EXPECT_EQ(ui_->ControlWrites(CSaveProgressDlg::kIdPercentText), before + 1);
    r_.UpdateProgressDlg(10);
    EXPECT_EQ(ui_->ControlText(CSaveProgressDlg::kIdPercentText), "100%\t(11/11)");

    // Positions outside the range never reach the dialog.
    r_.UpdateProgressDlg(11);
    r_.UpdateProgressDlg(-1);
    EXPECT_EQ(ui_->Position(), 10);
    EXPECT_EQ(Count("pos 11"), 0);
    EXPECT_EQ(Count("pos -1"), 0);
    r_.ShowProgressDlg(0, 1, "");
}

TEST_F(ProgressTest, EveryStepHandsOnWaitingMessages) {
    r_.ShowProgressDlg(1, 5, "File Writing");
    // A notification waiting for the user-interface thread's window.
    PostMessage(owner_.Hwnd(), WM_USER + 1, 0, 0);
    const int before = ui_->Dispatches();
    r_.UpdateProgressDlg(1);
    r_.UpdateProgressDlg(2);
    // One dispatch for each step, although the test posted just one message: a step does not
    // depend on how many are waiting.
    EXPECT_EQ(ui_->Dispatches(), before + 2);
    // The dispatch comes before the bar moves.
    const auto log = ui_->Log();
    const auto dispatch = std::find(log.begin(), log.end(), "dispatch");
    const auto pos = std::find(log.begin(), log.end(), "pos 1");
    EXPECT_LT(dispatch - log.begin(), pos - log.begin());
    r_.ShowProgressDlg(0, 1, "");
}

TEST_F(ProgressTest, StopThenCancelReadsAsCancel) {
    // The script presses a button when the bar reaches the given position: Stop at 2, Cancel at 3.
    ui_->PressStopAt(2);
    ui_->PressCancelAt(3);
    r_.ShowProgressDlg(1, 10, "File Writing");
    r_.UpdateProgressDlg(1);
    EXPECT_EQ(r_.ClickCheckProgressDlg(), 0);
    r_.UpdateProgressDlg(2);
    EXPECT_EQ(r_.ClickCheckProgressDlg(), 2);
    EXPECT_EQ(r_.CancelCheckProgressDlg(), 0);
    r_.UpdateProgressDlg(3);
    // Both buttons have been pressed by now, and Cancel (1) takes precedence over Stop (2).
    // CancelCheckProgressDlg ignores Stop, which is why it still gave 0 at position 2.
    EXPECT_EQ(r_.ClickCheckProgressDlg(), 1);
    EXPECT_EQ(r_.CancelCheckProgressDlg(), 1);

    // A new show clears both flags.
    r_.ShowProgressDlg(1, 10, "File Writing");
    EXPECT_EQ(r_.ClickCheckProgressDlg(), 0);
    r_.ShowProgressDlg(0, 1, "");
    EXPECT_TRUE(OwnerEnabled());
}

TEST_F(ProgressTest, FailedCreationLeavesTheOwnerEnabled) {
    ui_->FailCreation(true);
    r_.ShowProgressDlg(1, 10, "File Writing");
    EXPECT_FALSE(ui_->IsWindowShown());
    EXPECT_TRUE(OwnerEnabled());
    // The owner is disabled before the window is created, so a failed creation has to undo it. One
    // line of each kind shows that this happened, which the final enabled state alone would not.
    EXPECT_EQ(Count("disable " + std::to_string(owner_.Hwnd())), 1);
    EXPECT_EQ(Count("enable " + std::to_string(owner_.Hwnd())), 1);
    EXPECT_EQ(r_.ClickCheckProgressDlg(), -1);
    r_.UpdateProgressDlg(3);
    EXPECT_EQ(Count("pos 3"), 0);
    // Returns 0 because there is no dialog whose button could be hidden; with an open dialog it
    // returns 1.
    EXPECT_EQ(r_.SetCancelButtonProgressDlg(), 0);
}

TEST_F(ProgressTest, OwnerIsEnabledWhenTheRecordingGoesAway) {
    {
        TestRecording other;
        ASSERT_EQ(other.Init(owner_.Hwnd()), 1);
        other.ShowProgressDlg(1, 10, "Downloading");
        EXPECT_FALSE(OwnerEnabled());
        // The dialog is still open here, so enabling the owner again is left to the recording's
        // own shutdown.
        other.Exit();
    }
    EXPECT_TRUE(OwnerEnabled());
}

TEST_F(ProgressTest, AnOwnerDisabledBeforeStaysDisabled) {
    ui_->EnableWindow(owner_.Hwnd(), false);
    r_.ShowProgressDlg(1, 10, "File Writing");
    // Closing puts back the state found at the show instead of enabling the owner regardless.
    // Otherwise a window that someone else had disabled would accept input too early.
    r_.ShowProgressDlg(0, 1, "");
    EXPECT_FALSE(OwnerEnabled());
    ui_->EnableWindow(owner_.Hwnd(), true);
}

TEST_F(ProgressTest, RangeZeroShowsNothing) {
    r_.ShowProgressDlg(1, 0, "File Writing");
    EXPECT_EQ(ui_->WindowsCreated(), 0);
    // An empty log also rules out a disable line: the range is checked before the owner is
    // touched.
    EXPECT_TRUE(ui_->Log().empty());
    EXPECT_EQ(r_.ClickCheckProgressDlg(), -1);
}

TEST_F(ProgressTest, StopAloneAfterCancelIsHidden) {
    r_.ShowProgressDlg(1, 10, "Downloading");
    EXPECT_EQ(r_.SetCancelButtonProgressDlg(), 1);
    EXPECT_FALSE(ui_->IsControlVisible(CSaveProgressDlg::kIdCancel));
    EXPECT_TRUE(ui_->IsControlVisible(CSaveProgressDlg::kIdStop));
    // Hiding Cancel also places Stop, at a position worked out from the size of the client area.
    const POINT stop = ui_->ControlPosition(CSaveProgressDlg::kIdStop);
    EXPECT_EQ(stop.x, ScriptedUiServices::kClientSize.cx / 2 - 44);
    EXPECT_EQ(stop.y, ScriptedUiServices::kClientSize.cy - 30);
    r_.ShowProgressDlg(0, 1, "");
}

TEST_F(ProgressTest, CancelTextFollowsTheLanguage) {
    const char* old = std::getenv("LC_ALL");
    // The text is copied because setenv may invalidate the pointer from getenv. The pointer itself
    // is kept only to tell an unset variable from an empty one when restoring.
    const std::string saved = old ? old : "";
    // Must come before the show, since the button text is read from the line logged at creation.
    // LC_ALL overrides the other locale variables.
    setenv("LC_ALL", "fr_CA.UTF-8", 1);
    r_.ShowProgressDlg(1, 10, "Enregistrement");
    EXPECT_NE(CreateLine().find("cancel=Annuler"), std::string::npos);
    r_.ShowProgressDlg(0, 1, "");
    // The environment belongs to the whole process, and other tests expect the text "Cancel". The
    // check above is an EXPECT, so this restore runs even when it fails.
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(ProgressWithoutServices, NoWindowIsMade) {
    // Declared first, so no services are installed during the whole life of the window and the
    // recording. Every progress call must then do nothing, and Exit must still succeed.
    kdx::ScopedUiServices none(nullptr);
    OwnerWindow owner;
    TestRecording r;
    ASSERT_EQ(r.Init(owner.Hwnd()), 1);
    r.ShowProgressDlg(1, 10, "File Writing");
    EXPECT_EQ(r.ClickCheckProgressDlg(), -1);
    r.UpdateProgressDlg(2);
    r.ShowProgressDlg(0, 1, "");
    EXPECT_EQ(r.Exit(), 1);
}

}  // namespace
