// The viewer window in the running viewer, offscreen: recordings written by
// the container's own save opened through File > Open, the shown pixels,
// numbering and renumbering, activation binding the control bar, refused
// files and play commands moving the current frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "camera_control/files/cih.h"
#include "platform/window_messages.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_messages.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/playback/tests/viewer_window_test_support.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using kdx::viewer::CKDXViewerFrameWnd;

// Inner frame numbers count from 0, so the last frame of the scripted recording is kFrames - 1,
// here 5.
constexpr int kFrames = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Runs the whole viewer with scripted dialogs and message boxes. A test saves the scripted
// recording to the temporary folder with Save, opens the result with Open and compares the view's
// pixels with the frame that was scripted.
class ViewerFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT leaves SetUp at once and googletest then skips the test body, so the
        // tests use main_ without checking it.
        ASSERT_TRUE(running_.started);
        main_ = running_.frame;
        main_->resize(1000, 800);
        running_.app.SetFileDialogs(dialogs_);
        ASSERT_EQ(source_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(source_.SetFrames(kFrames, kWidth, kHeight, 8));
    }

    // Saves the scripted recording into `folder` as `title` in a format.
    std::filesystem::path Save(const std::string& folder, int format) {
        const std::filesystem::path dir = env_ / folder;
        std::filesystem::create_directories(dir);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. After a failed save the folder is still returned, and the test goes on to fail at
        // the opening.
        EXPECT_EQ(source_.Save(dir.c_str(), "rec", 0, kFrames - 1, 1, format, 0, nullptr, 1, 0, 0), 1);
        return dir;
    }

    // Opens `path` through File > Open of the main window; the new viewer
    // window, or null when it closed again.
    CKDXViewerFrameWnd* Open(const std::filesystem::path& path) {
        return kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, path);
    }

    // Compares what is drawn at this moment. Drawing follows a command through the event loop, so
    // the tests poll this inside ProcessEventsUntil instead of checking it once.
    static bool ShowsFrame(CKDXViewerFrameWnd* viewer, int n) {
        return kdx::viewer::test::ShowsTestFrame(viewer, n, kWidth, kHeight);
    }

    // Members are destroyed in reverse order: the recording goes before the owner window whose
    // handle it was given, and the application goes before the environment that holds its files.
    AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    std::shared_ptr<kdx::viewer::ScriptedFileDialogs> dialogs_ = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    CMainFrame* main_ = nullptr;
    zvctest::OwnerWindow owner_;
    zvctest::TestRecording source_;
};

TEST_F(ViewerFrame, OpensEachKindOfRecordingAndShowsItsFirstFrame) {
    // Each format gets its own folder because every save uses the title "rec"; in one folder the
    // later headers would replace the earlier ones.
    const std::filesystem::path bmp = Save("bmp", CIH_FORMAT_BMP);
    const std::filesystem::path avi = Save("avi", CIH_FORMAT_AVI);
    // Raw files hold no size: their header gives it.
    const std::filesystem::path raw = Save("raw", CIH_FORMAT_RAW);
    const std::filesystem::path raww = Save("raww", CIH_FORMAT_RAWW);
    struct Case {
        const char* what;
        std::filesystem::path path;
        int headerLoaded;
    } cases[] = {
        {"recording header", bmp / "rec.cih", 1},
        {"AVI file", avi / "rec.avi", 0},
        {"RAW sequence", raw / "rec.cih", 1},
        {"RAWW sequence", raww / "rec.cih", 1},
    };
    // The windows stay open from case to case, so the window number rises and the expected title
    // has to be built from GetWindowNo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CKDXViewerFrameWnd* viewer = Open(c.path);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->IsHeaderLoaded(), c.headerLoaded);
        EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
        // Command 8 goes to the inner frame in its second argument. Reaching the last frame shows
        // that the whole sequence can be read, not just its first picture.
        viewer->DispatchPlayCommand(8, kFrames - 1, 0, 0);
        EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, kFrames - 1); }));
        EXPECT_EQ(viewer->FileName(), c.path.string());
        EXPECT_EQ(viewer->Title(), "rec");
        EXPECT_EQ(viewer->Folder(), c.path.parent_path().string());
        // The window number is padded to two places: window 1 reads "No. 1" and window 10 would
        // read "No.10".
        EXPECT_EQ(viewer->windowTitle().toStdString(),
                  " VIEWER No." + std::string(viewer->GetWindowNo() < 10 ? " " : "") +
                      std::to_string(viewer->GetWindowNo()) + " ( " + c.path.string() + " )");
    }
    EXPECT_TRUE(running_.boxes->Boxes().empty());
}

