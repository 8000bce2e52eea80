// The pixel-gain table: the average of the calibration frames and the gain
// data file, written and read as real files.
#include <algorithm>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/setup/pixel_gain_table.h"

namespace {

using namespace kdx::viewer;

// Reads in binary mode, so the size and the byte order seen are those on disk.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PixelGainTable, AverageOfTenFramesRoundsDown) {
    // The frames lie one after another, so word i of frame k is at k * kPixelGainWords + i. The
    // sums need more than 16 bits: ten words of 0xFFFF add up to 655350 and must still average to
    // 0xFFFF.
    std::vector<uint16_t> capture(kPixelGainWords * kPixelGainFrames, 0);
    for (size_t k = 0; k < static_cast<size_t>(kPixelGainFrames); ++k) {
        capture[k * kPixelGainWords + 0] = static_cast<uint16_t>(k);          // 0..9: 45 / 10
        capture[k * kPixelGainWords + 1] = 0xFFFF;                             // no overflow
        capture[k * kPixelGainWords + kPixelGainWords - 1] = k == 0 ? 19 : 0;  // 19 / 10
    }
    std::vector<uint16_t> table;
    AverageGainFrames(capture, table);
    ASSERT_EQ(table.size(), kPixelGainWords);
    EXPECT_EQ(table[0], 4);
    EXPECT_EQ(table[1], 0xFFFF);
    EXPECT_EQ(table[2], 0);
    EXPECT_EQ(table[kPixelGainWords - 1], 1);
}

TEST(PixelGainTable, FileIsTheRawLittleEndianTable) {
    kdx::test::TempFolder dir;
    std::vector<uint16_t> table(kPixelGainWords, 0);
    // Marking the first and last words shows both the byte order and that the file has neither a
    // header nor a trailer.
    table[0] = 0x1234;
    table[kPixelGainWords - 1] = 0xABCD;
    const auto path = dir.Path() / "gaindata.gdf";
    ASSERT_TRUE(WriteGainFile(path.string(), table));
    const std::vector<uint8_t> bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), kPixelGainBytes);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[kPixelGainBytes - 2], 0xCD);
    EXPECT_EQ(bytes[kPixelGainBytes - 1], 0xAB);

    // Filled with 7 so that the table's zero words must really come from the file.
    std::vector<uint16_t> back(kPixelGainWords, 7);
    ASSERT_EQ(ReadGainFile(path.string(), back), GainFileRead::Read);
    EXPECT_EQ(back, table);
    EXPECT_FALSE(WriteGainFile((dir.Path() / "no" / "such.gdf").string(), table));
}

TEST(PixelGainTable, AShortFileChangesNothingAndALongOneFillsTheTableOnly) {
    kdx::test::TempFolder dir;
    std::vector<uint16_t> table(kPixelGainWords, 0xFFFF);
    // An empty file, 101 bytes, and one byte short of a table: the table
    // in use stays whole.
    for (const size_t size : {size_t{0}, size_t{101}, kPixelGainBytes - 1}) {
        // The bytes 0x11 differ from the table's 0xFFFF, so even a partial copy would lower the
        // count below. A reader must know that the file is long enough before it changes the
        // table.
        std::vector<uint8_t> small(size, 0x11);
        std::ofstream(dir.Path() / "small.gdf", std::ios::binary)
            .write(reinterpret_cast<const char*>(small.data()), static_cast<std::streamsize>(size));
        EXPECT_EQ(ReadGainFile((dir.Path() / "small.gdf").string(), table), GainFileRead::Short) << size;
        EXPECT_EQ(std::count(table.begin(), table.end(), 0xFFFF), static_cast<ptrdiff_t>(kPixelGainWords)) << size;
    }

    // A file larger than the table fills the table and no more.
    std::vector<uint8_t> large(kPixelGainBytes + 4096, 0x22);
    std::ofstream(dir.Path() / "large.gdf", std::ios::binary)
        .write(reinterpret_cast<const char*>(large.data()), static_cast<std::streamsize>(large.size()));
    ASSERT_EQ(ReadGainFile((dir.Path() / "large.gdf").string(), table), GainFileRead::Read);
    EXPECT_EQ(table.size(), kPixelGainWords);
    // Two file bytes of 0x22 make one word. The extra 4096 bytes are neither an error nor a reason
    // for the table to grow.
    EXPECT_EQ(table[kPixelGainWords - 1], 0x2222);

    // A file that cannot be opened has its own result, so callers can tell it from one that is too
    // short.
    EXPECT_EQ(ReadGainFile((dir.Path() / "missing.gdf").string(), table), GainFileRead::NotOpened);
}

}  // namespace
