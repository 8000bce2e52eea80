// Dialog, page and menu texts follow the locale at start-up: the running
// viewer, offscreen, under a French and under an English locale, with its
// control-sheet pages, a menu, the export dialogs it opens, the Auto
// Exposure dialog checked by control id, and the About box's title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <filesystem>
#include <map>
#include <string>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/analog/export_commands.h"
#include "viewer/camera/ae_dialog.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/language_texts.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/shell_dialogs.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scoped_env.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/window_title_width.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
namespace cmd = kdx::viewer::cmd;

// The text a control shows (button, label or group box).
std::string Text(const QWidget* control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text().toStdString();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text().toStdString();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title().toStdString();
    return "<no control>";
}

std::string ControlText(const QWidget& dialog, int id) {
    return Text(kdx::viewer::FindControl<QWidget>(&dialog, id));
}

bool HasGroup(const QWidget& dialog, const char* title) {
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        if (group->title().toStdString() == title) return true;
    return false;
}

// The menu bar's item of command `id` (any menu); its menu is polished as
// showing it would.
QAction* MenuItem(CMainFrame& frame, int id) {
    for (QAction* top : frame.menuBar()->actions()) {
        if (!top->menu()) continue;
        top->menu()->ensurePolished();
        for (QAction* item : top->menu()->actions())
            if (item->objectName() == QString::number(id)) return item;
    }
    return nullptr;
}

struct Language {
    const char* locale;
    const char* tabs[3];  // Camera, Data Save, File Viewer
    const char* iiToolbar;
    const char* cancel;
    const char* close;
    const char* exportButton;
    const char* cameraList;
    const char* rangeGroup;
    const char* about;  // the About box's title, which the start-up box shows too
};

const Language kFrench = {"fr_CA.UTF-8", {"Caméra", "Sauvegarde", "Visionneuse"}, "Barre de &I.I.", "Annuler",
                          "Fermer", "Exporter", "Caméra List", "Output image range",
                          "À propos de KDX"};
const Language kEnglish = {"en_US.UTF-8", {"Camera", "Data Save", "File Viewer"}, "&I.I. Toolbar", "CANCEL",
                           "Close", "Export", "Camera List", "Output frame range",
                           "About KDX"};

class DialogLanguage : public ::testing::TestWithParam<const Language*> {
protected:
    // Later tests of this program build dialogs without a started viewer.
    void TearDown() override { kdx::viewer::SetDialogLanguage(1033); }
};

TEST_P(DialogLanguage, PagesMenusAndDialogsShowTheTextsOfTheLocale) {
    const Language& lang = *GetParam();
    kdx::test::ScopedEnv locale("LC_ALL", lang.locale);
    AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& frame = *running.frame;

    // Control sheet tabs and page titles.
    CKDXControlBar* bar = frame.GetControlBar();
    ASSERT_NE(bar, nullptr);
    auto* tabs = bar->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tabs->tabText(i).toStdString(), lang.tabs[i]) << i;

    // The View menu's I.I. bar item.
    QAction* ii = MenuItem(frame, 32865);
    ASSERT_NE(ii, nullptr);
    EXPECT_EQ(ii->text().toStdString(), lang.iiToolbar);

    // The Auto Exposure dialog's Cancel.
    kdx::viewer::CKDXAutoExposureDlg ae({}, &frame);
    ae.ensurePolished();
    EXPECT_EQ(ControlText(ae, 2), lang.cancel);
    EXPECT_EQ(ControlText(ae, 1), "OK");

    // The About box, also the start-up box, shows its title whole.
    {
        kdx::viewer::CAboutDlg about(&frame);
        about.show();
        EXPECT_EQ(about.windowTitle().toStdString(), lang.about);
        EXPECT_GE(about.width(), kdx::viewer::TitleBarWidth(about, about.windowTitle())) << "title cut";
    }

    // The export dialogs the viewer window opens, as they are shown.
    auto dialogs = std::make_shared<kdx::viewer::ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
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

    std::map<std::string, std::map<int, std::string>> seen;
    std::map<std::string, bool> rangeGroup;
    auto record = [&](QDialog& dialog) {
        dialog.ensurePolished();
        const std::string id = dialog.objectName().toStdString();
        for (int control : {1, 1116, 1143}) seen[id][control] = ControlText(dialog, control);
        rangeGroup[id] = HasGroup(dialog, lang.rangeGroup);
        return kdx::viewer::IDCANCEL;
    };
    running.runner->Then(record);
    running.runner->Then(record);
    ASSERT_TRUE(frame.Router().Execute(cmd::kExportTrva));
    ASSERT_TRUE(frame.Router().Execute(cmd::kExportWave));
    ASSERT_EQ(running.runner->Runs().size(), 2u);
    for (const char* id : {"207", "297"}) {
        EXPECT_EQ(seen[id][1], lang.close) << id;
        EXPECT_EQ(seen[id][1143], lang.exportButton) << id;
        EXPECT_TRUE(rangeGroup[id]) << id;
    }
    EXPECT_EQ(seen["207"][1116], lang.cameraList);
}

INSTANTIATE_TEST_SUITE_P(Locales, DialogLanguage, ::testing::Values(&kFrench, &kEnglish),
                         [](const auto& info) { return std::string(info.param == &kFrench ? "French" : "English"); });

}  // namespace
