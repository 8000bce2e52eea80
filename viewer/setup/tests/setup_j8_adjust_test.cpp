// The Adjust page of the J8 and LYN cameras in the sheet over a scripted
// camera, driven by control id: the two user white balances, the look-up
// table's modes and tone parameters as the camera receives them, and the
// tone-curve window beside the sheet.
#include <gtest/gtest.h>

#include <vector>

#include <QTabBar>

#include "viewer/camera/lut_curve_widget.h"
#include "viewer/setup/balance_gain_rows.h"
#include "viewer/setup/prop_setup_j8_adjust.h"
#include "viewer/setup/tests/lut_adjust_fixture.h"
#include "viewer/shell/kit_updown.h"

namespace {

using namespace kdx::viewer;
using Adjust = CKDXPropCameraSetupJ8Lut;
constexpr int kAdjustIndex = 3;  // General, Extra, I/O, Adjust

// Fixes the device type at 20, which puts the Adjust page at index 3. The tests then vary colour,
// look-up table mode and balance.
class AdjustPageTest : public kdx::viewer::test::LutAdjustTest {
protected:
    void OpenAdjust(bool colour, int lutMode, int balance) { LutAdjustTest::OpenAdjust(20, colour, lutMode, balance); }
    // The cast is unchecked: it relies on the page at this index being the Adjust page for the
    // type opened above.
    static Adjust* PageOf(CKDXMoreSetupDlg& d) { return static_cast<Adjust*>(d.GetSetupPage(kAdjustIndex)); }
};

TEST_F(AdjustPageTest, TonesFromEditsSlidersAndSpinsGoToAllChannels) {
    // Colour camera, table 9, which is the user table, and balance mode 2 in the top byte with its
    // three gain bytes at 0.
    OpenAdjust(true, 9, 2 << 24);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Adjust* p = PageOf(d);
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kGain]), "2.0");
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kContrast]), "-10");
        // Slider positions are scaled tones: gain times 100, so 2.0 stands at 200, and gamma times
        // 10, so 1.0 stands at 10.
        EXPECT_EQ(Position(p, Adjust::kToneSliderIds[kGain]), 200);
        EXPECT_EQ(Position(p, Adjust::kToneSliderIds[kGamma]), 10);
        scripted::ClearCalls();
        // 9.5 is over the limit, so the edit is rewritten to 8.0. The slider ends at 799, one
        // short of the 800 that the scale would give.
        Enter(p, Adjust::kToneEditIds[kGain], "9.5");
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kGain]), "8.0");
        EXPECT_EQ(Position(p, Adjust::kToneSliderIds[kGain]), 799);
        // Gamma is limited as well: 2.5 becomes 2.0, hence position 20 and the 2.0 in the second
        // send.
        Enter(p, Adjust::kToneEditIds[kGamma], "2.5");
        EXPECT_EQ(Position(p, Adjust::kToneSliderIds[kGamma]), 20);
        Enter(p, Adjust::kToneEditIds[kGamma], "0.3");
        EXPECT_EQ(Position(p, Adjust::kToneSliderIds[kGamma]), 3);
        // The up arrow adds a tenth and applies at once.
        Control<UpDownControl>(p, Adjust::kToneSpinIds[kGamma])->stepBy(1);
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kGamma]), "0.4");
        // One page step moves contrast by 128: from -10 to 118.
        Control<ScrollSlider>(p, Adjust::kToneSliderIds[kContrast])->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kContrast]), "118");
        // The same value again sends nothing.
        Enter(p, Adjust::kToneEditIds[kGain], "8.0");
        EXPECT_EQ(p->IsChanged(), 0) << "tones do not mark the page changed";
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    const std::vector<LutParams> sent = SentLuts();
    // Five changes, five sends: gain once, gamma three times, contrast once. The repeated 8.0 adds
    // none. A send carries all four tones, so earlier changes reappear in the later ones.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_TRUE(AllChannels(sent[0], 8.0f, 1.0f, -10, 5));
    EXPECT_TRUE(AllChannels(sent[1], 8.0f, 2.0f, -10, 5));
    EXPECT_TRUE(AllChannels(sent[2], 8.0f, 0.3f, -10, 5));
    EXPECT_TRUE(AllChannels(sent[3], 8.0f, 0.4f, -10, 5));
    EXPECT_TRUE(AllChannels(sent[4], 8.0f, 0.4f, 118, 5));
    for (const scripted::Call& c : scripted::CallsOf(DP_SET_LUT_PARAM)) EXPECT_EQ(c.a, 9) << "the user table";
}

