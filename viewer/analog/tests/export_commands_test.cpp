// The export commands in the running viewer: File > Export > TRVA data and
// Wave data over a viewer window of a saved recording with TRVA data open
// their dialogs on the viewer windows, and the TRVA export writes the file.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "recording_container/tests/support/owner_window.h"
#include "viewer/analog/export_adboard_dlg.h"
#include "viewer/analog/export_commands.h"
#include "viewer/analog/export_trva_dlg.h"
#include "viewer/analog/tests/trva_test_recording.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

std::vector<std::string> ListTexts(QDialog& dialog, int id) {
    std::vector<std::string> texts;
    auto* list = FindControl<QListWidget>(&dialog, id);
    for (int i = 0; list && i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
    return texts;
}

TEST(ExportCommands, OpenTheirDialogsOverTheActiveViewerWindow) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame& main = *running.frame;
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    running.app.SetFileDialogs(dialogs);
    // Nothing to export without a camera or viewer window.
    EXPECT_FALSE(main.Router().Update(cmd::kExportTrva).enabled);
    EXPECT_FALSE(main.Router().Update(cmd::kExportWave).enabled);

    zvctest::OwnerWindow owner;
    TrvaRecording source;
    ASSERT_EQ(source.Init(owner.Hwnd()), 1);
    ASSERT_TRUE(source.Make(30));
    const std::filesystem::path dir = env / "rec";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(source.Save(dir.c_str(), "rec", 0, 29, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    dialogs->Answer((dir / "rec.cih").string());
    ASSERT_TRUE(main.Router().Execute(cmd::kViewerOpen));
    QCoreApplication::processEvents();
    ASSERT_EQ(main.GetViewerCount(), 1);
    ASSERT_TRUE(main.Router().Update(cmd::kExportTrva).enabled);
    ASSERT_TRUE(main.Router().Update(cmd::kExportWave).enabled);

    // TRVA data: the viewer's recording, written where the user chose.
    dialogs->Answer((env / "trva.csv").string());
    running.runner->Then([](QDialog& shown) {
        EXPECT_EQ(ListTexts(shown, CKDXExportTrvaDlg::IDC_LIST), std::vector<std::string>{"view_001TRVA export OK"});
        FindControl<QPushButton>(&shown, CKDXExportTrvaDlg::IDC_EXPORT)->click();
        FindControl<QPushButton>(&shown, 1)->click();
        return IDOK;
    });
    ASSERT_TRUE(main.Router().Execute(cmd::kExportTrva));
    EXPECT_TRUE(std::filesystem::exists(env / "trva.csv"));
    ASSERT_FALSE(running.boxes->Boxes().empty());
    EXPECT_EQ(running.boxes->Boxes().back().text, "File save completed.   ");

    // Wave data: the recording has none.
    running.runner->Then([](QDialog& shown) {
        EXPECT_EQ(ListTexts(shown, CKDXExportAdBoardDlg::IDC_BOARD_LIST), std::vector<std::string>{"view001 Nodata"});
        EXPECT_FALSE(FindControl<QPushButton>(&shown, CKDXExportAdBoardDlg::IDC_EXPORT)->isEnabled());
        return IDOK;
    });
    ASSERT_TRUE(main.Router().Execute(cmd::kExportWave));
    EXPECT_EQ(running.runner->Runs(), (std::vector<std::string>{"207", "297"}));
}

}  // namespace
}  // namespace kdx::viewer
