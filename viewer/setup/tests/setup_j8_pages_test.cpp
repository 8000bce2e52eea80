// The General, Extra and I/O pages of the J8 and LYN cameras in the sheet,
// opened by the camera window over scripted cameras and driven by control
// id: what each page shows of the camera and what each control sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/setup/pixel_gain_block.h"
#include "viewer/setup/prop_setup_j8_extra.h"
#include "viewer/setup/prop_setup_j8_general.h"
#include "viewer/setup/prop_setup_j8_io.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/kit_combo.h"

namespace {

using namespace kdx::viewer;
using General = CKDXPropCameraSetupJ8G1;
using Extra = CKDXPropCameraSetupJ8G2;
using IO = CKDXPropCameraSetupJ8IO;

// Base of the three fixtures here. A test scripts a camera, opens the sheet with RunSheet(), and
// picks the page by index: 0 General, 1 Extra, 2 I/O.
class J8PagesTest : public kdx::viewer::test::SetupSheetTest {
protected:
    // One camera of `type` with the General page's features.
    void OpenGeneral(int type, bool colour = true) {
        OpenCameras(1, [&] {
            // Colour is scripted in two places that must agree: the colour property and the pixel
            // size, 3 bytes for colour and 1 for monochrome.
            scripted::Camera(1).Property(CP_DEVICE_TYPE, type).Property(CP_COLOR, colour ? 1 : 0)
                .BytesPerPixel(colour ? 3 : 1).Property(CP_LIVE_RESOLUTION_MODE, 4).Property(CP_CHROMA_MODE, 9)
                .Property(CP_EXPOSURE_OPTION, 2).Property(CP_SHADING_MODE, 1).Property(CP_SHUTTER_LOCK, 1);
        });
    }
    // Puts a sheet behind the frame whose pages wait through `wait`.
    void UseWaitBox() {
        // Call it after the cameras are open, since the context takes the frame and host of that
        // moment. The frame gets its services again at the end because they now name another
        // factory.
        SetupContext ctx{&Frame(), host_.get()};
        // Takes the place of the wait box: it notes title, message and camera number in one string
        // and returns at once, so the test does not wait.
        ctx.waitForCamera = [this](const std::string& title, const std::string& message, CZvcDataFromCamera*,
                                   int cameraNo) {
            waits_.push_back(title + "|" + message + "|" + std::to_string(cameraNo));
            // Sampled during the wait because the page puts the earlier view mode back afterwards.
            viewDuringWait_ = Frame().GetViewMode();
        };
        // The services hold a plain pointer to the factory, so the fixture keeps it alive in
        // factory_.
        factory_ = std::make_unique<MoreSetupFactory>(ctx, modal_, &area_);
        services_.detailedSetup = factory_.get();
        Frame().SetApplyServices(services_);
    }
    static void Choose(QWidget* root, int id, int64_t data) {
        auto* combo = Control<DataComboBox>(root, id);
        if (!combo) return;
        const int item = combo->FindItemData(data);
        // A missing entry ends this helper but not the test; the message names the control and the
        // data that was looked for.
        ASSERT_GE(item, 0) << id << " has no entry " << data;
        combo->setCurrentIndex(item);
        emit combo->activated(item);
    }
    // Item data of the selected entry, -1 without a selection.
    static int64_t Shown(QWidget* root, int id) {
        auto* combo = Control<DataComboBox>(root, id);
        return combo && combo->GetCurSel() >= 0 ? combo->GetItemData(combo->GetCurSel()) : -1;
    }
    static bool Enabled(QWidget* root, int id) {
        auto* w = Control<QWidget>(root, id);
        return w && w->isEnabled();
    }

    // k counts from 0 while the camera numbers its heads from 1, so k = 0 is head 1.
    static QRadioButton* Head(QWidget* d, int k) { return Control<QRadioButton>(d, Extra::kHeadIds[k]); }
    static QString Name(QWidget* d, int k) { return Control<QLineEdit>(d, Extra::kHeadNameIds[k])->text(); }

