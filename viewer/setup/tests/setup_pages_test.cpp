// The colour temperature and image pages in the sheet, driven by control id:
// what each control sends through the camera window to the camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/prop_setup_colortemp.h"
#include "viewer/setup/prop_setup_geometric.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::SetupSheetTest;
using Geo = CKDXPropCameraSetupGeometric;
using Colour = CKDXPropCameraSetupColortemp;

// Packs the expected value separately from the viewer's own WhiteBalanceValue, with the index in
// the top byte and then red, green and blue. Nothing is masked, so each gain must lie within
// 0..255: BalanceValue(2, 45, 30, 40) is 0x022D1E28.
constexpr int BalanceValue(int index, int r, int g, int b) { return (index << 24) | (r << 16) | (g << 8) | b; }

// Delivers the key straight to the widget and returns once it is handled, so no focus or event
// loop is needed. Qt passes a key press that the widget ignores on to its parents, which is how
// Enter in a box could reach the sheet.
void PressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class ColourPageTest : public SetupSheetTest {
protected:
    // Scripts camera 1 with a user balance (index 2) of 20, 30 and 40. The gains differ so that
    // mixed-up channels show, and the tests below count their expected values from them.
    void OpenColour(int type, int version = 215) {
        OpenCameras(1, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, type).Property(CP_DEVICE_VERSION, version)
                .Property(CP_COLOR, 1).BytesPerPixel(3).Property(CP_COLOR_TEMPERATURE, BalanceValue(2, 20, 30, 40));
        });
    }
    // The index c runs 0 to 2 for red, green and blue, in step with kSliderIds and kSpinIds.
    static CKDXNumEdit* Edit(QWidget* d, int c) { return Control<CKDXNumEdit>(d, Colour::kEditIds[c]); }
};

TEST_F(SetupSheetTest, ImagePageShowsAndSendsTheConversion) {
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 21).Property(CP_GEOMETRIC_CONVERT, 24); });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        // 24: no rotation bit, both mirrors.
        EXPECT_TRUE(Control<QRadioButton>(&d, Geo::kNormal)->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(&d, Geo::kMirrorHorizontal)->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(&d, Geo::kMirrorVertical)->isChecked());
        Click(&d, Geo::kMirrorVertical);
        Click(&d, Geo::kMirrorHorizontal);
        Click(&d, Geo::kRotate180);
        Click(&d, Geo::kMirrorHorizontal);
        Click(&d, Geo::kNormal);
        Click(&d, Geo::kRotate270);
        Click(&d, Geo::kMirrorVertical);
        EXPECT_EQ(d.FindPage(SetupPage::kGeometric)->IsChanged(), 1);
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    // Each click sends the whole combined value. Starting at 24, clearing the vertical mirror (16)
    // leaves 8 and clearing the horizontal one (8) leaves 0; Rotate 180 gives 2, the mirror makes
    // it 10, Normal drops just the rotation to 8, Rotate 270 makes 12 and the vertical mirror 28.
    // OK adds no further value.
    EXPECT_EQ(Values(CP_GEOMETRIC_CONVERT), (std::vector<int>{8, 0, 2, 10, 8, 12, 28}));
}

TEST_F(ColourPageTest, InitShowsTheUserBalance) {
    OpenColour(17);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        auto* mode = Control<DataComboBox>(&d, Colour::kMode);
        EXPECT_TRUE(mode->isEnabled());
        // Compares the entry's item data, which carries the balance index, and not its position in
        // the list.
        EXPECT_EQ(mode->GetItemData(mode->GetCurSel()), 2);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Edit(&d, c)->text().toInt(), 20 + 10 * c);
            EXPECT_EQ(Control<ScrollSlider>(&d, Colour::kSliderIds[c])->value(), 20 + 10 * c);
            EXPECT_TRUE(Edit(&d, c)->isEnabled());
        }
        EXPECT_TRUE(Control<QWidget>(&d, Colour::kReset)->isEnabled());
        // isVisibleTo asks whether the box would show together with the sheet. Plain isVisible is
        // also false when a parent is hidden, so it could not tell that the box itself is hidden.
        EXPECT_FALSE(Control<QCheckBox>(&d, Colour::kBayerSave)->isVisibleTo(&d));
        return kdx::viewer::IDOK;
    });
}

TEST_F(ColourPageTest, GainsApplyOnEnterSpinSliderAndFocusLoss) {
    OpenColour(17);
    bool open = false;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        // Drops the calls recorded so far, so that the list compared after the sheet closes holds
        // just the values sent from here on.
        scripted::ClearCalls();
        // Typing applies nothing until Enter, which the sheet does not see.
        Edit(&d, 0)->setText("45");
        EXPECT_TRUE(Values(CP_COLOR_TEMPERATURE).empty());
        PressEnter(Edit(&d, 0));
        // Both checks are needed: accepting would change the result, but rejecting leaves it at 0
        // and only hides the sheet.
        open = d.isVisible() && d.result() == 0;
        // Over the range: limited to 63 and shown so.
        Edit(&d, 2)->setText("70");
        PressEnter(Edit(&d, 2));
        EXPECT_EQ(Edit(&d, 2)->text(), "63");
        // A spin click moves its box, whose change applies.
        Control<UpDownControl>(&d, Colour::kSpinIds[1])->stepBy(1);
        EXPECT_EQ(Edit(&d, 1)->text(), "31");
        // The slider applies at the end of a scroll and writes its box.
        Control<ScrollSlider>(&d, Colour::kSliderIds[0])->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(Edit(&d, 0)->text(), "37");
        // Focus loss with an unchanged value sends nothing.
        emit Edit(&d, 0)->focusLost();
        EXPECT_EQ(d.FindPage(SetupPage::kColortemp)->IsChanged(), 0) << "gains do not mark the page changed";
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    EXPECT_TRUE(open) << "Enter in a gain box keeps the sheet open";
    // Every send carries all three gains, so each value differs from the one before in a single
    // channel and keeps the earlier changes.
    EXPECT_EQ(Values(CP_COLOR_TEMPERATURE), (std::vector<int>{BalanceValue(2, 45, 30, 40), BalanceValue(2, 45, 30, 63),
                                                               BalanceValue(2, 45, 31, 63), BalanceValue(2, 37, 31, 63)}));
}

