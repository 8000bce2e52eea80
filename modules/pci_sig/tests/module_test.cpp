// QloxPciC over simulated SigPCI boards: start-up, identification and
// device numbering, camera open and close, the board service, properties,
// lists and the variable-resolution messages.
#include <cstring>
#include <vector>

#include "modules/pci_sig/tests/sig_fixture.h"
#include "tests/support/exit_with_module_loaded.h"

namespace {

using namespace sig_test;

// The device count answers -1 here too, not 0, so a caller that loops up to the count must allow
// for a negative value. The int{} braces give the list one element type.
TEST_F(QloxPciC, WithoutBoardsEveryMessageAnswersMinusOne) {
    Load();
    for (int msg : {int{DP_GET_DEVICE_COUNT}, int{DP_OPEN}, int{DP_CLOSE}, int{DP_GET_PROPERTY}, kReadStatus})
        EXPECT_EQ(Call(msg, 0), -1) << msg;
}

// The boards are plugged with the higher DeviceID first, so plug order and device order differ.
// The monochrome board answers kReadStatus with 41 and the colour one with 42, which tells them
// apart.
TEST_F(QloxPciC, DevicesAreNumberedByDeviceId) {
    Plug(Config(1, false));
    Plug(Config(0, true));
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(Call(kReadStatus, 1), 42) << "device 1 is the second board (DeviceID 0)";
    EXPECT_EQ(Call(kReadStatus, 2), 41);
    EXPECT_EQ(Call(kReadStatus, 0), 42) << "device 0 is the first device";
    EXPECT_EQ(Get(CP_CAMERA_ID, 0, 1), 0);
    EXPECT_EQ(Get(CP_CAMERA_ID, 0, 2), 1);
    // A device number past the count gets the unsupported answer, unlike the -1 sent when there is
    // no board at all.
    EXPECT_EQ(Call(kReadStatus, 3), DP_RESULT_UNSUPPORTED);
}

// Each non-zero hex digit of identity word 6 goes with 8 blocks: 0x0303 has two and gives 16,
// 0x4321 has four and gives 32, and 0 gives none. Register 16 then holds one digit repeated that
// many times, 0x33 and 0x4444. In the second and third rows board and head disagree about colour,
// so these rows show which of them wins.
TEST_F(QloxPciC, IdentifiesMemoryAndKindFromEepromRegisterAndHead) {
    struct Case {
        uint16_t word6;
        uint32_t boardKind;
        bool colourHead;
        uint32_t register16;
        int blocks;
        int kind;
    } cases[] = {
        {0x0303, 41, false, 0x33, 16, 41}, {0x0001, 42, false, 0x1, 8, 41}, {0x4321, 41, true, 0x4444, 32, 42},
        {0x0000, 42, true, 0x0, 0, 42},
    };
    for (const Case& c : cases) {
        SigBoardConfig config = Config(0);
        config.identity[6] = c.word6;
        config.boardKind = c.boardKind;
        config.head.colour = c.colourHead;
        SigBoard& board = Plug(config);
        Load();
        EXPECT_EQ(board.Register(16), c.register16) << std::hex << c.word6;
        // Starting from -1 makes an output that was never written fail, even in the last row,
        // where the right answer is 0.
        int32_t total = -1, total2 = -1, perBlock = -1;
        EXPECT_EQ(Call(DP_GET_PARTITION_INFO, 1, P(&total), P(&total2), P(&perBlock)), 1);
        EXPECT_EQ(total, c.blocks);
        EXPECT_EQ(Get(CP_DEVICE_TYPE), c.kind) << "the head's block decides the kind";
        EXPECT_EQ(Get(CP_COLOR), c.kind == 42 ? 1 : 0);
        // Resetting the fixture by hand gives each row a fresh set of boards and a fresh load.
        // Without it the next Plug would add a second board beside this one. SetUp must follow,
        // because the framework runs TearDown once more after the test body.
        TearDown();
        SetUp();
    }
}

// The identity words are written as decimal digits in hex: 0x1234 reads back as 1234 and 0x0067 as
// 67. The fourth ID is passed through as it is, so 0x0150 stays 0x150. An extra argument of 1
// selects the head, 0 the board, and 2 answers 0.
TEST_F(QloxPciC, ReadsTheHeadInformationBlock) {
    SigBoardConfig config = Config(0, true);
    config.head.maxRateType = 2;
    config.head.modelCode = 0x1234;
    config.head.identity1 = 0x0005;
    config.head.identity2 = 0x0067;
    config.head.headValue = 0x0150;
    config.head.matrixSelector = 255;
    config.head.defects = {10 | 20u << 16, 30 | 40u << 16};
    // The board's IDs do not follow word order: ID 1 comes from word 1 (4321), ID 2 from word 0
    // (42), ID 3 from word 2 (99) and ID 4 from word 8 (7). Word 8 is also the device version.
    config.identity = {0x0042, 0x4321, 0x0099, 0, 0, 0, 1, 0, 7, 0};
    Plug(config);
    Load();
    struct Property {
        int id, extra, value;
    } properties[] = {
        {CP_DEVICE_ID_1, 1, 1234}, {CP_DEVICE_ID_2, 1, 5},   {CP_DEVICE_ID_3, 1, 67}, {CP_DEVICE_ID_4, 1, 0x150},
        {CP_DEVICE_ID_1, 0, 4321}, {CP_DEVICE_ID_2, 0, 42},  {CP_DEVICE_ID_3, 0, 99}, {CP_DEVICE_ID_4, 0, 7},
        {CP_DEVICE_ID_1, 2, 0},    {CP_DEVICE_VERSION, 0, 7}, {CP_DEFECT_CORRECTION, 0, 1},
    };
    for (const auto& p : properties) EXPECT_EQ(Get(p.id, p.extra), p.value) << p.id << " b=" << p.extra;
    int32_t row[3] = {};
    EXPECT_EQ(Call(DP_GET_COLOR_MATRIX_R, 1, P(&row[0]), P(&row[1]), P(&row[2])), 1);
    EXPECT_EQ(std::vector<int32_t>(row, row + 3), (std::vector<int32_t>{675, 370, 49})) << "selector 255";
    char name[64] = {};
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, P(name)), 1);
    EXPECT_STREQ(name, "QUILLOX-SigPCI model 10KC");
    int32_t count = 0;
    uint32_t entries[4] = {};
    // The answer is the number of defects copied. Each entry packs two 16-bit coordinates, the
    // first in the low half.
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(entries)), 2);
    EXPECT_EQ(entries[1], 30u | 40u << 16);
}

