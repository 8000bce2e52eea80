// QloxPciB's camera head data through DriverProc: identity numbers and
// model name, the head's defect list read at open and replaced by the
// caller, and the pixel-gain table computed, applied to frames and kept in
// its data file across a reload of the module.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modules/pci_rho/tests/rho_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace rho_test;

constexpr uint32_t kHeadSide = 512;
// The table has 1,048,576 words, four times the 512 x 512 = 262,144 pixels of a frame. In these
// tests pixels index the first quarter only, so buffers passed for the table must still be this
// large.
constexpr size_t kGainWords = 0x100000;
// The file of the fixture's head: model 1412, identity numbers 1 and 2.
constexpr const char* kGainFile = "PixelGainData_RhoPCI_141200010002.gdf";

// Packs x into the low and y into the high half: (100, 20) gives 0x00140064.
constexpr uint32_t HeadDefect(uint32_t x, uint32_t y) { return y << 16 | x; }

// The index counts 16-bit words, not bytes. The copy avoids reading a uint16_t through a byte
// pointer that may not be aligned for it.
uint16_t HeadWord(const std::vector<uint8_t>& b, size_t i) {
    uint16_t w;
    std::memcpy(&w, b.data() + 2 * i, 2);
    return w;
}

// The module reads and writes its camera files in the current directory:
// each test gets a folder of its own as that.
class RhoHeadData : public QloxPciB {
protected:
    // The switch of directory has to come before the test calls Load, because the gain file is
    // looked up when the camera opens. Tests that run this again inside a loop return to the same
    // folder, so files from an earlier round are still there.
    void SetUp() override {
        QloxPciB::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
    }
    // The base goes first, while the module's files can still be reached. The old directory is
    // restored before folder_ is destroyed, since Windows does not remove a directory that is some
    // process's current one.
    void TearDown() override {
        QloxPciB::TearDown();
        std::filesystem::current_path(previous_);
    }
    // Reads frame 1 of camera 1 with the raw flag off. A 10-bit level comes back shifted left by
    // 6, so 300 is read as 19200.
    std::vector<uint8_t> Frame16() {
        std::vector<uint8_t> out(size_t{kHeadSide} * kHeadSide * 2);
        EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 1, 0, P(out.data())), 1);
        return out;
    }
    // The fill value 0xBEEF is larger than any gain used in these tests, so a word the call leaves
    // unwritten makes the comparison fail.
    std::vector<uint16_t> GainTable() {
        std::vector<uint16_t> table(kGainWords, 0xBEEF);
        EXPECT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, P(table.data())), 1);
        return table;
    }
    // The file is bare words, low byte first, with no header: gain 512 is stored as 00 02. The
    // stream closes on return, so a following Load finds the complete file.
    static void WriteGainFile(const std::filesystem::path& path, const std::vector<uint16_t>& table) {
        std::ofstream out(path, std::ios::binary);
        for (uint16_t g : table) out.put(static_cast<char>(g & 0xFF)).put(static_cast<char>(g >> 8));
    }
    static std::vector<uint16_t> ReadGainFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint16_t> table;
        // Each char is made unsigned before the two are joined; a negative char would otherwise
        // sign-extend and overwrite the other byte. A single byte left at the end is dropped.
        char b[2];
        while (in.read(b, 2)) table.push_back(static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8));
        return table;
    }

    kdx::test::TempFolder folder_{"qloxpcib-head"};
    // Also used by a test that must leave the folder before deleting it.
    std::filesystem::path previous_;
};