TEST_F(ColourPageTest, PresetsDisableTheBalanceAndUserWritesItBack) {
    OpenColour(17);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        auto* mode = Control<DataComboBox>(&d, Colour::kMode);
        scripted::ClearCalls();
        mode->setCurrentIndex(1);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits
        // it itself after moving the selection.
        emit mode->activated(1);
        // A preset is sent with its index and zero gains; the user gains are not lost, as the
        // return to entry 2 below shows.
        EXPECT_EQ(Values(CP_COLOR_TEMPERATURE), std::vector<int>{BalanceValue(1, 0, 0, 0)});
        for (int c = 0; c < 3; ++c) EXPECT_FALSE(Edit(&d, c)->isEnabled());
        EXPECT_FALSE(Control<QWidget>(&d, Colour::kReset)->isEnabled());
        EXPECT_EQ(d.FindPage(SetupPage::kColortemp)->IsChanged(), 1);

        scripted::ClearCalls();
        mode->setCurrentIndex(2);
        emit mode->activated(2);
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(Edit(&d, c)->isEnabled());
        EXPECT_EQ(Edit(&d, 0)->text(), "20");
        const std::vector<int> sent = Values(CP_COLOR_TEMPERATURE);
        EXPECT_FALSE(sent.empty());
        // A failed EXPECT does not end the test, and back() on an empty vector is undefined. Just
        // the last value is compared, so the switch back may send others before it.
        if (!sent.empty()) {
            EXPECT_EQ(sent.back(), BalanceValue(2, 20, 30, 40)) << "the held user balance written back";
        }

        scripted::ClearCalls();
        Click(&d, Colour::kReset);
        EXPECT_EQ(Values(CP_COLOR_TEMPERATURE), std::vector<int>{0x02101010});
        for (int c = 0; c < 3; ++c) EXPECT_EQ(Edit(&d, c)->text(), "16");
        return kdx::viewer::IDOK;
    });
}

TEST_F(ColourPageTest, GreenGainOfColourB1024FollowsTheVersion) {
    struct Case {
        int type, version;
        bool green;
    };
    // Versions 100 and 112 lie on either side of the change for type 0x100000B. Type 17 at version
    // 100 shows that the version rule does not apply to it.
    for (const Case& c : {Case{0x100000B, 100, false}, Case{0x100000B, 112, true}, Case{17, 100, true}}) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.version);
        // The framework has already run SetUp once and will run TearDown after the body, so
        // tearing down first keeps the calls paired and gives each case fresh cameras.
        TearDown();
        SetUp();
        OpenColour(c.type, c.version);
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            // Kept in a local because both iterators passed to find must come from the same
            // vector.
            const std::vector<std::string> titles = Titles(d);
            EXPECT_NE(std::find(titles.begin(), titles.end(), "Color"), titles.end());
            EXPECT_TRUE(Edit(&d, 0)->isEnabled());
            EXPECT_TRUE(Edit(&d, 2)->isEnabled());
            EXPECT_EQ(Edit(&d, 1)->isEnabled(), c.green);
            EXPECT_EQ(Control<QWidget>(&d, Colour::kSpinIds[1])->isEnabled(), c.green);
            EXPECT_EQ(Control<QLabel>(&d, Colour::kGreenLabel)->isEnabled(), c.green);
            scripted::ClearCalls();
            Click(&d, Colour::kReset);
            EXPECT_EQ(Edit(&d, 1)->text(), c.green ? "16" : "30") << "green box left alone without green";
            return kdx::viewer::IDOK;
        });
    }
}

TEST_F(SetupSheetTest, AllCamerasColourPageNeedsEveryCameraToHaveColourTemperature) {
    struct Case {
        int secondColour;
        bool enabled;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.secondColour);
        TearDown();
        SetUp();
        OpenCameras(2, [&] {
            // Both cameras hold the same balance, and just camera 2's colour property varies
            // between the cases, so that alone decides whether the mode list is enabled.
            for (int n : {1, 2})
                scripted::Camera(n).Property(CP_DEVICE_TYPE, 17).Property(CP_COLOR, n == 1 ? 1 : c.secondColour)
                    .BytesPerPixel(3).Property(CP_COLOR_TEMPERATURE, BalanceValue(2, 1, 2, 3))
                    .Property(CP_EXTERNAL_SYNC_MODE, n - 1);
        });
        RunSheet(0, [&](CKDXMoreSetupDlg& d) {
            auto* mode = Control<DataComboBox>(&d, Colour::kMode);
            EXPECT_EQ(mode->isEnabled(), c.enabled);
            // Holds in both cases: even with equal balances on the two cameras, the sheet opened
            // with 0, for all cameras, shows no mode and leaves the gain box empty.
            EXPECT_EQ(mode->GetCurSel(), -1) << "no entry for all cameras";
            EXPECT_TRUE(Control<CKDXNumEdit>(&d, Colour::kEditIds[0])->text().isEmpty());
            return kdx::viewer::IDOK;
        });
    }
}

}  // namespace
