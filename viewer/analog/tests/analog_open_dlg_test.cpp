// The Analog Board Open dialog offscreen, driven by control id: the kinds
// it offers, the Interface board list and its buttons, renaming, and the
// choice and settings it answers on OK.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "viewer/analog/analog_open_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace kdx::viewer {
namespace {

using Dlg = CKDXAnalogBoardOpenDlg;

// Drives the board open dialog through its controls and checks what the user sees and what the
// dialog answers. Each test builds the dialog from a Settings() record, calls OnInitDialog itself
// because the dialog is never shown, then works the controls found by id and reads `choice` and
// `settings` after the click that closes it. The last test goes through the main window's command
// instead, with a scripted runner playing the user and a stub board in place of a real one.
KdxSettings Settings(int available, int openedLast) {
    KdxSettings settings{};
    settings.AvailableAnalogBoards = available;
    settings.OpendAnalogBoard = openedLast;
    return settings;
}

std::vector<std::string> Texts(const QComboBox& combo) {
    std::vector<std::string> texts;
    for (int i = 0; i < combo.count(); ++i) texts.push_back(combo.itemText(i).toStdString());
    return texts;
}

// Rows are read in display order, so comparing the result checks order and count as well as the
// names.
std::vector<std::string> Texts(const QListWidget& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.count(); ++i) texts.push_back(list.item(i)->text().toStdString());
    return texts;
}

template <class T>
T& Control(Dlg& dialog, int id) {
    T* control = FindControl<T>(&dialog, id);
    EXPECT_NE(control, nullptr) << id;
    return *control;
}

// Each case gives the kinds available and the kind opened last, then the expected kind list,
// selected index, board names and whether the add and delete buttons show. The two cases with both
// kinds differ only in the kind opened last, which moves the selection between index 1 and 0. With
// no kind available the selection is -1 and the list is empty.
TEST(AnalogBoardOpenDlg, OffersTheKindsFoundAndPreselectsTheOneOpenedLast) {
    struct Case {
        int available, openedLast;
        std::vector<std::string> kinds;
        int selected;
        std::vector<std::string> names;
        bool addDeleteShown;
    };
    const Case cases[] = {
        {kInterfaceBoard, 4, {"Interface"}, 0, {"FBIAD1"}, true},
        {kContecBoard, 2, {"CONTEC"}, 0, {"AIO000"}, false},
        {kInterfaceBoard | kContecBoard, kContecBoard, {"Interface", "CONTEC"}, 1, {"AIO000"}, true},
        {kInterfaceBoard | kContecBoard, kInterfaceBoard, {"Interface", "CONTEC"}, 0, {"FBIAD1"}, true},
        {0, 4, {}, -1, {}, false},
    };
    for (const Case& c : cases) {
        // Labels a failure with its case: nothing available and 4 opened last, for example, reads
        // 4.
        SCOPED_TRACE(c.available * 10 + c.openedLast);
        Dlg dialog(nullptr, Settings(c.available, c.openedLast));
        dialog.OnInitDialog();
        auto& kind = Control<QComboBox>(dialog, Dlg::IDC_BOARD_KIND);
        EXPECT_EQ(Texts(kind), c.kinds);
        EXPECT_EQ(kind.currentIndex(), c.selected);
        EXPECT_EQ(Texts(Control<QListWidget>(dialog, Dlg::IDC_DEVICE_LIST)), c.names);
        // The dialog is not on screen, so isVisible() would be false for every control.
        // isVisibleTo() tells whether the button would show along with the dialog. With both kinds
        // offered it does, even while CONTEC is selected.
        EXPECT_EQ(Control<QPushButton>(dialog, Dlg::IDC_ADD_BOARD).isVisibleTo(&dialog), c.addDeleteShown);
        EXPECT_EQ(Control<QPushButton>(dialog, Dlg::IDC_DELETE_BOARD).isVisibleTo(&dialog), c.addDeleteShown);
        // Nothing selected yet: no renaming.
        EXPECT_FALSE(Control<QLineEdit>(dialog, Dlg::IDC_DEVICE_NAME).isEnabled());
        EXPECT_FALSE(Control<QPushButton>(dialog, Dlg::IDC_RENAME).isEnabled());
        // With an empty list the disabled name field still shows the first Interface name.
        EXPECT_EQ(Control<QLineEdit>(dialog, Dlg::IDC_DEVICE_NAME).text().toStdString(),
                  c.names.empty() ? "FBIAD1" : c.names.front());
    }
}

