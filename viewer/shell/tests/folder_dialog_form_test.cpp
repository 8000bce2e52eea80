// The folder picker and its save and open forms, headless, driven by id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/support/temp_folder.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/folder_dialog_form.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

namespace fs = std::filesystem;
using Form = FolderDialogModel::Form;

// Delivers a bare key press straight to the widget and returns once it is handled, so the target
// needs neither focus nor a window on screen. A line edit inserts the event's text rather than its
// key code, which is why a printable key has to pass both, as in Key_W with "W".
void PressKey(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
}

// A double click as the window system gives one: press, release, and a
// second press close to the first, which the application makes a double
// click, then its release.
void DoubleClick(QWidget* target, QPoint at) {
    // The click goes to the native window rather than to the widget, so that the application
    // itself recognises the double click. The dialog must therefore be shown first, since
    // windowHandle() is null until a native window exists, and the point has to be converted from
    // widget to window coordinates.
    QWidget* window = target->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, at));
}

// Gives each test a fresh folder holding one subfolder and two files, so row counts tell which
// filter is in force: the picker shows 1 row (WINDOWS), the open form with *.kcs shows 2, and with
// *.* it shows 3. The scripted message box stands in for the user, with answers queued before the
// click that raises the question.
class FolderDialogForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Titles and button texts are compared with English strings, so the labels are set before
        // any dialog is built.
        SetUiLabelsEnglish();
        fs::create_directories(tree_ / "WINDOWS");
        std::ofstream(tree_ / "a.kcs") << "x";
        std::ofstream(tree_ / "b.txt") << "x";
    }
    // Ends in a slash because the dialogs report folders that way; names can then be appended
    // directly.
    std::string Root() const { return tree_.Path().string() + "/"; }

    test::TempFolder tree_{"folder-form"};
    ScriptedMessageBox boxes_;
};

// Walks the picker through completion, a declined creation and an accepted one in the same dialog,
// so the text left by one step is the input of the next.
TEST_F(FolderDialogForm, PickerTypesCompletesAndCreatesAfterTheQuestion) {
    CDirDialog dlg(Form::Folder, tree_.Path().string(), "", boxes_);
    EXPECT_EQ(dlg.windowTitle(), "Select Folder");
    auto* box = FindControl<QLineEdit>(&dlg, kIdFolderPathBox);
    auto* select = FindControl<QPushButton>(&dlg, kIdFolderSelect);
    auto* cancel = FindControl<QPushButton>(&dlg, kIdFolderCancel);
    ASSERT_TRUE(box && select && cancel && FindControl<QComboBox>(&dlg, kIdLookInCombo));
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(box->text().toStdString(), Root());
    // Only WINDOWS is counted: the picker leaves a.kcs and b.txt out of its list.
    EXPECT_EQ(FindControl<QListWidget>(&dlg, kIdFolderList)->count(), 1);

    // "W" completes to "Windows" with the completion selected.
    PressKey(box, Qt::Key_W, "W");
    // The folder on disk is WINDOWS, but an all-capitals name completes with just its initial in
    // capitals. One typed character plus the six selected ones make up "Windows".
    EXPECT_EQ(box->text().toStdString(), Root() + "Windows");
    EXPECT_EQ(box->selectedText(), "indows");

    // A missing folder: No keeps the dialog and the text, Yes creates it.
    const std::string missing = Root() + "made";
    box->setText(QString::fromStdString(missing));
    // Queued ahead of the click, because click() runs the whole question before it returns.
    boxes_.Answer(IDNO);
    select->click();
    // 0 is the value of a dialog that has not finished and also of QDialog::Rejected, so this
    // check rules out acceptance.
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(box->text().toStdString(), missing);
    EXPECT_FALSE(fs::exists(missing));
    boxes_.Answer(IDYES);
    select->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(fs::is_directory(missing));
    // The typed path had no slash at its end; the returned one gains it.
    EXPECT_EQ(dlg.GetFolderPath(), missing + "/");
}

// No button is pressed here: the slash key alone must change the folder, the box and the "Look in"
// combo together.
TEST_F(FolderDialogForm, RootTypedIntoTheBoxIsShownAtOnce) {
    CDirDialog dlg(Form::Folder, tree_.Path().string(), "", boxes_);
    auto* box = FindControl<QLineEdit>(&dlg, kIdFolderPathBox);
    // The box starts with the initial path, so everything is selected for the slash to replace it
    // instead of being appended.
    box->selectAll();
    PressKey(box, Qt::Key_Slash, "/");
    EXPECT_EQ(dlg.GetFolderPath(), "/");
    EXPECT_EQ(box->text(), "/");
    EXPECT_EQ(FindControl<QComboBox>(&dlg, kIdLookInCombo)->currentText(), "/");
}

// A caller may read the title after either outcome: Cancel rejects the dialog but does not restore
// "first".
TEST_F(FolderDialogForm, SaveFormKeepsTheTitleAfterCancel) {
    CDirDialog dlg(Form::Save, tree_.Path().string(), "", boxes_, "first");
    EXPECT_EQ(dlg.windowTitle(), "Save");
    EXPECT_EQ(FindControl<QPushButton>(&dlg, kIdFolderSelect)->text(), "Save");
    auto* title = FindControl<QLineEdit>(&dlg, kIdSaveTitleBox);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "first");
    title->setText("shot 12");
    FindControl<QPushButton>(&dlg, kIdFolderCancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.GetTitle(), "shot 12");
}

