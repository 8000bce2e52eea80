// The Camera page in the viewer started the way main() starts it, over the
// two simulated cameras of the demo: it is the control sheet's first page,
// lists both cameras, records them in all-camera display on its own (Qt)
// timers, downloads what they recorded (and says why a download's save
// failed), and shows the TRVA data of every camera from camera memory.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "viewer/analog/export_commands.h"
#include "viewer/analog/graph_series.h"
#include "viewer/analog/graph_window.h"
#include "viewer/analog/trva_download_dlg.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"
#include "viewer/camera/tests/support/two_camera_viewer_fixture.h"
#include "viewer/playback/information_save_logic.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"
#include "viewer/shell/tests/app_test_support.h"
#include "tests/support/folder_bits_decide.h"

namespace {

using namespace kdx::viewer;
using kdx::test::FolderBitsDecide;

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

class CameraPageAppTest : public test::TwoCameraViewerTest {
protected:
    // Automatic download allowed for every camera class, into `folder`
    // under plain sequence names in BMP; after the recording the camera
    // goes live again.
    static void StoreDownloadSettings(CKDXApp& app, const std::filesystem::path& folder) {
        KdxSettings s = app.GetSettings();
        s.SavePath = folder.string();
        s.CreateSubfolder = 0;
        s.FilenameAddSequenceNumber = 1;
        s.CaptionAddOnFilename = 0;
        s.SaveStepOnOff = 0;
        s.RecordedFunc = 0;
        s.DirectStart = 0;
        s.SignalOfTriggerWaiting = 0;
        s.AutoDownloadOther = 1;
        s.AutoDownloadPciSeries = 1;
        s.AutoDownloadBrentaSeries = 1;
        s.LoopRec = 0;
        s.SaveAlert = 0;
        app.SetSettings(s);
        app.StoredValues().FileFormat = 1;  // BMP
    }
    // Shows camera 1 alone on the camera page and switches automatic
    // download on with the page's check box, as the user does.
    static void TurnAutomaticDownloadOn(CMainFrame* main, CKDXPropCamera* page) {
        ShowCameraAlone(page, 1);
        auto* on = FindControl<QAbstractButton>(page, 1171);
        on->setChecked(true);
        emit on->clicked(true);
        ASSERT_TRUE(main->GetCameraFrame()->GetAutoDownload());
    }
    static QWidget* ShownPopup(int templateId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(templateId) && w->isVisible()) return w;
        return nullptr;
    }

};