    std::vector<std::string> waits_;
    // Starts at a value that is no view mode, so a check on it fails if the wait did not take
    // place.
    int viewDuringWait_ = -1;
};

TEST_F(J8PagesTest, GeneralPageShowsTheCameraAndAppliesEachChoice) {
    OpenGeneral(21);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* g = d.GetSetupPage(0);
        EXPECT_EQ(Shown(g, General::kLiveResolution), 4);
        EXPECT_EQ(Shown(g, General::kChroma), 8) << "chroma reading 9 is Chroma +1";
        EXPECT_EQ(Shown(g, General::kDualSlope), 2);
        EXPECT_EQ(Shown(g, General::kCalibrate), 1);
        EXPECT_TRUE(Control<QCheckBox>(g, General::kLockedShutter)->isChecked());
        // From here on the log holds the choices alone, not what opening the sheet sent or read.
        scripted::ClearCalls();
        Choose(g, General::kLiveResolution, 8);
        Choose(g, General::kChroma, 6);
        Choose(g, General::kDualSlope, 3);
        Click(g, General::kLockedShutter);
        // Calibration 0 is sent without a question. Update then sends 6 while the combo still
        // shows 0, which gives the pair 0 and 6 below.
        Choose(g, General::kCalibrate, 0);
        // Update calibrates whatever the combo shows.
        Click(g, General::kUpdate);
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 1);
        EXPECT_TRUE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_LIVE_RESOLUTION_MODE), std::vector<int>{8});
    EXPECT_EQ(Values(CP_CHROMA_MODE), std::vector<int>{6});
    EXPECT_EQ(Values(CP_EXPOSURE_OPTION), std::vector<int>{3});
    EXPECT_EQ(Values(CP_SHUTTER_LOCK), std::vector<int>{0});
    EXPECT_EQ(Values(CP_SHADING_MODE), (std::vector<int>{0, 6}));
    EXPECT_TRUE(BoxTexts().empty()) << "Off and Update ask nothing";
}

TEST_F(J8PagesTest, GeneralPageDisablesWhatTheCameraLacks) {
    struct Case {
        int type, version, trigger, shutter;
        bool colour;
        bool chroma, dualSlope;
    };
    // Neighbouring rows isolate one condition. Rows two and three differ in version alone, 115
    // against 116; rows three and four in shutter, 50000 against 100000; the last two in the
    // trigger mode.
    const Case cases[] = {
        {21, 215, 0, 1000, false, false, true},    // monochrome: no chroma
        {34, 115, 0, 50000, true, true, false},    // 3K before version 116
        {34, 116, 0, 50000, true, true, true},     //
        {34, 116, 0, 100000, true, true, false},   // shutter value too long
        {33, 100, 0x5000000, 50, true, true, false},  // random reset trigger
        {33, 100, 0, 50, true, true, true},        // type 33 needs no version
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " v" << c.version << " s" << c.shutter);
        // New cameras for each case: the fixture is restarted by hand, since gtest does it once
        // for the whole test.
        TearDown();
        SetUp();
        OpenCameras(1, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, c.type).Property(CP_DEVICE_VERSION, c.version)
                .Property(CP_COLOR, c.colour ? 1 : 0).BytesPerPixel(c.colour ? 3 : 1)
                .Property(CP_CHROMA_MODE, 5).Property(CP_EXPOSURE_OPTION, 1).Property(CP_SHUTTER_SPEED, c.shutter)
                .Property(CP_TRIGGER_MODE, c.trigger);
        });
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            QWidget* g = d.GetSetupPage(0);
            EXPECT_EQ(Enabled(g, General::kChroma), c.chroma);
            // A disabled chroma combo has no reading worth comparing, so the entry is checked for
            // the colour cameras alone.
            if (c.chroma) {
                EXPECT_EQ(Shown(g, General::kChroma), 4) << "reading 5 is Chroma +3";
            }
            EXPECT_EQ(Enabled(g, General::kDualSlope), c.dualSlope);
            // A disabled dual-slope combo shows no entry at all, -1, although the camera was
            // scripted with option 1.
            EXPECT_EQ(Shown(g, General::kDualSlope), c.dualSlope ? 1 : -1);
            // No live resolution, calibration or shutter lock in this camera.
            EXPECT_FALSE(Enabled(g, General::kLiveResolution));
            EXPECT_FALSE(Enabled(g, General::kLockedShutter));
            EXPECT_FALSE(Enabled(g, General::kShutterGroup));
            return kdx::viewer::IDOK;
        });
    }
}

