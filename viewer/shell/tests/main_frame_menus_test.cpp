// The main window's menus and accelerators in the running viewer, offscreen:
// the camera and viewer windows' File menus with their Export sub-menu, the
// Save item's Ctrl+S, and commands carried out by menu item and by key.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>
#include <filesystem>

#include "camera_control/files/cih.h"
#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "driver_api/driver_proc.h"
#include "viewer/analog/export_commands.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/auto_download_dlg_logic.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
namespace cmd = kdx::viewer::cmd;

// The sub-menu `title` of the menu bar's first menu (File), or null.
QMenu* FileSubmenu(CMainFrame& frame, const QString& title) {
    const QList<QAction*> menus = frame.menuBar()->actions();
    if (menus.isEmpty() || !menus[0]->menu()) return nullptr;
    for (QAction* item : menus[0]->menu()->actions())
        if (item->menu() && item->text() == title) return item->menu();
    return nullptr;
}

// The File menu's item of command `id` (also looked for in its sub-menus).
QAction* FileItem(CMainFrame& frame, UINT id) {
    const QList<QAction*> menus = frame.menuBar()->actions();
    if (menus.isEmpty() || !menus[0]->menu()) return nullptr;
    QList<QAction*> items = menus[0]->menu()->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->menu()) items += items[i]->menu()->actions();
        else if (items[i]->data().toUInt() == id && !items[i]->isSeparator()) return items[i];
    }
    return nullptr;
}

struct ExportItem {
    UINT id;
    const char* text;
    const char* tip;
};
constexpr ExportItem kExportItems[] = {
    {cmd::kExportTrva, "&TRVA data", "Export TRVA data file"},
    {cmd::kExportWave, "&Wave data", "Export Wave data file"},
};

void ExpectExportSubmenu(CMainFrame& frame) {
    QMenu* exports = FileSubmenu(frame, QStringLiteral("&Export"));
    ASSERT_NE(exports, nullptr);
    const QList<QAction*> items = exports->actions();
    ASSERT_EQ(items.size(), 2);
    for (size_t i = 0; i < std::size(kExportItems); ++i) {
        const ExportItem& expected = kExportItems[i];
        QAction* item = items[static_cast<int>(i)];
        EXPECT_EQ(item->data().toUInt(), expected.id);
        EXPECT_EQ(item->text().toStdString(), expected.text);
        EXPECT_EQ(item->statusTip().toStdString(), expected.tip);
    }
}

// Makes the main window the active window, so that its keys reach it.
bool Activate(CMainFrame& frame) {
    frame.show();
    frame.activateWindow();
    return QTest::qWaitForWindowActive(&frame);
}

