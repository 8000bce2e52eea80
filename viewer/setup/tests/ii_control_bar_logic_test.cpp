// The image-intensifier bar's rules over a recording host: the focus-mode
// count-down, the gain and width arithmetic, the power confirmation and the
// multi-camera writes.
#include "viewer/setup/ii_control_bar_logic.h"
#include "viewer/setup/tests/ii_recording_host.h"

#include <map>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

class IIBar : public ::testing::Test {
protected:
    // Brings the bar to the state of a shown camera with its power off. The writes are cleared
    // last, so each test sees only those it causes itself.
    void SetUp() override {
        bar_.Initialize();
        bar_.LoadIIParams();
        bar_.EnableIIControls(true);
        bar_.UpdateFromCamera();
        host_.writes.clear();
    }
    // OnPower toggles, so this helper is for a bar that is off. The assertion returns only from
    // the helper; a failed test goes on with its next line.
    void PowerOn() {
        bar_.OnPower();
        ASSERT_TRUE(bar_.PowerOn());
    }

    RecordingHost host_;
    // Declared after host_, because the bar is built with a reference to it and members are built
    // in order of declaration.
    IIControlBarLogic bar_{host_};
};

// The count starts at 30 but is not shown until the first tick, which gives 29. Another 28 ticks
// give 29 - 28 = 1, and the thirtieth switches the power off and stops the timer.
TEST_F(IIBar, FocusModeCountsDownAndSwitchesThePowerOff) {
    PowerOn();
    ASSERT_TRUE(host_.timers.IsTimerRunning(kFocusModeTimer));
    EXPECT_EQ(host_.timers.Interval(kFocusModeTimer), 1000u);
    EXPECT_EQ(bar_.FocusStateText(), "FOCUS MODE TIME OUT ON");
    EXPECT_EQ(bar_.FocusCountText(), "");
    host_.timers.Fire(kFocusModeTimer);
    EXPECT_EQ(bar_.FocusCountText(), "REMAINING 29 SECONDS");
    for (int i = 0; i < 28; ++i) host_.timers.Fire(kFocusModeTimer);
    EXPECT_EQ(bar_.FocusCountText(), "REMAINING 1 SECOND");
    EXPECT_FALSE(bar_.FocusCountRed());
    // Cleared so that the list compared below holds only what the time-out sends: a single power
    // write with value 1, which is off.
    host_.writes.clear();
    host_.timers.Fire(kFocusModeTimer);
    EXPECT_FALSE(bar_.PowerOn());
    EXPECT_EQ(host_.IdsWritten(), std::vector<int>{kParamIIPower});
    EXPECT_EQ(host_.writes[0].value, 1);
    EXPECT_EQ(bar_.FocusCountText(), "TIME OUT !!");
    EXPECT_TRUE(bar_.FocusCountRed());
    EXPECT_FALSE(host_.timers.IsTimerRunning(kFocusModeTimer));
}

TEST_F(IIBar, RecordingStatesStopAndRestartTheCount) {
    PowerOn();
    // Two ticks bring the count to 28. After a stop and a restart the first tick shows 29 again,
    // so the count begins afresh and does not resume at 27.
    host_.timers.Fire(kFocusModeTimer);
    host_.timers.Fire(kFocusModeTimer);
    // States 0 and 4 both stop the timer and blank the text; state 1 starts it again.
    for (int state : {0, 4}) {
        bar_.UpdateFocusModeTimer(state);
        EXPECT_FALSE(host_.timers.IsTimerRunning(kFocusModeTimer));
        EXPECT_EQ(bar_.FocusCountText(), "");
        bar_.UpdateFocusModeTimer(1);
        EXPECT_TRUE(host_.timers.IsTimerRunning(kFocusModeTimer));
        host_.timers.Fire(kFocusModeTimer);
        EXPECT_EQ(bar_.FocusCountText(), "REMAINING 29 SECONDS");
    }
    // An armed recording keeps the count stopped when the bar refreshes.
    host_.armed = true;
    bar_.UpdateFromCamera();
    EXPECT_FALSE(host_.timers.IsTimerRunning(kFocusModeTimer));
    // With the time-out off nothing runs and no count is shown.
    host_.armed = false;
    host_.focus.Enable = 0;
    // A changed host setting takes effect through this call. The restart by state 1 that follows
    // then has to leave the timer stopped.
    bar_.ApplyFocusModeSetting();
    bar_.UpdateFocusModeTimer(1);
    EXPECT_FALSE(host_.timers.IsTimerRunning(kFocusModeTimer));
    EXPECT_EQ(bar_.FocusStateText(), "FOCUS MODE TIME OUT OFF");
}

TEST_F(IIBar, PowerOnAsksFirstAndSendsTheWholeGateSet) {
    host_.settings.IIPowerDialog = 1;
    // Only the first press is answered with Cancel; the second press goes through and sends the
    // full set.
    host_.boxes.Answer(IDCANCEL);
    bar_.OnPower();
    EXPECT_TRUE(host_.writes.empty());  // cancelled: nothing reaches the camera
    ASSERT_EQ(host_.boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_.boxes.Boxes()[0].text, "Are you ready for I.I. Power ON ?");

    bar_.OnPower();
    // The order is part of the check: the power safety value goes out before the power itself, and
    // the gate values follow. The indexes below refer to this list, with 1 the power, 3 the gain
    // and 6 the width.
    EXPECT_EQ(host_.IdsWritten(),
              (std::vector<int>{kParamIIPowerSafety, kParamIIPower, kParamIIGateMode, kParamIIGain, kParamIIGateTimes,
                                kParamIIGateCycle, kParamIIGateWidth, kParamIIGateDelay, kParamIIProtectionLevel}));
    EXPECT_EQ(host_.writes[1].value, 2);
    EXPECT_EQ(host_.writes[3].value, 200);
    EXPECT_EQ(host_.writes[6].value, 1500);
    for (const auto& w : host_.writes) EXPECT_EQ(w.camera, 2);
}

