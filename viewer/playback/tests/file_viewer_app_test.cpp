// The File Viewer page in the running viewer: chosen on the control sheet
// it appears, its Open button opens a viewer window through the File Open
// dialog, it then shows and drives that active window, and Alt+P typed in
// the sheet opens the main window's special settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/playback/file_viewer_page.h"
#include "viewer/playback/save_engine.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer::file_viewer;

// The running viewer, shown, with scripted file choosers, and a recording
// of `frames` 32 x 24 frames saved as a BMP sequence in <env>/rec/rec.cih.
class FileViewerInViewer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(running.started);
        main = running.frame;
        running.app.SetFileDialogs(dialogs);
        main->resize(1000, 800);
        main->show();
    }
    void SaveRecording(int frames) {
        zvctest::OwnerWindow owner;
        zvctest::TestRecording source;
        ASSERT_EQ(source.Init(owner.Hwnd()), 1);
        ASSERT_TRUE(source.SetFrames(frames, 32, 24, 8));
        std::filesystem::create_directories(dir);
        ASSERT_EQ(source.Save(dir.c_str(), "rec", 0, frames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    }

    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    CMainFrame* main = nullptr;
    std::shared_ptr<kdx::viewer::ScriptedFileDialogs> dialogs = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    const std::filesystem::path dir = env / "rec";
};

TEST_F(FileViewerInViewer, PageAppearsOpensAViewerAndDrivesIt) {
    SaveRecording(4);

    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropSheet* sheet = bar->GetSheet();
    CKDXPropFileOpen* page = bar->GetFileOpenPage();
    bar->SetActivePage(CKDXPropSheet::kFileViewerPage);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->GetActivePage(), page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->findChild<QGroupBox*>(QString::number(kInfoGroup))->title(), "Viewer Infomation");

    // Open: a new viewer window with its Open dialog; the page follows it.
    dialogs->Answer((dir / "rec.cih").string());
    page->findChild<QPushButton*>(QString::number(kOpen))->click();
    ASSERT_EQ(main->GetViewerCount(), 1);
    auto* viewer = dynamic_cast<kdx::viewer::CKDXViewerFrameWnd*>(main->GetViewerFrame(1));
    ASSERT_NE(viewer, nullptr);
    auto* frames = page->findChild<QLabel*>(QString::number(kTotalFrames));
    ASSERT_TRUE(ProcessEventsUntil([&] { return frames->text() == "4 frames"; }));
    EXPECT_EQ(page->findChild<QGroupBox*>(QString::number(kInfoGroup))->title(), "Viewer No.001 Information");
    EXPECT_EQ(bar->GetMode(), 3);

    // The page drives the active window: its re-save format and overlay.
    auto* formats = page->findChild<kdx::viewer::DataComboBox*>(QString::number(kFormatList));
    formats->setCurrentIndex(formats->FindItemData(kdx::viewer::kFormatJpeg));
    EXPECT_EQ(viewer->GetSaveFormat(), kdx::viewer::kFormatJpeg);
    page->findChild<QCheckBox*>(QString::number(kShowInfo))->click();
    EXPECT_EQ(main->showInfo, 1);
    // Its dialogs run over it through the main window: Information Save
    // (once Info Save is on) and the Comment dialog.
    page->findChild<QCheckBox*>(QString::number(kInfoSave))->click();
    EXPECT_EQ(viewer->Recording().GetTextEmbedding(), 1);
    page->findChild<QPushButton*>(QString::number(kEditInfo))->click();
    page->findChild<QPushButton*>(QString::number(kShowComment))->click();
    const std::vector<std::string> dialogsRun = {"278", "282"};
    EXPECT_EQ(running.runner->Runs(), dialogsRun);

    // Alt+P in the sheet opens the special settings; Alt+A does nothing.
    QWidget* target = page->findChild<QPushButton*>(QString::number(kSave));
    const auto type = [&](int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::processEvents();
    };
    const auto specialRuns = [&] {
        const auto& runs = running.runner->Runs();
        return std::count(runs.begin(), runs.end(), "183");
    };
    type(Qt::Key_A);
    EXPECT_EQ(specialRuns(), 0);
    type(Qt::Key_P);
    EXPECT_EQ(specialRuns(), 1);
}