TEST_F(QloxPciC, AHeadDefectCountAboveTheLimitIsCapped) {
    SigBoardConfig config = Config(0);
    config.head.reportedDefectCount = 2500;
    Plug(config);
    Load();
    int32_t count = 0;
    // The buffer is larger than the 2500 entries the head claims, so a missing cap would show as a
    // wrong count and not as a write past the end.
    std::vector<uint32_t> entries(2600);
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(entries.data())), 1999);
    EXPECT_EQ(count, 1999);
}

TEST_F(QloxPciC, ABoardThatNeverReportsReadyStaysClosed) {
    Plug(Config(0));
    SigBoard& bad = Plug(Config(1));
    // This has to come before Load, because the module waits for its boards while it starts.
    bad.NeverReady(true);
    Load();
    // The module reset the board and waited for it in vain: the failed
    // board is not counted, and the good one stays device 1.
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    EXPECT_EQ(Call(kReadStatus, 1), 41);
}

TEST_F(QloxPciC, OpenAndCloseKeepTheirState) {
    SigBoard& board = Plug(Config(0));
    Load();
    // Load has already opened the camera and written its start-up registers. Clearing the log here
    // leaves just what the following calls write.
    board.ClearWrites();
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_TRUE(board.Writes().empty()) << "an open camera is not touched again";
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    // Closing puts the record rate back to 1000. Register 8 holds the rate, as
    // RecordRateAndResolution shows.
    EXPECT_EQ(Writes(0, 8), std::vector<uint32_t>{1000});
    EXPECT_EQ(Get(CP_RECORD_RATE), DP_RESULT_UNSUPPORTED) << "closed";
    // Closing a closed camera still answers 1, so callers may close twice.
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Call(kReadStatus, 1), 41) << "the board service works on a closed camera";
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
}

