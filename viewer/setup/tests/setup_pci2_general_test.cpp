// The General pages of the PCI and PCI2 cameras in the sheet over scripted
// cameras, driven by control id: the record-rate restriction with its
// countdown on the page's timer, the PCI2 output list and the restriction
// refreshed by an Ext Sync In choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/external_port_block.h"
#include "viewer/setup/prop_setup_pci2_general.h"
#include "viewer/setup/restriction_block.h"
#include "viewer/setup/sync_output_block.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;
using R = RestrictionBlock;
using kdx::viewer::test::SetupSheetTest;

// These values are scripted as CP_DEVICE_TYPE and decide which General page the sheet builds; the
// tests below check the PCI and PCI2 template ids that result.
constexpr int kPciType = 0xFF000A;
constexpr int kPci2Type = 16;

// The fixture's pageTimers_ stands in for real time: a test asks it whether the countdown runs and
// fires a tick by hand, so no test waits. The remaining seconds come from the scripted camera and
// change only when a test changes them.
class RestrictionPageTest : public SetupSheetTest {
protected:
    // `count` cameras of `type` at `rate` with the restriction `on` and
    // `rest` seconds left; camera 1 is the synchronous master.
    void OpenRestricted(int type, int rate, int on, int rest, int count = 1) {
        OpenCameras(count, [&] {
            // The sync mode n - 1 gives camera 1 mode 0 and camera 2 mode 1, so a sheet over two
            // cameras has a single master.
            for (int n = 1; n <= count; ++n)
                scripted::Camera(n).Property(CP_DEVICE_TYPE, type).Property(CP_RECORD_RATE, rate)
                    .List(DP_GET_RECORD_RATE_LIST, {1000, 2000, 3000, 5000}).Property(CP_ENABLE_RESTRICTION_TIME, on)
                    .Property(CP_RESTRICTION_TIME_1, 300).Property(CP_RESTRICTION_TIME_2, rest)
                    .Property(CP_EXTERNAL_SYNC_MODE, n - 1).IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 5)
                    .IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 0).Property(CP_EXTERNAL_SYNC_OUT_MODE, 0)
                    .Property(CP_RANDOM_RESET_TRIGGER, 0);
        });
    }
    static QString UsableTime(QWidget* p) { return Control<QLabel>(p, R::kUsableTime)->text(); }
    bool Counting() const { return pageTimers_.IsTimerRunning(R::kCountdownTimer); }
};

// The limit applies at 3000 and 5000 but not at 2000, for both types. The box can be used only
// where the limit applies, and the countdown runs only when the restriction is also on.
TEST_F(RestrictionPageTest, RestrictionFollowsTheRecordRate) {
    struct Case {
        int type, rate, on;
        bool enabled, counting;
        const char* text;
    };
    // The first row has the restriction on at a rate without a limit: the box shows the camera's
    // setting as checked, yet it is disabled and nothing counts. In the last row 125 seconds read
    // as 02:05.
    const Case cases[] = {
        {kPciType, 2000, 1, false, false, "Usable time  :  No Limit"},
        {kPci2Type, 2000, 0, false, false, "Usable time  :  No Limit"},
        {kPciType, 5000, 0, true, false, "Usable time  :  No Limit"},
        {kPci2Type, 3000, 1, true, true, "Usable time  :  02:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " at " << c.rate << " on " << c.on);
        TearDown();
        SetUp();
        OpenRestricted(c.type, c.rate, c.on, 125);
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            QWidget* p = d.GetSetupPage(0);
            EXPECT_EQ(Control<QCheckBox>(p, R::kEnable)->isChecked(), c.on != 0);
            EXPECT_EQ(Control<QWidget>(p, R::kEnable)->isEnabled(), c.enabled);
            EXPECT_EQ(Counting(), c.counting);
            if (c.counting) {
                EXPECT_EQ(pageTimers_.Interval(R::kCountdownTimer), 100u);
                // The time is read after one tick, since the tick is what fetches the remaining
                // seconds and puts them in the label.
                pageTimers_.Fire(R::kCountdownTimer);
            }
            EXPECT_EQ(UsableTime(p).toStdString(), c.text);
            EXPECT_TRUE(Control<QWidget>(p, R::kUsableTime)->isVisibleTo(p));
            return kdx::viewer::IDOK;
        });
        // A timer that outlived its page would tick on controls that are gone, so closing the
        // sheet must stop it.
        EXPECT_FALSE(Counting()) << "the countdown goes with the page";
    }
}

