// The Data Save page in the running viewer over scripted cameras: bound to
// the application and the camera window by the main window, its Save
// button runs the save engine on the cameras and its Option button keeps
// the dialog's values in the application.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_page_services.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "tests/support/temp_folder.h"

namespace {

using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer::file_save;

class FileSaveInViewer : public camtest::ScriptedModuleTest {
protected:
    // The started viewer's Data Save page once its camera window is ready.
    static CKDXPropFileSave* ReadyPage(kdx::test::ScriptedApp& running) {
        CMainFrame* frame = running.frame;
        if (!running.started ||
            !ProcessEventsUntil([frame] { return frame->GetCameraFrame() && frame->GetCameraFrame()->IsReady(); }))
            return nullptr;
        return frame->GetControlBar()->GetFileSavePage();
    }
    // Brings a page of the control sheet to the front as a click on its tab does.
    static void ShowPage(CMainFrame* frame, int page) {
        frame->GetControlBar()->GetSheet()->TabBar()->setCurrentIndex(page);
        QCoreApplication::processEvents();
    }
    kdx::test::AppEnvironment env_;
};

// Showing the page turns the camera window from live display to playback
// of the cameras' memory, the recordings in synchronised play and the
// control bar's play buttons usable; leaving it pauses the playback and
// ends synchronised play. Coming back from the File Viewer brings the
// camera window back as the page kind of the camera pages.
TEST_F(FileSaveInViewer, ShowingThePagePlaysCameraMemoryAndLeavingItPauses) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    CKDXPropFileSave* page = ReadyPage(running);
    ASSERT_NE(page, nullptr);
    CMainFrame* main = running.frame;
    CKDXControlBar* bar = main->GetControlBar();
    kdx::viewer::CKDXCameraFrame* camera = main->GetCameraFrame();
    CZvcDataFromCamera* recording = running.app.GetCamera(1);
    ASSERT_NE(recording, nullptr);
    auto* play = bar->findChild<QWidget*>(QString::number(CKDXControlBar::kPlay));
    ASSERT_NE(play, nullptr);

    ShowPage(main, CKDXPropSheet::kCameraPage);
    bar->GetCameraPage()->findChild<QAbstractButton*>(QString::number(kdx::viewer::page_id::kLive))->click();
    ASSERT_EQ(camera->GetViewMode(), kdx::viewer::kViewLive);
    EXPECT_FALSE(play->isEnabled());

    const int shown = page->Activations();
    ShowPage(main, CKDXPropSheet::kDataSavePage);
    EXPECT_EQ(page->Activations(), shown + 1);
    EXPECT_EQ(camera->GetViewMode(), kdx::viewer::kViewMemory);
    EXPECT_EQ(recording->GetUseSyncPlay(), 1);
    EXPECT_TRUE(play->isEnabled());

    static_cast<QAbstractButton*>(play)->click();
    EXPECT_NE(recording->IsPlay(), 0);
    ShowPage(main, CKDXPropSheet::kFileViewerPage);
    EXPECT_EQ(recording->IsPlay(), 0);
    EXPECT_EQ(recording->GetUseSyncPlay(), 0);

    // From the File Viewer's page kind: the camera pages' kind again.
    main->activePageKind = 2;
    ShowPage(main, CKDXPropSheet::kDataSavePage);
    EXPECT_EQ(main->activePageKind, 1);
    EXPECT_EQ(camera->GetViewMode(), kdx::viewer::kViewMemory);
    EXPECT_EQ(recording->GetUseSyncPlay(), 1);
}