// The images of a saved sequence (without its header), sorted by name.
std::vector<std::string> ImagesOf(const std::filesystem::path& folder) {
    // A directory iterator gives no particular order, so the names are sorted before they stand
    // for frames 0 to 5.
    std::vector<std::string> images;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".bmp") images.push_back(entry.path().string());
    std::sort(images.begin(), images.end());
    return images;
}

TEST_F(ViewerFrame, SeveralChosenFilesOpenAsASequenceUnlessAHeaderIsAmongThem) {
    const std::filesystem::path bmp = Save("bmp", CIH_FORMAT_BMP);
    std::vector<std::string> images = ImagesOf(bmp);
    ASSERT_EQ(images.size(), static_cast<size_t>(kFrames));
    // Chosen in reverse: the sequence is sorted.
    std::vector<std::string> reversed(images.rbegin(), images.rend());
    // Were the files taken in the order chosen, the view would start with frame 5; the check for
    // frame 0 below catches that.
    dialogs_->AnswerFiles(reversed);
    main_->NewViewerFrame(TRUE);
    QCoreApplication::processEvents();
    ASSERT_EQ(main_->GetViewerCount(), 1);
    auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(main_->GetViewerFrame(1));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->IsHeaderLoaded(), 0);
    EXPECT_EQ(viewer->Recording().GetNumberOfFiles(), kFrames);
    // A sequence without a header has no single file to name, so its file name is the folder with
    // a pattern.
    EXPECT_EQ(viewer->FileName(), bmp.string() + "/*.bmp");
    EXPECT_EQ(viewer->windowTitle().toStdString(), " VIEWER No. 1 ( " + bmp.string() + "/*.bmp )");
    EXPECT_EQ(viewer->Folder(), bmp.string());
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
    viewer->DispatchPlayCommand(8, kFrames - 1, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, kFrames - 1); }));

    // A header among the names decides alone.
    images.insert(images.begin() + 2, (bmp / "rec.cih").string());
    CKDXViewerFrameWnd* withHeader = nullptr;
    // The header sits third in the list, behind two pictures, so it must be found by looking
    // through the names and not only at the first.
    dialogs_->AnswerFiles(images);
    main_->NewViewerFrame(TRUE);
    QCoreApplication::processEvents();
    ASSERT_EQ(main_->GetViewerCount(), 2);
    withHeader = dynamic_cast<CKDXViewerFrameWnd*>(main_->GetViewerFrame(2));
    ASSERT_NE(withHeader, nullptr);
    EXPECT_EQ(withHeader->IsHeaderLoaded(), 1);
    EXPECT_TRUE(running_.boxes->Boxes().empty());
}

TEST_F(ViewerFrame, ShotDataOfTheHeaderGoesToTheInformationOverlay) {
    const std::filesystem::path cih = Save("bmp", CIH_FORMAT_BMP) / "rec.cih";
    CAMERAINFOHEADER h;
    // The saved header is loaded, changed and written back before the opening, so the values
    // checked below can only have come through the file.
    ASSERT_EQ(CihFileLoad(cih.c_str(), &h), 1);
    std::strcpy(h.cameraType, "TEST CAMERA");
    h.recordRate = 5000;
    h.shutterSpeed = 5000;
    h.shutterType2Usec = 150;
    h.edgeEnhance = 2;
    h.piezoEnabled = 1;
    h.piezoSlice = 11;
    h.piezoDataDropTimes = 4;
    ASSERT_EQ(CihFileSave(cih.c_str(), &h), 1);

    CKDXViewerFrameWnd* viewer = Open(cih);
    ASSERT_NE(viewer, nullptr);
    const CAMERA_PARAMS& cp = viewer->GetCameraParams();
    EXPECT_STREQ(cp.DeviceName, "TEST CAMERA");
    EXPECT_EQ(cp.RecordRate, 5000);
    EXPECT_EQ(cp.ShutterSpeedCount, 0);  // the same as the rate: not shown
    EXPECT_EQ(cp.MaxFrame, kFrames);
    // The width is in the upper 16 bits and the height in the lower: 64 * 65536 + 48 = 4194352.
    EXPECT_EQ(cp.Resolution, kWidth * 65536 + kHeight);
    EXPECT_EQ(viewer->GetCameraParamsEx().ShutterSpeedType2, 150);
    // The header's edge enhancement level of 2 arrives here as a plain yes, 1.
    EXPECT_EQ(viewer->GetCameraParamsEx().HaveEdgeEnhancement, 1);
    EXPECT_EQ(viewer->GetPiezo(), 1);
    // The slice is the first entry of the piezo parameters and the drop count the one at index 10.
    EXPECT_EQ(viewer->GetPiezoParams()[0], 11);
    EXPECT_EQ(viewer->GetPiezoParams()[10], 4);
    EXPECT_EQ(viewer->GetWaveData(), nullptr);  // no analog board named
}

