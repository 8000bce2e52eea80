// The Adjust page of the RhoPCI and SigPCI cameras in the sheet over a
// scripted camera, driven by control id: one user white balance, the
// look-up table without "Write", the closing by Auto and the failed start
// of a colour camera without colour temperature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPushButton>

#include "viewer/camera/lut_curve_widget.h"
#include "viewer/setup/balance_gain_rows.h"
#include "viewer/setup/prop_setup_rho_adjust.h"
#include "viewer/setup/tests/lut_adjust_fixture.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/control_id.h"

namespace {

using namespace kdx::viewer;
using RhoAdjust = CKDXPropCameraSetupRhoPCILut;
using kdx::viewer::test::LutAdjustTest;

// Packs the index into the top byte and one gain into each byte below it. Balance(2, 63, 20, 30)
// gives 0x023F141E. Nothing is masked, so a gain above 255 or below 0 would spill into its
// neighbours.
constexpr int Balance(int index, int r, int g, int b) { return (index << 24) | (r << 16) | (g << 8) | b; }

// The cast holds only because this page id belongs to this class. A page that was not found comes
// back as null, which the first test checks before using it.
RhoAdjust* AdjustOf(CKDXMoreSetupDlg& d) { return static_cast<RhoAdjust*>(d.FindPage(SetupPage::kRhoPCILut)); }

// Follows the user balance through an edit, a preset and back. The gains typed by the user must
// survive the preset: 63 is shown again on return, not the 10 the camera was opened with.
TEST_F(LutAdjustTest, RhoAdjustHasOneUserBalanceAndNoWrite) {
    OpenAdjust(102, true, 0, Balance(2, 10, 20, 30));
    std::vector<std::string> entries;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        RhoAdjust* p = AdjustOf(d);
        EXPECT_TRUE(p);
        // The callback must return an int, so ASSERT cannot end it; this return keeps a null page
        // from being used.
        if (!p) return kdx::viewer::IDOK;
        EXPECT_EQ(d.GetSetupPage(0), p) << "first page of type 102";
        EXPECT_EQ(p->TemplateId(), RhoAdjust::kTemplateId);
        auto* mode = Control<DataComboBox>(p, RhoAdjust::kColourMode);
        for (int i = 0; i < mode->count(); ++i) entries.push_back(mode->itemText(i).toStdString());
        EXPECT_EQ(mode->GetCurSel(), 2);
        EXPECT_FALSE(FindControl<QPushButton>(p, RhoAdjust::kWrite)) << "the camera cannot store its table";
        EXPECT_EQ(Text(p, BalanceGainRows::kEditIds[2]), "30");

        scripted::ClearCalls();
        // Over the range: limited to 63, shown so and sent with index 2.
        Enter(p, BalanceGainRows::kEditIds[0], "70");
        EXPECT_EQ(Text(p, BalanceGainRows::kEditIds[0]), "63");
        EXPECT_EQ(Position(p, BalanceGainRows::kSliderIds[0]), 63);
        // A preset disables the balance; User1 brings the camera's gains back.
        Choose(p, RhoAdjust::kColourMode, 1);
        // A braced list in a for loop needs a single element type, hence the int{} around the
        // page's own id.
        for (int id : {BalanceGainRows::kEditIds[0], BalanceGainRows::kSliderIds[1], BalanceGainRows::kSpinIds[2],
                       int{RhoAdjust::kColourReset}})
            EXPECT_FALSE(Control<QWidget>(p, id)->isEnabled()) << id;
        Choose(p, RhoAdjust::kColourMode, 2);
        EXPECT_TRUE(Control<QWidget>(p, BalanceGainRows::kEditIds[1])->isEnabled());
        EXPECT_TRUE(Control<QWidget>(p, RhoAdjust::kColourReset)->isEnabled());
        EXPECT_EQ(Text(p, BalanceGainRows::kEditIds[0]), "63");
        EXPECT_EQ(Text(p, BalanceGainRows::kEditIds[1]), "20");
        EXPECT_EQ(p->IsChanged(), 0) << "the balance does not mark the page changed";
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(entries, (std::vector<std::string>{"5100K", "3100K", "User1"}));
    const std::vector<int> sent = Values(CP_COLOR_TEMPERATURE);
    // The size is asserted before the indexing below, and the test stops here if a write is
    // missing or doubled. Returning to User1 accounts for two of the four writes.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], Balance(2, 63, 20, 30));
    // A preset is sent with its index and all gains at zero, so the user's gains are not carried
    // along with it.
    EXPECT_EQ(sent[1], Balance(1, 0, 0, 0));
    EXPECT_EQ(sent[2], Balance(2, 63, 20, 30)) << "the held user balance selected";
    EXPECT_EQ(sent[3], Balance(2, 63, 20, 30)) << "and written back";
}

// Each tone edit is limited, shown as limited and sent at once: gain to 1.0 up to 8.0, contrast to
// no less than -512. Choosing a preset table then empties and disables the tone boxes, and the
// user table brings them back.
TEST_F(LutAdjustTest, RhoAdjustTonesAndPresetTables) {
    OpenAdjust(102, true, 9, Balance(0, 0, 0, 0));
    bool open = false;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        RhoAdjust* p = AdjustOf(d);
        EXPECT_EQ(Control<DataComboBox>(p, RhoAdjust::kColourMode)->GetCurSel(), 0);
        EXPECT_FALSE(Control<QWidget>(p, BalanceGainRows::kEditIds[0])->isEnabled());
        EXPECT_EQ(Text(p, RhoAdjust::kToneEditIds[kGain]), "2.0");
        scripted::ClearCalls();
        Enter(p, RhoAdjust::kToneEditIds[kGain], "9.5");
        EXPECT_EQ(Text(p, RhoAdjust::kToneEditIds[kGain]), "8.0");
        Enter(p, RhoAdjust::kToneEditIds[kGain], "0.5");
        EXPECT_EQ(Text(p, RhoAdjust::kToneEditIds[kGain]), "1.0");
        // The gain slider works in hundredths, so 1.0 stands at position 100.
        EXPECT_EQ(Position(p, RhoAdjust::kToneSliderIds[kGain]), 100);
        // Enter in the contrast box applies it and keeps the sheet open.
        Enter(p, RhoAdjust::kToneEditIds[kContrast], "-600");
        // Return could also press the dialog's default button. The state is recorded here and
        // checked after the sheet has ended, when it could no longer be seen.
        open = d.isVisible() && d.result() == 0;
        EXPECT_EQ(Text(p, RhoAdjust::kToneEditIds[kContrast]), "-512");
        Control<UpDownControl>(p, RhoAdjust::kToneSpinIds[kBrightness])->stepBy(1);
        EXPECT_EQ(Text(p, RhoAdjust::kToneEditIds[kBrightness]), "6");
        EXPECT_EQ(p->IsChanged(), 0);

        Choose(p, RhoAdjust::kLutMode, 1);
        for (int t = 0; t < 4; ++t) {
            EXPECT_FALSE(Control<QWidget>(p, RhoAdjust::kToneEditIds[t])->isEnabled()) << t;
            EXPECT_TRUE(Text(p, RhoAdjust::kToneEditIds[t]).isEmpty()) << t;
        }
        EXPECT_FALSE(Control<QWidget>(p, RhoAdjust::kLutReset)->isEnabled());
        // Choosing a table marks the page as changed, while the tone edits before it did not.
        EXPECT_EQ(p->IsChanged(), 1);
        Choose(p, RhoAdjust::kLutMode, RhoAdjust::kUserLut);
        EXPECT_TRUE(Control<QWidget>(p, RhoAdjust::kToneEditIds[kGamma])->isEnabled());
        EXPECT_EQ(Text(p, RhoAdjust::kToneEditIds[kContrast]), "-10") << "the camera's user tones again";
        Click(p, RhoAdjust::kLutReset);
        return kdx::viewer::IDOK;
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(Values(CP_LUT_MODE), (std::vector<int>{1, 9}));
    const std::vector<LutParams> sent = SentLuts();
    // Five tables for five actions: two gain edits, contrast, brightness and Reset. The two table
    // choices send only CP_LUT_MODE. Each table carries all four tones, so sent[3] still holds the
    // -512 entered before the brightness step.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_TRUE(AllChannels(sent[0], 8.0f, 1.0f, -10, 5));
    EXPECT_TRUE(AllChannels(sent[1], 1.0f, 1.0f, -10, 5));
    EXPECT_TRUE(AllChannels(sent[2], 1.0f, 1.0f, -512, 5));
    EXPECT_TRUE(AllChannels(sent[3], 1.0f, 1.0f, -512, 6));
    EXPECT_TRUE(AllChannels(sent[4], 1.0f, 1.0f, 0, 0)) << "Reset";
}

// One monochrome camera is enough to take the colour controls away, even when the camera beside it
// has colour.
TEST_F(LutAdjustTest, RhoAdjustMonochromeDrawsOneCurve) {
    struct Case {
        int cameras;
    };
    // One monochrome camera, or an all-cameras sheet with a monochrome
    // camera beside a colour one.
    for (const Case& c : {Case{1}, Case{2}}) {
        SCOPED_TRACE(c.cameras);
        TearDown();
        SetUp();
        // With two cameras the fixture makes both colour ones, and the callback then turns the
        // second into a monochrome camera with one byte per pixel.
        OpenAdjust(102, c.cameras == 2, 0, Balance(2, 1, 2, 3), c.cameras, [&] {
            if (c.cameras == 2) scripted::Camera(2).Property(CP_COLOR, 0).BytesPerPixel(1);
        });
        // The single camera is opened by its number, 1; the pair is opened as sheet 0, the
        // all-cameras sheet.
        RunSheet(c.cameras == 1 ? 1 : 0, [&](CKDXMoreSetupDlg& d) {
            RhoAdjust* p = AdjustOf(d);
            for (int id : {int{RhoAdjust::kColourMode}, int{RhoAdjust::kAuto}, int{RhoAdjust::kColourReset},
                           BalanceGainRows::kEditIds[0], BalanceGainRows::kSliderIds[2], BalanceGainRows::kLabelIds[1]})
                EXPECT_FALSE(Control<QWidget>(p, id)->isEnabled()) << id;
            CKDXLutCurveDlg* curve = p->CurveWindow();
            EXPECT_TRUE(curve);
            if (curve) {
                EXPECT_EQ(curve->ColourMode(), 0);
                EXPECT_EQ(curve->GetCurve(0)[10], 10);
            }
            // Missing colour is a normal state here, so the pages still count as ready, unlike in
            // the next test.
            EXPECT_EQ(d.ArePagesReady(), 1);
            return kdx::viewer::IDOK;
        });
    }
}

// A colour camera that cannot report its colour temperature makes the start of the Adjust page
// fail. The sheet stays open but is not ready, and the Partition page exists without being shown.
TEST_F(LutAdjustTest, RhoAdjustWithoutColourTemperatureStopsTheSheet) {
    OpenAdjust(18, true, 0, 0, 1, [] { scripted::Camera(1).Unsupported(CP_COLOR_TEMPERATURE); });
    // Starts at -1 so that a callback that never ran cannot pass for the expected 0.
    int ready = -1;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        ready = d.ArePagesReady();
        EXPECT_FALSE(Control<QWidget>(AdjustOf(d), RhoAdjust::kColourMode)->isEnabled());
        EXPECT_FALSE(d.FindPage(SetupPage::kPartition)->IsShown()) << "later pages are not started";
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(ready, 0);
}

// Auto closes the sheet for both types, but only type 18 treats it as a request: DoModal then
// gives IDOK although the callback returned IDCANCEL, and the master check is skipped.
TEST_F(LutAdjustTest, RhoAdjustAutoClosesTheSheetAndSkipsTheClosingChecks) {
    struct Case {
        int type;
        int result;  // of the sheet when Auto closed it
    };
    // Type 18 asks its Adjust page for the Auto request; 19 does not.
    for (const Case& c : {Case{18, kdx::viewer::IDOK}, Case{19, kdx::viewer::IDCANCEL}}) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        // Two masters: the check after the sheet would complain.
        OpenAdjust(c.type, true, 0, Balance(0, 0, 0, 0), 2,
                   [] { scripted::Camera(2).Property(CP_EXTERNAL_SYNC_MODE, 0); });
        bool open = true;
        modal_.Then([&](QDialog& dialog) {
            auto& d = static_cast<CKDXMoreSetupDlg&>(dialog);
            RhoAdjust* p = AdjustOf(d);
            d.Sheet()->SetActivePage(1);
            Click(p, RhoAdjust::kAuto);
            open = d.isVisible();
            return kdx::viewer::IDCANCEL;
        });
        // The sheet is built by hand because the test needs the result of DoModal and the message
        // box count from just before it.
        CKDXMoreSetupDlg sheet(SetupContext{&Frame(), host_.get()}, modal_);
        ASSERT_EQ(sheet.BuildPages(host_->GetCamera(1), 1), 4);
        const size_t boxesBefore = BoxTexts().size();
        EXPECT_EQ(sheet.DoModal(), c.result);
        EXPECT_FALSE(open);
        // Both sides are conditions: for type 18 the box count must stay the same, and for type 19
        // it must have changed, which shows that the two masters do raise a message.
        EXPECT_EQ(BoxTexts().size() == boxesBefore, c.type == 18)
            << "the master check runs only without the Auto request";
    }
}

}  // namespace
