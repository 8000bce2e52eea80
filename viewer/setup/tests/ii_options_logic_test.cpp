// The I.I. options sheet's rules over the recording host: gate ranges at a
// record rate, validation in display units, Prev, OK and Cancel against the
// camera and the bar, config files made at another record rate, and the
// timing charts' geometry.
#include "viewer/setup/ii_options_logic.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"
#include "viewer/setup/tests/ii_recording_host.h"

namespace kdx::viewer {
namespace {

class IIOptions : public ::testing::Test {
protected:
    // Replaces the host's defaults with gate values that fit a 1000 fps period. The cameras are
    // changed before the bar reads them, because the bar's copy is what the tests later compare
    // with the sheet's results.
    void SetUp() override {
        host_.params.RecordRate = 1000;
        std::snprintf(host_.params.DeviceName, sizeof host_.params.DeviceName, "%s", "HEAD-II");
        for (auto& [n, ex] : host_.cameras) {
            ex.IIGateWidth = 100000;
            ex.IIGateCycle = 200000;
            ex.IIGateTimes = 2;
            ex.IIGateDelay = 1000;
            ex.IIGateWidthMin = 20;
            ex.IIProtectionLevel = 3;
        }
        bar_.Initialize();
        bar_.LoadIIParams();
        bar_.EnableIIControls(true);
        bar_.UpdateFromCamera();
        host_.writes.clear();
    }
    // Opens the shared sheet on the shown camera in the order the tests need: pages, start page,
    // InitDialog, then the gating page. The result is a reference to sheet_, so s and sheet_ in a
    // test are the same object.
    IIOptionsSheetLogic& Open(int page = 0) {
        sheet_.AddPages(host_.ShownCamera());
        sheet_.SetStartPage(page);
        EXPECT_TRUE(sheet_.InitDialog());
        sheet_.OpenGating();
        return sheet_;
    }