TEST_F(QloxPciC, BoardService) {
    SigBoard& board = Plug(Config(0));
    Load();
    uint16_t id[10] = {};
    EXPECT_EQ(Call(kReadId, 1, P(id)), 1);
    EXPECT_EQ(id[0], 0x100);
    const uint16_t written[10] = {0x11, 0x22, 0x33, 0, 0, 0, 0x0303, 0, 0x99, 0};
    EXPECT_EQ(Call(kWriteId, 1, P(written)), 1);
    // Word 8 of the ten-word block lands at EEPROM word 88, which puts a contiguous block at word
    // 80. The version property follows the write at once, with no reload.
    EXPECT_EQ(board.Eeprom().Word(88), 0x99);
    EXPECT_EQ(Get(CP_DEVICE_VERSION), 0x99);

    // A table is 13 header words followed by its entries, and the count passed covers the entries
    // alone. The buffer therefore needs 13 + 5000 words. The upload stops at 1999 entries: 13 +
    // 1999 = 2012, while a count of 5 gives 18.
    std::vector<uint32_t> table(5013, 0xABCD);
    EXPECT_EQ(Call(kUploadTable, 1, P(table.data()), 5000), 1);
    EXPECT_EQ(board.UploadedTable().size(), 2012u);
    EXPECT_EQ(Call(kUploadTable, 1, P(table.data()), 5), 1);
    EXPECT_EQ(board.UploadedTable().size(), 18u);
    EXPECT_EQ(Call(kUploadTable, 1, P(table.data()), -4), 1);
    EXPECT_EQ(board.UploadedTable().size(), 13u) << "a negative count uploads the header alone";

    // kWriteReg takes the register number and then the value. kReadReg8 takes no number because it
    // reads register 8.
    EXPECT_EQ(Call(kWriteReg, 1, 8, 2500), 1);
    EXPECT_EQ(Call(kReadReg8, 1), 2500);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1), 1);
    EXPECT_EQ(Call(0x10005, 1), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciC, DefectListWrittenBackToTheHead) {
    SigBoard& board = Plug(Config(0));
    Load();
    std::vector<uint32_t> entries(3000);
    // Each entry holds its own index, so a shifted or reordered upload would be noticed.
    for (size_t i = 0; i < entries.size(); ++i) entries[i] = static_cast<uint32_t>(i);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3000, P(entries.data())), 1999);
    const auto uploaded = board.UploadedTable();
    ASSERT_EQ(uploaded.size(), 2012u);
    // The last of the 13 header words carries the capped count, and the entries start right behind
    // it. With 1999 entries the last one is index 1998.
    EXPECT_EQ(uploaded[12], 1999u);
    EXPECT_EQ(uploaded[13 + 1998], 1998u);
    EXPECT_EQ(Get(CP_DEFECT_CORRECTION), 1);
    // An empty list is valid: it answers 0 and turns the correction off, whereas storing entries
    // turns it on. A count without a buffer is an error.
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 0, P(entries.data())), 0);
    EXPECT_EQ(Get(CP_DEFECT_CORRECTION), 0);
    EXPECT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 3, 0), -1);
}