// In mode 3 the bar's buttons play the active viewer window: a step
// forward and back move its recording's current frame, Go End reaches the
// last frame.
TEST_F(FileViewerInViewer, ControlBarPlaysTheActiveViewer) {
    SaveRecording(6);

    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropFileOpen* page = bar->GetFileOpenPage();
    bar->SetActivePage(CKDXPropSheet::kFileViewerPage);
    dialogs->Answer((dir / "rec.cih").string());
    page->findChild<QPushButton*>(QString::number(kOpen))->click();
    ASSERT_EQ(main->GetViewerCount(), 1);
    CZvcData* recording = main->GetViewerFrame(1)->GetRecording();
    ASSERT_NE(recording, nullptr);
    ASSERT_EQ(bar->GetMode(), 3);

    const auto press = [&](int id) {
        bar->findChild<QAbstractButton*>(QString::number(id))->click();
        QCoreApplication::processEvents();
    };
    const int first = recording->GetInnerCurrentFrame();
    press(CKDXControlBar::kStepForward);
    EXPECT_EQ(recording->GetInnerCurrentFrame(), first + 1);
    press(CKDXControlBar::kStepBackward);
    EXPECT_EQ(recording->GetInnerCurrentFrame(), first);
    press(CKDXControlBar::kGoEnd);
    EXPECT_GT(recording->GetInnerCurrentFrame(), first + 1);
}

// A viewer whose Open is cancelled is closed at once, its deletion queued.
// Ending the application before the queue runs, that window still goes
// while the main window is whole: the viewer hands the main window's menus
// back to it on the way out.
TEST_F(FileViewerInViewer, ViewerWithCancelledOpenGoesBeforeTheMainWindowAtExit) {
    CKDXControlBar* bar = main->GetControlBar();
    bar->SetActivePage(CKDXPropSheet::kFileViewerPage);
    dialogs->Cancel();
    bar->GetFileOpenPage()->findChild<QPushButton*>(QString::number(kOpen))->click();
    ASSERT_EQ(main->GetViewerCount(), 0);
    QMdiSubWindow* closed = nullptr;
    for (QMdiSubWindow* w : main->MdiArea()->viewport()->findChildren<QMdiSubWindow*>(Qt::FindDirectChildrenOnly))
        if (dynamic_cast<kdx::viewer::CKDXViewerFrameWnd*>(w->widget())) closed = w;
    ASSERT_NE(closed, nullptr) << "the cancelled viewer's window is already deleted";
    ASSERT_FALSE(main->MdiArea()->subWindowList().contains(closed));

    const QObject* mainWindow = main;
    bool gone = false;
    bool mainWhole = false;
    QObject::connect(closed, &QObject::destroyed, [&] {
        gone = true;
        mainWhole = qobject_cast<const CMainFrame*>(mainWindow) != nullptr;
    });
    running.app.ExitInstance();
    EXPECT_TRUE(gone);
    EXPECT_TRUE(mainWhole);
}

// With a camera window open, a viewer opened through the page stays in
// front of it when a second Open is cancelled: the new viewer goes, and
// the one open before is the active window, on top and not minimised.
class FileViewerBesideCamera : public camtest::ScriptedModuleTest {
protected:
    kdx::test::AppEnvironment env;
};

TEST_F(FileViewerBesideCamera, CancelledSecondOpenLeavesTheOpenViewerInFront) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* main = running.frame;
    auto dialogs = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    main->resize(1000, 800);
    main->show();
    ASSERT_TRUE(ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; }));
    QMdiArea* area = main->MdiArea();
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow* camera = area->subWindowList().front();

    const std::filesystem::path dir = env / "rec";
    {
        zvctest::OwnerWindow owner;
        zvctest::TestRecording source;
        ASSERT_EQ(source.Init(owner.Hwnd()), 1);
        ASSERT_TRUE(source.SetFrames(4, 32, 24, 8));
        std::filesystem::create_directories(dir);
        ASSERT_EQ(source.Save(dir.c_str(), "rec", 0, 3, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    }

    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropFileOpen* page = bar->GetFileOpenPage();
    bar->SetActivePage(CKDXPropSheet::kFileViewerPage);
    auto* open = page->findChild<QPushButton*>(QString::number(kOpen));
    dialogs->Answer((dir / "rec.cih").string());
    open->click();
    ASSERT_EQ(main->GetViewerCount(), 1);
    QWidget* viewer = main->GetViewerFrame(1)->Widget();
    QMdiSubWindow* viewerWindow = nullptr;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->widget() == viewer) viewerWindow = w;
    ASSERT_NE(viewerWindow, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return area->activeSubWindow() == viewerWindow; }));

    dialogs->Cancel();
    open->click();
    ASSERT_EQ(main->GetViewerCount(), 1);
    const auto inFront = [&] {
        const QList<QMdiSubWindow*> stacked = area->subWindowList(QMdiArea::StackingOrder);
        return area->subWindowList().size() == 2 && area->activeSubWindow() == viewerWindow &&
               !stacked.isEmpty() && stacked.back() == viewerWindow;
    };
    EXPECT_TRUE(ProcessEventsUntil(inFront)) << "active: "
                                             << (area->activeSubWindow() == camera ? "camera window" : "other");
    EXPECT_TRUE(viewerWindow->isVisible());
    EXPECT_FALSE(viewerWindow->isMinimized());
    EXPECT_EQ(main->GetActiveViewerFrame(), main->GetViewerFrame(1));
}

}  // namespace
