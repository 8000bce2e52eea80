// The pixel-defects tool's two point-list files, written and read as real
// files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/setup/pixel_defect_csv.h"

namespace {

using namespace kdx::viewer;

// Binary mode keeps each "\r\n" as two bytes on platforms that would otherwise translate it, so
// the tests can compare line endings exactly. A file that cannot be opened gives an empty string
// rather than an error.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the text is on disk before a loader
// opens the file. Opening it also drops the old content, which lets one "in.csv" serve every case
// of a loop.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// "ファイル名" and "X座標" in Shift_JIS.
const std::string kFileName = "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC";
// The two header lines that the reader must find before the point rows. The last three column
// titles are plain "a,b,c", and files with this header still load, so the reader does not insist
// on their real titles. It is built from kFileName, which has to stay defined above it in this
// file. The hex escapes end at "W" and "," because neither is a hex digit; a digit or a letter A
// to F there would be taken into the escape.
const std::string kInspectionHead = kFileName +
                                    ",PixelDefectFile,,,\r\n"
                                    "X\x8D\xC0\x95W,Y\x8D\xC0\x95W,a,b,c\r\n";

TEST(DefectCsv, WritesCrLfLinesAndReadsThemBack) {
    kdx::test::TempFolder dir("defect-csv");
    const std::vector<uint32_t> points = {PackDefectPoint(10, 20), PackDefectPoint(1279, 1023)};
    ASSERT_TRUE(SaveDefectCsv(dir / "a.csv", points));
    // The exact bytes are the format: a keyword line, the count of points, then one row per point
    // numbered from 1 as number, x, y. Header lines end in commas but point rows do not.
    EXPECT_EQ(FileText(dir / "a.csv"), "PixelDefectFile,,\r\nnumber,2,\r\n1,10,20\r\n2,1279,1023\r\n");
    std::vector<uint32_t> read;
    ASSERT_TRUE(LoadDefectCsv(dir / "a.csv", read));
    EXPECT_EQ(read, points);
}

TEST(DefectCsv, ReaderCases) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<uint32_t> points;
    };
    // Commas, tabs and spaces all separate fields, and a bare "\n" ends a line as well as "\r\n".
    // Row numbers must run without a gap: in "rows 1, 2, 4" three rows follow a count of 3, yet
    // the 4 where 3 is due fails the whole file.
    const Case cases[] = {
        {"three rows", "PixelDefectFile,,\r\nnumber,3,\r\n1,1,2\r\n2,3,4\r\n3,5,6\r\n", true,
         {PackDefectPoint(1, 2), PackDefectPoint(3, 4), PackDefectPoint(5, 6)}},
        {"tabs and spaces", "PixelDefectFile\nnumber\t2\n1 7 8\n2\t9\t10\n", true,
         {PackDefectPoint(7, 8), PackDefectPoint(9, 10)}},
        {"rows 1, 2, 4", "PixelDefectFile,,\r\nnumber,3,\r\n1,1,2\r\n2,3,4\r\n4,5,6\r\n", false, {}},
        {"count 2000", "PixelDefectFile,,\r\nnumber,2000,\r\n1,1,2\r\n", false, {}},
        {"count 0", "PixelDefectFile,,\r\nnumber,0,\r\n", false, {}},
        {"negative count", "PixelDefectFile,,\r\nnumber,-5,\r\n", false, {}},
        {"ends early", "PixelDefectFile,,\r\nnumber,3,\r\n1,1,2\r\n", false, {}},
        {"wrong keyword", "DefectFile,,\r\nnumber,1,\r\n1,1,2\r\n", false, {}},
        {"no number field", "PixelDefectFile,,\r\ncount,1,\r\n1,1,2\r\n", false, {}},
        {"text for x", "PixelDefectFile,,\r\nnumber,1,\r\n1,a,2\r\n", false, {}},
        {"empty", "", false, {}},
    };
    kdx::test::TempFolder dir("defect-csv");
    // A point that no case contains. After a failed load it must still be the only entry, so the
    // loader may not touch the caller's list until the whole file is accepted; after a good load
    // it must be gone, so points are replaced and not appended.
    const std::vector<uint32_t> before = {PackDefectPoint(99, 98)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir / "in.csv", c.text);
        std::vector<uint32_t> points = before;
        EXPECT_EQ(LoadDefectCsv(dir / "in.csv", points), c.ok);
        EXPECT_EQ(points, c.ok ? c.points : before);
    }
    std::vector<uint32_t> points;
    EXPECT_FALSE(LoadDefectCsv(dir / "missing.csv", points));
}

TEST(DefectCsv, FullListRoundTripsAndFailedWriteKeepsTheOldFile) {
    kdx::test::TempFolder dir("defect-csv");
    std::vector<uint32_t> points;
    // Five points more than the tool's limit. Saving still succeeds, and the file loads with
    // exactly kMaxDefectPoints entries, the first ones in their order.
    for (int i = 0; i < kMaxDefectPoints + 5; ++i) points.push_back(PackDefectPoint(i, i / 2));
    ASSERT_TRUE(SaveDefectCsv(dir / "full.csv", points));
    std::vector<uint32_t> read;
    ASSERT_TRUE(LoadDefectCsv(dir / "full.csv", read));
    ASSERT_EQ(read.size(), static_cast<size_t>(kMaxDefectPoints));
    EXPECT_TRUE(std::equal(read.begin(), read.end(), points.begin()));
    // Two ways for the file not to open: its parent folder does not exist, or the path is itself a
    // folder. Both must come back as false.
    EXPECT_FALSE(SaveDefectCsv(dir / "no-such-folder" / "x.csv", points));
    EXPECT_FALSE(SaveDefectCsv(dir.Path(), points));  // a folder, not a file
}