TEST_F(RhoHeadData, IdentityNumbersFromTheEepromAndTheHead) {
    RhoBoardConfig config = Config(1, false);
    // The first three words are read as decimal digits, one per nibble, and a nibble above 9 keeps
    // its weight: 0x0A05 is 10 x 100 + 5 = 1005. The ninth word is a plain binary number, as is
    // the head's value4.
    config.identity = {0x0123, 0x1411, 0x0A05, 0, 0, 0, 0, 0, 4242, 0};
    config.headInformation.modelCode = 0x1412;
    config.headInformation.identity1 = 0x0987;
    config.headInformation.identity2 = 0x00F1;  // a nibble above 9 counts at its value
    config.headInformation.value4 = 0x1234;
    Plug(config);
    Load();
    // Source 0 selects the board's EEPROM and source 1 the head; other sources, here 2 and -1,
    // answer 0.
    struct Case {
        int property, source, value;
    } cases[] = {
        {CP_DEVICE_ID_1, 0, 1411}, {CP_DEVICE_ID_2, 0, 123}, {CP_DEVICE_ID_3, 0, 1005}, {CP_DEVICE_ID_4, 0, 4242},
        {CP_DEVICE_ID_1, 1, 1412}, {CP_DEVICE_ID_2, 1, 987}, {CP_DEVICE_ID_3, 1, 15 * 10 + 1},
        {CP_DEVICE_ID_4, 1, 0x1234}, {CP_DEVICE_ID_1, 2, 0}, {CP_DEVICE_ID_4, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(DP_GET_PROPERTY, 1, c.property, c.source), c.value)
            << "property " << c.property << ", source " << c.source;
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_DEVICE_ID_1, 1), DP_RESULT_UNSUPPORTED);
}

TEST_F(RhoHeadData, ModelNameFromTheHeadsModelRateClassAndKind) {
    struct Case {
        uint16_t model;
        uint32_t rateClass;
        bool colour;
        const char* name;
    } cases[] = {
        {0x1412, 4, true, "QUILLOX-RhoPCI I.I. model 2KC"},
        {0x1411, 6, false, "QUILLOX-RhoPCI I.I. model 500"},
        {0x1300, 0, false, "QUILLOX-RhoPCI model 32K"},
        {0x1300, 9, true, "QUILLOX-RhoPCI model C"},
        {0x1496, 2, true, "Zentrope QV-310e model 2"},
        {0x1499, 1, false, "Zentrope QV-310e"},
    };
    for (const Case& c : cases) {
        RhoBoardConfig config = Config(1, c.colour);
        config.maxRateType = c.rateClass;
        config.headInformation.modelCode = c.model;
        Plug(config);
        Load();
        char name[64];
        // With no zero byte in the buffer beforehand, the string comparison passes only if the
        // call writes its own terminator.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, P(name)), 1);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, 0), -1) << "no buffer";
        // Each row needs a fresh module and board. The framework calls SetUp and TearDown just
        // once around the whole test, so the loop ends on SetUp to leave a fixture for the final
        // TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(RhoHeadData, DefectCountOfTheHeadIsBoundedByTheList) {
    struct Case {
        int32_t reported;
        size_t listed;
        int32_t count;
    } cases[] = {
        {-1, 3, 3},
        {258, 0, 258},     // bytes 30-31 = 0x04, 0x02
        {0x3FFF, 0, 500},  // bytes 0xFF, 0xFF: capped at what the list can hold
    };
    for (const Case& c : cases) {
        RhoBoardConfig config = Config(1, false);
        // Sets the count the head claims separately from the entries it holds. The first row's -1
        // yields the number listed, and 0x3FFF = 16383 is cut to 500.
        config.headInformation.reportedDefectCount = c.reported;
        for (size_t i = 0; i < c.listed; ++i)
            config.headInformation.defects.push_back(HeadDefect(static_cast<uint32_t>(10 + i), static_cast<uint32_t>(300 + i)));
        Plug(config);
        Load();
        // 600 entries leave at least 100 marked words behind the largest possible count, and -7
        // shows whether the count was stored at all.
        std::vector<uint32_t> entries(600, 0xEEEEEEEE);
        int32_t count = -7;
        EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(entries.data())), c.count);
        EXPECT_EQ(count, c.count);
        for (size_t i = 0; i < c.listed; ++i) EXPECT_EQ(entries[i], config.headInformation.defects[i]);
        EXPECT_TRUE(std::all_of(entries.begin() + c.count, entries.end(), [](uint32_t e) { return e == 0xEEEEEEEE; }))
            << "written past the count";
        EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), 0), -1);
        TearDown();
        SetUp();
    }
}

