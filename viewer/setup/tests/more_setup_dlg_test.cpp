// The Detailed Setup sheet opened by the camera window over scripted
// cameras: its page sets, title, remembered page, Cancel's restore and the
// synchronous master/slave pass after it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "scripted_camera.h"
#include "viewer/setup/prop_setup_colortemp.h"
#include "viewer/setup/prop_setup_geometric.h"
#include "viewer/setup/tests/setup_sheet_fixture.h"
#include "viewer/shell/window_title_width.h"

namespace {

using namespace kdx::viewer;
using kdx::viewer::test::SetupSheetTest;
using Geo = CKDXPropCameraSetupGeometric;

// Runs the sheet against scripted cameras and checks what it leaves behind in them. OpenCameras
// takes a callback that sets the cameras' properties before they are opened; RunSheet then shows
// the sheet for one camera number, or for all cameras with 0. Its callback acts as the user while
// the sheet is up, and the value it returns is the button that closes it. Page clicks reach the
// cameras at once, so Cancel has to write old values back, and the synchronous check follows after
// closing. Results are read from camera properties and recorded message boxes.
TEST_F(SetupSheetTest, PageSetFollowsTheDeviceType) {
    struct Case {
        int type;
        std::vector<std::string> titles;  // empty: no sheet
    };
    // Each set shows its pages in order.
    const Case cases[] = {
        {16, {"General", "Partition", "Image"}},
        {17, {"General", "Color", "Partition", "Image"}},
        {21, {"General", "Extra", "I/O", "Adjust", "Partition", "Image"}},
        {22, {"General", "Extra", "I/O", "Adjust", "Partition", "Image"}},
        {34, {"General", "Extra", "I/O", "Adjust", "Partition", "Image"}},
        {41, {"General", "Extra", "Adjust", "Partition", "Image"}},
        {19, {"General", "Adjust", "Partition", "Image"}},
        {102, {"Adjust", "Partition", "Image"}},
        {0xFF000B, {"General", "Partition", "Image"}},
        {0x1FF000A, {"General", "Color", "Image"}},
        {10, {"General", "Image"}},
        {267, {"General", "Image"}},
        {0x100010B, {"General", "Color", "Image"}},
        {12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The cameras of the previous case have to go before a new type is opened. The framework
        // has already called SetUp once and calls TearDown at the end, so this order keeps the
        // pairs balanced.
        TearDown();
        SetUp();
        OpenCameras(1, [&] { scripted::Camera(1).Property(CP_DEVICE_TYPE, c.type).Property(CP_COLOR, 1); });
        // Counting runs tells a sheet without pages from no sheet at all, since the titles would
        // be empty either way.
        const size_t runsBefore = modal_.Runs().size();
        std::vector<std::string> titles;
        std::string caption;
        int ready = -1;
        RunSheet(1, [&](CKDXMoreSetupDlg& d) {
            titles = Titles(d);
            caption = d.windowTitle().toStdString();
            ready = d.ArePagesReady();
            return kdx::viewer::IDOK;
        });
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(modal_.Runs().size() - runsBefore, c.titles.empty() ? 0u : 1u) << "no window for a type without pages";
        // Without a sheet the callback does not run, so the caption is still empty and ready is
        // still -1.
        if (c.titles.empty()) continue;
        EXPECT_EQ(caption, "Camera No.001::Scripted Camera Detailed Setup");
        EXPECT_EQ(ready, 1);
    }
}

TEST_F(SetupSheetTest, TitleNamesTheCameraOrAllCamerasAndShowsWhole) {
    // A device name as long as the cameras report theirs.
    OpenCameras(3, [] {
        for (int n = 1; n <= 3; ++n) scripted::Camera(n).Property(CP_DEVICE_TYPE, 21);
        scripted::Camera(3).DeviceName("Third Head QUILLOX 1024 PCI 120KC");
    });
    std::vector<std::string> captions;
    auto take = [&](CKDXMoreSetupDlg& d) {
        captions.push_back(d.windowTitle().toStdString());
        // The sheet must be at least as wide as its title needs, even where the pages themselves
        // would need less.
        EXPECT_GE(d.width(), TitleBarWidth(d, d.windowTitle())) << captions.back() << " is cut in its title bar";
        return kdx::viewer::IDCANCEL;
    };
    RunSheet(3, take);
    RunSheet(0, take);
    EXPECT_EQ(captions, (std::vector<std::string>{"Camera No.003::Third Head QUILLOX 1024 PCI 120KC Detailed Setup",
                                                  "All cameras Detailed Setup"}));
}

TEST_F(SetupSheetTest, ReopensOnThePageActiveWhenItClosed) {
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 17).Property(CP_COLOR, 1); });
    std::vector<int> marks;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        EXPECT_EQ(d.Sheet()->GetActiveIndex(), 0);
        // Going to page 1, back to 0 and to 1 again shows that leaving a page clears its mark; a
        // single change would not show this for page 1.
        d.Sheet()->TabBar()->setCurrentIndex(1);
        d.Sheet()->TabBar()->setCurrentIndex(0);
        d.Sheet()->TabBar()->setCurrentIndex(1);
        for (int i = 0; i < d.GetPageCount(); ++i) marks.push_back(d.GetSetupPage(i)->GetLastActive());
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 0})) << "only the page shown last keeps its mark";
    // The second callback changes no tab, so a 1 here can only have been carried over from the
    // first run.
    int shown = -1;
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        shown = d.Sheet()->GetActiveIndex();
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(shown, 1);
}

