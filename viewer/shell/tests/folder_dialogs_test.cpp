// The folder picker's rules on a real folder tree: path checks, folder
// creation after the question, failure texts by the system's reason, and
// name completion with its case rules.
#include "viewer/shell/folder_dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "tests/support/temp_folder.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {
namespace {

namespace fs = std::filesystem;

// Exercises the model behind the dialog without widgets, on a tree chosen for the completion
// rules: a name with a space, one all in capitals, two that share "alp", and a nested folder.
class FolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // create_directories makes parents too, so "data/inner" yields both levels.
        for (const char* name : {"PROGRAM FILES", "WINDOWS", "alpha", "alpine", "data/inner"})
            fs::create_directories(tree_ / name);
        std::ofstream(tree_ / "notes.txt") << "x";
    }
    std::string Root() const { return tree_.Path().string() + "/"; }
    FolderDialogModel Make(FolderDialogModel::Form form = FolderDialogModel::Form::Folder) {
        return FolderDialogModel(form, tree_.Path().string(), "", boxes_);
    }
    // Feeds one character at a time, as a keyboard would, because completion and navigation are
    // triggered by single keys.
    void Type(FolderDialogModel& m, const std::string& keys) {
        for (char c : keys) m.TypeChar(c);
    }

    test::TempFolder tree_{"folders"};
    ScriptedMessageBox boxes_;
};

TEST_F(FolderDialogTest, StartsInTheInitialFolderAndListsItsFolders) {
    auto m = Make();
    EXPECT_EQ(m.Title(), "Select Folder");
    EXPECT_EQ(m.GetFolderPath(), Root());
    EXPECT_EQ(m.PathText(), Root());
    // Capitals sort before small letters, and only direct children appear: "inner" is left out.
    EXPECT_EQ(m.Folders(), (std::vector<std::string>{"PROGRAM FILES", "WINDOWS", "alpha", "alpine", "data"}));
    ASSERT_EQ(m.FileTypes().size(), 2u);
    EXPECT_EQ(m.FileTypes()[1].text, "All Files (*.*)");
    // The plain files come into the list once the second type, which takes all names, is selected.
    m.SetFileType(1);
    EXPECT_EQ(m.Files(), (std::vector<std::string>{"notes.txt"}));
}

TEST_F(FolderDialogTest, TypingTheRootNavigatesAtOnce) {
    auto m = Make();
    m.SetPathText("");
    Type(m, "/");
    EXPECT_EQ(m.GetFolderPath(), "/");
    EXPECT_EQ(m.PathText(), "/");
    // A typed existing folder with its slash is shown at once too.
    m.SetPathText(Root() + "data");
    // Just the slash is typed; the path in front of it was set as a whole, so this key is what
    // opens the folder.
    Type(m, "/");
    EXPECT_EQ(m.GetFolderPath(), Root() + "data/");
}

TEST_F(FolderDialogTest, MissingFolderIsCreatedOnlyAfterYes) {
    auto m = Make();
    // Two levels are missing here, and one Yes creates both.
    const std::string missing = Root() + "new/deeper";
    m.SetPathText(missing);
    boxes_.Answer(IDNO);
    // Select() returns 0 while the picker has to stay open and 1 when a folder has been chosen.
    EXPECT_EQ(m.Select(), 0);
    EXPECT_EQ(m.PathText(), missing);
    EXPECT_EQ(m.GetFolderPath(), Root());
    EXPECT_FALSE(fs::exists(missing));
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, missing + "\nThis folder does not exist.\n\nDo you want to create it?");
    // The mask strips icon and default-button bits, so only the set of buttons is compared.
    EXPECT_EQ(boxes_.Boxes()[0].style & MB_TYPEMASK, MB_YESNO);

    boxes_.Answer(IDYES);
    // The declined path is still in the box, so it is tried again without being typed anew.
    EXPECT_EQ(m.Select(), 1);
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(m.GetFolderPath(), missing + "/");

    // A relative name is a folder below the one shown; Enter stays open.
    boxes_.Answer(IDYES);
    m.SetPathText("sub");
    // By now the folder shown is new/deeper, so "sub" is created below that and not below Root().
    m.Enter();
    EXPECT_TRUE(fs::is_directory(missing + "/sub"));
    EXPECT_EQ(m.PathText(), missing + "/sub/");
}

// The text depends on the error and on the way in: for ENOSPC, Select() and Enter() give different
// messages, while EROFS gives the same one for both.
TEST_F(FolderDialogTest, CreationFailuresShowTheTextOfTheReason) {
    struct Case {
        int err;
        bool enter;
        const char* text;
    } cases[] = {
        {EACCES, false, "You do not have permission\nto create this folder."},
        {EPERM, true, "You do not have permission\nto create this folder."},
        {EROFS, false, "You cannot create this folder.\nThe medium may be write-protected."},
        {EROFS, true, "You cannot create this folder.\nThe medium may be write-protected."},
        {ENOSPC, false, "You do not have permission\nto create this folder."},
        {ENOSPC, true, "You do not have permission or\notherwise cannot create this folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A box for each case keeps the count exact: the question first, then the failure.
        ScriptedMessageBox boxes;
        FolderDialogModel m(FolderDialogModel::Form::Folder, tree_.Path().string(), "", boxes);
        // Replaces the real creation with one that fails as told, so errors such as a read-only
        // medium need no special file system.
        m.SetFolderCreator([&](const fs::path&) { return std::error_code(c.err, std::generic_category()); });
        m.SetPathText(Root() + "blocked");
        if (c.enter)
            m.Enter();
        else
            EXPECT_EQ(m.Select(), 0);
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].text, c.text);
        // A failure changes neither the folder shown nor the text, which leaves the user free to
        // correct the path.
        EXPECT_EQ(m.GetFolderPath(), Root());
        EXPECT_EQ(m.PathText(), Root() + "blocked");
    }
}