TEST_F(RhoHeadData, NewDefectListIsSentToTheHeadAndCorrectsFrames) {
    RhoBoard& board = Plug(Config(1, false));
    Load();
    RecordFrame(0, [](uint32_t x, uint32_t y) { return static_cast<uint16_t>(4 * x + y); }, 0);
    EXPECT_EQ(HeadWord(Frame16(), 20 * kHeadSide + 100), (4 * 100 + 20) << 6) << "no defects yet";

    // 1000 entries: 500 are kept and sent after the 8 header words.
    std::vector<uint32_t> list(1000);
    list[0] = HeadDefect(100, 20);
    // These all lie in row 400, away from the first entry. Columns repeat after 400 entries, so
    // entries 1 and 401 are equal; the checks below expect duplicates to be kept and sent in
    // order.
    for (size_t i = 1; i < list.size(); ++i) list[i] = HeadDefect(static_cast<uint32_t>(i % 400), 400);
    board.ClearWrites();
    // The answer is the number kept, not the number passed in.
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1000, P(list.data())), 500);
    const auto uploaded = board.UploadedTable();
    ASSERT_EQ(uploaded.size(), 508u);
    EXPECT_EQ(uploaded[0], 0u) << "rate class 0, monochrome";
    // Model code and first identity number share this word; the second identity number fills the
    // high half of the next. They are the same digits as in the gain file's name.
    EXPECT_EQ(uploaded[3], 0x14120001u);
    EXPECT_EQ(uploaded[4], 0x00020000u);
    EXPECT_EQ(uploaded[7], 500u);
    EXPECT_TRUE(std::equal(list.begin(), list.begin() + 500, uploaded.begin() + 8));
    std::vector<uint32_t> entries(500);
    int32_t count = 0;
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(entries.data())), 500);
    EXPECT_TRUE(std::equal(entries.begin(), entries.end(), list.begin()));
    // The monochrome frame is corrected from the four neighbours.
    const uint32_t mean = ((4 * 99 + 20) + (4 * 101 + 20) + (4 * 100 + 19) + (4 * 100 + 21)) / 4;
    EXPECT_EQ(HeadWord(Frame16(), 20 * kHeadSide + 100), mean << 6);

    // An empty list switches the correction off; only the header goes out.
    board.ClearWrites();
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 0, P(list.data())), 0);
    const auto header = board.UploadedTable();
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(header[7], 0u);
    EXPECT_EQ(HeadWord(Frame16(), 20 * kHeadSide + 100), (4 * 100 + 20) << 6);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, -5, P(list.data())), 0) << "a negative count is an empty list";
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3, 0), -1);
}

TEST_F(RhoHeadData, GainFileAtOpenIsAppliedToFramesWhileSwitchedOn) {
    // Gain 512 means 1.0, and the result is level x gain / 512, limited to 1023: 300 x 768 / 512 =
    // 450, while gain 4000 would give 2343 and is capped.
    std::vector<uint16_t> table(kGainWords, 512);
    // (sensor x, y, gain, 10-bit result for the level 300)
    struct Case {
        uint32_t x, y;
        uint16_t gain;
        uint32_t level;
    } cases[] = {
        {10, 20, 1024, 600}, {11, 20, 768, 450}, {12, 20, 256, 150}, {13, 20, 4000, 1023}, {14, 20, 512, 300},
        {511, 511, 0, 0},
    };
    for (const Case& c : cases) table[size_t{c.y} * kHeadSide + c.x] = c.gain;
    WriteGainFile(folder_ / kGainFile, table);
    Plug(Config(1, false));
    Load();
    EXPECT_EQ(GainTable(), table);
    RecordFrame(0, [](uint32_t, uint32_t) -> uint16_t { return 300; }, 0);

    // A complete file loads the table but leaves the correction off, so frames stay unchanged
    // until the property is set.
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_PIXEL_GAIN), 0);
    auto frame = Frame16();
    for (const Case& c : cases) EXPECT_EQ(HeadWord(frame, size_t{c.y} * kHeadSide + c.x), 300 << 6);
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_PIXEL_GAIN, 1), 1);
    frame = Frame16();
    for (const Case& c : cases)
        EXPECT_EQ(HeadWord(frame, size_t{c.y} * kHeadSide + c.x), c.level << 6) << "gain " << c.gain;
}