TEST_F(FolderDialogForm, OpenFormListsFilesOfTheTypeAndReturnsTheChosen) {
    // The filter is a row of text|pattern pairs, so these four fields make two file types. The
    // first pair applies at the start, which is why b.txt is missing from the list below.
    CDirDialog dlg(Form::Open, tree_.Path().string(), "Setup (*.kcs)|*.kcs|All Files (*.*)|*.*||", boxes_);
    EXPECT_EQ(dlg.windowTitle(), "Open");
    // The path box belongs to the folder picker; looking it up by id in the open form gives null.
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, kIdFolderPathBox), nullptr);
    auto* list = FindControl<QListWidget>(&dlg, kIdFolderList);
    // Folders are listed whatever the pattern is, ahead of the files.
    ASSERT_EQ(list->count(), 2);  // WINDOWS, a.kcs
    EXPECT_EQ(list->item(1)->text(), "a.kcs");
    auto* types = FindControl<QComboBox>(&dlg, kIdFileTypeCombo);
    ASSERT_EQ(types->count(), 2);
    list->item(1)->setSelected(true);
    // Control id 1 is the OK button of the open and save forms.
    FindControl<QPushButton>(&dlg, 1)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPathNames(), (std::vector<std::string>{Root() + "a.kcs"}));
}

// The open form worked with the mouse: a click on a file writes its name
// into "File name" (a Ctrl-click adds a second), a click on a folder leaves
// the name; a double click on a folder opens it, on a file chooses it.
TEST_F(FolderDialogForm, OpenFormClickNamesAFileAndDoubleClickOpensIt) {
    // Gives the folder a file of its own, to be chosen after the double click has opened it.
    std::ofstream(tree_ / "WINDOWS" / "c.kcs") << "x";
    CDirDialog dlg(Form::Open, tree_.Path().string(), "All Files (*.*)|*.*||", boxes_);
    dlg.show();
    // Item positions and the native window used by DoubleClick are dependable only once the dialog
    // is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* list = FindControl<QListWidget>(&dlg, kIdFolderList);
    auto* name = FindControl<QLineEdit>(&dlg, kIdFileNameBox);
    ASSERT_TRUE(list && name);
    // Finds the centre of a row by its text, in viewport coordinates, hence the clicks on
    // list->viewport(). It is evaluated anew for each click because the rows change when a folder
    // opens; a missing name gives (-1, -1), which lies on no row.
    const auto at = [list](const char* text) {
        const QList<QListWidgetItem*> found = list->findItems(QString::fromLatin1(text), Qt::MatchExactly);
        return found.isEmpty() ? QPoint(-1, -1) : list->visualItemRect(found.front()).center();
    };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at("a.kcs"));
    EXPECT_EQ(name->text(), "a.kcs");
    // A single name stands bare in the box; from two names on, each is put in quotes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, at("b.txt"));
    EXPECT_EQ(name->text(), "\"a.kcs\" \"b.txt\"");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at("WINDOWS"));
    EXPECT_EQ(name->text(), "\"a.kcs\" \"b.txt\"");

    DoubleClick(list->viewport(), at("WINDOWS"));
    // The press travels through the window system's event path, so the test lets events run until
    // the folder has changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.GetFolderPath() == Root() + "WINDOWS/"; }));
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(list->count(), 1);
    DoubleClick(list->viewport(), at("c.kcs"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPathNames(), (std::vector<std::string>{Root() + "WINDOWS/c.kcs"}));
}

// What "File name" holds when OK is pressed: the names selected, a name
// typed over a selection, or a folder, which is opened in place.
TEST_F(FolderDialogForm, OpenFormTakesTheNamesInTheBoxAndOpensAFolderTypedThere) {
    // An empty `chosen` marks a case where OK must leave the dialog open; `folder` is then the
    // part expected after Root(). A null `typed` keeps the names the selection wrote, while any
    // other value replaces them.
    struct Case {
        const char* what;
        std::vector<int> selected;  // rows: WINDOWS, a.kcs, b.txt
        const char* typed;          // over what the selection wrote, when given
        std::vector<std::string> chosen;
        std::string folder;  // shown after OK, when it stays open
    };
    // Names need not exist to be returned: new.kcs is not in the tree. Blanks around "  my
    // shot.cih " are dropped, but the one inside stays and does not split it into two names.
    const Case cases[] = {
        {"two selected", {1, 2}, nullptr, {"a.kcs", "b.txt"}, {}},
        {"a name typed over the selection", {1}, "new.kcs", {"new.kcs"}, {}},
        {"a name with blanks", {}, "  my shot.cih ", {"my shot.cih"}, {}},
        {"a folder typed", {1}, "WINDOWS", {}, "WINDOWS/"},
        {"nothing", {}, "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that no selection, name or opened folder carries over.
        CDirDialog dlg(Form::Open, tree_.Path().string(), "All Files (*.*)|*.*||", boxes_);
        auto* list = FindControl<QListWidget>(&dlg, kIdFolderList);
        auto* name = FindControl<QLineEdit>(&dlg, kIdFileNameBox);
        ASSERT_EQ(list->count(), 3);
        // Selecting comes before typing because a selection writes into the name box and would
        // overwrite the typed text.
        for (int row : c.selected) list->item(row)->setSelected(true);
        if (c.typed) name->setText(QString::fromLatin1(c.typed));
        FindControl<QPushButton>(&dlg, 1)->click();
        if (c.chosen.empty()) {
            EXPECT_EQ(dlg.result(), 0);
            EXPECT_EQ(dlg.GetFolderPath(), Root() + c.folder);
            // Opening a folder also clears its name from the box, so a second OK would not act on
            // it again.
            EXPECT_TRUE(name->text().isEmpty());
            continue;
        }
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        std::vector<std::string> paths;
        for (const std::string& chosen : c.chosen) paths.push_back(Root() + chosen);
        EXPECT_EQ(dlg.GetPathNames(), paths);
    }
}

}  // namespace
}  // namespace kdx::viewer