// Setting a rate also picks the resolution and sets the shutter speed to the rate. Resolutions
// pack the width in the high 16 bits and the height in the low. A rate above the head's limit is
// lowered to it and accepted, so 200000 becomes 30000, while 1100 is refused and leaves the
// previous row's values in place. The rows therefore depend on their order.
TEST_F(QloxPciC, RecordRateAndResolution) {
    SigBoardConfig config = Config(0);
    config.head.maxRateType = 1;  // 30000 at most
    SigBoard& board = Plug(config);
    Load();
    struct Case {
        int rate, result, rateAfter, resolution;
    } cases[] = {
        {2000, 1, 2000, 1024 << 16 | 512},  {1000, 1, 1000, 1024 << 16 | 1024}, {1100, -1, 1000, 1024 << 16 | 1024},
        {200000, 1, 30000, 1024 << 16 | 16}, {10000, 1, 10000, 1024 << 16 | 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Set(CP_RECORD_RATE, c.rate), c.result) << c.rate;
        EXPECT_EQ(Get(CP_RECORD_RATE), c.rateAfter) << c.rate;
        EXPECT_EQ(Get(CP_RESOLUTION), c.resolution) << c.rate;
        EXPECT_EQ(Get(CP_SHUTTER_SPEED), c.rateAfter) << c.rate;
    }
    EXPECT_EQ(board.Register(8), 10000u);
    // Register 60 packs the height high and the width low, the reverse of CP_RESOLUTION.
    EXPECT_EQ(board.Register(60), 64u << 16 | 1024);

    EXPECT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    EXPECT_EQ(Set(CP_RESOLUTION, 256 << 16 | 128), 1);
    // The columns are centred by the read-out, (1024 - 256) / 2 = 384. The rows are all read from
    // 0, and register 64 carries the vertical offset, (1024 - 128) / 2 = 448.
    EXPECT_EQ(board.Register(92), 0u << 16 | 384) << "read-out of the full height, centred columns";
    EXPECT_EQ(board.Register(64), 448u << 16);
    EXPECT_EQ(Get(CP_RESOLUTION_WIDTH), 256);
    for (uint32_t bad : {0u, 100u << 16 | 16, 2048u << 16 | 16, 128u << 16 | 17, 128u << 16 | 2048})
        EXPECT_EQ(Set(CP_RESOLUTION, static_cast<int>(bad)), -1) << std::hex << bad;
    EXPECT_EQ(Get(CP_RESOLUTION), 256 << 16 | 128);
}

TEST_F(QloxPciC, ListsAnswerTheirCounts) {
    SigBoardConfig config = Config(0);
    config.head.maxRateType = 3;  // 5000
    Plug(config);
    Load();
    // The list messages are given no buffer size, so the caller must provide enough room. The
    // longest count checked here is 28.
    std::vector<int32_t> out(64, -7);
    EXPECT_EQ(Call(DP_GET_RECORD_RATE_LIST, 1, P(out.data())), 7);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 7),
              (std::vector<int32_t>{60, 125, 250, 500, 1000, 2000, 3000}));
    EXPECT_EQ(Call(DP_GET_TRIGGER_MODE_LIST, 1, P(out.data())), 10);
    EXPECT_EQ(out[5], 0x6000000);
    EXPECT_EQ(Call(DP_GET_RESOLUTION_LIST, 1, P(out.data())), 28) << "1000 fps allows all";
    EXPECT_EQ(Set(CP_RECORD_RATE, 3000), 1);
    EXPECT_EQ(Call(DP_GET_RESOLUTION_LIST, 1, P(out.data())), 24);
    EXPECT_EQ(out[0], 1024 << 16 | 256);
    const int shutters = Call(DP_GET_SHUTTER_SPEED_LIST, 1, P(out.data()));
    // With a single entry the loop below would check nothing. Its first step also compares against
    // the rate, so every other shutter speed must be above it.
    ASSERT_GT(shutters, 1);
    EXPECT_EQ(out[0], 3000) << "the rate itself first";
    for (int i = 1; i < shutters; ++i) EXPECT_GT(out[static_cast<size_t>(i)], out[static_cast<size_t>(i - 1)]);
}

