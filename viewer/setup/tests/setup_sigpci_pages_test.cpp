// The SigPCI camera's General and Extra pages in the sheet over scripted
// cameras, driven by control id.
#include <gtest/gtest.h>

#include <vector>

#include <QCheckBox>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/setup/pixel_gain_block.h"
#include "viewer/setup/prop_setup_sigpci.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;
using G1 = CKDXPropCameraSetupSigPCIG1;
using G2 = CKDXPropCameraSetupSigPCIG2;

// Camera scripting and combo helpers for the page tests below. The helpers take the page widget as
// root, because one sheet holds several pages and each control is looked up by id beneath its own
// page.
class SigPciPagesTest : public kdx::viewer::test::SetupSheetTest {
protected:
    // Gives camera n its properties; run it as OpenCameras' set-up step. Exposure option 2,
    // shading mode 4 and edge level 3 are the values the tests expect in the combos when the pages
    // open. Camera 1 alone gets external sync mode 0.
    static void SigCamera(int n, int shutter, int randomReset) {
        scripted::Camera(n).Property(CP_DEVICE_TYPE, 41).Property(CP_SHUTTER_SPEED, shutter)
            .Property(CP_RANDOM_RESET_TRIGGER, randomReset).Property(CP_EXPOSURE_OPTION, 2)
            .Property(CP_SHADING_MODE, 4).Property(CP_EDGE_LEVEL, 3).Property(CP_PIXEL_GAIN, 1)
            .Property(CP_EXTERNAL_SYNC_MODE, n == 1 ? 0 : 1);
    }
    // The data carried by the selected entry, not its position in the list; -1 when nothing is
    // selected.
    static int64_t Shown(QWidget* page, int id) {
        auto* combo = Control<DataComboBox>(page, id);
        return combo->GetCurSel() >= 0 ? combo->GetItemData(combo->GetCurSel()) : -1;
    }
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is emitted by
    // hand. The entry must exist in the combo.
    static void Choose(QWidget* page, int id, int data) {
        auto* combo = Control<DataComboBox>(page, id);
        const int item = combo->FindItemData(data);
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
};

// Random reset starts off with a 50000 shutter, so the dual slope starts enabled. The first click
// turns random reset on and the second turns it off again.
TEST_F(SigPciPagesTest, RandomResetRulesOutTheDualSlopeShutter) {
    OpenCameras(1, [] { SigCamera(1, 50000, 0); });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* g = d.GetSetupPage(0);
        EXPECT_EQ(Shown(g, G1::kCalibrate), 4);
        EXPECT_EQ(Shown(g, G1::kDualSlope), 2);
        EXPECT_TRUE(Control<QWidget>(g, G1::kDualSlope)->isEnabled());
        EXPECT_FALSE(Control<QWidget>(g, G1::kDefaultLoad)->isEnabled());
        // Drops the calls made while the sheet opened, so the value checks see only what the
        // clicks and choices send.
        scripted::ClearCalls();
        Click(g, SyncOutputBlock::kRandomReset);
        EXPECT_EQ(Shown(g, G1::kDualSlope), 0) << "Off shown";
        EXPECT_FALSE(Control<QWidget>(g, G1::kDualSlope)->isEnabled());
        EXPECT_TRUE(Values(CP_EXPOSURE_OPTION).empty()) << "nothing sent for the dual slope";
        Click(g, SyncOutputBlock::kRandomReset);
        EXPECT_TRUE(Control<QWidget>(g, G1::kDualSlope)->isEnabled());
        Choose(g, G1::kDualSlope, 3);
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
        return kdx::viewer::IDOK;
    });
    // The two clicks send 1, then 0. The single 3 for the exposure option shows that neither
    // disabling nor re-enabling the dual slope sent a value of its own.
    EXPECT_EQ(Values(CP_RANDOM_RESET_TRIGGER), (std::vector<int>{1, 0}));
    EXPECT_EQ(Values(CP_EXPOSURE_OPTION), std::vector<int>{3});
}

// At 90000 the dual slope is disabled from the start. Switching random reset on and off must not
// enable it, since the shutter condition still holds after random reset is gone.
TEST_F(SigPciPagesTest, LongShutterDisablesTheDualSlopeShutter) {
    OpenCameras(1, [] { SigCamera(1, 90000, 0); });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* g = d.GetSetupPage(0);
        EXPECT_FALSE(Control<QWidget>(g, G1::kDualSlope)->isEnabled());
        Click(g, SyncOutputBlock::kRandomReset);
        Click(g, SyncOutputBlock::kRandomReset);
        EXPECT_FALSE(Control<QWidget>(g, G1::kDualSlope)->isEnabled());
        return kdx::viewer::IDOK;
    });
}

TEST_F(SigPciPagesTest, CalibrationAppliesInSnapshotViewAndReturnsToLive) {
    OpenCameras(1, [] { SigCamera(1, 50000, 0); });
    Frame().SetViewMode(kViewLive);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        scripted::ClearCalls();
        // The camera starts at shading mode 4, so both choices are real changes and both must
        // arrive, in this order.
        Choose(d.GetSetupPage(0), G1::kCalibrate, 1);
        Choose(d.GetSetupPage(0), G1::kCalibrate, 5);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_SHADING_MODE), (std::vector<int>{1, 5}));
    EXPECT_TRUE(BoxTexts().empty()) << "no confirmation on this camera";
    // Read after the sheet has closed: the live view set before opening must be back.
    EXPECT_EQ(Frame().GetViewMode(), kViewLive);
}

TEST_F(SigPciPagesTest, AllCamerasExtraPageAppliesEdgeToEveryCamera) {
    OpenCameras(2, [] {
        SigCamera(1, 50000, 0);
        SigCamera(2, 95000, 0);
    });
    RunSheet(0, [&](CKDXMoreSetupDlg& d) {
        QWidget* x = d.GetSetupPage(1);
        EXPECT_EQ(d.GetSetupPage(1)->TemplateId(), G2::kTemplateId);
        EXPECT_EQ(Shown(x, CKDXPropCameraSetupJ83KG2::kEdge), 3);
        // The int{} braces give the ids, which come from different classes, the single element
        // type that the list needs.
        for (int id : {int{PixelGainBlock::kEnable}, int{PixelGainBlock::kCalibration}, int{PixelGainBlock::kDataSave},
                       int{PixelGainBlock::kDataLoad}, int{G2::kDefaultLoad}, int{G2::kColourEnhancement}})
            EXPECT_FALSE(Control<QWidget>(x, id)->isEnabled()) << id;
        // The second camera's long shutter keeps the dual slope off for all.
        QWidget* g = d.GetSetupPage(0);
        // Ends with random reset off. Camera 1's shutter of 50000 would then allow the dual slope,
        // as the first test shows, so camera 2's 95000 is what keeps it disabled.
        Click(g, SyncOutputBlock::kRandomReset);
        Click(g, SyncOutputBlock::kRandomReset);
        EXPECT_FALSE(Control<QWidget>(g, G1::kDualSlope)->isEnabled());
        scripted::ClearCalls();
        Choose(x, CKDXPropCameraSetupJ83KG2::kEdge, 1);
        return kdx::viewer::IDOK;
    });
    // Each pair is camera, then value: one choice on the page gives one set per camera.
    EXPECT_EQ(Sets(CP_EDGE_LEVEL), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
}

}  // namespace