namespace kdx::viewer {
namespace {

// Choose() blocks in a modal form, so the answer is scheduled beforehand and runs inside the
// form's own event loop. The typed "setup" takes its folder from initialName and its ending from
// defaultExtension, giving Root() + "setup.kcs".
TEST_F(FolderDialogForm, FileChooserForSavingAddsTheDefaultExtension) {
    QtFileDialogs dialogs(boxes_);
    FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "kcs";
    request.filter = "KDX Camera Setup File (*.kcs, *.KCS)|*.kcs;*.KCS|";
    request.initialName = Root() + "x";
    // Answers the modal form once it runs: a name typed, OK pressed.
    QTimer::singleShot(0, [] {
        // Choose() creates the form itself and hands out no pointer, so it is found as the active
        // modal widget.
        auto* dlg = qobject_cast<CDirDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        FindControl<QLineEdit>(dlg, kIdFileNameBox)->setText("setup");
        FindControl<QPushButton>(dlg, 1)->click();
    });
    EXPECT_EQ(dialogs.Choose(request), Root() + "setup.kcs");
}

// Runs one request through four combinations of prompt, typed names and answers, counting the
// questions asked in each.
TEST_F(FolderDialogForm, SaveChooserAsksBeforeGivingAnExistingFile) {
    std::ofstream(Root() + "old.csv") << "kept";
    QtFileDialogs dialogs(boxes_);
    FileDialogRequest request;
    request.save = true;
    request.defaultExtension = "csv";
    request.filter = "CSV File (*.csv, *.CSV)|*.csv;*.CSV|";
    request.initialName = Root() + "x";
    // Each run of the form types the next name and presses OK.
    std::vector<std::string> typed;
    // Captures itself by reference to schedule its own next run, so `answer` and `typed` must
    // outlive every form they serve.
    const std::function<void()> answer = [&typed, &answer] {
        auto* dlg = qobject_cast<CDirDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ASSERT_FALSE(typed.empty());
        FindControl<QLineEdit>(dlg, kIdFileNameBox)->setText(QString::fromStdString(typed.front()));
        typed.erase(typed.begin());
        // Scheduled before the click, so that the next name is already waiting when a declined
        // question brings the form back. In the first case "old" is typed, No is answered, and
        // this run then types "new".
        if (!typed.empty()) QTimer::singleShot(0, answer);
        FindControl<QPushButton>(dlg, 1)->click();
    };
    struct Case {
        bool prompt;
        std::vector<std::string> typed;
        std::vector<int> answers;
        std::string chosen;
        size_t asked;
    };
    const Case cases[] = {
        {true, {"old", "new"}, {IDNO}, "new.csv", 1},  // declined: the form comes back
        {true, {"old"}, {IDYES}, "old.csv", 1},         // replace
        {true, {"new"}, {}, "new.csv", 0},              // a new name needs no question
        {false, {"old"}, {}, "old.csv", 0},             // a chooser without the prompt
    };
    for (const Case& c : cases) {
        // The scripted box keeps the messages of earlier cases, so only the growth in their number
        // belongs to this one.
        const size_t before = boxes_.Boxes().size();
        request.overwritePrompt = c.prompt;
        typed = c.typed;
        for (int a : c.answers) boxes_.Answer(a);
        QTimer::singleShot(0, answer);
        EXPECT_EQ(dialogs.Choose(request), Root() + c.chosen) << c.chosen;
        ASSERT_EQ(boxes_.Boxes().size() - before, c.asked) << c.chosen;
        if (c.asked) {
            // The user typed "old", yet the question names old.csv: the extension is added before
            // the check for an existing file.
            EXPECT_EQ(boxes_.Boxes().back().text, Root() + "old.csv already exists.\nDo you want to replace it?");
            EXPECT_EQ(boxes_.Boxes().back().style, MB_YESNO | MB_ICONEXCLAMATION);
        }
    }
}

}  // namespace
}  // namespace kdx::viewer