TEST(AnalogBoardOpenDlg, AddsAndDeletesInterfaceBoardsBetweenOneAndSixteen) {
    Dlg dialog(nullptr, Settings(kInterfaceBoard | kContecBoard, kInterfaceBoard));
    dialog.OnInitDialog();
    auto& list = Control<QListWidget>(dialog, Dlg::IDC_DEVICE_LIST);
    auto& add = Control<QPushButton>(dialog, Dlg::IDC_ADD_BOARD);
    auto& remove = Control<QPushButton>(dialog, Dlg::IDC_DELETE_BOARD);
    EXPECT_TRUE(add.isEnabled());
    // The list starts with one board, and the last one cannot be deleted.
    EXPECT_FALSE(remove.isEnabled());
    // Fifteen clicks take the list from 1 to 16. The loop tries 20 times to run into the limit,
    // and the button has to disable itself there.
    for (int i = 0; i < 20; ++i)
        if (add.isEnabled()) add.click();
    ASSERT_EQ(list.count(), 16);
    EXPECT_EQ(list.item(15)->text(), "FBIAD16");
    EXPECT_FALSE(add.isEnabled());
    EXPECT_TRUE(remove.isEnabled());
    // Deleting works from the end of the list: 16 less 13 leaves the first three names.
    for (int i = 0; i < 13; ++i) remove.click();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"FBIAD1", "FBIAD2", "FBIAD3"}));

    // CONTEC lists its one name and disables both buttons; back on
    // Interface the board count is kept.
    auto& kind = Control<QComboBox>(dialog, Dlg::IDC_BOARD_KIND);
    // Interface comes first when both kinds are offered, so index 1 is CONTEC.
    kind.setCurrentIndex(1);
    EXPECT_EQ(Texts(list), std::vector<std::string>{"AIO000"});
    EXPECT_FALSE(add.isEnabled());
    EXPECT_FALSE(remove.isEnabled());
    kind.setCurrentIndex(0);
    EXPECT_EQ(list.count(), 3);

    // Control id 1 is the OK button and 2 is Cancel, as the standard dialog ids have it.
    Control<QPushButton>(dialog, 1).click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice.kind, kInterfaceBoard);
    // The count and names come from the list as it stood after the deletions, although the kind
    // was switched away and back in between.
    EXPECT_EQ(dialog.choice.boardCount, 3);
    EXPECT_EQ(dialog.choice.names, (std::vector<std::string>{"FBIAD1", "FBIAD2", "FBIAD3"}));
    EXPECT_EQ(dialog.settings.OpendAnalogBoard, kInterfaceBoard);
}

// Follows one dialog through several renames, so each step builds on the names left by the one
// before. A board's name belongs to its position and outlives the deletion of its row.
TEST(AnalogBoardOpenDlg, RenamesTheSelectedBoardLiterallyAndKeepsItWhenReAdded) {
    Dlg dialog(nullptr, Settings(kInterfaceBoard | kContecBoard, kInterfaceBoard));
    dialog.OnInitDialog();
    auto& list = Control<QListWidget>(dialog, Dlg::IDC_DEVICE_LIST);
    auto& edit = Control<QLineEdit>(dialog, Dlg::IDC_DEVICE_NAME);
    auto& rename = Control<QPushButton>(dialog, Dlg::IDC_RENAME);
    Control<QPushButton>(dialog, Dlg::IDC_ADD_BOARD).click();

    list.setCurrentRow(1);
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_TRUE(rename.isEnabled());
    EXPECT_EQ(edit.text(), "FBIAD2");
    // The percent signs would be replaced or dropped if the name were ever used as a format
    // string; it has to come back unchanged.
    edit.setText(QStringLiteral("Board %d %s"));
    rename.click();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"FBIAD1", "Board %d %s"}));
    // The refilled list has no selection again.
    EXPECT_FALSE(edit.isEnabled());

    // A name longer than a board takes is cut to 49 characters.
    list.setCurrentRow(0);
    // This name is 11 characters over the limit, and the cut shows in the list itself, not only in
    // the result.
    edit.setText(QString(60, QLatin1Char('x')));
    rename.click();
    EXPECT_EQ(list.item(0)->text().toStdString(), std::string(49, 'x'));

    // The renamed board comes back under its new name when added again.
    Control<QPushButton>(dialog, Dlg::IDC_DELETE_BOARD).click();
    // Two boards were listed, so deleting and adding again brings back row 1, which was renamed
    // earlier.
    Control<QPushButton>(dialog, Dlg::IDC_ADD_BOARD).click();
    EXPECT_EQ(list.item(1)->text(), "Board %d %s");

    // The CONTEC name is renamed the same way and is the one result name.
    Control<QComboBox>(dialog, Dlg::IDC_BOARD_KIND).setCurrentIndex(1);
    list.setCurrentRow(0);
    EXPECT_EQ(edit.text(), "AIO000");
    edit.setText(QStringLiteral("AIO001"));
    rename.click();
    // Both Interface boards still have their new names at this point, yet the answer must hold the
    // CONTEC name alone.
    Control<QPushButton>(dialog, 1).click();
    EXPECT_EQ(dialog.choice.kind, kContecBoard);
    EXPECT_EQ(dialog.choice.boardCount, 1);
    EXPECT_EQ(dialog.choice.names, std::vector<std::string>{"AIO001"});
    EXPECT_EQ(dialog.settings.OpendAnalogBoard, kContecBoard);
}