TEST_F(AdjustPageTest, PresetTablesEmptyTheTonesAndUserRefillsThem) {
    OpenAdjust(true, 9, 2 << 24);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Adjust* p = PageOf(d);
        scripted::ClearCalls();
        Click(p, Adjust::kWrite);
        EXPECT_EQ(Values(CP_UPLOAD_LUT), std::vector<int>{0});
        EXPECT_FALSE(d.Sheet()->IsModified()) << "Write leaves the modified state";
        // Table 2 is a preset without adjustable tones, so the four edits are emptied and disabled
        // and their sliders go to 0.
        Choose(p, Adjust::kLutMode, 2);
        for (int t = 0; t < 4; ++t) {
            EXPECT_FALSE(Control<QWidget>(p, Adjust::kToneEditIds[t])->isEnabled());
            EXPECT_TRUE(Text(p, Adjust::kToneEditIds[t]).isEmpty());
            EXPECT_EQ(Position(p, Adjust::kToneSliderIds[t]), 0);
        }
        EXPECT_FALSE(Control<QWidget>(p, Adjust::kLutReset)->isEnabled());
        EXPECT_EQ(p->IsChanged(), 1);
        // The tones come back with the user table: brightness is 5 again although the edits were
        // emptied in between.
        Choose(p, Adjust::kLutMode, Adjust::kUserLut);
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kBrightness]), "5");
        Click(p, Adjust::kLutReset);
        EXPECT_EQ(Text(p, Adjust::kToneEditIds[kGain]), "1.0");
        EXPECT_EQ(Position(p, Adjust::kToneSliderIds[kGamma]), 10);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_LUT_MODE), (std::vector<int>{2, 9}));
    const std::vector<LutParams> sent = SentLuts();
    // Changing tables sends the mode alone. The single set of tones comes from the reset: gain and
    // gamma 1.0, contrast and brightness 0.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(AllChannels(sent[0], 1.0f, 1.0f, 0, 0));
}

TEST_F(AdjustPageTest, UserBalancesSendTheirOwnIndex) {
    // One integer packs the balance: the mode 3 in the top byte, then the three gains 10, 20 and
    // 30 from the higher to the lower byte.
    OpenAdjust(true, 0, (3 << 24) | (10 << 16) | (20 << 8) | 30);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Adjust* p = PageOf(d);
        EXPECT_EQ(Control<DataComboBox>(p, Adjust::kColourMode)->GetCurSel(), 3);
        EXPECT_EQ(Text(p, BalanceGainRows::kEditIds[1]), "20");
        scripted::ClearCalls();
        Enter(p, BalanceGainRows::kEditIds[0], "40");
        Click(p, Adjust::kColourReset);
        // A preset disables the balance.
        Choose(p, Adjust::kColourMode, 1);
        EXPECT_FALSE(Control<QWidget>(p, BalanceGainRows::kEditIds[0])->isEnabled());
        EXPECT_FALSE(Control<QWidget>(p, Adjust::kColourReset)->isEnabled());
        return kdx::viewer::IDOK;
    });
    const std::vector<int> sent = Values(CP_COLOR_TEMPERATURE);
    // The first two values are pinned below: the edit replaces the first gain, 10, by 40, and the
    // reset puts 0x10 in all three gains. The preset adds at least one more.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], (3 << 24) | (40 << 16) | (20 << 8) | 30);
    EXPECT_EQ(sent[1], (3 << 24) | 0x101010);
}

