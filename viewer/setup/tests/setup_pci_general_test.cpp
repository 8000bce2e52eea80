// The General pages of the TauPCI and RhoPCI cameras in the sheet over
// scripted cameras, driven by control id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/external_port_block.h"
#include "viewer/setup/pixel_gain_block.h"
#include "viewer/setup/prop_setup_pci_general.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;
using Tau = CKDXPropCameraSetupTauPCI;
using kdx::viewer::test::SetupSheetTest;

// The record rate decides which bit ranges are offered. At 500 there are three entries and a
// reported shift of 0 selects the first. At 125 the "Higher" entry is missing, so a reported shift
// of 2 selects index 1 of the two that remain; a shift must therefore not be taken for a list
// position.
TEST_F(SetupSheetTest, TauPciBitSelectionFollowsTheRecordRate) {
    struct Case {
        int rate, reported;
        std::vector<std::string> entries;
        int selected;
    };
    const Case cases[] = {
        {500, 0, {"Higher 8bit (default)", "Middle 8bit", "Lower 8bit"}, 0},
        {125, 2, {"Middle 8bit (default)", "Lower 8bit"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        // Each case needs a new camera and an empty call log, so the state from the framework's
        // own SetUp or from the previous case is taken down first.
        TearDown();
        SetUp();
        OpenCameras(1, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, 0xFF000B).Property(CP_RECORD_RATE, c.rate)
                .Property(CP_SENSOR_BITSHIFT, c.reported).Property(CP_RANDOM_RESET_TRIGGER, 1);
        });
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            QWidget* p = d.GetSetupPage(0);
            auto* bits = Control<DataComboBox>(p, Tau::kBitSelect);
            std::vector<std::string> entries;
            for (int i = 0; i < bits->count(); ++i) entries.push_back(bits->itemText(i).toStdString());
            EXPECT_EQ(entries, c.entries);
            EXPECT_EQ(bits->GetCurSel(), c.selected);
            EXPECT_TRUE(Control<QCheckBox>(p, Tau::kRandomReset)->isChecked());
            scripted::ClearCalls();
            // The 2 is the shift to be written, not an index, since the list at 125 ends at index
            // 1. In that case the entry is already selected, and choosing it again must still send
            // the value.
            Choose(p, Tau::kBitSelect, 2);
            // The camera starts with the trigger at 1, so this click clears the box and 0 is
            // expected below.
            Click(p, Tau::kRandomReset);
            EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
            return kdx::viewer::IDOK;
        });
        EXPECT_EQ(Values(CP_SENSOR_BITSHIFT), std::vector<int>{2});
        EXPECT_EQ(Values(CP_RANDOM_RESET_TRIGGER), std::vector<int>{0});
    }
}

// On the all-cameras sheet the sync input is locked and the hint shown, but the outputs can still
// be set.
TEST_F(SetupSheetTest, TauPciAllCamerasShowsTheHintAndNoSyncIn) {
    OpenCameras(2, [] {
        for (int n : {1, 2})
            scripted::Camera(n).Property(CP_DEVICE_TYPE, 0xFF000B).Property(CP_EXTERNAL_SYNC_MODE, n - 1)
                .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 2).IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 0);
    });
    RunSheet(0, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_FALSE(Control<QWidget>(p, ExternalPortBlock::kSyncIn)->isEnabled());
        EXPECT_TRUE(Control<QWidget>(p, ExternalPortBlock::kHint)->isVisibleTo(p));
        scripted::ClearCalls();
        // Both cameras start with output mode 2, so finding 5 in each afterwards proves that the
        // choice was sent to both and not to the first alone.
        Choose(p, ExternalPortBlock::kOut1, 5);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 5);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 5);
}

// Three parts of one page are checked: the output list without the real-time entries, the pixel
// gain box filled from the camera, and the random reset box, which depends on the sync mode.
TEST_F(SetupSheetTest, RhoPciPageCarriesSyncOutputAndPixelGain) {
    OpenCameras(1, [] {
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 19).Property(CP_EXTERNAL_SYNC_MODE, 3)
            .IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 3).IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 1)
            .Property(CP_EXTERNAL_SYNC_OUT_MODE, 0).Property(CP_RANDOM_RESET_TRIGGER, 0).Property(CP_PIXEL_GAIN, 1);
    });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_EQ(d.GetSetupPage(0)->TemplateId(), CKDXPropCameraSetupRhoPCI::kTemplateId);
        EXPECT_FALSE(Control<QWidget>(p, SyncOutputBlock::kRandomReset)->isEnabled()) << "follows others";
        EXPECT_TRUE(Control<QCheckBox>(p, PixelGainBlock::kEnable)->isChecked());
        auto* general = Control<DataComboBox>(p, SyncOutputBlock::kGeneralOut);
        EXPECT_EQ(general->count(), 4) << "no real-time expose entries";
        scripted::ClearCalls();
        // Leaving mode 3 for mode 0 must enable random reset at once, while the sheet is open.
        Choose(p, SyncOutputBlock::kSyncIn, 0);
        EXPECT_TRUE(Control<QWidget>(p, SyncOutputBlock::kRandomReset)->isEnabled());
        return kdx::viewer::IDOK;
    });
    // The log was cleared just before the choice, so one value here means that OK did not write
    // the sync mode a second time.
    EXPECT_EQ(Values(CP_EXTERNAL_SYNC_MODE), std::vector<int>{0});
}

}  // namespace
