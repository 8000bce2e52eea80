// The piezo bar's settings per memory partition in the running viewer over
// a simulated IEEE 1394 camera with two partitions and the simulated D/A
// board: settings started in each partition are kept for it, choosing a
// partition while camera memory is shown brings its settings back into the
// bar, and a Data Save of both partitions writes each partition's own piezo
// record into its header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QPushButton>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/module_loader.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/da_board/h781_sim_controls.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/playback/file_save_page.h"
#include "viewer/playback/file_save_page_logic.h"
#include "viewer/setup/piezo_bar.h"
#include "viewer/setup/tests/aux_device_app_support.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

constexpr int kPartitions = 2;

class PiezoPartitionAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        ASSERT_TRUE(test::BringIeee1394Cameras(env_.Path() / "hardware.json",
                                               R"({ "identity": "0x5036", "kind": 34, "firmware": 120,
                                                    "width": 64, "height": 32, "memory_frames": 400 })",
                                               1));
        for (const auto& camera : test::SimulatedIeee1394Cameras())
            camera->Head().SetValue(30, 0, static_cast<uint32_t>(kPartitions));
        board_ = LoadLibraryA("H781_2K.dll");
        ASSERT_NE(board_, nullptr);
        reinterpret_cast<H781SimResetFn>(GetProcAddress(board_, "H781SimReset"))();
    }
    void TearDown() override {
        running_.reset();
        if (board_) FreeLibrary(board_);
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }

    // Starts the viewer and waits for its camera window.
    CMainFrame* Start() {
        running_ = std::make_unique<kdx::test::ScriptedApp>();
        if (!running_->started) return nullptr;
        CMainFrame* main = running_->frame;
        if (!ProcessEventsUntil([main] { return main->GetCameraFrame() && main->GetCameraFrame()->IsReady(); }))
            return nullptr;
        return main;
    }

    static std::string Text(CKDXPiezoBar* bar, int id) {
        return FindControl<QLineEdit>(bar, id)->text().toStdString();
    }
    static void Type(CKDXPiezoBar* bar, int id, const QString& text) {
        auto* edit = FindControl<ApplyEdit>(bar, id);
        edit->setText(text);
        emit edit->applied(text);
    }

    // Starts the board with this slice in the camera's current partition
    // (kept for that partition), then stops it again.
    static void RunSlice(CKDXPiezoBar* bar, int slice) {
        Type(bar, kIdPiezoSlice, QString::number(slice));
        ASSERT_TRUE(bar->CheckSettings()) << Text(bar, kIdPiezoStatus);
        ASSERT_TRUE(bar->ResetDaBoard());
    }

    kdx::test::AppEnvironment env_;
    kdx::test::ScopedEnv modules_{"KDX_MODULE_PATH", kdx::test::DaBoardModulePath()};
    // The simulated cameras run on the virtual clock.
    camtest::VirtualClockDriver clock_;
    HMODULE board_ = nullptr;
    std::unique_ptr<kdx::test::ScriptedApp> running_;
};

TEST_F(PiezoPartitionAppTest, PartitionChoiceSelectsItsSettingsAndEachSavedHeaderCarriesThem) {
    CMainFrame* main = Start();
    ASSERT_NE(main, nullptr);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    CZvcDataFromCamera* camera = running_->app.GetCamera(1);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->GetCameraParamsEx().PartitionBlockCount, kPartitions);
    CKDXPiezoBar* bar = main->GetPiezoBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(running_->app.GetSettings().PiezoBoardPresent, 1);

    // Board on in the live view, then one run in each partition.
    bar->SetState(1);
    FindControl<QPushButton>(bar, kIdPiezoOnOff)->click();
    ASSERT_TRUE(bar->Logic().BoardOpen()) << Text(bar, kIdPiezoStatus);
    ASSERT_EQ(frame->GetViewMode(), 1);
    ASSERT_TRUE(frame->ApplyCameraParameter(1, 24, 1));
    ASSERT_NO_FATAL_FAILURE(RunSlice(bar, 32));
    ASSERT_TRUE(frame->ApplyCameraParameter(1, 24, 2));
    ASSERT_EQ(camera->GetPartition(), 2);
    ASSERT_NO_FATAL_FAILURE(RunSlice(bar, 40));

    // Camera memory shown (the Camera page's Memory button): the partition
    // chosen brings back its own settings, read-only.
    ASSERT_EQ(frame->SetViewMode(2), 1);
    ASSERT_TRUE(frame->ApplyCameraParameter(1, 24, 1));
    EXPECT_EQ(Text(bar, kIdPiezoSlice), "32");
    EXPECT_TRUE(FindControl<QLineEdit>(bar, kIdPiezoSlice)->isReadOnly());
    ASSERT_TRUE(frame->ApplyCameraParameter(1, 24, 2));
    EXPECT_EQ(Text(bar, kIdPiezoSlice), "40");
    ASSERT_TRUE(frame->ApplyCameraParameter(1, 24, 1));
    EXPECT_EQ(Text(bar, kIdPiezoSlice), "32");

    // Both partitions saved in one go: each header has its partition's slice.
    kdx::test::TempFolder dir{"piezo-partition-save"};
    running_->Store([&](KdxSettings& s) {
        s.SavePath = dir.Path().string();
        s.CreateSubfolder = 0;
        s.CaptionAddOnFilename = 0;
        s.PartitionPackageDownload = 1;
        s.SaveStepOnOff = 1;
        s.SaveStep = 100;
    });
    main->GetControlBar()->SetActivePage(1);
    CKDXPropFileSave* page = main->GetControlBar()->GetFileSavePage();
    ASSERT_NE(page, nullptr);
    page->findChild<DataComboBox*>(QString::number(file_save::kFormatList))->setCurrentIndex(0);  // BMP
    running_->runner->Then([](QDialog& dialog) {
        // The current partition comes chosen, the other one offered.
        EXPECT_EQ(FindControl<DataListView>(&dialog, 1299)->GetItemCount(), 1);
        EXPECT_EQ(FindControl<DataListView>(&dialog, 1298)->GetItemCount(), 1);
        FindControl<QPushButton>(&dialog, 1292)->click();  // every partition
        FindControl<QPushButton>(&dialog, 1)->click();
        return dialog.result();
    });
    page->findChild<QPushButton*>(QString::number(file_save::kSave))->click();
    ASSERT_EQ(running_->runner->Runs().size(), 1u);
    ASSERT_FALSE(running_->boxes->Boxes().empty());
    EXPECT_EQ(running_->boxes->Boxes().back().text, "File save completed.   ");

    const struct {
        const char* header;
        int slice;
    } saved[] = {{"C001S0001.cih", 32}, {"C001S0002.cih", 40}};
    for (const auto& s : saved) {
        SCOPED_TRACE(s.header);
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad((dir / s.header).c_str(), &h), 1);
        EXPECT_EQ(h.piezoEnabled, 1);
        EXPECT_EQ(h.piezoSlice, s.slice);
        EXPECT_EQ(h.piezoRepeat, 2);
    }
}

}  // namespace