TEST_F(AdjustPageTest, MonochromeCameraShowsOneCurveAndNoBalance) {
    OpenAdjust(false, 0, 0);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Adjust* p = PageOf(d);
        // The ids come from different types, so the enumerators are turned into int to give the
        // list a single element type.
        for (int id : {int{Adjust::kColourMode}, int{Adjust::kAuto}, int{Adjust::kColourReset},
                       BalanceGainRows::kEditIds[0], BalanceGainRows::kSliderIds[2], BalanceGainRows::kLabelIds[1]})
            EXPECT_FALSE(Control<QWidget>(p, id)->isEnabled()) << id;
        CKDXLutCurveDlg* curve = p->CurveWindow();
        EXPECT_TRUE(curve);
        // gtest's fatal asserts need a function returning void, and this callback returns a
        // result, so a missing window is reported by EXPECT and left by an early return.
        if (!curve) return kdx::viewer::IDOK;
        EXPECT_EQ(curve->ColourMode(), 0);
        // Word 4i of the camera's table is i x 256: its high byte is i.
        EXPECT_EQ(curve->GetCurve(0)[10], 10);
        EXPECT_EQ(curve->GetCurve(0)[255], 255);
        EXPECT_EQ(scripted::CallsOf(DP_GET_LUT).back().b, 0) << "channel 0 only";
        return kdx::viewer::IDOK;
    });
}

TEST_F(AdjustPageTest, CurveWindowFollowsThePageAndAutoClosesTheSheet) {
    OpenAdjust(true, 9, 2 << 24);
    // The flags start with the opposite of what is expected, so the checks at the end fail if the
    // callback does not run.
    bool visibleOnPage = false, hiddenElsewhere = false, open = true;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Adjust* p = PageOf(d);
        d.Sheet()->TabBar()->setCurrentIndex(kAdjustIndex);
        visibleOnPage = p->CurveWindow() && p->CurveWindow()->isVisible();
        d.Sheet()->TabBar()->setCurrentIndex(0);
        hiddenElsewhere = p->CurveWindow() && !p->CurveWindow()->isVisible();
        d.Sheet()->TabBar()->setCurrentIndex(kAdjustIndex);
        scripted::ClearCalls();
        Click(p, Adjust::kAuto);
        // Read inside the callback, right after the click, to show that Auto itself closed the
        // sheet and not the end of the run.
        open = d.isVisible();
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_TRUE(visibleOnPage);
    EXPECT_TRUE(hiddenElsewhere);
    EXPECT_FALSE(open) << "Auto closes the sheet";
    EXPECT_EQ(Values(CP_COLOR_TEMPERATURE).back(), (2 << 24) | 0x101010) << "the white-balance tool took over";
}

TEST(LutTone, PositionsAndTexts) {
    // 0.7f is slightly less than 0.7, so ten times it is just under 7 and plain truncation would
    // give 6.
    EXPECT_EQ(SliderPosition(Tone::kGamma, 0.7f), 7) << "a float just below a step";
    EXPECT_EQ(SliderPosition(Tone::kGain, 8.0), 799);
    EXPECT_EQ(SliderPosition(Tone::kContrast, -600), -512);
    EXPECT_EQ(ToneText(Tone::kGain, 1.25), "1.2");
    EXPECT_EQ(ToneText(Tone::kBrightness, -3), "-3");
    LutParams lut{};
    ResetTones(lut);
    // After the reset the gain is 1.0, which is position 100, so nothing changes and the result is
    // false. Position 250 is 2.5 and counts as a change.
    EXPECT_FALSE(TakeToneFromSlider(lut, Tone::kGain, 100));
    EXPECT_TRUE(TakeToneFromSlider(lut, Tone::kGain, 250));
    // Index 2 is the last of the three channels, which shows that the slider value went beyond the
    // first one.
    EXPECT_FLOAT_EQ(lut.gain[2], 2.5f);
}

}  // namespace