TEST_F(J8PagesTest, ShadingSaveAndLoadAskThenWaitInSnapshotView) {
    OpenGeneral(21);
    UseWaitBox();
    // Live view is set first so that both the change to snapshot for the wait and the return to
    // live can be seen.
    Frame().SetViewMode(kViewLive);
    // The answers are used in order: No for the first load, Yes for the second load, Yes for the
    // save.
    host_->boxes.Answer(kdx::viewer::IDNO);
    host_->boxes.Answer(kdx::viewer::IDYES);
    host_->boxes.Answer(kdx::viewer::IDYES);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* g = d.GetSetupPage(0);
        scripted::ClearCalls();
        Choose(g, General::kCalibrate, 5);
        EXPECT_TRUE(Values(CP_SHADING_MODE).empty()) << "No sends nothing";
        EXPECT_TRUE(waits_.empty());
        EXPECT_EQ(Shown(g, General::kCalibrate), 5) << "the refused choice stays shown";
        EXPECT_EQ(d.GetSetupPage(0)->IsChanged(), 0);
        // The combo already stands at 5, so its index does not change. The choice takes effect
        // because activated() is emitted by hand, as Qt does when a user picks the same entry
        // again.
        Choose(g, General::kCalibrate, 5);
        Choose(g, General::kCalibrate, 4);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_SHADING_MODE), (std::vector<int>{5, 4}));
    const std::string ask =
        "On the occasion of execution, it takes the time for several minutes.\r\n\r\nDo you want to continue?";
    // Three questions for two sends, because the refused load was asked about too.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{ask, ask, ask}));
    EXPECT_EQ(waits_, (std::vector<std::string>{
                          "Shading Compensation Data|Shading data loading...\r\n\r\nPlease wait about 1minute|1",
                          "Shading Compensation Data|Shading data saving...\r\n\r\nPlease wait about 2minutes|1"}));
    EXPECT_EQ(viewDuringWait_, kViewSnapshot);
    EXPECT_EQ(Frame().GetViewMode(), kViewLive) << "live view back after the wait";
}

TEST_F(J8PagesTest, LynCamerasGetTheGeneralPageWithoutDualSlope) {
    OpenGeneral(22);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* g = d.GetSetupPage(0);
        EXPECT_EQ(d.GetSetupPage(0)->TemplateId(), CKDXPropCameraSetupLYNG1::kTemplateId);
        // FindControl() returns null for an id the page lacks, which is the expected result here:
        // this page is built without the control.
        EXPECT_EQ(FindControl<QWidget>(g, General::kDualSlope), nullptr);
        EXPECT_EQ(Shown(g, General::kLiveResolution), 4);
        return kdx::viewer::IDOK;
    });
}

// Adds cameras with several heads to the J8 fixture and counts requests to close the main window,
// which follow a change of head.
class HeadPageTest : public J8PagesTest {
protected:
    // A J8 camera with `heads` heads, working with head `current`.
    void OpenHeads(int heads, int current) {
        OpenCameras(1, [&] {
            // The third name has 80 characters, more than the page's name buffer holds, to test
            // where it is cut.
            scripted::Camera(1).Property(CP_DEVICE_TYPE, 20).Property(CP_HEAD_TYPE, heads)
                .Property(CP_HEAD_INFO, current).Property(CP_PIXEL_GAIN, 1).HeadName(1, "Head A")
                .HeadName(2, "Head B").HeadName(3, std::string(80, 'x'));
        });
        // Closing is replaced by a counter, so a restart can be tested without ending anything.
        // The frame must be given the services again for the new callback to be used.
        services_.closeMainWindow = [this] { ++closes_; };
        Frame().SetApplyServices(services_);
    }
    static const std::string kAsk;
    static const std::string kRestart;
    int closes_ = 0;
};

const std::string HeadPageTest::kAsk =
    "When this processing was performed and 'OK' is pushed,\r          application is forced to terminate.\r"
    "             Does it perform?";
const std::string HeadPageTest::kRestart = "If it ends, it will restart 1 minute after.";