// The cameras of the demo are of a kind whose Shutter button opens the
// Shutter Speed popup: it opens beside the button, a value typed into it
// reaches the camera, and it goes when the main window is activated again.
TEST_F(CameraPageAppTest, ShutterButtonOpensThePopupThatSetsTheCamera) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ShowCameraAlone(page, 1);
    ASSERT_EQ(main->GetCameraFrame()->GetCameraNo(), 1);

    FindControl<QAbstractButton>(page, 1161)->click();
    QWidget* popup = ShownPopup(218);
    ASSERT_TRUE(popup) << "the Shutter Speed popup is open";
    const RECT button = page->ControlScreenRect(1161);
    EXPECT_LE(popup->x() + popup->width(), button.right) << "never past the button's right edge";
    EXPECT_GE(popup->y(), 0);

    CZvcDataFromCamera* camera = app.GetCamera(1);
    const int before = camera->GetCameraParams().ShutterSpeed;
    const int wanted = before == 2000 ? 5000 : 2000;
    auto* edit = FindControl<QLineEdit>(popup, 1189);
    ASSERT_TRUE(edit);
    const auto sims = test::SimulatedIeee1394Cameras();
    sims[0]->Head().ClearLog();
    edit->setText(QString::number(wanted));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    ASSERT_TRUE(RunUntil([camera, wanted] { return camera->GetCameraParams().ShutterSpeed == wanted; }));
    EXPECT_FALSE(sims[0]->Head().Log().empty()) << "the camera was told";

    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main, &activate);
    EXPECT_FALSE(ShownPopup(218)) << "the popup goes when the main window is active again";

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// The Display radios follow the camera window's view mode on the idle
// pass, whoever changed it: the first activation that goes live by the
// OnLive setting, or another page that shows camera memory.
TEST_F(CameraPageAppTest, DisplayRadiosFollowTheCameraWindowsViewMode) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    kdx::viewer::CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_TRUE(RunUntil([frame] { return frame->GetViewMode() == kViewLive; })) << "OnLive is on by default";
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    const auto checked = [page] {
        std::vector<int> on;
        for (int id : {1052, 1009, 1010})
            if (FindControl<QAbstractButton>(page, id)->isChecked()) on.push_back(id);
        return on;
    };
    app.OnIdle();
    EXPECT_EQ(checked(), std::vector<int>{1009}) << "Live";
    ASSERT_EQ(frame->SetViewMode(kViewMemory), 1);
    app.OnIdle();
    EXPECT_EQ(checked(), std::vector<int>{1010}) << "Memory";
    ASSERT_EQ(frame->SetViewMode(kViewSnapshot), 1);
    app.OnIdle();
    EXPECT_EQ(checked(), std::vector<int>{1052}) << "Snapshot";

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// The Data Save page shows camera memory; back on the Camera page the
// window returns to the display the page left (live, snapshot or memory),
// and the page selects it and allows what it allows: the parameter
// buttons, More..., Update and Record in live and snapshot display, not in
// memory display. The idle pass while the Data Save page is up has checked
// Memory by then.
TEST_F(CameraPageAppTest, BackFromDataSaveThePageAgreesWithTheWindow) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    QTabBar* tabs = main->GetControlBar()->GetSheet()->TabBar();
    const auto show = [tabs](int index) {
        tabs->setCurrentIndex(index);
        QCoreApplication::processEvents();
    };
    static constexpr int kNotInMemory[] = {1168, 1160, 1161, 1162, 1165, 1163, 1164, 1167, 1166};
    struct Case {
        int radio;
        int mode;
    };
    for (const int listed : {0, 1}) {  // all cameras, then camera 1 alone
        for (const Case c : {Case{1009, kViewLive}, Case{1052, kViewSnapshot}, Case{1010, kViewMemory}}) {
            SCOPED_TRACE(testing::Message() << "list entry " << listed << ", radio " << c.radio);
            ShowCameraAlone(page, listed, c.radio);
            ASSERT_EQ(frame->GetViewMode(), c.mode);

            show(CKDXPropSheet::kDataSavePage);
            ASSERT_EQ(frame->GetViewMode(), kViewMemory);
            app.OnIdle();
            ASSERT_TRUE(FindControl<QAbstractButton>(page, 1010)->isChecked());

            show(CKDXPropSheet::kCameraPage);
            app.OnIdle();
            EXPECT_EQ(frame->GetViewMode(), c.mode);
            for (const int radio : {1052, 1009, 1010})
                EXPECT_EQ(FindControl<QAbstractButton>(page, radio)->isChecked(), radio == c.radio) << radio;
            for (const int id : kNotInMemory)
                EXPECT_EQ(FindControl<QWidget>(page, id)->isEnabled(), c.mode != kViewMemory) << id;
            CZvcDataFromCamera* camera = app.GetCamera(1);
            const bool liveThread = listed == 0 ? camera->IsMultiLiveThread() != 0 : camera->IsLiveThread() != 0;
            EXPECT_EQ(liveThread, c.mode == kViewLive) << "the pictures move in live display only";
        }
    }

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// Update (1166) re-reads the cameras and leaves the display as it was: in
// live display the pictures go on changing and Live stays selected, with
// one camera shown and with all cameras.
TEST_F(CameraPageAppTest, UpdateKeepsLiveDisplayGoing) {
    kdx::DeviceRegistry::Instance().Clear();
    const std::string camera = R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32,
        "color": false, "memory_frames": 100, "moving_live": true })";
    ASSERT_TRUE(test::BringIeee1394Cameras(env_ / "hardware.json", camera + "," + camera, 2));
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    for (const int listed : {1, 0}) {  // camera 1 alone, then all cameras
        SCOPED_TRACE(listed);
        ShowCameraAlone(page, listed, 1009);
        ASSERT_EQ(frame->IsMultiDisplay(), listed == 0 ? 1 : 0);
        ASSERT_EQ(frame->GetViewMode(), kViewLive);
        auto* pane = dynamic_cast<CKDXZoomView*>(frame->GetPane(0, 0));
        ASSERT_TRUE(pane);
        const auto shown = [pane] { return pane->Image(); };
        ASSERT_TRUE(kdx::test::RunVirtualTimeUntilPictureChanges(shown, 3));

        FindControl<QAbstractButton>(page, 1166)->click();
        EXPECT_EQ(frame->GetViewMode(), kViewLive);
        app.OnIdle();
        EXPECT_TRUE(FindControl<QAbstractButton>(page, 1009)->isChecked());
        EXPECT_TRUE(kdx::test::RunVirtualTimeUntilPictureChanges(shown, 5)) << "live display stopped";
    }

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// Edit (1110) runs the main window's Caption Editor over the cameras' scene
// names; a name changed there and OK become the camera's scene name.
TEST_F(CameraPageAppTest, EditRunsTheCaptionEditorOverTheSceneNames) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    app.GetCamera(1)->SetSceneName("bench");
    app.GetCamera(2)->SetSceneName("field");
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    modal->Then([](QDialog& d) {
        auto* cameras = FindControl<QListWidget>(&d, 1111);
        EXPECT_EQ(cameras->count(), 2);
        cameras->setCurrentRow(1);
        auto* caption = FindControl<QLineEdit>(&d, 1158);
        EXPECT_EQ(caption->text(), "field");
        caption->setText("tunnel");
        FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
        return d.result();
    });
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    FindControl<QAbstractButton>(page, 1110)->click();
    ASSERT_EQ(modal->Runs().size(), 1u);
    char scene[kCihTextLength + 1] = {};
    app.GetCamera(2)->GetSceneName(scene);
    EXPECT_STREQ(scene, "tunnel");
    app.GetCamera(1)->GetSceneName(scene);
    EXPECT_STREQ(scene, "bench");

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// With automatic download on, a recording of one camera ends with its
// frames written by the save engine into the save folder under the
// camera's first free sequence name, readable as images.
TEST_F(CameraPageAppTest, AutomaticDownloadWritesTheRecordingToDisk) {
    CKDXApp app(g_argc, g_argv);
    auto boxes = std::make_shared<ScriptedMessageBox>();
    app.SetMessageBoxes(boxes);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    const std::filesystem::path folder = env_ / "saved";
    std::filesystem::create_directories(folder);
    StoreDownloadSettings(app, folder);

    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ASSERT_NO_FATAL_FAILURE(TurnAutomaticDownloadOn(main, page));

    const auto sims = test::SimulatedIeee1394Cameras();
    auto* record = FindControl<StateTextButton>(page, 1168);
    record->click();
    ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
    record->click();
    ASSERT_EQ(sims[0]->Head().State(), kdx::sim::HeadState::Recording);
    CKDXControlBar* bar = main->GetControlBar();
    ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));

    ASSERT_FALSE(boxes->Boxes().empty());
    EXPECT_EQ(boxes->Boxes().back().text, "File save completed.   ");
    std::vector<std::filesystem::path> images;
    bool header = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind("C001S0001", 0), 0u) << name;
        if (entry.path().extension() == ".bmp") images.push_back(entry.path());
        if (entry.path().extension() == ".cih") header = true;
    }
    EXPECT_TRUE(header) << "the header is written beside the images";
    ASSERT_FALSE(images.empty());
    for (const auto& path : images) {
        const QImage image(QString::fromStdString(path.string()));
        ASSERT_FALSE(image.isNull()) << path;
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.height(), 32);
    }

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// With automatic download and its alert on, Record first runs the Auto
// Download Check over the running viewer. "Stop" ends the press with the
// camera still live; after OK the recording runs, and what was chosen in
// the check (the folder from its folder picker, the caption, the format and
// that format's options) is what the download writes.
TEST_F(CameraPageAppTest, AutoDownloadCheckBeforeRecordingShapesTheDownload) {
    CKDXApp app(g_argc, g_argv);
    auto boxes = std::make_shared<ScriptedMessageBox>();
    app.SetMessageBoxes(boxes);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    const std::filesystem::path first = env_ / "first";
    const std::filesystem::path chosen = env_ / "chosen";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(chosen);
    StoreDownloadSettings(app, first);
    app.SaveDefaults().PngDepth = 8;

    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ShowCameraAlone(page, 1);
    for (int id : {1171, 1173}) {  // automatic download, and its alert
        auto* box = FindControl<QAbstractButton>(page, id);
        box->setChecked(true);
        emit box->clicked(true);
    }
    ASSERT_TRUE(main->GetCameraFrame()->GetAutoDownload());
    ASSERT_TRUE(main->GetCameraFrame()->GetSaveAlert());
    const auto sims = test::SimulatedIeee1394Cameras();
    auto* record = FindControl<StateTextButton>(page, 1168);

    // "Stop": nothing is armed.
    modal->Then([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Auto Download Setup");
        FindControl<QPushButton>(&d, kdx::viewer::IDCANCEL)->click();
        return d.result();
    });
    record->click();
    ASSERT_EQ(modal->Runs().size(), 1u);
    EXPECT_EQ(modal->Runs()[0], "223");
    EXPECT_EQ(main->GetControlBar()->recordMark, 0);
    EXPECT_EQ(sims[0]->Head().State(), kdx::sim::HeadState::Live);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(record->text(), "Record");

    // OK after choosing the folder, a caption, PNG and its 16-bit depth.
    modal->Then([&](QDialog& d) {
        FindControl<QPushButton>(&d, 1055)->click();  // Brows...: the folder picker below
        EXPECT_EQ(FindControl<QLineEdit>(&d, 1173)->text().toStdString(), chosen.string() + "/");
        FindControl<QAbstractButton>(&d, 1153)->click();  // Add caption
        auto* caption = FindControl<QLineEdit>(&d, 1154);
        EXPECT_TRUE(caption->isEnabled());
        caption->setText("tunnel");
        emit caption->textEdited("tunnel");
        auto* formats = FindControl<QComboBox>(&d, 1001);
        formats->setCurrentIndex(3);  // PNG
        emit formats->activated(3);
        FindControl<QPushButton>(&d, 1170)->click();  // Option: the PNG dialog below
        FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
        return d.result();
    });
    modal->Then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Select Folder");
        FindControl<QLineEdit>(&d, 181)->setText(QString::fromStdString(chosen.string()));
        FindControl<QPushButton>(&d, 182)->click();
        return d.result();
    });
    modal->Then([](QDialog& d) {
        FindControl<QAbstractButton>(&d, 1212)->click();  // 16 bits
        FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
        return d.result();
    });
    record->click();
    ASSERT_EQ(modal->Runs().size(), 4u) << "the check, its folder picker and the PNG options";
    EXPECT_EQ(app.StoredValues().FileFormat, 12);
    EXPECT_EQ(app.SaveDefaults().PngDepth, 16);
    ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
    record->click();
    ASSERT_EQ(sims[0]->Head().State(), kdx::sim::HeadState::Recording);
    EXPECT_EQ(modal->Runs().size(), 4u) << "the trigger press runs no check";
    CKDXControlBar* bar = main->GetControlBar();
    ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));

    ASSERT_FALSE(boxes->Boxes().empty());
    EXPECT_EQ(boxes->Boxes().back().text, "File save completed.   ");
    EXPECT_TRUE(std::filesystem::is_empty(first)) << "nothing in the folder the check replaced";
    EXPECT_TRUE(std::filesystem::exists(chosen / "tunnel_C001S0001.cih"));
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(chosen)) {
        if (entry.path().extension() != ".png") continue;
        ++pictures;
        EXPECT_EQ(entry.path().filename().string().rfind("tunnel_C001S0001", 0), 0u) << entry.path();
        const QImage image(QString::fromStdString(entry.path().string()));
        ASSERT_FALSE(image.isNull()) << entry.path();
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.height(), 32);
        EXPECT_EQ(image.format(), QImage::Format_Grayscale16) << "the depth chosen under Option";
    }
    EXPECT_GT(pictures, 0);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// "Edit Info" of the Auto Download Check runs the Information Save dialog
