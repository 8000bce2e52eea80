// The Data Save page in the running viewer over scripted cameras: bound to
// the application and the camera window by the main window, its Save
// button runs the save engine on the cameras, its Option button keeps the
// dialog's values in the application and its Edit Info button chooses the
// text the save burns into the pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_page_services.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/information_save_dlg.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/main_frame.h"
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

    // From the File Viewer's page kind: the Data Save page's kind.
    EXPECT_EQ(main->activePageKind, kdx::viewer::kFileViewerPageKind);
    ShowPage(main, CKDXPropSheet::kDataSavePage);
    EXPECT_EQ(main->activePageKind, kdx::viewer::kDataSavePageKind);
    EXPECT_EQ(camera->GetViewMode(), kdx::viewer::kViewMemory);
    EXPECT_EQ(recording->GetUseSyncPlay(), 1);
}

// The File Viewer brings the viewer windows to the front; a camera page
// shown after it closes its Graph Windows and brings the camera window
// back in front of them, so the page acts on the window the user sees.
TEST_F(FileSaveInViewer, CameraPagesAfterTheFileViewerBringTheCameraWindowBack) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_NE(ReadyPage(running), nullptr);
    CMainFrame* main = running.frame;
    main->resize(1000, 800);
    main->show();

    // A recording on disk, opened in a viewer window from the File Viewer.
    const std::filesystem::path folder = env_ / "rec";
    std::filesystem::create_directories(folder);
    {
        zvctest::OwnerWindow owner;
        zvctest::TestRecording source;
        ASSERT_EQ(source.Init(owner.Hwnd()), 1);
        ASSERT_TRUE(source.SetFrames(4, 32, 24, 8));
        ASSERT_EQ(source.Save(folder.c_str(), "rec", 0, 3, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    }
    auto dialogs = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    dialogs->Answer((folder / "rec.cih").string());

    const QMdiSubWindow* cameraWindow = main->MdiArea()->activeSubWindow();
    ASSERT_NE(cameraWindow, nullptr);
    for (int page : {CKDXPropSheet::kCameraPage, CKDXPropSheet::kDataSavePage}) {
        SCOPED_TRACE(page);
        ShowPage(main, CKDXPropSheet::kFileViewerPage);
        EXPECT_EQ(main->activePageKind, kdx::viewer::kFileViewerPageKind);
        if (main->GetViewerCount() == 0) {
            ASSERT_TRUE(main->NewViewerFrame(TRUE));
            ASSERT_EQ(main->GetViewerCount(), 1);
        }
        ASSERT_TRUE(ProcessEventsUntil([main, cameraWindow] {
            return main->MdiArea()->activeSubWindow() && main->MdiArea()->activeSubWindow() != cameraWindow;
        })) << "the viewer window is in front";

        ShowPage(main, page);
        EXPECT_NE(main->activePageKind, kdx::viewer::kFileViewerPageKind);
        EXPECT_EQ(main->MdiArea()->activeSubWindow(), cameraWindow) << "the camera window is in front again";
        for (QMdiSubWindow* window : main->MdiArea()->subWindowList()) {
            if (window != cameraWindow) {
                EXPECT_TRUE(window->isMinimized());
            }
        }
    }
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

// Edit Info runs the Information Save dialog over the camera the page saves
// from: its preview is that camera's picture with the band of text, OK
// stores the choice in the settings and in the camera's recording, so the
// next save carries the band where the dialog put it. Cancel puts the
// recording back to the stored choice after previewing another.
TEST_F(FileSaveInViewer, EditInfoChoosesTheTextTheSaveBurnsIn) {
    using kdx::viewer::CKDXInformationSaveDlg;
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    CKDXPropFileSave* page = ReadyPage(running);
    ASSERT_NE(page, nullptr);
    kdx::test::TempFolder dir{"file-save-info"};
    constexpr int32_t kFrameNumber = 0x4000, kCameraName = 0x100;
    running.Store([&](KdxSettings& st) {
        st.SavePath = dir.Path().string();
        st.CreateSubfolder = 0;
        st.CaptionAddOnFilename = 0;
        st.SaveStepOnOff = 0;
        st.RawBayerSave = 0;
        st.TextEmbedding = 0;
        st.TextEmbeddingMode = kdx::viewer::kInfoTop;
        st.TextEmbeddingPosition = 0;
        st.TextEmbeddingCol = 1;
        st.TextEmbeddingItems = kFrameNumber;
    });
    running.app.StoredValues().FileFormat = 1;  // BMP
    page->UpdateCameraSettings();
    auto* editInfo = page->findChild<QPushButton*>(QString::number(kEditInfo));
    ASSERT_NE(editInfo, nullptr);
    EXPECT_FALSE(editInfo->isEnabled()) << "nothing is embedded yet";
    page->findChild<QCheckBox*>(QString::number(kInfoSave))->click();
    ASSERT_TRUE(editInfo->isEnabled());
    CZvcDataFromCamera* camera = running.app.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    const CAMERA_PARAMS params = camera->GetCameraParams();
    const int width = static_cast<int>(static_cast<uint32_t>(params.Resolution) >> 16);
    const int height = static_cast<int>(params.Resolution & 0xFFFF);
    ASSERT_GT(width, 0);

    const auto control = [](QDialog& d, int id) { return d.findChild<QWidget*>(QString::number(id)); };
    running.runner->Then([&](QDialog& d) {
        auto* dialog = dynamic_cast<CKDXInformationSaveDlg*>(&d);
        if (!dialog) {
            ADD_FAILURE() << "not the Information Save dialog: " << d.objectName().toStdString();
            return kdx::viewer::IDCANCEL;
        }
        // The preview is the camera's picture under a band of text on top.
        const BITMAPINFO* preview = dialog->Logic().PreviewInfo();
        EXPECT_TRUE(dialog->Logic().HasTarget());
        EXPECT_NE(preview, nullptr);
        if (preview) {
            EXPECT_GE(preview->bmiHeader.biWidth, width);
            EXPECT_GT(preview->bmiHeader.biHeight, height);
        }
        static_cast<kdx::viewer::DataComboBox*>(control(d, CKDXInformationSaveDlg::kDisplayPosition))
            ->setCurrentIndex(1);                                // LEFT
        static_cast<QCheckBox*>(control(d, 1380))->click();      // Camera Name
        static_cast<QPushButton*>(control(d, kdx::viewer::IDOK))->click();
        return d.result();
    });
    editInfo->click();
    ASSERT_EQ(running.runner->Runs(), std::vector<std::string>{"278"});
    EXPECT_EQ(running.app.GetSettings().TextEmbeddingMode, kdx::viewer::kInfoLeft);
    EXPECT_EQ(running.app.GetSettings().TextEmbeddingItems, kFrameNumber | kCameraName);
    EXPECT_EQ(camera->GetTextEmbeddingMode(), kdx::viewer::kInfoLeft);
    EXPECT_EQ(camera->GetTextEmbeddingItems(), static_cast<uint32_t>(kFrameNumber | kCameraName));

    // The saved picture carries the band on its left: wider, not taller.
    page->findChild<QPushButton*>(QString::number(kSave))->click();
    ASSERT_FALSE(running.boxes->Boxes().empty());
    EXPECT_EQ(running.boxes->Boxes().back().text, "File save completed.   ");
    const QImage saved(QString::fromStdString((dir / "C001S0001000001.bmp").string()));
    ASSERT_FALSE(saved.isNull());
    EXPECT_GT(saved.width(), width);
    EXPECT_GE(saved.height(), height);

    // Cancel: BOTTOM is previewed on the camera's recording, then undone;
    // the settings never see it.
    running.runner->Then([&](QDialog& d) {
        static_cast<kdx::viewer::DataComboBox*>(control(d, CKDXInformationSaveDlg::kDisplayPosition))
            ->setCurrentIndex(3);  // BOTTOM
        EXPECT_EQ(camera->GetTextEmbeddingMode(), kdx::viewer::kInfoBottom);
        static_cast<QCheckBox*>(control(d, 1380))->click();  // Camera Name off
        static_cast<QPushButton*>(control(d, kdx::viewer::IDCANCEL))->click();
        return d.result();
    });
    editInfo->click();
    ASSERT_EQ(running.runner->Runs().size(), 2u);
    EXPECT_EQ(running.app.GetSettings().TextEmbeddingMode, kdx::viewer::kInfoLeft);
    EXPECT_EQ(running.app.GetSettings().TextEmbeddingItems, kFrameNumber | kCameraName);
    EXPECT_EQ(camera->GetTextEmbeddingMode(), kdx::viewer::kInfoLeft);
    EXPECT_EQ(camera->GetTextEmbeddingItems(), static_cast<uint32_t>(kFrameNumber | kCameraName));
}

}  // namespace