TEST_F(ViewerFrame, InformationPanesFollowTheApplicationsSmallScreenFlag) {
    const std::filesystem::path cih = Save("bmp", CIH_FORMAT_BMP) / "rec.cih";
    // Small screen: 16 x 8; a desktop wider than 1280 pixels: 20 x 12.
    const struct {
        int small;
        int height;
        int width;
    } cases[] = {{1, 16, 8}, {0, 20, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.small);
        // Set before the opening, because the panes are expected to have their font as soon as the
        // recording is loaded.
        running_.app.SetSmallScreen(c.small);
        CKDXViewerFrameWnd* viewer = Open(cih);
        ASSERT_NE(viewer, nullptr);
        kdx::viewer::CKDXZoomView* view = viewer->View();
        // Checks all three panes with the same size; `when` tells in a failure whether it came
        // after loading or after showing the information.
        const auto expectFont = [&](const char* when) {
            for (kdx::viewer::CKDXTextOverlayWnd* pane : {view->InfoPane(), view->TimePane(), view->LutPane()}) {
                EXPECT_EQ(pane->GetFontHeight(), c.height) << when;
                EXPECT_EQ(pane->GetFontWidth(), c.width) << when;
            }
        };
        expectFont("loaded");
        // The information shown (the time pane gets its font again).
        viewer->ShowFileInfo(1);
        expectFont("shown");
    }
}

TEST_F(ViewerFrame, AnAnalogBoardInTheHeaderPreparesTheWaveDataBesideIt) {
    const std::filesystem::path dir = Save("bmp", CIH_FORMAT_BMP);
    const std::filesystem::path cih = dir / "rec.cih";
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad(cih.c_str(), &h), 1);
    // The test writes no wave files, so the header's mode and board count alone are enough for the
    // wave data object to be made.
    h.analogBoardMode = CIH_ANALOG_PCI3525;
    h.analogBoardNum = 2;
    ASSERT_EQ(CihFileSave(cih.c_str(), &h), 1);
    CKDXViewerFrameWnd* viewer = Open(cih);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->GetWaveData(), nullptr);
    EXPECT_EQ(viewer->GetWaveData()->GetFileCount(), 2);
    // The base path is the header's path without its extension.
    EXPECT_EQ(viewer->GetWaveData()->GetBasePath(), (dir / "rec").string());
}

// The viewer window's view shows scroll bars once the zoomed picture
// exceeds it, and they scroll the picture.
TEST_F(ViewerFrame, ZoomedPastTheWindowTheViewShowsScrollBars) {
    // isVisible is true only when every parent is shown too, so the bar checks below need the main
    // window shown.
    main_->show();
    CKDXViewerFrameWnd* viewer = Open(Save("bmp", CIH_FORMAT_BMP) / "rec.cih");
    ASSERT_NE(viewer, nullptr);
    auto* view = viewer->View();
    auto* hBar = view->findChild<QScrollBar*>("horizontal scroll bar");
    auto* vBar = view->findChild<QScrollBar*>("vertical scroll bar");
    ASSERT_TRUE(hBar && vBar);
    // The MDI subwindow around the viewer is what gets resized. At 300 x 250 it holds the 64 x 48
    // picture but not the 512 x 384 one that zoom 8 gives.
    qobject_cast<QMdiSubWindow*>(viewer->parentWidget())->resize(300, 250);
    QCoreApplication::processEvents();
    ASSERT_GT(view->height(), 100);
    EXPECT_TRUE(hBar->isHidden() && vBar->isHidden()) << "the window holds the picture";
    ASSERT_TRUE(view->SetZoomRate(8.0));
    QCoreApplication::processEvents();
    ASSERT_FALSE(hBar->isHidden());
    ASSERT_FALSE(vBar->isHidden());
    EXPECT_TRUE(hBar->isVisible() && vBar->isVisible());
    // The range is the part of the zoomed picture that does not fit: a client area 280 wide would
    // give 512 - 280 = 232.
    EXPECT_EQ(hBar->maximum(), kWidth * 8 - view->ClientSize().cx);
    // Both offsets are whole multiples of the zoom, 40 / 8 = 5 and 24 / 8 = 3, so the image pixel
    // found below is exact.
    hBar->setValue(40);
    vBar->setValue(24);
    EXPECT_EQ(view->GetScrollPosition().x, 40);
    EXPECT_EQ(view->GetScrollPosition().y, 24);
    // Client pixel (0, 0) now shows image pixel (5, 3).
    POINT origin{0, 0};
    // The point is converted in place, from client to image coordinates.
    view->ClientToImage(&origin, TRUE);
    EXPECT_EQ(origin.x, 5);
    EXPECT_EQ(origin.y, 3);
}