// over the camera window's camera. Cancel there leaves the stored choice
// (while "Info Save", checked in the check, stays stored after "Stop"); OK
// stores it, and the download after the recording burns the text in where
// the dialog put it.
TEST_F(CameraPageAppTest, AutoDownloadCheckEditInfoChoosesTheDownloadsText) {
    CKDXApp app(g_argc, g_argv);
    auto boxes = std::make_shared<ScriptedMessageBox>();
    app.SetMessageBoxes(boxes);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    const std::filesystem::path folder = env_ / "saved";
    std::filesystem::create_directories(folder);
    StoreDownloadSettings(app, folder);
    constexpr int32_t kFrameNumber = 0x4000, kCameraName = 0x100;
    {
        KdxSettings s = app.GetSettings();
        s.TextEmbedding = 0;
        s.RawBayerSave = 0;
        s.TextEmbeddingMode = kInfoTop;
        s.TextEmbeddingPosition = 0;
        s.TextEmbeddingCol = 1;
        s.TextEmbeddingItems = kFrameNumber;
        app.SetSettings(s);
    }
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ShowCameraAlone(page, 1);
    for (int id : {1171, 1173}) {  // automatic download, and its alert
        auto* box = FindControl<QAbstractButton>(page, id);
        box->setChecked(true);
        emit box->clicked(true);
    }
    auto* record = FindControl<StateTextButton>(page, 1168);
    CZvcDataFromCamera* camera = app.GetCamera(1);
    const auto position = [](QDialog& d, int index) { FindControl<QComboBox>(&d, 1376)->setCurrentIndex(index); };

    // "Info Save", then "Edit Info": LEFT previewed and cancelled; "Stop".
    modal->Then([&](QDialog& d) {
        auto* editInfo = FindControl<QPushButton>(&d, 1391);
        EXPECT_FALSE(editInfo->isEnabled()) << "nothing is embedded yet";
        FindControl<QAbstractButton>(&d, 1294)->click();
        EXPECT_TRUE(editInfo->isEnabled());
        editInfo->click();  // the dialog below
        FindControl<QPushButton>(&d, kdx::viewer::IDCANCEL)->click();
        return d.result();
    });
    modal->Then([&](QDialog& d) {
        position(d, 1);  // LEFT
        EXPECT_EQ(camera->GetTextEmbeddingMode(), kInfoLeft) << "previewed on the camera's recording";
        FindControl<QPushButton>(&d, kdx::viewer::IDCANCEL)->click();
        return d.result();
    });
    record->click();
    EXPECT_EQ(modal->Runs(), (std::vector<std::string>{"223", "278"}));
    EXPECT_EQ(main->GetControlBar()->recordMark, 0);
    EXPECT_EQ(app.GetSettings().TextEmbedding, 1);
    EXPECT_EQ(app.GetSettings().TextEmbeddingMode, kInfoTop);
    EXPECT_EQ(camera->GetTextEmbeddingMode(), kInfoTop);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(record->text(), "Record");

    // "Edit Info" again: LEFT with the camera name, OK; then OK.
    modal->Then([&](QDialog& d) {
        EXPECT_TRUE(FindControl<QAbstractButton>(&d, 1294)->isChecked());
        FindControl<QPushButton>(&d, 1391)->click();  // the dialog below
        FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
        return d.result();
    });
    modal->Then([&](QDialog& d) {
        position(d, 1);
        FindControl<QAbstractButton>(&d, 1380)->click();  // Camera Name
        FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
        return d.result();
    });
    record->click();
    ASSERT_EQ(modal->Runs().size(), 4u);
    EXPECT_EQ(app.GetSettings().TextEmbeddingMode, kInfoLeft);
    EXPECT_EQ(app.GetSettings().TextEmbeddingItems, kFrameNumber | kCameraName);
    for (int n : {1, 2}) {
        EXPECT_EQ(app.GetCamera(n)->GetTextEmbeddingMode(), kInfoLeft) << "every camera's recording takes it";
        EXPECT_EQ(app.GetCamera(n)->GetTextEmbeddingItems(), static_cast<uint32_t>(kFrameNumber | kCameraName));
    }

    const auto sims = test::SimulatedIeee1394Cameras();
    ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
    record->click();
    ASSERT_EQ(sims[0]->Head().State(), kdx::sim::HeadState::Recording);
    CKDXControlBar* bar = main->GetControlBar();
    ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));
    ASSERT_FALSE(boxes->Boxes().empty());
    EXPECT_EQ(boxes->Boxes().back().text, "File save completed.   ");
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".bmp") continue;
        ++pictures;
        const QImage image(QString::fromStdString(entry.path().string()));
        ASSERT_FALSE(image.isNull()) << entry.path();
        EXPECT_GT(image.width(), 64) << "the band of text left of the 64-pixel picture";
        EXPECT_GE(image.height(), 32);
    }
    EXPECT_GT(pictures, 0);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