TEST_F(FileSaveInViewer, PageDrivesTheCamerasOfTheCameraWindow) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    CKDXPropFileSave* page = ReadyPage(running);
    ASSERT_NE(page, nullptr);
    page->UpdateCameraSettings();
    auto* list = page->findChild<kdx::viewer::DataComboBox*>(QString::number(kCameraList));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), " Camera No. 001");
    EXPECT_TRUE(list->isEnabled());

    // TIFF options through the main window's modal runner.
    page->findChild<kdx::viewer::DataComboBox*>(QString::number(kFormatList))->setCurrentIndex(1);
    EXPECT_EQ(running.app.StoredValues().FileFormat, 2);
    running.runner->Then([](QDialog& dialog) {
        dialog.findChild<QRadioButton*>(QString::number(kdx::viewer::CKDXTiffOptionDlg::kDepth16))->click();
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return kdx::viewer::IDOK;
    });
    page->findChild<QPushButton*>(QString::number(kOption))->click();
    EXPECT_EQ(running.app.SaveDefaults().TiffDepth, 16);

    // BMP into a scratch folder with plain names.
    kdx::test::TempFolder dir{"file-save-app"};
    running.Store([&](KdxSettings& st) {
        st.SavePath = dir.Path().string();
        st.CreateSubfolder = 0;
        st.CaptionAddOnFilename = 0;
    });
    page->findChild<kdx::viewer::DataComboBox*>(QString::number(kFormatList))->setCurrentIndex(0);
    page->findChild<QPushButton*>(QString::number(kSave))->click();
    ASSERT_FALSE(running.boxes->Boxes().empty());
    EXPECT_EQ(running.boxes->Boxes().back().text, "File save completed.   ");
    EXPECT_TRUE(std::filesystem::exists(dir / "C001S0001.cih"));
    EXPECT_TRUE(std::filesystem::exists(dir / "C001S0001000001.bmp"));
}

// Browse opens the main window's folder picker at the save folder: the
// folder chosen there becomes the save folder, without its closing '/'.
// Edit opens the Caption Editor over the cameras' scene names: the name
// edited there is the camera's scene name. The next save writes into that
// folder under that name.
TEST_F(FileSaveInViewer, BrowseAndEditChangeWhatTheSaveWrites) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    CKDXPropFileSave* page = ReadyPage(running);
    ASSERT_NE(page, nullptr);
    kdx::test::TempFolder dir{"file-save-browse"};
    const std::filesystem::path start = dir / "start";
    const std::filesystem::path chosen = dir / "chosen";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(chosen);
    running.Store([&](KdxSettings& st) {
        st.SavePath = start.string();
        st.CreateSubfolder = 0;
        st.CaptionAddOnFilename = 1;
        st.FilenameAddSequenceNumber = 0;
        st.SaveStepOnOff = 0;
    });
    running.app.StoredValues().FileFormat = 1;  // BMP
    page->UpdateCameraSettings();
    const auto control = [page](int id) { return page->findChild<QWidget*>(QString::number(id)); };

    // A cancelled picker keeps the folder.
    running.runner->Then([](QDialog& d) {
        d.reject();
        return kdx::viewer::IDCANCEL;
    });
    static_cast<QPushButton*>(control(kBrowse))->click();
    EXPECT_EQ(running.app.GetSettings().SavePath, start.string());

    running.runner->Then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select Folder");
        auto* path = d.findChild<QLineEdit*>(QStringLiteral("181"));
        EXPECT_EQ(path->text().toStdString(), start.string() + "/") << "the picker starts at the save folder";
        path->setText(QString::fromStdString(chosen.string()));
        d.findChild<QPushButton*>(QStringLiteral("182"))->click();
        return d.result();
    });
    static_cast<QPushButton*>(control(kBrowse))->click();
    EXPECT_EQ(running.app.GetSettings().SavePath, chosen.string());
    EXPECT_EQ(static_cast<QLineEdit*>(control(kSavePath))->text().toStdString(), chosen.string());

    running.runner->Then([](QDialog& d) {
        auto* cameras = d.findChild<QListWidget*>(QStringLiteral("1111"));
        EXPECT_EQ(cameras->count(), 1);
        cameras->setCurrentRow(0);
        d.findChild<QLineEdit*>(QStringLiteral("1158"))->setText("tunnel");
        d.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return d.result();
    });
    static_cast<QPushButton*>(control(kEditCaptions))->click();
    EXPECT_EQ(running.runner->Runs().size(), 3u);
    EXPECT_EQ(static_cast<QLineEdit*>(control(kSceneName))->text(), "tunnel");

    static_cast<QPushButton*>(control(kSave))->click();
    ASSERT_FALSE(running.boxes->Boxes().empty());
    EXPECT_EQ(running.boxes->Boxes().back().text, "File save completed.   ");
    EXPECT_TRUE(std::filesystem::exists(chosen / "tunnel.cih"));
    EXPECT_TRUE(std::filesystem::exists(chosen / "tunnel000001.bmp"));
    EXPECT_TRUE(std::filesystem::is_empty(start));
}

}  // namespace