TEST(MainFrameMenus, ViewerWindowFileMenuExportsAndSavesByItemAndByCtrlS) {
    AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& frame = *running.frame;
    auto dialogs = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    // Without a camera or viewer window the menu has no Export.
    EXPECT_EQ(frame.MenuResource(), kMenuNoCamera);
    EXPECT_EQ(FileSubmenu(frame, QStringLiteral("&Export")), nullptr);
    EXPECT_EQ(FileItem(frame, kdx::viewer::kCmdGraphViewer), nullptr);

    zvctest::OwnerWindow owner;
    zvctest::TestRecording source;
    ASSERT_EQ(source.Init(owner.Hwnd()), 1);
    ASSERT_TRUE(source.SetFrames(12, 8, 4, 8));
    const std::filesystem::path dir = env / "rec";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(source.Save(dir.c_str(), "rec", 0, 11, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    dialogs->Answer((dir / "rec.cih").string());
    ASSERT_TRUE(frame.Router().Execute(cmd::kViewerOpen));
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.MenuResource() == kMenuViewer; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ExpectExportSubmenu(frame);
    // Graph Viewer follows Export; greyed for a recording without TRVA data.
    QAction* graphViewer = FileItem(frame, kdx::viewer::kCmdGraphViewer);
    ASSERT_NE(graphViewer, nullptr);
    emit frame.menuBar()->actions()[0]->menu()->aboutToShow();
    EXPECT_EQ(graphViewer->text().toStdString(), "&Graph Viewer");
    EXPECT_FALSE(graphViewer->isEnabled());
    QAction* save = FileItem(frame, kdx::viewer::kViewerSaveCommand);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->text().toStdString(), "&Save...\tCtrl+S");

    // The items carry out their commands: each export opens its dialog over
    // the viewer's recording, Save its save dialog.
    running.runner->Then([](QDialog&) { return kdx::viewer::IDCANCEL; });
    running.runner->Then([](QDialog&) { return kdx::viewer::IDCANCEL; });
    running.runner->Then([](QDialog&) { return kdx::viewer::IDCANCEL; });
    FileItem(frame, cmd::kExportTrva)->trigger();
    FileItem(frame, cmd::kExportWave)->trigger();
    save->trigger();
    ASSERT_EQ(running.runner->Runs().size(), 3u);
    EXPECT_EQ(running.runner->Runs()[0], "207");
    EXPECT_EQ(running.runner->Runs()[1], "297");

    // Ctrl+S anywhere in the main window saves the active viewer's recording.
    ASSERT_TRUE(Activate(frame));
    running.runner->Then([](QDialog&) { return kdx::viewer::IDCANCEL; });
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(running.runner->Runs().size(), 4u);
    EXPECT_EQ(running.runner->Runs()[3], running.runner->Runs()[2]);
}

class MainFrameMenusScripted : public camtest::ScriptedModuleTest {
protected:
    AppEnvironment env_;
};

// The camera window exports what its camera holds in memory: TRVA data is
// greyed unless the window plays camera memory (view mode 2) and no save or
// download has it busy; Wave data besides needs an open analog board.
TEST_F(MainFrameMenusScripted, CameraWindowFileMenuExportsTrvaAndWaveOnlyWithABoard) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& frame = *running.frame;
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.MenuResource() == kMenuCamera; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExpectExportSubmenu(frame);
    // The camera menu has no Save of its own.
    EXPECT_EQ(FileItem(frame, kdx::viewer::kViewerSaveCommand), nullptr);
    kdx::viewer::CKDXCameraFrame* camera = frame.GetCameraFrame();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->IsReady());

    QMenu* exports = FileSubmenu(frame, QStringLiteral("&Export"));
    ASSERT_NE(exports, nullptr);
    struct Case {
        int viewMode;
        bool busy;
        bool trva;
    } cases[] = {
        {kdx::viewer::kViewSnapshot, false, false},
        {kdx::viewer::kViewMemory, false, true},
        {kdx::viewer::kViewMemory, true, false},
        {kdx::viewer::kViewSnapshot, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view mode " << c.viewMode << (c.busy ? " busy" : ""));
        if (camera->GetViewMode() != c.viewMode) camera->SetViewMode(c.viewMode);
        camera->SetBusy(c.busy);
        emit exports->aboutToShow();
        EXPECT_EQ(FileItem(frame, cmd::kExportTrva)->isEnabled(), c.trva);
        EXPECT_FALSE(FileItem(frame, cmd::kExportWave)->isEnabled()) << "no analog board is open";
        // A greyed item runs nothing.
        if (!c.trva) FileItem(frame, cmd::kExportTrva)->trigger();
        EXPECT_TRUE(running.runner->Runs().empty());
    }
    camera->SetBusy(0);

    // TRVA data opens its dialog for the camera window's camera.
    camera->SetViewMode(kdx::viewer::kViewMemory);
    emit exports->aboutToShow();
    running.runner->Then([](QDialog&) { return kdx::viewer::IDCANCEL; });
    FileItem(frame, cmd::kExportTrva)->trigger();
    EXPECT_EQ(running.runner->Runs(), std::vector<std::string>{"207"});
}