TEST_F(CameraPageAppTest, ThePageInTheControlSheetRecordsBothCameras) {
    CKDXApp app(g_argc, g_argv);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(app.Start());
    }
    CMainFrame* main = app.GetMainFrame();
    ASSERT_TRUE(RunUntil([main] { return main->GetCameraFrame() != nullptr; }));
    CKDXControlBar* bar = main->GetControlBar();
    CKDXPropCamera* page = bar->GetCameraPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(bar->GetSheet()->GetPage(0), page);
    EXPECT_EQ(page->objectName(), QStringLiteral("103"));
    auto* list = FindControl<QComboBox>(page, 1000);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), QStringLiteral(" All Cameras"));

    const auto sims = test::SimulatedIeee1394Cameras();
    ASSERT_EQ(sims.size(), 2u);
    auto* record = FindControl<StateTextButton>(page, 1168);
    FindControl<QAbstractButton>(page, 1052)->click();  // snapshot: no live thread
    ASSERT_EQ(main->GetCameraFrame()->GetViewMode(), kViewSnapshot);

    record->click();
    ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
    EXPECT_EQ(bar->recordMark, 1);
    for (const auto& sim : sims) EXPECT_EQ(sim->Head().State(), kdx::sim::HeadState::RecordReady);

    record->click();
    for (const auto& sim : sims) EXPECT_EQ(sim->Head().State(), kdx::sim::HeadState::Recording);
    EXPECT_EQ(record->StateText(), QStringLiteral("Recording"));

    ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));
    EXPECT_FALSE(main->GetCameraFrame()->IsBusy());
    // After a recording the window shows camera memory or goes live, as
    // the settings say.
    const bool memory = main->GetSettings().RecordedFunc != 0;
    EXPECT_EQ(main->GetCameraFrame()->GetViewMode(), memory ? kViewMemory : kViewLive);
    EXPECT_EQ(FindControl<QAbstractButton>(page, memory ? 1010 : 1009)->isChecked(), true);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// Show TRVA with " All Cameras" chosen in all-camera display of camera
