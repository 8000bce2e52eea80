// IRIG, TRVA and palette side files, written and read as real files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "camera_control/files/side_files.h"
#include "driver_api/trva_irig_records.h"
#include "cih_fixture.h"

namespace {

using SideFiles = CihFolder;

// Every field depends on both frame and sample, so records that are shifted or swapped fail a byte
// comparison. Frame 2, sample 4 gives 6, 3.0 and -4.0. The steps of 0.25 and 0.5 are exact in a
// float.
std::vector<TRVA_PARAMS> TrvaFrames(int count) {
    std::vector<TRVA_PARAMS> frames(static_cast<size_t>(count));
    for (int f = 0; f < count; ++f)
        for (int s = 0; s < TRVA_SAMPLES; ++s) {
            frames[f].digital[s] = static_cast<uint8_t>((f + s) & 0x3F);
            frames[f].analogA[s] = f + s * 0.25f;
            frames[f].analogD[s] = -f - s * 0.5f;
        }
    return frames;
}

TEST_F(SideFiles, TrvaAndIrigRecordsRoundTrip) {
    std::vector<TRVA_PARAMS> trva = TrvaFrames(5);
    std::vector<IRIGLIB_TIMECODE> irig(3);
    for (int i = 0; i < 3; ++i) {
        irig[i].year = 2026;
        irig[i].dayOfYear = 348;
        irig[i].second = static_cast<uint8_t>(i);
        irig[i].microseconds = 1000 * i;
    }
    std::string trvPath = PathOf("rec.trv"), irgPath = PathOf("rec.irg");
    // Sizes are in bytes: 172 for a TRVA record and 20 for an IRIG record. The files hold the bare
    // records with no header, so 5 * 172 = 860 and 3 * 20 = 60 are the exact file sizes.
    ASSERT_EQ(CihTrvaFileSave(trvPath.c_str(), trva.data(), 5 * 172), 1);
    ASSERT_EQ(CihIrigFileSave(irgPath.c_str(), irig.data(), 3 * 20), 1);
    EXPECT_EQ(ReadAll(trvPath).size(), 860u);
    EXPECT_EQ(ReadAll(irgPath).size(), 60u);

    std::vector<TRVA_PARAMS> trvaBack(5);
    std::vector<IRIGLIB_TIMECODE> irigBack(3);
    ASSERT_EQ(CihTrvaFileLoad(trvPath.c_str(), trvaBack.data(), 5 * 172), 1);
    ASSERT_EQ(CihIrigFileLoad(irgPath.c_str(), irigBack.data(), 3 * 20), 1);
    EXPECT_EQ(std::memcmp(trvaBack.data(), trva.data(), 860), 0);
    EXPECT_EQ(std::memcmp(irigBack.data(), irig.data(), 60), 0);
}

TEST_F(SideFiles, ReadAndWriteEdgeCases) {
    std::string path = PathOf("side.bin");
    // Nothing to write still creates (or empties) the file.
    WriteAll(path, "old content");
    // A null buffer wins over the stated size: the call succeeds and the old content is gone.
    EXPECT_EQ(CihIrigFileSave(path.c_str(), nullptr, 20), 1);
    EXPECT_EQ(ReadAll(path), "");
    const char bytes[] = "0123456789";
    EXPECT_EQ(CihPaletteFileSave(path.c_str(), bytes, 0), 1);
    EXPECT_EQ(ReadAll(path), "");

    // A read without a buffer only opens the file.
    EXPECT_EQ(CihTrvaFileLoad(path.c_str(), nullptr, 100), 1);
    // Even without a buffer the file must exist, so such a load can serve as a test for presence.
    EXPECT_EQ(CihTrvaFileLoad(PathOf("absent").c_str(), nullptr, 0), 0);

    // A shorter file fills what it has.
    ASSERT_EQ(CihTrvaFileSave(path.c_str(), bytes, 4), 1);
    // Prefilled with '#' so that untouched bytes can be told from bytes that were read.
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    // Ten bytes are asked for and four exist, yet the result is 1: a caller cannot detect a short
    // file from the return value. The file was saved by the TRVA function, so the palette load
    // does not check the kind of content.
    EXPECT_EQ(CihPaletteFileLoad(path.c_str(), buffer, 10), 1);
    EXPECT_EQ(std::string(buffer, 10), "0123######");

    EXPECT_EQ(CihIrigFileSave(PathOf("missing/x.irg").c_str(), bytes, 4), 0);
    EXPECT_EQ(CihIrigFileSave(nullptr, bytes, 4), 0);
    EXPECT_EQ(CihIrigFileLoad(nullptr, buffer, 4), 0);
    EXPECT_EQ(Entries().size(), 1u) << "no temporary file may stay behind";
}

TEST_F(SideFiles, StridedWriteTakesEveryStrideRecord) {
    std::vector<TRVA_PARAMS> frames = TrvaFrames(10);
    std::string plain = PathOf("plain.trv"), strided = PathOf("strided.trv");
    ASSERT_EQ(CihTrvaFileSave(plain.c_str(), frames.data(), 4 * 172), 1);
    // The last three arguments are record size, number of records and stride, the stride being
    // counted in records. A stride of 1 must equal the plain save.
    ASSERT_EQ(CihTrvaFileSaveEx(strided.c_str(), frames.data(), 172, 4, 1), 1);
    EXPECT_EQ(ReadAll(strided), ReadAll(plain));

    // Stride 3 takes frames 0, 3, 6 and 9. The last of these is the final frame of the ten, so the
    // reads stay inside the buffer.
    ASSERT_EQ(CihTrvaFileSaveEx(strided.c_str(), frames.data(), 172, 4, 3), 1);
    std::string text = ReadAll(strided);
    ASSERT_EQ(text.size(), 4u * 172);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(text.data() + i * 172, &frames[i * 3], 172), 0) << "record " << i;