TEST_F(QloxPciC, ColourTemperature) {
    Plug(Config(0, true));
    Plug(Config(1, false));
    Load();
    // The value packs the preset number in the top byte, then red, green and blue in one byte
    // each. Choosing preset 1 with zero gains reads back that preset's own gains.
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0 << 24 | 20 << 16 | 16 << 8 | 24) << "preset 0 of the head";
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 1 << 24), 1);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 1 << 24 | 14 << 16 | 16 << 8 | 30);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 2 << 24 | 10 << 16 | 20 << 8 | 30), 1);
    // The call answers 1 although the gains are not taken, so the result alone does not tell
    // whether they were stored.
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 2 << 24 | 64 << 16 | 1 << 8 | 1), 1);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 2 << 24 | 10 << 16 | 20 << 8 | 30) << "R = 64 keeps the user values";
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE, 0, 2), DP_RESULT_UNSUPPORTED) << "monochrome head";
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0, 0, 2), DP_RESULT_UNSUPPORTED);
}

TEST_F(QloxPciC, SwitchesAndOutputs) {
    SigBoardConfig slave = Config(0);
    SigBoardConfig master = Config(1);
    master.slaveCapable = false;
    SigBoard& board = Plug(slave);
    Plug(master);
    Load();
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE, 0, 2), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 0);
    // The master's rate has to be set before device 1 becomes a slave, since the slave takes it
    // over when the sync mode is set.
    EXPECT_EQ(Set(CP_RECORD_RATE, 2000, 0, 2), 1);
    EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 2), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 2);
    EXPECT_EQ(Get(CP_RECORD_RATE), 2000) << "the slave took the master's rate";
    EXPECT_EQ(board.Register(28) & (3u << 23), 3u << 23);

    // Bits 26 to 28 of register 28 hold a code for output 0 that is not the mode number: mode 4 is
    // code 0 and mode 7 is code 5. The refused mode 8 and the write to output 1 must both leave
    // that code and output 0's mode alone.
    struct Out {
        int value, index, result, bits26, mode;
    } outs[] = {{2, 0, 1, 2, 2}, {4, 0, 1, 0, 4}, {7, 0, 1, 5, 7}, {8, 0, -1, 5, 7}, {1, 1, 1, 5, 7}};
    for (const Out& o : outs) {
        EXPECT_EQ(Set(CP_EXTERNAL_OUT_MODE, o.value, o.index), o.result) << o.value;
        EXPECT_EQ((board.Register(28) >> 26) & 7, static_cast<uint32_t>(o.bits26)) << o.value;
        EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 0), o.mode) << o.value;
    }
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 1), 1);
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_OUT_MODE), 1);

    EXPECT_EQ(Set(CP_DEBUG_FLAGS, 0x3F), 1);
    // The low five bits are kept and the rest dropped, so 0x3F becomes 0x1F.
    EXPECT_EQ(Get(CP_DEBUG_FLAGS), 0x1F);
    EXPECT_EQ(Set(CP_DEBUG_FLAGS, 0x0B), 1);
    for (int id : {int{CP_PIXEL_GAIN}, int{CP_EDGE_LEVEL}, int{CP_COLOR_MATRIX_ENABLE}}) {
        // These properties answer the stored value on success, where others answer 1.
        EXPECT_EQ(Set(id, 2), 2) << id;
        EXPECT_EQ(Get(id), 2) << id;
    }
    EXPECT_EQ(Get(12345), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Set(12345, 1), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(CP_MAX_RANDOM_TIMES), 10);
}

// The rate is 78840000 divided by the measured period. A clock that is missing or too slow turns
// the sync mode back to 0 and leaves 1000 fps at full frame. At 2000 fps the window is 768 x 672,
// the largest that VariableResolution expects for that rate, not the 1024 x 512 of the internal
// clock.
TEST_F(QloxPciC, ExternalClockIsMeasured) {
    SigBoard& board = Plug(Config(0));
    Load();
    struct Case {
        int mode;
        uint32_t period;
        int result, syncMode, rate, resolution;
    } cases[] = {
        {3, 39420, 1, 3, 2000, 768 << 16 | 672},   // 78840000 / 39420
        {4, 78840, 1, 4, 1000, 1024 << 16 | 1024},
        {3, 0, -1, 0, 1000, 1024 << 16 | 1024},    // no clock: undone
        {3, 2000000, -1, 0, 1000, 1024 << 16 | 1024},  // 39 fps, too slow
    };
    for (const Case& c : cases) {
        board.SetExternalPeriod(c.period);
        EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, c.mode), c.result) << c.period;
        EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), c.syncMode) << c.period;
        EXPECT_EQ(Get(CP_RECORD_RATE), c.rate) << c.period;
        EXPECT_EQ(Get(CP_RESOLUTION), c.resolution) << c.period;
    }
    int32_t rates[40] = {};
    // The last row left a period that is too slow, so a usable one is needed before the mode can
    // be set again.
    board.SetExternalPeriod(78840);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 3), 1);
    EXPECT_EQ(Call(DP_GET_RECORD_RATE_LIST, 1, P(rates)), 1) << "no rate list on an outside clock";
}