// Walks through the frame commands: 8 goes to a given frame, 3 steps forward, 4 steps back, 6 goes
// to the last frame and 5 to the first. Each step is waited for before the next is sent, since 3
// and 4 start from the current frame.
TEST_F(ViewerFrame, PlayCommandsMoveTheShownFrame) {
    CKDXViewerFrameWnd* viewer = Open(Save("bmp", CIH_FORMAT_BMP) / "rec.cih");
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
    viewer->DispatchPlayCommand(8, 3, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 3); }));
    viewer->DispatchPlayCommand(3, 0, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 4); }));
    viewer->DispatchPlayCommand(4, 0, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 3); }));
    viewer->DispatchPlayCommand(6, 0, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, kFrames - 1); }));
    viewer->DispatchPlayCommand(5, 0, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
}

TEST_F(ViewerFrame, ViewersAreNumberedAndRenumberedAfterAClose) {
    const std::filesystem::path cih = Save("bmp", CIH_FORMAT_BMP) / "rec.cih";
    std::vector<CKDXViewerFrameWnd*> viewers;
    // Open may give null; the pointers are checked in the next loop, before their first use.
    for (int i = 0; i < 3; ++i) viewers.push_back(Open(cih));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(viewers[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(viewers[static_cast<size_t>(i)]->GetWindowNo(), i + 1);
    }
    viewers[0]->OnClose();
    // Deletions put off to the event loop are carried out here, so that the closed window is gone
    // before the viewers are counted. viewers[0] must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(main_->GetViewerCount(), 2);
    EXPECT_EQ(viewers[1]->GetWindowNo(), 1);
    EXPECT_EQ(viewers[2]->GetWindowNo(), 2);
    EXPECT_EQ(main_->GetViewerFrame(1), viewers[1]);
    // The title follows on the next activation.
    EXPECT_TRUE(viewers[1]->windowTitle().startsWith(" VIEWER No. 2 ( "));
    // The renumbering changed GetWindowNo at once but left the title alone; activating the window
    // is what writes "No. 1" into it.
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewers[1]->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewers[1]->windowTitle().startsWith(" VIEWER No. 1 ( ")) << viewers[1]->windowTitle().toStdString();
}

TEST_F(ViewerFrame, ActivationBindsTheControlBarAndPlayedFramesFillItsBox) {
    const std::filesystem::path bmp = Save("bmp", CIH_FORMAT_BMP);
    CKDXViewerFrameWnd* first = Open(bmp / "rec.cih");
    CKDXViewerFrameWnd* second = Open(bmp / "rec.cih");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CKDXControlBar* bar = main_->GetControlBar();
    ASSERT_NE(bar, nullptr);
    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    QCoreApplication::processEvents();
    // The bar points at the active viewer's own recording object, so comparing addresses tells the
    // two windows apart although both opened the same file.
    EXPECT_EQ(bar->GetData(), first->GetRecording());
    EXPECT_EQ(bar->GetMode(), 3);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
    first->DispatchPlayCommand(8, 2, 0, 0);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(first, 2); }));
    // The box shows the frame's display number, as the recording counts it.
    CZvcDataFromFile& r = first->Recording();
    EXPECT_EQ(r.GetInnerCurrentFrame(), 2);
    // The expected number is asked of the recording, because the display number need not equal the
    // inner frame number.
    EXPECT_EQ(bar->GetEditNumber(1069), r.GetDisplayCurrentFrame(r.GetInnerFrame(), 0));
    first->DispatchPlayCommand(8, 4, 0, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(first, 4); }));
    EXPECT_EQ(bar->GetEditNumber(1069), r.GetDisplayCurrentFrame(r.GetInnerFrame(), 0));

    // Played-frame notices that came faster than drawn: drawing one drops
    // the stale ones queued behind it, and only those.
    QCoreApplication::processEvents();
    // The queue was emptied just above, so exactly four messages are pending after this: three
    // frame notices and one size notice.
    for (WPARAM frame : {1, 2, 3}) ASSERT_TRUE(PostMessage(first->Hwnd(), WM_ZVC_NEWFRAME, frame, frame));
    ASSERT_TRUE(PostMessage(first->Hwnd(), WM_ZVC_IMAGESIZE, 0, 0));
    ASSERT_EQ(first->Binding().PendingCount(), 4u);
    // Handles a notice for frame 4 directly, as if it were being drawn now. The three queued frame
    // notices are dropped and the size notice stays: 4 - 3 = 1.
    EXPECT_EQ(first->DefWindowProc(WM_ZVC_NEWFRAME, 4, 4), 1);
    EXPECT_EQ(first->Binding().PendingCount(), 1u);

    main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->GetData(), second->GetRecording());
    EXPECT_FALSE(first->IsActive());
}