    // A count of zero or less is not an error: the file is emptied and the call succeeds.
    for (int count : {0, -3}) {
        ASSERT_EQ(CihIrigFileSaveEx(strided.c_str(), frames.data(), 20, count, 2), 1);
        EXPECT_EQ(ReadAll(strided), "");
    }
    EXPECT_EQ(CihIrigFileSaveEx(strided.c_str(), nullptr, 20, 3, 2), 1);
    EXPECT_EQ(ReadAll(strided), "");
    EXPECT_EQ(CihIrigFileSaveEx(strided.c_str(), frames.data(), 20, 3, -1), 0) << "records before the buffer";
}

TEST_F(SideFiles, EightBitPaletteOf768Bytes) {
    unsigned char r[256], g[256], b[256];
    for (int i = 0; i < 256; ++i) {
        r[i] = static_cast<unsigned char>(i);
        g[i] = static_cast<unsigned char>(255 - i);
        // Wraps at 256, for example 86 * 3 = 258 becomes 2, which makes the third table differ
        // from the other two.
        b[i] = static_cast<unsigned char>(i * 3);
    }
    std::string path = PathOf("rec.pal");
    ASSERT_EQ(WritePaletteFile8(path.c_str(), r, g, b), 1);
    std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 768u);
    // The file is planar: 256 red bytes, then green from offset 256, then blue.
    EXPECT_EQ(std::memcmp(bytes.data() + 256, g, 256), 0);

    unsigned char r2[256] = {}, g2[256] = {}, b2[256] = {};
    // The last argument is the room in each table in bytes, not in entries; the 16-bit test passes
    // 2048 for 1024 entries.
    ASSERT_EQ(ReadPaletteFile(path.c_str(), r2, g2, b2, 256), 1);
    EXPECT_EQ(std::memcmp(r2, r, 256), 0);
    EXPECT_EQ(std::memcmp(g2, g, 256), 0);
    EXPECT_EQ(std::memcmp(b2, b, 256), 0);
}

