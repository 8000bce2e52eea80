// The General pages of the Brenta-line cameras (B1024 and BSE) in the sheet
// over scripted cameras, driven by control id: what each control shows of
// the camera and sends, the IRIG probe, the BSE sync box on an
// all-cameras sheet and the calibration.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QRadioButton>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/prop_setup_brenta.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;
using B1024 = CKDXPropCameraSetupB1024;
using BSE = CKDXPropCameraSetupBSE;
using kdx::viewer::test::SetupSheetTest;

// A trigger mode value: the mode in the top byte, its frame count below.
bool IsManual(int trigger) { return (static_cast<uint32_t>(trigger) & 0xFF000000u) == TRIGGER_MANUAL; }

// The tests script a camera, let RunSheet() open the real sheet and act on its first page in the
// callback, then check the recorded sends after the sheet has closed.
class BrentaPagesTest : public SetupSheetTest {
protected:
    // A B1024 camera: sync-in 2, output 3, VIDEO monitor, TRVA on and IRIG
    // `irig` (read-only when `irigFixed`).
    void OpenB1024(int type, int irig, bool irigFixed) {
        OpenCameras(1, [&] {
            scripted::Camera c(1);
            c.Property(CP_DEVICE_TYPE, type).Property(CP_EXTERNAL_SYNC_MODE, 2)
                .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 3).IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 0)
                .Property(CP_MONITOR_OUT_MODE, 1).Property(CP_ENABLE_TRVA, 1).Property(CP_ENABLE_IRIG, irig);
            // A read-only property keeps its scripted value whatever is sent, so to the page this
            // is a camera whose IRIG cannot be switched.
            if (irigFixed) c.ReadOnly(CP_ENABLE_IRIG);
        });
    }
    // `count` BSE cameras with output mode `out` and sync-in off; fast
    // recordings, so that a calibration run ends at once.
    void OpenBse(int count, int out) {
        OpenCameras(count, [&] {
            for (int n = 1; n <= count; ++n)
                scripted::Camera(n).Property(CP_DEVICE_TYPE, 10).Property(CP_EXTERNAL_SYNC_MODE, 0)
                    .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, out).IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 0)
                    .Property(CP_RECORD_RATE, 2000).RecordFrames(1);
        });
    }
    // Compares the visible text and not the item data, because the two pages give one text
    // different data: "V-Sync out pos" is 0 on the B1024 page and 2 on the BSE page.
    static std::string Shown(QWidget* page, int id) { return Control<DataComboBox>(page, id)->currentText().toStdString(); }
};

TEST_F(BrentaPagesTest, B1024ShowsAndSendsItsSettings) {
    OpenB1024(11, 0, false);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_EQ(d.GetSetupPage(0)->TemplateId(), B1024::kTemplateId);
        EXPECT_EQ(Shown(p, B1024::kSyncIn), "Ext Sync nega");
        EXPECT_EQ(Shown(p, B1024::kExtOut), "Signal out in Rec neg");
        EXPECT_TRUE(Control<QRadioButton>(p, B1024::kVideo)->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(p, B1024::kVga)->isChecked());
        EXPECT_TRUE(Control<QWidget>(p, B1024::kVga)->isEnabled());
        EXPECT_TRUE(Control<QCheckBox>(p, B1024::kTrva)->isChecked());
        EXPECT_FALSE(Control<QWidget>(p, B1024::kHint)->isVisibleTo(p));
        // Opening the page probes IRIG by switching it, so the log is emptied once the page is up.
        // The sends checked after the sheet then come from the five actions below.
        scripted::ClearCalls();
        Choose(p, B1024::kExtOut, 0);
        Choose(p, B1024::kSyncIn, 1);
        // The monitor mode was 1, VIDEO, so choosing VGA sends 0. The two clicks that follow flip
        // TRVA from 1 to 0 and IRIG from 0 to 1.
        Click(p, B1024::kVga);
        Click(p, B1024::kTrva);
        Click(p, B1024::kIrig);
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    scripted::Camera c(1);
    EXPECT_EQ(c.PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 0) << "\"V-Sync out pos\" is 0 here";
    EXPECT_EQ(Values(CP_EXTERNAL_SYNC_MODE), std::vector<int>{1});
    EXPECT_EQ(Values(CP_MONITOR_OUT_MODE), std::vector<int>{0});
    EXPECT_EQ(Values(CP_ENABLE_TRVA), std::vector<int>{0});
    EXPECT_EQ(Values(CP_ENABLE_IRIG), std::vector<int>{1});
}