TEST_F(HeadPageTest, HeadCountEnablesTheChoiceAndNamesAreBounded) {
    struct Case {
        int heads, current;
        std::vector<bool> enabled;
        int ticked;
    };
    // Choice is offered for two or three heads, and then just for those present. One head leaves
    // nothing to choose. A count of 5 disables all three buttons, yet the head in use, 2, stays
    // ticked.
    const Case cases[] = {{1, 1, {false, false, false}, 0},
                          {2, 2, {true, true, false}, 1},
                          {3, 3, {true, true, true}, 2},
                          {5, 2, {false, false, false}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heads);
        TearDown();
        SetUp();
        OpenHeads(c.heads, c.current);
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(Head(d.GetSetupPage(1), k)->isEnabled(), c.enabled[k]) << k;
                EXPECT_EQ(Head(d.GetSetupPage(1), k)->isChecked(), k == c.ticked) << k;
            }
            // With a head count of 5 the names stay empty although the camera has them; counts
            // from 1 to 3 show them.
            EXPECT_EQ(Name(d.GetSetupPage(1), 0), c.heads <= 3 ? "Head A" : "");
            if (c.heads == 3) {
                EXPECT_EQ(Name(d.GetSetupPage(1), 2).size(), 63) << "a name filling the buffer ends at 63 characters";
            }
            EXPECT_TRUE(Control<QCheckBox>(d.GetSetupPage(1), PixelGainBlock::kEnable)->isChecked());
            return kdx::viewer::IDCANCEL;
        });
    }
}

TEST_F(HeadPageTest, ChoosingAnotherHeadRestartsTheCameraAfterOk) {
    OpenHeads(3, 2);
    // Cancel answers the first change of head and OK the second. The click in between, on the head
    // in use, asks nothing and so takes no answer.
    host_->boxes.Answer(kdx::viewer::IDCANCEL);
    host_->boxes.Answer(kdx::viewer::IDOK);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        auto* page = static_cast<Extra*>(d.GetSetupPage(1));
        Head(d.GetSetupPage(1), 0)->click();
        EXPECT_TRUE(Head(d.GetSetupPage(1), 1)->isChecked()) << "cancelled: the choice goes back";
        // The choice counts from 0, so 1 is head 2, the one the camera uses. The restart setting
        // checked further down counts from 1.
        EXPECT_EQ(page->GetHeadChoice(), 1);
        EXPECT_EQ(page->IsRestartRequired(), 0);
        Head(d.GetSetupPage(1), 1)->click();
        EXPECT_EQ(page->IsRestartRequired(), 0) << "the head the camera uses";
        EXPECT_EQ(page->IsExitRequired(), 0);
        scripted::ClearCalls();
        Head(d.GetSetupPage(1), 0)->click();
        EXPECT_EQ(page->GetRestartSetting(), 1);
        EXPECT_EQ(page->IsRestartRequired(), 1);
        EXPECT_EQ(page->IsExitRequired(), 1);
        // The head is sent after the sheet has closed with OK. Until then the page merely
        // remembers that a restart and an exit are needed.
        EXPECT_TRUE(Values(CP_HEAD_INFO).empty()) << "nothing sent while the sheet is open";
        EXPECT_FALSE(d.Sheet()->IsModified());
        return kdx::viewer::IDOK;
    });
    // Two questions, one cancelled and one accepted, then the restart notice once the sheet is
    // closed. The camera gets head 1 and the window is closed once.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kAsk, kAsk, kRestart}));
    EXPECT_EQ(Values(CP_HEAD_INFO), std::vector<int>{1});
    EXPECT_EQ(closes_, 1);
}

TEST_F(HeadPageTest, ThirdHeadAsksOnceAndCancellingTheSheetDropsTheChange) {
    OpenHeads(3, 1);
    host_->boxes.Answer(kdx::viewer::IDOK);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        scripted::ClearCalls();
        Head(d.GetSetupPage(1), 2)->click();
        // Button 2 is the third head, so the remembered setting is 3. It is dropped with the
        // cancelled sheet: no send, no restart notice and no closing.
        EXPECT_EQ(static_cast<Extra*>(d.GetSetupPage(1))->GetRestartSetting(), 3);
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kAsk});
    EXPECT_TRUE(Values(CP_HEAD_INFO).empty());
    EXPECT_EQ(closes_, 0);
}