TEST_F(SideFiles, PaletteOf770BytesLeavesTheLastTwoUnread) {
    std::string bytes(768, '\0');
    // Fills the three planes with 1, 2 and 3, so a wrong plane size shows up at the table ends.
    for (int i = 0; i < 768; ++i)
        bytes[i] = static_cast<char>(i / 256 + 1);
    std::string path = PathOf("odd.pal");
    // 770 / 3 = 256 with 2 left over, so the table size is rounded down and the tail is ignored.
    WriteAll(path, bytes + "\x7f\x7f");
    // Tables inside guard bytes show that nothing is written past them.
    std::vector<unsigned char> area(3 * 260, 0xEE);
    // Tables start 260 bytes apart with two guard bytes on each side. The first covers 2 to 257,
    // so index -1 is byte 1 and index 256 is byte 258.
    unsigned char* t[3] = {&area[2], &area[262], &area[522]};
    ASSERT_EQ(ReadPaletteFile(path.c_str(), t[0], t[1], t[2], 256), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t[k][0], k + 1);
        EXPECT_EQ(t[k][255], k + 1);
        EXPECT_EQ(t[k][-1], 0xEE);
        EXPECT_EQ(t[k][256], 0xEE);
    }
}

TEST_F(SideFiles, SixteenBitPaletteOfTenBits) {
    std::vector<unsigned short> r(1024), g(1024), b(1024);
    for (int i = 0; i < 1024; ++i) {
        // Ten bits give 1024 entries of two bytes, 2048 bytes a table. The largest value here is
        // 1023 * 64 = 65472, which still fits 16 bits.
        r[i] = static_cast<unsigned short>(i * 64);
        g[i] = static_cast<unsigned short>(0xABCD);
        b[i] = static_cast<unsigned short>(1023 - i);
    }
    std::string path = PathOf("rec.pal");
    ASSERT_EQ(WritePaletteFile16(path.c_str(), r.data(), g.data(), b.data(), 10), 1);
    std::string bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 3u * 2048);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2048]), 0xCD) << "entries are little-endian";
    EXPECT_EQ(static_cast<unsigned char>(bytes[2049]), 0xAB);

    std::vector<unsigned short> r2(1024), g2(1024), b2(1024);
    ASSERT_EQ(ReadPaletteFile(path.c_str(), r2.data(), g2.data(), b2.data(), 2048), 1);
    EXPECT_EQ(r2, r);
    EXPECT_EQ(g2, g);
    EXPECT_EQ(b2, b);
}

TEST_F(SideFiles, PaletteLargerThanTheTablesIsRefused) {
    std::string path = PathOf("big.pal");
    // Each plane would need 6144 / 3 = 2048 bytes, but the tables hold 256. The size must be
    // checked before the first byte is copied, which is why the tables are expected to keep their
    // 1s.
    WriteAll(path, std::string(3 * 2048, 'p'));  // a 10-bit palette
    unsigned char r[256], g[256], b[256];
    std::memset(r, 1, 256);
    std::memset(g, 1, 256);
    std::memset(b, 1, 256);
    EXPECT_EQ(ReadPaletteFile(path.c_str(), r, g, b, 256), 0);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(b[255], 1);
    EXPECT_EQ(ReadPaletteFile(PathOf("absent.pal").c_str(), r, g, b, 256), 0);
}

TEST_F(SideFiles, PaletteWritersRefuseBadArguments) {
    unsigned char t8[256] = {};
    // Big enough for the 16-bit case, the largest depth accepted: 65536 entries, or 131072 bytes a
    // table in the file.
    std::vector<unsigned short> t16(1u << 16);
    EXPECT_EQ(WritePaletteFile8(PathOf("missing/x.pal").c_str(), t8, t8, t8), 0);
    EXPECT_EQ(WritePaletteFile8(PathOf("x.pal").c_str(), t8, nullptr, t8), 0);
    EXPECT_EQ(WritePaletteFile16(PathOf("x.pal").c_str(), t16.data(), t16.data(), t16.data(), 17), 0);
    EXPECT_EQ(WritePaletteFile16(PathOf("x.pal").c_str(), t16.data(), t16.data(), t16.data(), -1), 0);
    // Bad arguments are refused before the file is created, so not even an empty one is left.
    EXPECT_TRUE(Entries().empty());
    ASSERT_EQ(WritePaletteFile16(PathOf("x.pal").c_str(), t16.data(), t16.data(), t16.data(), 16), 1);
    EXPECT_EQ(ReadAll(PathOf("x.pal")).size(), 3u * 131072);
}

}  // namespace