TEST_F(SetupSheetTest, RememberedPageBeyondTheSetShowsTheLastPage) {
    OpenCameras(1, [] { scripted::Camera(1).Property(CP_DEVICE_TYPE, 17).Property(CP_COLOR, 1); });
    CKDXMoreSetupDlg sheet(SetupContext{&Frame(), host_.get()}, modal_);
    ASSERT_EQ(sheet.BuildPages(host_->GetCamera(1), 1), 4);
    // Set after BuildPages and before DoModal. With four pages the last index is 3, so 7 is
    // brought down to 3, and the sheet then remembers 3 instead of 7.
    sheet.SetActivePageIndex(7);
    int shown = -1;
    // Queued before DoModal, which blocks until this callback has answered for the user.
    modal_.Then([&](QDialog&) {
        shown = sheet.Sheet()->GetActiveIndex();
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(sheet.DoModal(), kdx::viewer::IDOK);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(sheet.GetActivePageIndex(), 3);

    // No callback is queued for this sheet, because DoModal returns Cancel without showing a
    // window.
    CKDXMoreSetupDlg none(SetupContext{&Frame(), host_.get()}, modal_);
    EXPECT_EQ(none.BuildPages(nullptr, 1), 0);
    EXPECT_EQ(none.DoModal(), kdx::viewer::IDCANCEL) << "no camera: no sheet";
}

TEST_F(SetupSheetTest, CancelRestoresEveryCamerasRecords) {
    // Camera 1 gets sync mode 0, the master, and camera 2 gets 1, a slave, so the check after
    // closing has nothing to report and the test can expect no boxes.
    OpenCameras(2, [] {
        for (int n : {1, 2})
            scripted::Camera(n).Property(CP_DEVICE_TYPE, 21).Property(CP_GEOMETRIC_CONVERT, 8)
                .Property(CP_EXTERNAL_SYNC_MODE, n - 1);
    });
    ASSERT_EQ(Frame().IsMultiDisplay(), 1);
    RunSheet(0, [&](CKDXMoreSetupDlg& d) {
        // The rotation is added to the 8 already held: 180 degrees gives 10, and 90 degrees
        // further down gives 9. Both cameras change while the sheet is still open.
        Click(&d, Geo::kRotate180);
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GEOMETRIC_CONVERT), 10);
        EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_GEOMETRIC_CONVERT), 10);
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GEOMETRIC_CONVERT), 8);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_GEOMETRIC_CONVERT), 8);
    EXPECT_TRUE(BoxTexts().empty());

    // Cancel with nothing changed writes nothing back.
    scripted::ClearCalls();
    RunSheet(0, [](CKDXMoreSetupDlg&) { return kdx::viewer::IDCANCEL; });
    EXPECT_TRUE(Sets(CP_GEOMETRIC_CONVERT).empty());
    // OK keeps what the pages applied.
    RunSheet(0, [](CKDXMoreSetupDlg& d) {
        Click(&d, Geo::kRotate90);
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GEOMETRIC_CONVERT), 9);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_GEOMETRIC_CONVERT), 9);
}