TEST_F(RhoHeadData, ShortGainFileLeavesTheTableWholeAndPixelGainOff) {
    // The 1000 words present hold 1024, yet the table must read 512 throughout: a partial file is
    // discarded, not mixed with the default.
    WriteGainFile(folder_ / kGainFile, std::vector<uint16_t>(1000, 1024));
    Plug(Config(1, false));
    Load();
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_PIXEL_GAIN), 0);
    const auto table = GainTable();
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint16_t g) { return g == 512; }));
}

TEST_F(RhoHeadData, CreatedTableIsReturnedKeptInItsFileAndReadBackAfterAReload) {
    Plug(Config(1, false));
    Load();
    // The brightest 1 % starts in bin 800: reference level 51200.
    std::vector<uint16_t> frame(kGainWords, 0x7777);
    // One percent of 262,144 pixels is about 2621, so the 3000 bright ones are enough to place the
    // reference in their bin, 51200 / 64 = 800. The single 60000 set below is too few to move it.
    for (size_t i = 0; i < size_t{kHeadSide} * kHeadSide; ++i) frame[i] = i < 3000 ? 51200 : 25600;
    frame[5000] = 60000;
    frame[5001] = 0;
    frame[5002] = 40000;
    // The buffer is input and output: the frame is read from its first quarter, then the whole
    // table is written over it, including the 0x7777 words.
    ASSERT_EQ(Call(DP_CREATE_PIXEL_GAIN, 1, P(frame.data())), 1);
    EXPECT_EQ(frame[0], 512);
    EXPECT_EQ(frame[4000], 1023) << "512 x 2 = 1024, lowered";
    EXPECT_EQ(frame[5000], 512) << "above the reference";
    EXPECT_EQ(frame[5001], 512) << "black";
    EXPECT_EQ(frame[5002], 655) << "512 x 51200 / 40000 = 655.36";
    EXPECT_TRUE(std::all_of(frame.begin() + kHeadSide * kHeadSide, frame.end(), [](uint16_t g) { return g == 512; }))
        << "the rest of the table is gain 1.0";
    EXPECT_EQ(GainTable(), frame);
    EXPECT_EQ(ReadGainFile(folder_ / kGainFile), frame);

    // A table set by the caller replaces the file, and the next load reads it.
    std::vector<uint16_t> set(kGainWords);
    // Gains run from 512 to 1022. The period of 511 differs from the row length, so a table
    // shifted by a whole row would not match.
    for (size_t i = 0; i < set.size(); ++i) set[i] = static_cast<uint16_t>(512 + i % 511);
    ASSERT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, P(set.data())), 1);
    // Unloading drops the table in memory, so what is read after the next Load has to come from
    // the file.
    Unload();
    Load();
    EXPECT_EQ(GainTable(), set);

    EXPECT_EQ(Call(DP_CREATE_PIXEL_GAIN, 1, 0), 0);
    EXPECT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, 0), 0);
    EXPECT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, 0), -1);
    // A closed camera has no table.
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, P(set.data())), 0);
}

TEST_F(RhoHeadData, UnwritableGainFileAnswersZeroButTheTableChanges) {
    Plug(Config(1, false));
    Load();
    // The folder of the last open is gone.
    std::filesystem::current_path(previous_);
    // The current directory exists at this point, so the 0 below shows that the file's path was
    // fixed when the camera opened.
    std::filesystem::remove_all(folder_.Path());
    std::vector<uint16_t> set(kGainWords, 700);
    // The 0 reports only the failed file write. The new table is already in use, so callers cannot
    // take 0 to mean that nothing changed.
    EXPECT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, P(set.data())), 0);
    EXPECT_EQ(GainTable(), set);
}

}  // namespace