TEST_F(BrentaPagesTest, B1024IrigProbeLeavesTheCameraAsItWas) {
    struct Case {
        int irig;
        bool fixed;
        bool enabled, ticked;
    };
    const Case cases[] = {
        {0, false, true, false},  // off, can record: switched on and back off
        {1, false, true, true},   // on stays on
        {0, true, false, false},  // cannot be switched on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.irig << (c.fixed ? " fixed" : ""));
        // Each case needs a new set of cameras, so the fixture is taken down and set up again by
        // hand. In the first round this repeats what gtest has just done.
        TearDown();
        SetUp();
        OpenB1024(267, c.irig, c.fixed);
        // Emptied before the sheet opens, unlike in the other tests, because the probe happens
        // during opening and its sends are what this test looks at.
        scripted::ClearCalls();
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            QWidget* p = d.GetSetupPage(0);
            EXPECT_EQ(Control<QWidget>(p, B1024::kIrig)->isEnabled(), c.enabled);
            EXPECT_EQ(Control<QCheckBox>(p, B1024::kIrig)->isChecked(), c.ticked);
            return kdx::viewer::IDOK;
        });
        // Whatever the probe sent, the camera ends with the value it started with: 0 after being
        // switched on and off, 1 where IRIG was on, 0 where it was refused.
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_IRIG), c.irig);
        const std::vector<int> probe = Values(CP_ENABLE_IRIG);
        // A refused send is recorded too, so the list has an entry even for the read-only camera.
        // The assert protects front(), which needs one.
        ASSERT_FALSE(probe.empty());
        EXPECT_EQ(probe.front(), 1) << "the probe switches IRIG on";
    }
}

TEST_F(BrentaPagesTest, BseOutputsAndCalibration) {
    OpenBse(1, 4);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_EQ(d.GetSetupPage(0)->TemplateId(), BSE::kTemplateId);
        EXPECT_EQ(Shown(p, BSE::kExtOut), "Signal out in Rec pos");
        EXPECT_FALSE(Control<QCheckBox>(p, BSE::kSyncIn)->isChecked());
        EXPECT_TRUE(Control<QWidget>(p, BSE::kSyncIn)->isEnabled());
        scripted::ClearCalls();
        // Begin acts on the camera but is not a setting: both the sheet's modified state and the
        // page's changed flag must stay clear until the output is chosen.
        Click(p, BSE::kBegin);
        EXPECT_FALSE(d.Sheet()->IsModified()) << "Begin leaves the modified state";
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 0);
        Choose(p, BSE::kExtOut, 2);
        Click(p, BSE::kSyncIn);
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 2) << "\"V-Sync out pos\" is 2 here";
    EXPECT_EQ(Values(CP_EXTERNAL_SYNC_MODE), std::vector<int>{1}) << "no question before";
    // The calibration may show boxes of its own, so the list need not be empty. The check is that
    // no text mentions the cable, the subject of a question before sync-in.
    for (const std::string& text : BoxTexts()) EXPECT_EQ(text.find("synchronous cable"), std::string::npos) << text;
    // The calibration records with the manual trigger and then restores it.
    const std::vector<int> triggers = Values(CP_TRIGGER_MODE);
    // One run sends the trigger mode twice: manual for the recording, then a mode that is not
    // manual. IsManual() compares the top byte alone, so a frame count in the lower bytes does not
    // matter.
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_TRUE(IsManual(triggers[0])) << triggers[0];
    EXPECT_FALSE(IsManual(triggers[1])) << triggers[1];
}

TEST_F(BrentaPagesTest, BseAllCamerasSyncInOnlyShowsAndBeginCalibratesEveryCamera) {
    OpenBse(2, 2);
    RunSheet(0, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_EQ(Shown(p, BSE::kExtOut), "V-Sync out pos");
        scripted::ClearCalls();
        // On the page for all cameras the tick appears and the page counts as changed, yet no sync
        // mode is sent to either camera.
        Click(p, BSE::kSyncIn);
        EXPECT_TRUE(Control<QCheckBox>(p, BSE::kSyncIn)->isChecked());
        EXPECT_TRUE(Values(CP_EXTERNAL_SYNC_MODE).empty()) << "display only";
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
        Click(p, BSE::kBegin);
        return kdx::viewer::IDOK;
    });
    std::vector<int> calibrated;
    // Sets() yields pairs of device and value. Keeping the manual values drops the restoring
    // sends, which leaves one entry for a calibration run.
    for (const auto& [device, value] : Sets(CP_TRIGGER_MODE))
        if (IsManual(value)) calibrated.push_back(device);
    EXPECT_EQ(calibrated.size(), 2u);
    if (calibrated.size() == 2u) {
        // The count alone would also be 2 if one camera had been calibrated twice, so the devices
        // are compared as well.
        EXPECT_NE(calibrated[0], calibrated[1]) << "one run per camera";
    }
}

}  // namespace