TEST_F(MainFrameMenusScripted, CtrlAltBackspaceTogglesThePixelDefectsTool) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& frame = *running.frame;
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.GetCameraFrame() != nullptr; }));
    ASSERT_TRUE(Activate(frame));
    ASSERT_FALSE(frame.IsPixelToolActive());

    // The application's own tool opens for the shown camera, and the same
    // keys close it again.
    QTest::keyClick(&frame, Qt::Key_Backspace, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(frame.IsPixelToolActive());
    ASSERT_TRUE(Activate(frame));
    QTest::keyClick(&frame, Qt::Key_Backspace, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(frame.IsPixelToolActive());
    // Backspace alone, or with one of the two, is not the accelerator.
    QTest::keyClick(&frame, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_FALSE(frame.IsPixelToolActive());
    EXPECT_TRUE(running.boxes->Boxes().empty());
}

// Auto Download Setup on a camera of device type 20 (the "Other" class):
// OK stores the box and the camera window's next recording downloads;
// Cancel stores nothing.
TEST_F(MainFrameMenusScripted, AutoDownloadSetupCommandStoresTheSwitchTheNextRecordingUses) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 20);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    running.Store([](KdxSettings& s) {
        s.AutoDownloadEnable = 1;
        s.AutoDownloadOther = 0;
    });
    CMainFrame& frame = *running.frame;
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.GetCameraFrame() != nullptr; }));
    kdx::viewer::CKDXCameraFrame* camera = frame.GetCameraFrame();
    ASSERT_EQ(camera->GetAutoDownload(), 0);

    const auto tick = [](int answer) {
        return [answer](QDialog& shown) {
            auto* other = kdx::viewer::FindControl<QCheckBox>(&shown, kdx::viewer::kIdSetupOther);
            EXPECT_TRUE(other && other->isEnabled() && !other->isHidden());
            if (other) other->click();
            return answer;
        };
    };
    running.runner->Then(tick(kdx::viewer::IDCANCEL));
    ASSERT_TRUE(frame.Router().Execute(cmd::kAutoDownloadSetup));
    EXPECT_EQ(running.app.GetSettings().AutoDownloadOther, 0);
    EXPECT_EQ(camera->GetAutoDownload(), 0);

    running.runner->Then(tick(kdx::viewer::IDOK));
    ASSERT_TRUE(frame.Router().Execute(cmd::kAutoDownloadSetup));
    EXPECT_EQ(running.runner->Runs(), (std::vector<std::string>{"192", "192"}));
    EXPECT_EQ(running.app.GetSettings().AutoDownloadOther, 1);
    EXPECT_EQ(camera->GetAutoDownload(), 1);
    // The control bar selects the download area.
    EXPECT_EQ(frame.GetControlBarMode(), 2);

    // Switched off again, the next recording is not downloaded.
    running.runner->Then(tick(kdx::viewer::IDOK));
    ASSERT_TRUE(frame.Router().Execute(cmd::kAutoDownloadSetup));
    EXPECT_EQ(running.app.GetSettings().AutoDownloadOther, 0);
    EXPECT_EQ(camera->GetAutoDownload(), 0);
}

// Ctrl+Alt+A carries out Auto Download Setup wherever the focus is in the
// main window, the control sheet's pages included (the sheet keeps Alt+A
// alone for itself); OK there switches automatic download on for the
// camera window.
TEST_F(MainFrameMenusScripted, CtrlAltAOpensAutoDownloadSetupAnywhereInTheMainWindow) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(1);
    scripted::Camera(1).Property(CP_DEVICE_TYPE, 20);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    running.Store([](KdxSettings& s) {
        s.AutoDownloadEnable = 1;
        s.AutoDownloadOther = 0;
    });
    CMainFrame& frame = *running.frame;
    ASSERT_TRUE(ProcessEventsUntil([&frame] { return frame.GetCameraFrame() != nullptr; }));
    kdx::viewer::CKDXCameraFrame* camera = frame.GetCameraFrame();
    ASSERT_EQ(camera->GetAutoDownload(), 0);
    ASSERT_TRUE(Activate(frame));

    // A alone or with Ctrl is not the accelerator.
    QTest::keyClick(&frame, Qt::Key_A);
    QTest::keyClick(&frame, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(running.runner->Runs().empty());

    running.runner->Then([](QDialog& shown) {
        auto* other = kdx::viewer::FindControl<QCheckBox>(&shown, kdx::viewer::kIdSetupOther);
        EXPECT_TRUE(other && other->isEnabled() && !other->isHidden());
        if (other) other->click();
        return kdx::viewer::IDOK;
    });
    QTest::keyClick(&frame, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(running.runner->Runs(), std::vector<std::string>{"192"});
    EXPECT_EQ(running.app.GetSettings().AutoDownloadOther, 1);
    EXPECT_EQ(camera->GetAutoDownload(), 1);

    // From the Camera page's scene name, inside the control sheet: the
    // same keys, and Cancel stores nothing.
    auto* scene = frame.GetControlBar()->findChild<QLineEdit*>(QStringLiteral("1154"));
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(Activate(frame));
    scene->setFocus();
    const QString name = scene->text();
    running.runner->Then([](QDialog& shown) {
        auto* other = kdx::viewer::FindControl<QCheckBox>(&shown, kdx::viewer::kIdSetupOther);
        if (other) other->click();
        return kdx::viewer::IDCANCEL;
    });
    QTest::keyClick(scene, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(running.runner->Runs(), (std::vector<std::string>{"192", "192"}));
    EXPECT_EQ(running.app.GetSettings().AutoDownloadOther, 1);
    EXPECT_EQ(scene->text(), name) << "the keys typed nothing";
}

}  // namespace