// Four refused openings: a missing header, a damaged header, a missing AVI and a name without an
// extension. Each must show exactly one box and leave no viewer window behind.
TEST_F(ViewerFrame, MissingDamagedOrCancelledOpensCloseTheWindow) {
    const std::filesystem::path bmp = Save("bmp", CIH_FORMAT_BMP);
    std::ofstream(env_ / "damaged.cih") << "not a header";
    std::ofstream(env_ / "noextension") << "x";
    const std::filesystem::path refused[] = {env_ / "missing.cih", env_ / "damaged.cih", env_ / "missing.avi",
                                             env_ / "noextension"};
    for (const std::filesystem::path& path : refused) {
        SCOPED_TRACE(path.string());
        // The boxes pile up over the loop, so each pass compares with the count taken before its
        // own opening.
        const size_t shown = running_.boxes->Boxes().size();
        EXPECT_EQ(Open(path), nullptr);
        ASSERT_EQ(running_.boxes->Boxes().size(), shown + 1);
        EXPECT_EQ(running_.boxes->Boxes().back().text, "File open error !");
        EXPECT_EQ(main_->GetViewerCount(), 0);
    }
    // Cancel closes the window, also one that showed a recording.
    CKDXViewerFrameWnd* viewer = Open(bmp / "rec.cih");
    ASSERT_NE(viewer, nullptr);
    dialogs_->Cancel();
    // Asks for a file again in a window that already shows a recording. The scripted cancel closes
    // that window, and its deletion has to be carried out before the count.
    viewer->OnViewerOpen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main_->GetViewerCount(), 0);
}

}  // namespace

namespace {

// Two viewers over recordings of 20 frames triggered at frames 10 and 4.
class ViewerFrameSync : public ViewerFrame {
protected:
    // Scripts, saves and opens a recording of 20 frames with the given trigger. The folder must
    // differ for each viewer, since the title is the same. Returns null when the window closed
    // again.
    CKDXViewerFrameWnd* OpenTriggeredAt(int trigger, const std::string& folder) {
        // Replaces the six frames from SetUp in the shared source; a viewer opened earlier is not
        // affected, as it reads its own saved files.
        EXPECT_TRUE(source_.SetFrames(kLong, kWidth, kHeight, 8, trigger));
        const std::filesystem::path dir = env_ / folder;
        std::filesystem::create_directories(dir);
        EXPECT_EQ(source_.Save(dir.c_str(), "rec", 0, kLong - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
        CKDXViewerFrameWnd* viewer = Open(dir / "rec.cih");
        if (viewer) {
            // Checks that the trigger came back from the file, because the synchronised cases
            // below measure from it.
            EXPECT_EQ(viewer->Recording().GetInnerTriggerFrame(), trigger);
        }
        return viewer;
    }
    static constexpr int kLong = 20;
};

// The area limits as inner frame numbers, counted from 0 whatever the trigger is.
int AreaStart(CKDXViewerFrameWnd* v) { return v->Recording().GetInnerAreaStartFrame(); }
int AreaEnd(CKDXViewerFrameWnd* v) { return v->Recording().GetInnerAreaEndFrame(); }

}  // namespace

TEST_F(ViewerFrameSync, AreaCommandsInSingleAndSynchronisedPlay) {
    CKDXViewerFrameWnd* a = OpenTriggeredAt(10, "a");
    CKDXViewerFrameWnd* b = OpenTriggeredAt(4, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // Single play: only this recording, clamped to its frames.
    a->DispatchPlayCommand(13, 100, 0, 0);
    // Frame 100 lies past the end, so the start stops at the last frame, 19.
    EXPECT_EQ(AreaStart(a), kLong - 1);
    EXPECT_EQ(AreaStart(b), 0);
    a->DispatchPlayCommand(13, 5, 0, 0);
    // An end below the area start takes the area start; the frame shown
    // stays inside the new area.
    a->DispatchPlayCommand(15, 6, 2, 50);
    EXPECT_EQ(AreaStart(a), 6);
    // The end asked for was 2. It is held at 5, the start left by the command before, and not at
    // the new start 6.
    EXPECT_EQ(AreaEnd(a), 5);
    // The last argument asks for frame 50, which lies outside the area 3 to 12, so frame 12 is
    // shown.
    a->DispatchPlayCommand(15, 3, 12, 50);
    EXPECT_EQ(AreaStart(a), 3);
    EXPECT_EQ(AreaEnd(a), 12);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(a, 12); }));