TEST_F(IIBar, GainAndWidthFollowTheirUnitsAndLimits) {
    PowerOn();
    // The gain is volts times 100, rounded. In binary, 0.29 * 100 and 4.35 * 100 come out just
    // below 29 and 435, so cutting off the fraction would give 28 and 434.
    for (auto [volts, value] : {std::pair{2.35, 235}, {0.29, 29}, {4.35, 435}, {4.6, 460}, {0.0, 0}})
        EXPECT_EQ(IIControlBarLogic::GainValue(volts), value) << volts;
    ASSERT_TRUE(bar_.SetGainText("2.35"));
    // Refused text leaves the last accepted gain in place, so the display still reads 2.35.
    EXPECT_FALSE(bar_.SetGainText("4.7"));
    EXPECT_EQ(host_.boxes.Boxes().back().text, "Enter a number between 0 and 4.6.");
    EXPECT_DOUBLE_EQ(bar_.GainDisplay(), 2.35);
    // While typing, only 0 to 4.6 is enforced. The camera's own minimum, 50 hundredths from the
    // host, is applied when the field loses the focus.
    ASSERT_TRUE(bar_.SetGainText("0.2"));
    bar_.GainFocusLost();  // below the camera's minimum of 0.5 V
    EXPECT_DOUBLE_EQ(bar_.GainDisplay(), 0.5);
    // A step is 0.01 V: 0.50 + 3 * 0.01 = 0.53. The large step afterwards stops at 4.6.
    bar_.GainDelta(3);
    EXPECT_DOUBLE_EQ(bar_.GainDisplay(), 0.53);
    bar_.GainDelta(1000);
    EXPECT_DOUBLE_EQ(bar_.GainDisplay(), 4.6);

    // The change of unit converts the shown number, and the remainder is lost: 1500 ns shows as 1,
    // and APPLY then sends 1000. The maximum follows the unit as well, 100,000,000 ns / 1000 =
    // 100,000.
    bar_.OnUnit(1);  // us: 1500 ns shows as 1
    EXPECT_EQ(bar_.WidthDisplay(), 1u);
    EXPECT_EQ(bar_.WidthDisplayMaximum(), 100000u);
    ASSERT_TRUE(bar_.SetGainText("2.35"));
    host_.writes.clear();
    bar_.OnApply();
    ASSERT_EQ(host_.IdsWritten(), (std::vector<int>{kParamIIGateWidth, kParamIIGain, kParamIIGateMode}));
    EXPECT_EQ(host_.writes[0].value, 1000);
    EXPECT_EQ(host_.writes[1].value, 235);
    EXPECT_EQ(host_.writes[2].value, 2);

    bar_.SetWidthDisplay(0);
    host_.writes.clear();
    bar_.OnApply();  // a width of 0 is not applied
    EXPECT_TRUE(host_.writes.empty());
    // A width beyond the maximum is accepted at first and brought down to 100,000 when the field
    // loses the focus.
    bar_.SetWidthDisplay(5000000);
    bar_.WidthFocusLost();
    EXPECT_EQ(bar_.WidthDisplay(), 100000u);
}

TEST_F(IIBar, MultiDisplayWritesToAllAndShowsCameraOne) {
    host_.multi = true;
    // Camera 2 gets a different mode, so the index checked below shows which of the two cameras
    // the bar reads.
    host_.cameras[2].IIGateMode = 5;
    bar_.OnGateMode(2);  // GATING
    ASSERT_FALSE(host_.writes.empty());
    EXPECT_EQ(host_.writes[0], (RecordingHost::Write{true, 1, kParamIIGateMode, 4}));
    // The host records a gate write but does not store it in its cameras. Camera 1 therefore still
    // reports mode 2, index 1, after GATING was sent as mode 4.
    bar_.UpdateFromCamera();
    EXPECT_EQ(bar_.GateIndex(), 1);  // camera 1 holds CONTINUOUS
    bar_.OnOption();
    EXPECT_EQ(host_.optionsCamera, 1);
    EXPECT_EQ(bar_.OptionsPage(), 2);

    // Without a camera frame nothing is sent and OPTION and APPLY are off.
    host_.frame = false;
    host_.writes.clear();
    // The power button stays enabled without a frame, as checked below, so OnPower itself has to
    // hold the write back.
    bar_.OnPower();
    bar_.OnGateMode(0);
    EXPECT_TRUE(host_.writes.empty());
    EXPECT_FALSE(bar_.Enabled(kIdIIOption));
    EXPECT_FALSE(bar_.Enabled(kIdIIApply));
    EXPECT_TRUE(bar_.Enabled(kIdIIPower));
}

}  // namespace
}  // namespace kdx::viewer