// Switching the box starts and stops the countdown while the sheet is open, and both switches
// reach the camera separately, as the final list of 1 and 0 shows.
TEST_F(RestrictionPageTest, TickingCountsDownAndClearingStopsAtOnce) {
    OpenRestricted(kPciType, 5000, 0, 125);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_EQ(d.GetSetupPage(0)->TemplateId(), CKDXPropCameraSetupPCI::kTemplateId);
        scripted::ClearCalls();
        Click(p, R::kEnable);
        EXPECT_TRUE(Counting());
        pageTimers_.Fire(R::kCountdownTimer);
        EXPECT_EQ(UsableTime(p), "Usable time  :  02:05");
        // The jump from 125 to 59 shows that a tick asks the camera for the time left. A page that
        // counted down by itself would show 02:04 here.
        scripted::Camera(1).Property(CP_RESTRICTION_TIME_2, 59);
        pageTimers_.Fire(R::kCountdownTimer);
        EXPECT_EQ(UsableTime(p), "Usable time  :  00:59");
        Click(p, R::kEnable);
        EXPECT_FALSE(Counting());
        // No tick is fired after the second click, so the label must be reset by the click itself.
        EXPECT_EQ(UsableTime(p), "Usable time  :  No Limit");
        // The page stays marked as changed although the box is back where it started, because the
        // mark records that an edit happened and does not compare values.
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_ENABLE_RESTRICTION_TIME), (std::vector<int>{1, 0}));
}

// The box writes to the camera at once, so Cancel cannot simply skip a write; it has to restore
// the 0 found at opening. The check inside the callback proves that the 1 had really been sent.
TEST_F(RestrictionPageTest, CancelTakesBackTheRestriction) {
    OpenRestricted(kPci2Type, 5000, 0, 125);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Click(d.GetSetupPage(0), R::kEnable);
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_RESTRICTION_TIME), 1);
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_RESTRICTION_TIME), 0);
}

// Sheet number 0 covers all cameras. At 2000 the box of a single camera would be disabled, so this
// rate shows that the common page ignores the rates. It has no usable time to show, and its click
// must reach both cameras.
TEST_F(RestrictionPageTest, AllCamerasPageAppliesToEveryCamera) {
    for (int type : {kPciType, kPci2Type}) {
        SCOPED_TRACE(type);
        TearDown();
        SetUp();
        OpenRestricted(type, 2000, 0, 125, 2);
        RunSheet(0, [&](CKDXMoreSetupDlg& d) {
            QWidget* p = d.GetSetupPage(0);
            EXPECT_TRUE(Control<QWidget>(p, R::kEnable)->isEnabled()) << "whatever the rates";
            EXPECT_FALSE(Control<QWidget>(p, R::kUsableTime)->isVisibleTo(p));
            if (type == kPciType) {
                EXPECT_FALSE(Control<QWidget>(p, ExternalPortBlock::kSyncIn)->isEnabled());
                auto* hint = Control<QLabel>(p, ExternalPortBlock::kHint);
                EXPECT_TRUE(hint->isVisibleTo(p));
                EXPECT_EQ(hint->text(), "( Cannot choose in the\r    simultaneous mode )");
            }
            Click(p, R::kEnable);
            return kdx::viewer::IDOK;
        });
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_RESTRICTION_TIME), 1);
        EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_ENABLE_RESTRICTION_TIME), 1);
    }
}

// Follows one PCI2 page through several choices. The output list is read first, where the scripted
// mode 5 selects its sixth entry, and then two sync choices make the page read the restriction
// again.
TEST_F(RestrictionPageTest, Pci2OutputsAndSyncInRefreshTheRestriction) {
    OpenRestricted(kPci2Type, 5000, 0, 125);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* p = d.GetSetupPage(0);
        EXPECT_EQ(d.GetSetupPage(0)->TemplateId(), CKDXPropCameraSetupPCI2::kTemplateId);
        auto* general = Control<DataComboBox>(p, SyncOutputBlock::kGeneralOut);
        std::vector<std::string> entries;
        for (int i = 0; i < general->count(); ++i) entries.push_back(general->itemText(i).toStdString());
        EXPECT_EQ(entries, (std::vector<std::string>{"Expose pos", "Expose neg", "Rec pos", "Rec neg",
                                                     "RT Expose pos", "RT Expose neg"}));
        EXPECT_EQ(general->currentText(), "RT Expose neg");
        EXPECT_FALSE(Counting());
        scripted::ClearCalls();
        Choose(p, SyncOutputBlock::kGeneralOut, 4);
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 4);

        // The restriction was switched on elsewhere: the sync choice shows it.
        scripted::Camera(1).Property(CP_ENABLE_RESTRICTION_TIME, 1);
        Choose(p, SyncOutputBlock::kSyncIn, 3);
        EXPECT_TRUE(Control<QCheckBox>(p, R::kEnable)->isChecked());
        EXPECT_TRUE(Counting());
        // Random reset follows the sync mode: it is disabled under mode 3 and enabled again under
        // mode 1 further down.
        EXPECT_FALSE(Control<QWidget>(p, SyncOutputBlock::kRandomReset)->isEnabled());
        // A slower rate lifts the limit at the next choice.
        scripted::Camera(1).Property(CP_RECORD_RATE, 2000);
        Choose(p, SyncOutputBlock::kSyncIn, 1);
        EXPECT_FALSE(Counting());
        EXPECT_EQ(UsableTime(p), "Usable time  :  No Limit");
        EXPECT_FALSE(Control<QWidget>(p, R::kEnable)->isEnabled());
        EXPECT_TRUE(Control<QWidget>(p, SyncOutputBlock::kRandomReset)->isEnabled());
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_EXTERNAL_SYNC_MODE), (std::vector<int>{3, 1}));
}

}  // namespace