TEST_F(QloxPciC, VariableResolution) {
    Plug(Config(0));
    Load();
    struct Largest {
        int rate, width, height;
    } cases[] = {{60, 1024, 1024}, {1000, 1024, 1024}, {2000, 768, 672}, {10000, 256, 256}, {109500, 128, 16}};
    for (const Largest& c : cases) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_RESOLUTION, 1, c.rate, P(&w), P(&h)), 1);
        EXPECT_EQ(w, c.width) << c.rate;
        EXPECT_EQ(h, c.height) << c.rate;
    }
    // The full frame reaches 1034 fps, which is why 1000 fps above still allows 1024 x 1024.
    EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_FRAME_RATE, 1, 1024, 1024), 1034);
    EXPECT_EQ(Call(DP_GET_VARIABLE_MAX_FRAME_RATE, 1, -352, 36), -1) << "a window with no read-out time";
    int32_t mode = -1, channel = -1;
    EXPECT_EQ(Call(DP_GET_VARIABLE_CAM_MODE, 1, P(&mode), P(&channel)), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(channel, 0);

    // A stored entry: 2000 fps, 512 x 256 at (100, 200).
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 3 | 2000 << 8, 512 << 16 | 256, 100 << 16 | 200), 1);
    int32_t window = 0, position = 0;
    EXPECT_EQ(Call(DP_GET_VARIABLE_SETTING, 1, 3, P(&window), P(&position)), 2000);
    EXPECT_EQ(window, 512 << 16 | 256);
    EXPECT_EQ(Call(DP_GET_VARIABLE_SETTING, 1, 21, P(&window), P(&position)), -1) << "only entries 1-20";
    EXPECT_EQ(Set(CP_VARIABLE_CHANNEL, 3), 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 2000);
    EXPECT_EQ(Get(CP_RESOLUTION), 512 << 16 | 256);
    EXPECT_EQ(Board().Register(92), 200u << 16 | 100);
    EXPECT_EQ(Call(DP_GET_VARIABLE_CAM_MODE, 1, P(&mode), P(&channel)), 1);
    EXPECT_EQ(mode, 1);
    // Entries are numbered from 1, but this message counts channels from 0, so entry 3 reads as 2.
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(Set(CP_DELETE_VARIABLE_ENTRY, 3), 0);
    EXPECT_EQ(Set(CP_VARIABLE_CHANNEL, 3), DP_RESULT_UNSUPPORTED) << "an empty entry changes nothing";
    // A window off the sensor is refused.
    EXPECT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 4 | 1000 << 8, 512 << 16 | 256, 600 << 16 | 0), 1);
    EXPECT_EQ(Set(CP_VARIABLE_CHANNEL, 4), -1);
}

// A process may end with the module still loaded, after a resume reached
// its power-resume hook; its unload hook then runs when the statics are
// already gone and must not touch them.
TEST_F(QloxPciC, ProcessEndsCleanlyWithTheModuleLoaded) {
    kdx::test::ExpectCleanExitWithModuleLoaded([this] {
        Plug(Config(1, false));
        Load();
        // proc_ is tested first, so a load that gave no entry point yields false before a message
        // is sent.
        return proc_ && Call(DP_GET_DEVICE_COUNT, 0) == 1;
    });
}

}  // namespace