TEST_F(J8PagesTest, AllCamerasExtraPagesShowNoHeadsAndNoPixelGain) {
    for (int type : {20, 34}) {
        SCOPED_TRACE(type);
        TearDown();
        SetUp();
        OpenCameras(2, [&] {
            for (int n : {1, 2})
                scripted::Camera(n).Property(CP_DEVICE_TYPE, type).Property(CP_HEAD_TYPE, 3).HeadName(1, "Head A")
                    .Property(CP_PIXEL_GAIN, 1).Property(CP_EXTERNAL_SYNC_MODE, n - 1);
        });
        RunSheet(0, [&](CKDXMoreSetupDlg& d) {
            for (int id : {PixelGainBlock::kEnable, PixelGainBlock::kCalibration, PixelGainBlock::kDataSave,
                           PixelGainBlock::kDataLoad})
                EXPECT_FALSE(Enabled(d.GetSetupPage(1), id)) << id;
            // The head buttons and names are looked up for type 20 alone; type 34 gets another
            // Extra page, the one with the edge combo.
            if (type == 20) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_FALSE(Head(d.GetSetupPage(1), k)->isEnabled());
                    EXPECT_TRUE(Name(d.GetSetupPage(1), k).isEmpty());
                }
            }
            return kdx::viewer::IDOK;
        });
    }
}

TEST_F(J8PagesTest, EdgeEnhancementOfThe3KCamera) {
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 34).Property(CP_EDGE_LEVEL, 2); });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        EXPECT_EQ(d.GetSetupPage(1)->TemplateId(), CKDXPropCameraSetupJ83KG2::kTemplateId);
        EXPECT_EQ(Shown(d.GetSetupPage(1), CKDXPropCameraSetupJ83KG2::kEdge), 2);
        scripted::ClearCalls();
        Choose(d.GetSetupPage(1), CKDXPropCameraSetupJ83KG2::kEdge, 3);
        EXPECT_EQ(d.GetSetupPage(1)->IsChanged(), 1);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_EDGE_LEVEL), std::vector<int>{3});
}

TEST_F(J8PagesTest, EdgeComboDisabledWhenTheCameraHasNoEdgeLevel) {
    // Type 33 shares the edge combo with type 34, but no edge level is scripted, so the combo has
    // to be disabled.
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 33); });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        EXPECT_FALSE(Enabled(d.GetSetupPage(1), CKDXPropCameraSetupJ83KG2::kEdge));
        return kdx::viewer::IDOK;
    });
}

class IOPageTest : public J8PagesTest {
protected:
    void OpenIO(int type) {
        OpenCameras(1, [&] {
            // The offset is stored as sign and magnitude: the top bit marks a negative number and
            // the rest is its size, so 0x80000000 | 120 is shown as -120. The two ports differ in
            // mode so that they can be told apart.
            scripted::Camera(1).Property(CP_DEVICE_TYPE, type).Property(CP_EXTERNAL_SYNC_MODE, 2)
                .Property(CP_EXTERNAL_SYNC_OUT_MODE, 1).IndexedProperty(CP_EXTERNAL_IN_MODE, 0, 9)
                .IndexedProperty(CP_EXTERNAL_IN_MODE, 1, 5).IndexedProperty(CP_EXTERNAL_OUT_MODE, 0, 11)
                .IndexedProperty(CP_EXTERNAL_OUT_MODE, 1, 6).Property(CP_ENABLE_TRVA, 1)
                .Property(CP_ENABLE_IRIG, 0).Property(CP_IRIG_OFFSET, 0x80000000 | 120)
                .Property(CP_MONITOR_OUT_MODE, 2);
        });
    }
    static QLineEdit* Offset(QWidget* d) { return Control<QLineEdit>(d, IO::kIrigOffset); }
};

TEST_F(IOPageTest, ShowsThePortsAndAppliesEachChoice) {
    OpenIO(21);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* io = d.GetSetupPage(2);
        EXPECT_EQ(d.GetSetupPage(2)->TemplateId(), IO::kTemplateId);
        EXPECT_EQ(Shown(io, IO::kSyncIn), 2);
        EXPECT_EQ(Shown(io, IO::kSyncOut), 1) << "sync-out 1 is V-Sync pos";
        EXPECT_EQ(Shown(io, IO::kGeneralIn), 9);
        EXPECT_EQ(Shown(io, IO::kGeneralOut), 6) << "11 is not offered on the J8 page";
        EXPECT_TRUE(Control<QCheckBox>(io, IO::kTrva)->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(io, IO::kIrig)->isChecked());
        EXPECT_TRUE(Control<QRadioButton>(io, IO::kPal)->isChecked());
        EXPECT_EQ(Offset(io)->text(), "-120");
        EXPECT_FALSE(Control<QWidget>(io, IO::kHint)->isVisibleTo(&d));
        // The monitor mode was 2, PAL, TRVA was on and IRIG off, so the three clicks below send 1,
        // 0 and 1.
        scripted::ClearCalls();
        Choose(io, IO::kSyncIn, 4);
        Choose(io, IO::kSyncOut, 2);
        Choose(io, IO::kGeneralIn, 8);
        Choose(io, IO::kGeneralOut, 9);
        Click(io, IO::kNtsc);
        Click(io, IO::kTrva);
        Click(io, IO::kIrig);
        EXPECT_EQ(d.GetSetupPage(2)->IsChanged(), 1);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(Values(CP_EXTERNAL_SYNC_MODE), std::vector<int>{4});
    EXPECT_EQ(Values(CP_EXTERNAL_SYNC_OUT_MODE), std::vector<int>{2});
    // The port modes are indexed properties, so port 0 is read directly from the camera instead of
    // from the list of sends.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_IN_MODE, 0), 8);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_EXTERNAL_OUT_MODE, 0), 9);
    EXPECT_EQ(Values(CP_MONITOR_OUT_MODE), std::vector<int>{1});
    EXPECT_EQ(Values(CP_ENABLE_TRVA), std::vector<int>{0});
    EXPECT_EQ(Values(CP_ENABLE_IRIG), std::vector<int>{1});
}