TEST_F(FolderDialogTest, AFileIsNoFolder) {
    auto m = Make();
    m.SetPathText(Root() + "notes.txt");
    // The path exists, so there is no question about creating it, only the one message.
    EXPECT_EQ(m.Select(), 0);
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].text, Root() + "notes.txt\nThis is a file not a directory.");
}

TEST_F(FolderDialogTest, CompletionOfTheOneMatchingFolderWithItsCaseRules) {
    // `selected` is the length of the completed name less what was typed: "P" gives 13 - 1 = 12
    // and "pRO" gives 13 - 3 = 10. Typed characters keep their case.
    struct Case {
        const char* typed;
        const char* text;
        size_t selected;  // characters of the completion, selected
    } cases[] = {
        {"P", "PROGRAM FILES", 12},  // a space: the name keeps its capitals
        {"W", "Windows", 6},         // all capitals: a capital initial
        {"w", "windows", 6},         // the typed case differs: all lower
        {"pRO", "pROGRAM FILES", 10},
        {"alph", "alpha", 1},
        {"al", "al", 0},             // two matches: nothing
        {"zz", "zz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto m = Make();
        // Empties the starting path, so the typed characters form a name relative to the folder
        // shown.
        m.SetPathText("");
        Type(m, c.typed);
        EXPECT_EQ(m.PathText(), c.text);
        EXPECT_EQ(m.SelectionEnd() - m.SelectionStart(), c.selected);
        // The selection reaches the end of the text, so the next key replaces the completed part.
        EXPECT_EQ(m.SelectionEnd(), m.PathText().size());
    }
    // The slash after an existing folder shows it; completion goes on there.
    auto m = Make();
    m.SetPathText("");
    Type(m, "data/i");
    // The slash opens data and puts its full path into the box; the "i" after it is then matched
    // against the folders inside data.
    EXPECT_EQ(m.GetFolderPath(), Root() + "data/");
    EXPECT_EQ(m.PathText(), Root() + "data/inner");
    // Typing over the selection replaces the completion; a caret before the
    // end completes nothing.
    m.SetPathText("");
    Type(m, "Wx");
    EXPECT_EQ(m.PathText(), "Wx");
    m.SetPathText("lpha");
    // Puts the caret in front of "lpha", so the typed "a" goes in at the start and nothing is
    // selected afterwards.
    m.SetSelection(0, 0);
    Type(m, "a");
    EXPECT_EQ(m.PathText(), "alpha");
    EXPECT_EQ(m.SelectionStart(), m.SelectionEnd());
}

// Bars separate texts from patterns and semicolons separate patterns; the comma inside a text has
// no meaning. The closing bars add no third type, and a text without a pattern yields none.
TEST(FileTypeFilter, SplitsTextsAndPatterns) {
    auto types = ParseFileTypeFilter("KDX Camera Setup File (*.kcs, *.KCS)|*.kcs;*.KCS|All|*.*||");
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].text, "KDX Camera Setup File (*.kcs, *.KCS)");
    EXPECT_EQ(types[0].patterns, (std::vector<std::string>{"*.kcs", "*.KCS"}));
    EXPECT_EQ(types[1].patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_TRUE(ParseFileTypeFilter("").empty());
    EXPECT_TRUE(ParseFileTypeFilter("only text").empty());
}

// Checks joining and splitting as inverses. A lone name is written bare even with a blank in it,
// so an unquoted text is read as one name.
TEST(FileNameBox, NamesGoInAndComeOutWhole) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a.bmp", {"a.bmp"}},
        {"my shot.cih", {"my shot.cih"}},
        {"\"a.bmp\" \"b c.bmp\"", {"a.bmp", "b c.bmp"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinFileNames(c.names), c.text);
        EXPECT_EQ(SplitFileNames(c.text), c.names) << c.text;
    }
    // What a user may type around them.
    EXPECT_EQ(SplitFileNames("  a.bmp "), (std::vector<std::string>{"a.bmp"}));
    // Quoted names may touch without a blank between them, an empty pair of quotes is skipped, and
    // a quote left open runs to the end, giving "c".
    EXPECT_EQ(SplitFileNames(" \"a.bmp\"\"b.bmp\" \"\" \"c"), (std::vector<std::string>{"a.bmp", "b.bmp", "c"}));
    EXPECT_TRUE(SplitFileNames("").empty());
    EXPECT_TRUE(SplitFileNames("   ").empty());
    EXPECT_TRUE(SplitFileNames("\"\"").empty());
}

}  // namespace
}  // namespace kdx::viewer