    // Synchronised: the same window around each recording's own trigger.
    a->SetUseSyncPlay(1);
    b->SetUseSyncPlay(1);
    // Start 7 is three frames before the trigger of a at 10, so b starts three before its own
    // trigger: 4 - 3 = 1.
    a->DispatchPlayCommand(13, 7, 0, 0);
    EXPECT_EQ(AreaStart(a), 7);
    EXPECT_EQ(AreaStart(b), 1);
    a->DispatchPlayCommand(13, 3, 0, 0);
    EXPECT_EQ(AreaStart(a), 3);
    EXPECT_EQ(AreaStart(b), 0);  // -3 lies before its first frame
    // The area 8 to 15 runs from 2 before to 5 after the trigger of a; around the trigger of b at
    // 4 that is 2 to 9.
    a->DispatchPlayCommand(15, 8, 15, 9);
    EXPECT_EQ(AreaStart(a), 8);
    EXPECT_EQ(AreaEnd(a), 15);
    EXPECT_EQ(AreaStart(b), 2);
    EXPECT_EQ(AreaEnd(b), 9);
    // Measured from the key frame of a recording that uses one.
    a->Recording().SetKey(12);
    a->Recording().SetUseKeyFrame(1);
    // End 14 is two after the key frame 12 of a. The other recording uses no key frame and
    // measures from its trigger, 4 + 2 = 6; measured from the trigger of a it would have been 8.
    a->DispatchPlayCommand(14, 14, 0, 0);
    EXPECT_EQ(AreaEnd(a), 14);
    EXPECT_EQ(AreaEnd(b), 6);
}

TEST_F(ViewerFrameSync, KeyFrameAndRateCommandsReachEveryViewerInSynchronisedPlay) {
    CKDXViewerFrameWnd* a = OpenTriggeredAt(10, "a");
    CKDXViewerFrameWnd* b = OpenTriggeredAt(4, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // A triggered recording opens at its trigger frame. Both windows must have drawn it before the
    // commands below build on the current frame.
    ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(a, 10) && ShowsFrame(b, 4); }));
    // Single play: the key frame of this recording only.
    const int keyOfB = b->Recording().GetInnerKeyFrame();
    // Moves a off its trigger, so that key frame 12 can be told from trigger 10.
    a->DispatchPlayCommand(8, 12, 0, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(a, 12); }));
    // Command 10 makes the current frame the key frame.
    a->DispatchPlayCommand(10, 0, 0, 0);
    EXPECT_EQ(a->Recording().GetInnerKeyFrame(), 12);
    EXPECT_EQ(b->Recording().GetInnerKeyFrame(), keyOfB);
    a->SetUseSyncPlay(1);
    b->SetUseSyncPlay(1);
    // Sent from b but carried out in both windows, each with its own current frame: a is still at
    // 12 and b at 4, so no frame number passes between them.
    b->DispatchPlayCommand(10, 0, 0, 0);
    EXPECT_EQ(a->Recording().GetInnerKeyFrame(), 12);
    EXPECT_EQ(b->Recording().GetInnerKeyFrame(), 4);
    a->DispatchPlayCommand(11, 1, 0, 0);
    EXPECT_EQ(a->Recording().GetUseKeyFrame(), 1);
    EXPECT_EQ(b->Recording().GetUseKeyFrame(), 1);
    // The rate is sent to a and read back from b, which shows that it reached the other viewer.
    a->DispatchPlayCommand(12, 0, 0, 0);
    EXPECT_EQ(b->Recording().GetPlayRate(), 0);
}