// The kind opened last may change only when OK is pressed with a kind selected. The first block
// switches the kind and cancels, the second presses OK with no kind to choose.
TEST(AnalogBoardOpenDlg, CancelAndAnEmptyDialogLeaveTheKindOpenedLastAlone) {
    {
        Dlg dialog(nullptr, Settings(kInterfaceBoard | kContecBoard, kInterfaceBoard));
        dialog.OnInitDialog();
        // Moves the selection away from the stored kind, so that a Cancel that saved it would be
        // noticed.
        Control<QComboBox>(dialog, Dlg::IDC_BOARD_KIND).setCurrentIndex(1);
        Control<QPushButton>(dialog, 2).click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.settings.OpendAnalogBoard, kInterfaceBoard);
        EXPECT_EQ(dialog.objectName(), "290");
        EXPECT_EQ(dialog.windowTitle(), "Analog Board Open");
    }
    {
        Dlg dialog(nullptr, Settings(0, kContecBoard));
        dialog.OnInitDialog();
        Control<QPushButton>(dialog, 1).click();
        // OK on an empty dialog answers kind 0 and no names, which is how a caller can tell that
        // nothing was chosen.
        EXPECT_EQ(dialog.choice.kind, 0);
        EXPECT_TRUE(dialog.choice.names.empty());
        EXPECT_EQ(dialog.settings.OpendAnalogBoard, kContecBoard);
    }
}

// The main window's Open command shows the dialog and opens the board it
// chose; the kind is remembered as the one opened last.
TEST(AnalogBoardOpenDlg, TheOpenCommandRunsTheDialog) {
    // A stub whose Open and Setup succeed at once, so the command can run to its end without a
    // board library.
    struct Board : kdx::viewer::CKDXAnalogBoard {
        BOOL Open() override { return TRUE; }
        void Close() override {}
        BOOL Setup() override { return TRUE; }
        int SaveWaveDataFiles(const std::string&, const std::string&, int, int, int, int) override { return 1; }
    };
    // Declared before the application so that it is also destroyed after it.
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    // CONTEC is stored as the kind opened last while the script picks Interface, so the final
    // checks cannot pass on the starting value.
    running.Store([](KdxSettings& s) {
        s.AvailableAnalogBoards = kInterfaceBoard | kContecBoard;
        s.OpendAnalogBoard = kContecBoard;
    });
    AnalogBoardChoice made;
    AnalogBoardServices services;
    // The factory copies the choice it receives into `made`, which shows what the window passed on
    // after the dialog closed.
    services.create = [&made](const AnalogBoardChoice& choice) {
        made = choice;
        return std::make_unique<Board>();
    };
    running.frame->SetAnalogBoardServices(services);

    // The script is queued before the command runs, since Execute returns only after the dialog
    // has been answered. The cast relies on the open dialog being the one that is run, which the
    // check for "290" below confirms.
    running.runner->Then([](QDialog& shown) {
        auto& dialog = static_cast<Dlg&>(shown);
        // CONTEC was opened last; the user goes back to two Interface boards.
        EXPECT_EQ(Control<QComboBox>(dialog, Dlg::IDC_BOARD_KIND).currentIndex(), 1);
        Control<QComboBox>(dialog, Dlg::IDC_BOARD_KIND).setCurrentIndex(0);
        Control<QPushButton>(dialog, Dlg::IDC_ADD_BOARD).click();
        Control<QPushButton>(dialog, 1).click();
        // The runner's answer follows the dialog's own result, so an OK click that failed to
        // accept would reach the window as a cancel.
        return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    ASSERT_TRUE(running.frame->Router().Update(cmd::kBoardOpen).enabled);
    ASSERT_TRUE(running.frame->Router().Execute(cmd::kBoardOpen));
    EXPECT_EQ(running.runner->Runs(), std::vector<std::string>{"290"});
    EXPECT_EQ(made.kind, kInterfaceBoard);
    EXPECT_EQ(made.names, (std::vector<std::string>{"FBIAD1", "FBIAD2"}));
    // The window must report the new kind as open and the application settings must have it stored
    // as well.
    EXPECT_EQ(running.frame->OpenAnalogBoardKind(), kInterfaceBoard);
    EXPECT_EQ(running.app.GetSettings().OpendAnalogBoard, kInterfaceBoard);
}

}  // namespace
}  // namespace kdx::viewer