TEST_F(SetupSheetTest, CancelRestoresTheOneCamerasWhiteBalance) {
    // The top byte is the kind of balance, 2 for a user balance, followed by three gains of 20, 30
    // and 40. Reset keeps the 2 and puts the gains at 16, giving 0x02101010, so Cancel has to
    // bring back the whole packed value.
    const int held = (2 << 24) | (20 << 16) | (30 << 8) | 40;
    OpenCameras(1, [&] {
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 17).Property(CP_COLOR, 1).BytesPerPixel(3)
            .Property(CP_COLOR_TEMPERATURE, held).Property(CP_GEOMETRIC_CONVERT, 0);
    });
    RunSheet(1, [&](CKDXMoreSetupDlg& d) {
        Click(&d, CKDXPropCameraSetupColortemp::kReset);
        Click(&d, Geo::kRotate270);
        EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_COLOR_TEMPERATURE), 0x02101010);
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_COLOR_TEMPERATURE), held);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GEOMETRIC_CONVERT), 0);
}

TEST_F(SetupSheetTest, OkCopiesTheMastersSettingsToTheSlaves) {
    // The master is the second camera, so the copy runs from 2 to 1: the sync mode decides the
    // source, not the camera number. The callback changes nothing, which shows that OK alone
    // starts the copy.
    OpenCameras(2, [] {
        scripted::Camera(1).Property(CP_DEVICE_TYPE, 21).Property(CP_EXTERNAL_SYNC_MODE, 1);
        scripted::Camera(2).Property(CP_DEVICE_TYPE, 21).Property(CP_EXTERNAL_SYNC_MODE, 0)
            .Property(CP_RECORD_RATE, 500).Property(CP_SHUTTER_SPEED, 250)
            .Property(CP_RESOLUTION, (32 << 16) | 16);
    });
    RunSheet(0, [](CKDXMoreSetupDlg&) { return kdx::viewer::IDOK; });
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RECORD_RATE), 500);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_SHUTTER_SPEED), 250);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RESOLUTION), (32 << 16) | 16);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_RECORD_RATE), 500) << "the master keeps its own";
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SetupSheetTest, MasterCheckAfterClosing) {
    struct Case {
        int first, second;
        std::vector<std::string> boxes;
    };
    // Mode 0 marks a master. Two of them or none bring a warning, and exactly one passes silently.
    // The space at the end of each text is part of the message.
    const Case cases[] = {
        {0, 0, {"There is two or more master synchronous setup. "}},
        {1, 2, {"There is no camera of a master synchronous setup "}},
        {1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        TearDown();
        SetUp();
        OpenCameras(2, [&] {
            scripted::Camera(1).Property(CP_DEVICE_TYPE, 21).Property(CP_EXTERNAL_SYNC_MODE, c.first);
            scripted::Camera(2).Property(CP_DEVICE_TYPE, 21).Property(CP_EXTERNAL_SYNC_MODE, c.second);
        });
        RunSheet(0, [](CKDXMoreSetupDlg&) { return kdx::viewer::IDOK; });
        EXPECT_EQ(BoxTexts(), c.boxes);
        // Guards the index below, since the third case leaves the list empty.
        if (!c.boxes.empty()) {
            EXPECT_EQ(host_->boxes.Boxes()[0].style, kdx::viewer::MB_OK | kdx::viewer::MB_ICONEXCLAMATION);
        }
    }
}

TEST_F(SetupSheetTest, AutoWhiteBalanceClosesTheSheetWithoutTheClosingChecks) {
    // Two masters would normally bring the warning after closing, so an empty box list shows that
    // the check was skipped.
    OpenCameras(2, [] {
        for (int n : {1, 2})
            scripted::Camera(n).Property(CP_DEVICE_TYPE, 17).Property(CP_COLOR, 1).BytesPerPixel(3)
                .Property(CP_COLOR_TEMPERATURE, 0).Property(CP_EXTERNAL_SYNC_MODE, 0);
    });
    // Starts as true so that false must come from the sheet having closed during the click.
    bool open = true;
    RunSheet(0, [&](CKDXMoreSetupDlg& d) {
        Click(&d, CKDXPropCameraSetupColortemp::kAuto);
        open = d.isVisible();
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_FALSE(open) << "Auto closes the sheet";
    EXPECT_TRUE(BoxTexts().empty()) << "no master check (both cameras are masters)";
    // The camera window's white-balance tool took over: user balance at the
    // middle gains on every camera, and nothing was restored after it.
    EXPECT_EQ(Values(CP_COLOR_TEMPERATURE).back(), (2 << 24) | 0x101010);
    // The balance was 0 when the sheet opened. The callback returned Cancel, so a restore would
    // have put that 0 back over the new value.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_COLOR_TEMPERATURE), (2 << 24) | 0x101010);
}

}  // namespace