// memory: the TRVA Download dialog is run for all cameras and downloads
// each camera's TRVA data, one Graph Window plots a series per camera, and
// the TRVA export of a camera takes its conversion from that camera's
// series. A window for one camera chosen in the dialog lends its own
// camera's series too.
TEST_F(CameraPageAppTest, ShowTrvaOfAllCamerasDownloadsAndPlotsEveryCamera) {
    CKDXApp app(g_argc, g_argv);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    auto modal = std::make_shared<ScriptedModalRunner>();
    main->SetModalRunner(modal);
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ASSERT_TRUE(page);
    CKDXCameraFrame* frame = main->GetCameraFrame();
    ASSERT_TRUE(RunUntil([frame] { return frame->IsReady(); }));
    FindControl<QAbstractButton>(page, 1052)->click();  // snapshot: no live thread
    ASSERT_EQ(frame->GetViewMode(), kViewSnapshot);
    {
        camtest::VirtualClockDriver clock;
        ASSERT_TRUE(frame->ApplyCameraParameterAll(20, 1));  // TRVA on
        FindControl<QAbstractButton>(page, 1010)->click();  // camera memory
    }
    ASSERT_EQ(frame->GetViewMode(), kViewMemory);
    ASSERT_TRUE(frame->IsMultiDisplay());
    auto* list = FindControl<QComboBox>(page, 1000);
    ASSERT_EQ(list->currentText(), QStringLiteral(" All Cameras"));
    auto* show = FindControl<QPushButton>(page, kdx::viewer::page_id::kShowTrva);
    ASSERT_TRUE(show->isEnabled());
    // The largest analog C value held for camera n's recording; nothing is
    // held before a download.
    const auto heldAnalogC = [&app](int n) {
        CZvcDataFromCamera* camera = app.GetCamera(n);
        const TRVA_PARAMS* records = camera->GetTrvaBuffer();
        float largest = 0.0f;
        for (int f = 0; records && f < camera->GetTrvaFrameCount(); ++f)
            for (float v : records[f].analogC) largest = std::max(largest, v);
        return largest;
    };
    for (int n : {1, 2}) ASSERT_EQ(heldAnalogC(n), 0.0f) << n;

    // The download dialog, answered with the camera entry `entry`, then the
    // Graph Window's setup, confirmed.
    const auto script = [&modal](const QString& entry, int* given) {
        modal->Then([entry, given](QDialog& d) {
            auto& dialog = dynamic_cast<CKDXTrvaDownloadDlg&>(d);
            *given = dialog.cameraNumber;
            auto* cameras = FindControl<QComboBox>(&d, CKDXTrvaDownloadDlg::IDC_CAMERA);
            const int at = cameras->findText(entry);
            if (at >= 0) cameras->setCurrentIndex(at);
            FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
            return d.result() == QDialog::Accepted ? kdx::viewer::IDOK : kdx::viewer::IDCANCEL;
        });
        modal->Then([](QDialog& d) {
            FindControl<QPushButton>(&d, kdx::viewer::IDOK)->click();
            return kdx::viewer::IDOK;
        });
    };
    int given = -1;
    script(QStringLiteral(" All Cameras"), &given);
    {
        camtest::VirtualClockDriver clock;
        show->click();
    }
    EXPECT_EQ(modal->Runs().size(), 2u);
    EXPECT_EQ(given, 0);
    for (int n : {1, 2}) {
        CZvcDataFromCamera* camera = app.GetCamera(n);
        EXPECT_GT(camera->GetTrvaIrigDownloadedFrame().Total, 0) << n;
        EXPECT_GT(heldAnalogC(n), 0.0f) << n;
    }
    auto* all = dynamic_cast<GraphWindowDlg*>(main->GetGraphWindow(1));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetSourceNumber(), 0);
    ASSERT_EQ(all->Logic().SeriesCount(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CKDXGraphSeries* series = all->GetSeries(i);
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(series->GetSourceNumber(), i + 1);
        // Analog input C carries each frame's own value: a drawn curve.
        EXPECT_GT(series->GetMaximum(2), 0.0f);
        EXPECT_GT(series->GetPointCount(2), 1);
        series->SetSlope(static_cast<float>(i + 2), 0);
    }
    MainFrameExportHost exports(app, *main);
    for (int n : {1, 2}) {
        GraphExportScaling scaling;
        ASSERT_TRUE(exports.FindGraphScaling(true, n, kGraphScalingTrva, scaling)) << n;
        EXPECT_EQ(scaling.slopes[0], static_cast<float>(n + 1)) << n;
    }

    // Camera 2 alone chosen in the dialog while all cameras are shown: the
    // window is camera 2's and its export conversion is camera 2's series'.
    script(QStringLiteral(" Camera No. 002"), &given);
    {
        camtest::VirtualClockDriver clock;
        show->click();
    }
    EXPECT_EQ(given, 0);
    auto* second = dynamic_cast<GraphWindowDlg*>(main->GetGraphWindow(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetSourceNumber(), 2);
    ASSERT_EQ(second->Logic().SeriesCount(), 2);
    EXPECT_EQ(second->GetSeries(0), nullptr);
    CKDXGraphSeries* own = second->GetSeries(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetSourceNumber(), 2);
    own->SetSlope(7.0f, 0);
    GraphExportScaling scaling;
    ASSERT_TRUE(exports.FindGraphScaling(true, 2, kGraphScalingTrva, scaling));
    EXPECT_EQ(scaling.slopes[0], 7.0f);

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// A download whose save the folder refuses (no write permission; for root
// too, with the capabilities that pass over the bits dropped for the
// viewer's thread, which saves) ends with "File save error !" and the cause
// on the second line, for one camera as for every camera; a name that
// cannot be found shows the bare text twice as ever, whatever an earlier
// save failed for; a save that succeeds shows what it always did.
TEST_F(CameraPageAppTest, AFailedDownloadNamesWhyOnTheSecondLine) {
    CKDXApp app(g_argc, g_argv);
    auto boxes = std::make_shared<ScriptedMessageBox>();
    app.SetMessageBoxes(boxes);
    CMainFrame* main = StartViewer(app);
    ASSERT_TRUE(main);
    const std::filesystem::path folder = env_ / "saved";
    std::filesystem::create_directories(folder);
    StoreDownloadSettings(app, folder);
    {
        KdxSettings s = app.GetSettings();
        s.SelectDownload[0] = s.SelectDownload[1] = 1;
        app.SetSettings(s);
    }
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    ASSERT_NO_FATAL_FAILURE(TurnAutomaticDownloadOn(main, page));

    const std::string noPermission = "File save error !\nNo permission to write to the folder.";
    const struct {
        const char* what;
        int camera;             // 0: every camera
        bool folderForbidden;   // the save folder without write permission
        bool folderIsAFile;     // the save folder a file: no sub-folder can be made in it
        std::vector<std::string> shown;
        bool written;
    } rows[] = {
        {"one camera, a folder without permission", 1, true, false, {noPermission}, false},
        {"every camera, a folder without permission", 0, true, false, {noPermission}, false},
        {"no sub-folder can be made", 1, false, true, {"File save error !", "File save error !"}, false},
        {"a folder that takes the save", 1, false, false, {"File save completed.   "}, true},
    };
    const std::filesystem::path notAFolder = env_ / "not-a-folder";
    std::ofstream(notAFolder) << "a file";
    CKDXControlBar* bar = main->GetControlBar();
    auto* record = FindControl<StateTextButton>(page, 1168);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KdxSettings s = app.GetSettings();
        s.SavePath = (row.folderIsAFile ? notAFolder : folder).string();
        s.CreateSubfolder = row.folderIsAFile ? 1 : 0;
        s.SubfolderSameAsFilename = 0;
        app.SetSettings(s);
        ShowCameraAlone(page, row.camera);
        ASSERT_TRUE(main->GetCameraFrame()->GetAutoDownload());
        const size_t shownBefore = boxes->Boxes().size();
        {
            ASSERT_EQ(::chmod(folder.c_str(), row.folderForbidden ? 0555 : 0755), 0);
            FolderBitsDecide bits;
            ASSERT_TRUE(bits.Dropped());
            record->click();
            ASSERT_TRUE(RunUntil([record] { return record->text() == "Trigger In"; }));
            record->click();
            ASSERT_TRUE(RunUntil([bar, record] { return bar->recordMark == 0 && record->text() == "Record"; }));
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        std::vector<std::string> shown;
        for (size_t i = shownBefore; i < boxes->Boxes().size(); ++i) shown.push_back(boxes->Boxes()[i].text);
        EXPECT_EQ(shown, row.shown);
        const bool written = !std::filesystem::is_empty(folder);
        EXPECT_EQ(written, row.written);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind("C001S0001", 0), 0u) << entry.path();
    }

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

}  // namespace