TEST_F(IOPageTest, The3KPageOffersIrigReset) {
    OpenIO(34);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* io = d.GetSetupPage(2);
        EXPECT_EQ(d.GetSetupPage(2)->TemplateId(), CKDXPropCameraSetupJ83KIO::kTemplateId);
        // The cameras are scripted alike for both types, so mode 11 showing as itself here is due
        // to the longer list of the 3K page.
        EXPECT_EQ(Shown(io, IO::kGeneralOut), 11);
        return kdx::viewer::IDOK;
    });
}

TEST_F(IOPageTest, WriteSendsTheOffsetAndRefusesNumbersOutsideItsRange) {
    OpenIO(21);
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        QWidget* io = d.GetSetupPage(2);
        auto* page = static_cast<IO*>(d.GetSetupPage(2));
        scripted::ClearCalls();
        // Sets the modified state on purpose, so that its clearing by Write can be seen.
        Click(io, IO::kTrva);
        EXPECT_TRUE(d.Sheet()->IsModified());
        Offset(io)->setText("-250");
        Click(io, IO::kWrite);
        EXPECT_FALSE(d.Sheet()->IsModified()) << "Write clears the modified state";
        EXPECT_EQ(page->IsChanged(), 0);
        // Two numbers one step outside the range, a text with letters and an empty one. They bring
        // a prompt and send nothing.
        for (const char* text : {"1000000", "-1000000", "12ab", ""}) {
            Offset(io)->setText(text);
            Click(io, IO::kWrite);
        }
        // A refused text does not replace the stored offset, which is still that of the last
        // accepted Write.
        EXPECT_EQ(page->GetIrigOffset(), -250);
        // 999999 is the largest number accepted, so the limit itself belongs to the range.
        Offset(io)->setText("999999");
        Click(io, IO::kWrite);
        return kdx::viewer::IDOK;
    });
    // -250 goes out as the top bit plus 250, not as a two's complement number; 999999 goes out
    // unchanged.
    EXPECT_EQ(Values(CP_IRIG_OFFSET), (std::vector<int>{static_cast<int>(0x80000000u | 250), 999999}));
    std::vector<std::string> prompts = BoxTexts();
    // If there were fewer than four prompts, resize() would add empty strings and the comparison
    // would still fail.
    prompts.resize(4);  // the master check's message follows
    EXPECT_EQ(prompts, (std::vector<std::string>{"Please enter an integer between -999999 and 999999.",
                                                 "Please enter an integer between -999999 and 999999.",
                                                 "Please enter an integer.", "Please enter an integer."}));
}

TEST_F(IOPageTest, CameraWithoutTheFeaturesLeavesThemDisabled) {
    // With nothing but the device type scripted, the ports, switches, monitor buttons and offset
    // all count as lacking, and Write is disabled with them.
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 21); });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        for (int id : {IO::kSyncIn, IO::kSyncOut, IO::kGeneralIn, IO::kGeneralOut, IO::kTrva, IO::kIrig, IO::kNtsc,
                       IO::kPal, IO::kIrigOffset, IO::kWrite})
            EXPECT_FALSE(Enabled(d.GetSetupPage(2), id)) << id;
        return kdx::viewer::IDOK;
    });
}

}  // namespace