    RecordingHost host_;
    IIControlBarLogic bar_{host_};
    // The sheet refers to both the host and the bar and so has to come last of the three.
    IIOptionsSheetLogic sheet_{host_, bar_};
};

TEST_F(IIOptions, GateRangesFollowThePeriod) {
    auto& s = Open();
    // The period is one frame in nanoseconds: 1,000,000,000 / 1000 fps.
    EXPECT_EQ(s.Period(), 1000000u);
    sheet_.OpenDelay();
    EXPECT_EQ(s.DelayRange().low, 20u);
    EXPECT_EQ(s.DelayRange().high, 1000000u);
    // InUnit divides and drops the remainder. The upper end becomes 1,000,000 / 1000 = 1000 us,
    // while the lower end of 20 ns becomes 0.
    EXPECT_EQ(IIOptionsSheetLogic::InUnit(s.DelayRange().high, 1), 1000u);
    EXPECT_EQ(IIOptionsSheetLogic::InUnit(s.DelayRange().low, 1), 0u);
    EXPECT_EQ(s.TimesRange().low, 1u);
    EXPECT_EQ(s.TimesRange().high, 5u);  // (1,000,000 - 100,000) / 200,000 + 1
    EXPECT_EQ(s.CycleRange().low, 100020u);

    // A cycle typed below width + 20 is raised to it; below 6666 ns too.
    s.SetCycleDisplay(50000);
    s.ValidateCycle();
    EXPECT_EQ(s.Copy().cycle, 100020);
    // With a width of 1000 the rule of width + 20 would allow a cycle of 1020. The fixed floor of
    // 6666 is higher, so the typed 100 ends there.
    s.SetWidthDisplay(1000);
    s.ValidateWidth();
    s.SetCycleDisplay(100);
    s.ValidateCycle();
    EXPECT_EQ(s.Copy().cycle, 6666);
    // Times above the range come down to it.
    s.SetTimesDisplay(500);
    s.ValidateTimes();
    // The upper limit depends on width and cycle, both changed since 5 was checked, so the result
    // is compared with the sheet's current range.
    EXPECT_EQ(s.Copy().times, static_cast<int32_t>(s.TimesRange().high));
    EXPECT_EQ(s.TimesDisplay(), s.TimesRange().high);
}

TEST_F(IIOptions, DelayTypedInMillisecondsIsKeptInNanoseconds) {
    // Set before Open, so that the sheet is initialised with the longer period of 1,000,000,000 /
    // 200 = 5,000,000 ns.
    host_.params.RecordRate = 200;  // 5 ms a frame
    auto& s = Open(1);
    s.OpenDelay();
    s.delayUnit = 2;
    // Unit 2 is milliseconds, so 5 becomes 5,000,000 ns, exactly the period and still allowed. The
    // 9 tried next would be 9,000,000 and comes back as 5.
    s.SetDelayDisplay(5);
    s.ValidateDelay();
    EXPECT_EQ(s.Copy().delay, 5000000);
    s.SetDelayDisplay(9);  // beyond the period
    s.ValidateDelay();
    EXPECT_EQ(s.DelayDisplay(), 5u);
}

TEST_F(IIOptions, OkSendsOnlyToAPoweredCameraButAlwaysKeepsTheValues) {
    auto& s = Open();
    s.SetWidthDisplay(50000);
    s.ValidateWidth();
    // With the power off, OK only stores the result in the bar. That is enough for a later
    // power-on to work with the new width.
    s.Ok();  // unpowered
    EXPECT_TRUE(host_.writes.empty());
    EXPECT_EQ(bar_.width, 50000u);

    bar_.OnPower();
    host_.writes.clear();
    // A second sheet over the same bar, whose power is now on. The same OK sends the seven gate
    // values, with neither the power nor the power safety parameter among them.
    IIOptionsSheetLogic again(host_, bar_);
    again.AddPages(2);
    ASSERT_TRUE(again.InitDialog());
    again.OpenGating();
    again.SetTimesDisplay(3);
    again.ValidateTimes();
    again.Ok();
    std::vector<int> ids;
    for (const auto& w : host_.writes) ids.push_back(w.id);
    EXPECT_EQ(ids, (std::vector<int>{kParamIIGateMode, kParamIIGain, kParamIIGateTimes, kParamIIGateCycle,
                                     kParamIIGateWidth, kParamIIGateDelay, kParamIIProtectionLevel}));
    EXPECT_EQ(bar_.times, 3);
}

// Prev sends the edited values to the powered camera while the sheet is still open, so Cancel has
// to send the earlier ones again as well as restore the bar.
TEST_F(IIOptions, CancelAfterPrevPutsTheBarValuesBack) {
    bar_.OnPower();
    host_.writes.clear();
    auto& s = Open();
    s.SetWidthDisplay(40000);
    s.ValidateWidth();
    s.EnablePrev();
    s.Prev();
    EXPECT_FALSE(s.PrevEnabled());
    ASSERT_FALSE(host_.writes.empty());
    // Index 4 is the gate width in the sheet's order of mode, gain, times, cycle, width, delay and
    // protection.
    EXPECT_EQ(host_.writes[4].value, 40000);
    host_.writes.clear();
    s.Cancel();
    ASSERT_EQ(host_.writes.size(), 7u);
    EXPECT_EQ(host_.writes[4], (RecordingHost::Write{false, 2, kParamIIGateWidth, 100000}));
    for (const auto& w : host_.writes) EXPECT_NE(w.id, kParamIIPowerSafety);
    EXPECT_EQ(bar_.width, 100000u);
}

TEST_F(IIOptions, FocusSwitchKeepsTheSettingUntilTheUserChangesIt) {
    host_.focus.Enable = 0;
    auto& s = Open();
    // The SAFETY2 page was not opened in this sheet, so OK must not write its switch over the
    // stored setting.
    s.Ok();  // SAFETY2 never shown: the time-out stays off
    EXPECT_EQ(host_.focus.Enable, 0);

    IIOptionsSheetLogic again(host_, bar_);
    again.AddPages(2);
    ASSERT_TRUE(again.InitDialog());
    again.OpenSafety2();
    EXPECT_EQ(again.ProtectionLevel(), 3);
    // The argument counts from 0 while the level counts from 1: choice 4 is stored as level 5.
    again.SelectProtection(4);
    again.SetFocusSwitch(true);
    again.Ok();
    EXPECT_EQ(host_.focus.Enable, 1);
    EXPECT_EQ(bar_.protectionLevel, 5);
}

TEST_F(IIOptions, ConfigFromAnotherRecordRateKeepsTheGateValues) {
    kdx::test::TempFolder dir("iiopt");
    const std::string path = (dir / "other.iicf").string();
    CKDXIIConfigFile file;
    // The file was made at 500 fps and the camera runs at 1000. Its gate values are therefore
    // skipped, but the load still succeeds and takes the safety and focus values.
    file.recordRate = 500;
    file.width = 7777;
    file.protection = 1;
    file.safetyBase = 12;
    file.areaRate = 40;
    file.focusTimeOut = 0;
    ASSERT_TRUE(file.Write(path));

    auto& s = Open();
    host_.files.Answer(path);
    ASSERT_TRUE(s.LoadConfig());
    ASSERT_EQ(host_.boxes.Boxes().size(), 1u);
    EXPECT_EQ(host_.boxes.Boxes()[0].text, "Please Set record rate 500 fps.");
    // The width stays at the camera's 100,000 and not the file's 7777, and the protection level
    // stays at 3 as well, so it counts among the gate values. Safety base, area rate and focus
    // time-out come from the file.
    EXPECT_EQ(s.Copy().width, 100000);
    EXPECT_EQ(s.Copy().protection, 3);
    EXPECT_EQ(s.Copy().safetyBase, 12);
    EXPECT_EQ(s.Copy().areaRate, 40);
    EXPECT_EQ(s.Copy().focusTimeOut, 0);

    // Saved here and read back at the same rate, the gate values come too.
    const std::string same = (dir / "same.iicf").string();
    host_.files.Answer(same);
    ASSERT_TRUE(s.SaveConfig());
    CKDXIIConfigFile back;
    ASSERT_EQ(back.Read(same), IIConfigReadResult::Ok);
    // Record rate and camera type are taken from the current camera's parameters, not from the
    // file loaded before.
    EXPECT_EQ(back.recordRate, 1000);
    EXPECT_EQ(back.cameraType, "HEAD-II");
    EXPECT_EQ(back.width, 100000);
    host_.files.Cancel();
    // Cancelling the file chooser makes the load report false.
    EXPECT_FALSE(s.LoadConfig());
}

TEST(IIOptionsCharts, PulsesSitWhereTheTimesFall) {
    // 1000 fps on a 245-pixel-wide gating chart: a 200-pixel span.
    const auto gating = GatingChart(0, 0, 245, 1000000, 100000, 200000, 3);
    auto risesAt = [&](int y) {
        std::vector<int> xs;
        for (const auto& l : gating)
            if (l.pen == IIChartLine::Black && l.x1 == l.x2 && l.y1 == 100 && l.y2 == 80 && y == 0) xs.push_back(l.x1);
        return xs;
    };
    // The span starts at x = 25, so rising edges fall at 25, 65 and 105. The red line marks the
    // width from 25 to 45, the blue one the cycle from 25 to 65.
    EXPECT_EQ(risesAt(0), (std::vector<int>{25, 65, 105}));
    EXPECT_NE(std::find(gating.begin(), gating.end(), IIChartLine{IIChartLine::Red, 25, 70, 45, 70}), gating.end());
    EXPECT_NE(std::find(gating.begin(), gating.end(), IIChartLine{IIChartLine::Blue, 25, 110, 65, 110}),
              gating.end());

    // The delay chart: one gate pulse a frame (70 pixels), the delay after
    // each frame's start; half a period is 35 pixels.
    const auto delay = DelayChart(0, 0, 400, 1000000, 500000);
    std::vector<int> pulses;
    // Picks out the vertical black strokes drawn upwards at the pulse's height, right of the first
    // frame's start at 155.
    for (const auto& l : delay)
        if (l.pen == IIChartLine::Black && l.x1 == l.x2 && l.y1 == 120 && l.y2 == 100 && l.x1 > 155)
            pulses.push_back(l.x1);
    // A delay of 500,000 in a period of 1,000,000 is half of 70 pixels, so the first pulse is at
    // 155 + 35 = 190 and the others follow 70 apart. The green line spans that delay.
    EXPECT_EQ(pulses, (std::vector<int>{190, 260, 330}));
    EXPECT_NE(std::find(delay.begin(), delay.end(), IIChartLine{IIChartLine::Green, 155, 90, 190, 90}), delay.end());
    // A period of 0 (no record rate) draws without dividing by it.
    EXPECT_FALSE(GatingChart(0, 0, 100, 0, 10, 10, 2).empty());
}

}  // namespace
}  // namespace kdx::viewer