TEST(InspectionCsv, WritesShiftJisHeaderAndReadsItBack) {
    kdx::test::TempFolder dir("inspection-csv");
    std::tm now{};
    // std::tm counts years from 1900 and months from 0, so month 11 appears as 12 in the file. The
    // one-digit hour, minute and second show the zero padding: 9, 5, 7 become 09:05:07.
    now.tm_year = 2026 - 1900;
    now.tm_mon = 11;
    now.tm_mday = 14;
    now.tm_hour = 9;
    now.tm_min = 5;
    now.tm_sec = 7;
    const std::vector<uint32_t> points = {PackDefectPoint(3, 4), PackDefectPoint(1000, 1999)};
    ASSERT_TRUE(SaveInspectionCsv(dir / "i.csv", points, now));
    // Written as raw Shift_JIS bytes so that the result does not depend on the encoding of this
    // source. The same time fills both date lines, and each point becomes a row of x, y and the
    // fixed fields 0,0,D.
    const std::string expected =
        kFileName + ",PixelDefectFile,,,\r\n" +
        "\x8C\x9F\x8D\xB8\x93\xFA\x95\x74,2026/12/14/09:05:07,,,\r\n"
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x8D\xEC\x90\xAC\x93\xFA\x95\x74,2026/12/14/09:05:07,,,\r\n"
        "\x8C\x9F\x8D\xB8\x83\x70\x83\x89\x83\x81\x81\x5B\x83\x5E,,,,\r\n"
        "\x83\x4A\x83\x89\x81\x5B\x83\x82\x81\x5B\x83\x68,Dummy,,,\r\n"
        "\xE8\x87\x92\x6C,0%,,,\r\n"
        "\x95\xBD\x8B\xCF\x92\x6C\x8E\xE6\x93\xBE\x8E\xFC\x88\xCD\x89\xE6\x91\x66\x90\x94,0,,,\r\n"
        "X\x8D\xC0\x95W,Y\x8D\xC0\x95W,\x89\xE6\x91\x66\x92\x6C,\x95\xBD\x8B\xCF\x92\x6C,"
        "\x83\x4A\x83\x89\x81\x5B\x8B\xE6\x95\xAA\r\n"
        "3,4,0,0,D\r\n1000,1999,0,0,D\r\n";
    EXPECT_EQ(FileText(dir / "i.csv"), expected);
    std::vector<uint32_t> read;
    ASSERT_TRUE(LoadInspectionCsv(dir / "i.csv", read));
    EXPECT_EQ(read, points);
}

TEST(InspectionCsv, ReaderCases) {
    struct Case {
        const char* name;
        std::string rows;
        bool ok;
        std::vector<uint32_t> points;
    };
    // Limits of a row: 65537 is 0x10001, and its low 16 bits leave x = 1, while y is checked
    // instead of masked, so 2000 fails although the test above reads back 1999. The pixel value
    // may be 255 but not 300, the average may have a fraction, and fields after the fifth are
    // ignored. A header with no rows is a failure, not an empty list.
    const Case cases[] = {
        {"rows with fraction average", "5,6,255,12.5,R\r\n7,8,0,3,G,extra\r\n", true,
         {PackDefectPoint(5, 6), PackDefectPoint(7, 8)}},
        {"x masked to 16 bits", "65537,2,0,0,D\r\n", true, {PackDefectPoint(1, 2)}},
        {"y of 2000", "5,2000,0,0,D\r\n", false, {}},
        {"negative y", "5,-1,0,0,D\r\n", false, {}},
        {"pixel value 300", "5,6,300,0,D\r\n", false, {}},
        {"average not a number", "5,6,0,x,D\r\n", false, {}},
        {"row cut short", "5,6,0\r\n", false, {}},
        {"ends after header", "", false, {}},
    };
    kdx::test::TempFolder dir("inspection-csv");
    const std::vector<uint32_t> before = {PackDefectPoint(99, 98)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(dir / "in.csv", kInspectionHead + c.rows);
        std::vector<uint32_t> points = before;
        EXPECT_EQ(LoadInspectionCsv(dir / "in.csv", points), c.ok);
        EXPECT_EQ(points, c.ok ? c.points : before);
    }
    std::vector<uint32_t> points;
    WriteText(dir / "in.csv", "Name,PixelDefectFile\r\nX,Y\r\n1,2,0,0,D\r\n");
    EXPECT_FALSE(LoadInspectionCsv(dir / "in.csv", points));  // not our header
    WriteText(dir / "in.csv", kFileName + ",PixelDefectFile,,,\r\n1,2,0,0,D\r\n");
    EXPECT_FALSE(LoadInspectionCsv(dir / "in.csv", points));  // no column line
}

TEST(InspectionCsv, ReadStopsAfterTheListIsFull) {
    kdx::test::TempFolder dir("inspection-csv");
    std::string text = kInspectionHead;
    // Ten rows too many are no error here: loading succeeds and keeps the first kMaxDefectPoints
    // rows, so the last point kept has x = kMaxDefectPoints - 1.
    for (int i = 0; i < kMaxDefectPoints + 10; ++i) text += std::to_string(i) + ",1,0,0,D\r\n";
    WriteText(dir / "big.csv", text);
    std::vector<uint32_t> points;
    ASSERT_TRUE(LoadInspectionCsv(dir / "big.csv", points));
    ASSERT_EQ(points.size(), static_cast<size_t>(kMaxDefectPoints));
    EXPECT_EQ(points.back(), PackDefectPoint(kMaxDefectPoints - 1, 1));
}

}  // namespace
