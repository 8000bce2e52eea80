// CaptionList.dat read from and written to real files, and the caption
// rules of the editor.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"
#include "viewer/shell/caption_list_file.h"

namespace {

using kdx::viewer::CaptionEntry;

// Binary mode writes the bytes as given, so the expected file text holds on each platform.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(CaptionListFile, ReadsWhatTheHeaderAllowsAndLeavesForbiddenCaptionsOut) {
    struct Case {
        const char* name;
        std::string text;
        // An empty list is the whole answer for a text that is not accepted; the parser returns no
        // separate error.
        std::vector<CaptionEntry> expected;
    };
    // The count in the header is an upper limit, not a promise: 5 with one line following gives
    // one entry. Zero, a negative number or a word in its place gives none, even though a good
    // line follows.
    const Case cases[] = {
        {"two", "CaptionList\t2\n01\tRun A\n02\tRun B\n", {{"01", "Run A"}, {"02", "Run B"}}},
        {"CR LF line ends", "CaptionList\t1\r\n07\tCrash test\r\n", {{"07", "Crash test"}}},
        {"other keyword", "CaptionLists\t2\n01\tRun A\n02\tRun B\n", {}},
        {"count 0", "CaptionList\t0\n01\tRun A\n", {}},
        {"negative count", "CaptionList\t-3\n01\tRun A\n", {}},
        {"no count", "CaptionList\tmany\n01\tRun A\n", {}},
        {"fewer lines than counted", "CaptionList\t5\n01\tRun A\n", {{"01", "Run A"}}},
        {"line without a tab", "CaptionList\t1\n01\n", {{"01", ""}}},
        {"forbidden characters", "CaptionList\t3\n01\ta/b\n02\tok\n03\twhy?\n", {{"02", "ok"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kdx::viewer::ParseCaptionList(c.text), c.expected);
    }
}

TEST(CaptionListFile, CountIsCutTo99AndFieldsTo255) {
    kdx::test::TempFolder folder;
    std::string text = "CaptionList\t150\n";
    // The IDs here are 1 to 150 without padding, so the caption of the last entry read tells which
    // lines were kept.
    for (int i = 1; i <= 150; ++i) text += std::to_string(i) + "\tcaption " + std::to_string(i) + "\n";
    WriteText(folder / "CaptionList.dat", text);
    const std::vector<CaptionEntry> list = kdx::viewer::ReadCaptionList((folder / "CaptionList.dat").string());
    ASSERT_EQ(list.size(), 99u);
    // The first 99 lines are kept and the other 51 dropped; keeping the last ones would end in
    // "caption 150".
    EXPECT_EQ(list.back().caption, "caption 99");

    // Both fields are over the limit, by 45 and 145 characters. The cut-off end of the ID must not
    // spill into the caption, which the different letters would show.
    const std::string longId(300, 'i'), longCaption(400, 'c');
    const auto one = kdx::viewer::ParseCaptionList("CaptionList\t1\n" + longId + "\t" + longCaption + "\n");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, std::string(255, 'i'));
    EXPECT_EQ(one[0].caption, std::string(255, 'c'));

    // A missing file reads as an empty list, so a caller can't tell it from a file without
    // entries.
    EXPECT_TRUE(kdx::viewer::ReadCaptionList((folder / "missing.dat").string()).empty());
}

TEST(CaptionListFile, WritesOneLinePerEntryThroughATemporaryName) {
    kdx::test::TempFolder folder;
    const std::string path = (folder / "CaptionList.dat").string();
    // The tab in the second ID and the line end in its caption are the two separators of the
    // format. Written as they are, they would split the entry when it is read back.
    const std::vector<CaptionEntry> list = {{"01", "Run A"}, {"0\t2", "two\r\nlines"}};
    ASSERT_TRUE(kdx::viewer::WriteCaptionList(path, list));
    // The separators are removed without a blank in their place: "0\t2" becomes "02" and the two
    // words close up to "twolines".
    EXPECT_EQ(ReadText(path), "CaptionList\t2\n01\tRun A\n02\ttwolines\n");
    // Still two entries on reading back, so no field has broken its line.
    EXPECT_EQ(kdx::viewer::ReadCaptionList(path).size(), 2u);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    // A folder that does not exist: not written, reported.
    EXPECT_FALSE(kdx::viewer::WriteCaptionList((folder / "none" / "CaptionList.dat").string(), list));
}

TEST(CaptionListFile, RulesForIdsForbiddenCharactersAndSorting) {
    // The lowest gap wins: 03 is taken, not 05. An empty list starts at 01.
    EXPECT_EQ(kdx::viewer::NextCaptionId({"01", "02", "04"}), "03");
    EXPECT_EQ(kdx::viewer::NextCaptionId({}), "01");
    std::vector<std::string> all;
    // Builds the full range 01 to 99, with a leading zero below 10.
    for (int n = 1; n <= 99; ++n) all.push_back((n < 10 ? "0" : "") + std::to_string(n));
    // With all two-digit IDs in use the answer is an empty string; there is no step to 100.
    EXPECT_EQ(kdx::viewer::NextCaptionId(all), "");

    // Each of the nine characters is tried alone behind an "a", so one missing from the rule is
    // named in the failure.
    for (char c : std::string("\\/:*?\"<>|")) EXPECT_TRUE(kdx::viewer::HasForbiddenCaptionChar(std::string("a") + c)) << c;
    EXPECT_FALSE(kdx::viewer::HasForbiddenCaptionChar("Run 1 (left) - 50% & more"));
    EXPECT_EQ(kdx::viewer::ForbiddenCaptionMessage(),
              "A caption can't contain any of the following characters:\n       \\/:*?\"<>|");

    // Click returns the direction to sort in, true for ascending. It depends on the column clicked
    // just before, so the order of these four calls matters.
    kdx::viewer::CaptionSortState state;
    EXPECT_TRUE(state.Click(1));
    EXPECT_FALSE(state.Click(1)) << "the same column again reverses";
    EXPECT_TRUE(state.Click(0)) << "another column sorts ascending";
    EXPECT_TRUE(state.Click(1)) << "back to column 1: ascending again";
}

}  // namespace
