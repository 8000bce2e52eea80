// The Data Save page in the running viewer over scripted cameras: bound to
// the application and the camera window by the main window, its Save
// button runs the save engine on the cameras and its Option button keeps
// the dialog's values in the application.
#include <gtest/gtest.h>

#include <filesystem>

#include <QPushButton>
#include <QRadioButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/save_option_dlgs.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "tests/support/temp_folder.h"

namespace {

using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer::file_save;

class FileSaveInViewer : public camtest::ScriptedModuleTest {
protected:
    kdx::test::AppEnvironment env_;
};

TEST_F(FileSaveInViewer, PageDrivesTheCamerasOfTheCameraWindow) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* frame = running.app.GetMainFrame();
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() && frame->GetCameraFrame()->IsReady(); }));
    CKDXPropFileSave* page = frame->GetControlBar()->GetFileSavePage();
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

}  // namespace
