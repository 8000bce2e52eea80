// DP_GET_PROPERTY and DP_SET_PROPERTY of Qlox1394 loaded as a plug-in, over
// simulated IEEE 1394 cameras: the camera commands each property sends, the
// values it maps and the caches it keeps.
#include "plugin_fixture.h"

namespace qlox_test {
namespace {

using kdx::sim::HeadState;

using PropertyTest = PluginTest;

// A report of 30 from command 22 reads as 2000 from the record rate, but the frame period is
// worked out from 3000: 1000000 / 3000 = 333 us. Other reports are used as they stand, so 4000
// gives 250 us.
TEST_F(PropertyTest, RecordRateAndFramePeriodTakeTheSlowestReportAsItsRate) {
    auto camera = Open(Camera(33, 108));
    camera->Head().SetValue(22, 30, 0);
    EXPECT_EQ(Get(CP_RECORD_RATE), 2000);
    EXPECT_EQ(Get(CP_FRAME_PERIOD), 1000000 / 3000);
    camera->Head().SetValue(22, 0, 0);
    EXPECT_EQ(Get(CP_FRAME_PERIOD), 0) << "a rate of 0 gives no period, not a division by zero";
    camera->Head().SetValue(22, 4000, 0);
    EXPECT_EQ(Get(CP_FRAME_PERIOD), 250);
    camera->Head().RejectCode(22, 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), -1) << "an unanswered command";
}

TEST_F(PropertyTest, FramePeriodAndMicrosecondShutterNeedKinds33And34) {
    for (uint32_t raw : {20u, 21u, 22u, 23u}) {
        // Running the fixture's own teardown and setup gives each kind an empty bus and a new
        // registry folder, so the camera added is always device 1, the one Get and Set address.
        PluginTest::TearDown();
        PluginTest::SetUp();
        Open(Camera(raw, 215));
        EXPECT_EQ(Get(CP_SHUTTER_SPEED_TYPE2), -2) << raw;
        EXPECT_EQ(Get(CP_FRAME_PERIOD), -2) << raw;
    }
}

// The steps build on each other: each starts from the state, partition or log the step before has
// left, so they cannot be reordered freely.
TEST_F(PropertyTest, CameraModeChanges) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();

    // Already record-ready: nothing is sent.
    head.SetState(HeadState::RecordReady);
    head.ClearLog();
    // The result 1 tells that the camera was already in the wanted mode; 0 is the result where a
    // change was sent. Command 18, the state query, goes out either way.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{18}));

    // Live -> playback: the state command, then the recorded frames.
    head.SetState(HeadState::Live);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1);
    head.ClearLog();
    // Playback is set with 0x100 but reads back as 0 (see PlaybackReadsCarryThePartition), so the
    // value set cannot be compared with the value read.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 0x100), 0);
    auto log = head.Log();
    ASSERT_EQ(Codes(log), (std::vector<uint16_t>{18, 114, 178}));
    EXPECT_EQ(log[1], (HeadCommand{114, 0x4000000, 3}));
    // The partition travels in the top byte of the second word: 0x1000000 is partition 1, and 2u
    // << 24 below is partition 2.
    EXPECT_EQ(log[2], (HeadCommand{178, 1, 0x1000000}));
    EXPECT_EQ(head.State(), HeadState::Playback);

    // Playback -> live: the state command, live on and the partition (the
    // memory divided in two, so that there is a partition 2).
    uint32_t blocks[2] = {};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(blocks)), 0);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_PARTITION, 2), 0);
    head.ClearLog();
    EXPECT_EQ(Set(CP_CAMERA_MODE, 1), 0);
    log = head.Log();
    ASSERT_EQ(Codes(log), (std::vector<uint16_t>{18, 114, 183, 125}));
    EXPECT_EQ(log[1], (HeadCommand{114, 0, 0}));
    // The partition chosen during playback is sent again once the camera is live, so the return to
    // live does not lose it.
    EXPECT_EQ(log[3], (HeadCommand{125, 0, 2u << 24}));
    EXPECT_EQ(head.State(), HeadState::Live);

    // Record ready and recording.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 0);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 2);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 0);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 4);
    // When the state query itself fails, the module does not know what it would change from, and
    // the set reports -1.
    head.RejectCode(18, 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 1), -1);
}

// The log holds a single command for the play rate, so neither the state nor the partition is
// asked again: the module uses what the two reads before have told it. SetState alone changes only
// the head, hence the mode read after it.
TEST_F(PropertyTest, PlaybackReadsCarryThePartition) {
    auto camera = Open(Camera(21, 215, false));
    auto& head = camera->Head();
    head.SetValue(29, 0, 3u << 24);
    EXPECT_EQ(Get(CP_PARTITION), 3);
    head.SetState(HeadState::Playback);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 0);
    head.ClearLog();
    Get(CP_PLAY_RATE);
    ASSERT_EQ(head.Log().size(), 1u);
    EXPECT_EQ(head.Log()[0], (HeadCommand{23, 0, 3u << 24}));
}

// The top byte of a trigger value is the mode and the lower 24 bits its parameter. Modes 3 and 4
// change places in the camera (API 4 is camera 3, API 3 is camera 4); the others keep their
// number.
TEST_F(PropertyTest, TriggerModesRoundTripThroughTheCameraCodes) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0x4000000 | 500), 0);
    auto log = head.Log();
    // The trigger word is read with command 25 before command 121 writes it. For 0x4000000 | 500
    // the write carries code 3 in the top byte of the first word and 500 in the second.
    ASSERT_EQ(Codes(log), (std::vector<uint16_t>{25, 121}));
    EXPECT_EQ(log[1].a >> 24, 3u) << "manual is camera code 3";
    EXPECT_EQ(log[1].b, 500u);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000000 | 500);

    struct Case {
        int32_t code;
        uint32_t cameraCode;
    };
    // Manual is covered above. The values with low bits, 0x7000000 | 40 and 0x8000003, show that
    // the parameter survives the way to the camera and back.
    for (Case c : {Case{0, 0}, Case{0x1000000, 1}, Case{0x2000000, 2}, Case{0x3000000, 4}, Case{0x5000000, 5},
                   Case{0x6000000, 6}, Case{0x7000000 | 40, 7}, Case{0x8000003, 8}}) {
        head.ClearLog();
        EXPECT_EQ(Set(CP_TRIGGER_MODE, c.code), 0) << std::hex << c.code;
        EXPECT_EQ(head.Value(25).first >> 24, c.cameraCode) << std::hex << c.code;
        EXPECT_EQ(Get(CP_TRIGGER_MODE), c.code) << std::hex << c.code;
    }
    head.ClearLog();
    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0x9000000), -1);
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{25})) << "nothing written for a code above 8";

    // Random times go into the trigger word of RandomC.
    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0x6000000), 0);
    EXPECT_EQ(Set(CP_RANDOM_TRIGGER_TIMES, 7), 0);
    EXPECT_EQ(head.Value(25).first, 0x6000000u + 7 * 256);
    EXPECT_EQ(Get(CP_RANDOM_TRIGGER_TIMES), 7);
}

TEST_F(PropertyTest, ColourTemperatureAndCameraMeasuredBalance) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    // Red, green and blue style packing is not assumed here: the three bytes 30, 20 and 10 differ,
    // so a swapped channel would show in the read below.
    head.SetMeasuredBalance(30u << 16 | 20u << 8 | 10u);
    // All three balance bytes at 0xFF ask the camera to measure. Command 116 starts it and command
    // 20 then fetches the result, so no balance is sent; the read gives 0x2000000 with 30, 20 and
    // 10 in the lower bytes.
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x02FFFFFF), 0);
    auto log = head.Log();
    ASSERT_EQ(Codes(log), (std::vector<uint16_t>{116, 20}));
    EXPECT_EQ(log[0], (HeadCommand{116, 0x10001, 0}));
    EXPECT_EQ(log[1], (HeadCommand{20, 1, 0}));
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x2000000 | (30 << 16 | 20 << 8 | 10));

    // A balance within 63 per channel is sent as it is; the presets by code.
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x03000000 | (1 << 16 | 2 << 8 | 3)), 0);
    EXPECT_EQ(head.Value(20), (std::pair<uint32_t, uint32_t>{2, 1 << 16 | 2 << 8 | 3}));
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x3000000 | (1 << 16 | 2 << 8 | 3));
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x01000000), 0);
    EXPECT_EQ(head.Value(20).first, 3100u);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE) >> 24, 1);
    head.SetValue(20, 77, 0);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), -2) << "an index code the module does not know";

    // A monochrome camera refuses both read and set with -2 before any command is sent, which the
    // empty log confirms.
    PluginTest::TearDown();
    PluginTest::SetUp();
    auto mono = Open(Camera(21, 215, false));
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), -2);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0), -2);
    EXPECT_TRUE(mono->Head().Log().empty());
}

// Sizes are packed as width << 16 | height. The orientation is kept in the module and the camera's
// own size stays unrotated, so every size is swapped on its way in and out while the rotation is
// on.
TEST_F(PropertyTest, ResolutionFollowsTheOrientation) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    head.SetValue(19, 512u << 16 | 256u, 0);
    EXPECT_EQ(Get(CP_RESOLUTION), 512 << 16 | 256);
    EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 1);
    EXPECT_EQ(Get(CP_RESOLUTION), 256 << 16 | 512) << "rotated by 90 degrees";
    EXPECT_EQ(Get(CP_RESOLUTION_WIDTH), 256);
    EXPECT_EQ(Get(CP_RESOLUTION_HEIGHT), 512);

    // The caller's size is turned back for the camera.
    head.ClearLog();
    EXPECT_EQ(Set(CP_RESOLUTION, 128 << 16 | 1024), 0);
    EXPECT_EQ(head.Log().back(), (HeadCommand{115, 1024u << 16 | 128u, 0}));
    // Rotated, the caller's width is the camera's height.
    EXPECT_EQ(Set(CP_RESOLUTION_WIDTH, 64), 0);
    // Setting one side keeps the other as the camera has it: the width 1024 stays from the set
    // before, and only the height becomes 64.
    EXPECT_EQ(head.Value(19).first, 1024u << 16 | 64u);

    EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, 0), 1);
    EXPECT_EQ(Set(CP_RESOLUTION_WIDTH, 256), 0);
    // With the rotation off the width is the camera's width again: 256 replaces 1024 and the
    // height 64 stays. The height set next gives 256 x 32.
    EXPECT_EQ(head.Value(19).first, 256u << 16 | 64u);
    EXPECT_EQ(Set(CP_RESOLUTION_HEIGHT, 32), 0);
    EXPECT_EQ(Get(CP_RESOLUTION), 256 << 16 | 32);
}

// The mark is the second word of the size: 0 for 640 x 480, 1 for 608 x 400. The size itself is
// sent unchanged in both cases.
TEST_F(PropertyTest, Kind33MarksSizesOutsideTheFixedList) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    EXPECT_EQ(Set(CP_RESOLUTION, 640 << 16 | 480), 0);
    EXPECT_EQ(head.Value(19), (std::pair<uint32_t, uint32_t>{640u << 16 | 480u, 0}));
    EXPECT_EQ(Set(CP_RESOLUTION, 608 << 16 | 400), 0);
    EXPECT_EQ(head.Value(19), (std::pair<uint32_t, uint32_t>{608u << 16 | 400u, 1}));
}

TEST_F(PropertyTest, MicrosecondShutterOfKind33) {
    auto camera = Open(Camera(33, 120));
    auto& head = camera->Head();
    head.SetValue(22, 1000, 0);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    // Shutter 1/2000 s in calibration column 3; the camera counts 63 MHz
    // clocks. The table's row (31500 - 136 + 136) / 63 = 500 us is less
    // than the camera's (40000 - 64) / 63 = 633 us.
    head.SetValue(21, 2000, 3);
    head.SetValue(72, 40000, 0);
    head.ClearLog();
    // The smaller of the two times wins, here the table's 500 us over the camera's 633 us.
    EXPECT_EQ(Get(CP_SHUTTER_SPEED_TYPE2), 500);
    auto log = head.Log();
    // Firmware 120 has auto exposure: its state (command 76) is asked last.
    ASSERT_EQ(Codes(log), (std::vector<uint16_t>{21, 72, 76}));
    // The camera is asked for its count with the shutter and the calibration column that command
    // 21 has just reported.
    EXPECT_EQ(log[1], (HeadCommand{72, 2000, 3}));
    // A shutter no row holds: the camera's count, read again.
    head.SetValue(21, 2100, 3);
    head.ClearLog();
    // (40000 - 64) / 63 = 633 in whole microseconds. With no table row to compare against, the
    // count is asked for a second time, hence the two commands 72 in the log.
    EXPECT_EQ(Get(CP_SHUTTER_SPEED_TYPE2), (40000 - 64) / 63);
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{21, 72, 72, 76}));
    // A count within the camera's 64 set-up clocks is no exposure, not a
    // failure and not a wrapped-around value.
    head.SetValue(72, 10, 0);
    // 10 - 64 would be negative, or huge in unsigned arithmetic. The result 0 stays distinct from
    // the -1 of a rejected command below.
    EXPECT_EQ(Get(CP_SHUTTER_SPEED_TYPE2), 0);
    head.RejectCode(72, 1);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED_TYPE2), -1);
}

// Callers use one scale for all firmware, but heads before 213 count in tens: their minimum word
// 20 reads as 200, and the upper limit 460 is sent as 46.
TEST_F(PropertyTest, ImageIntensifierGainIsClampedToTheHeadsRange) {
    struct Case {
        uint32_t firmware;
        uint32_t minimumWord;  // second word of command 60
        uint32_t sent;
    };
    for (Case c : {Case{213, 200, 460}, Case{212, 20, 46}}) {
        PluginTest::TearDown();
        PluginTest::SetUp();
        auto camera = Open(Camera(31, c.firmware, false));
        auto& head = camera->Head();
        head.SetValue(60, 0, c.minimumWord);
        EXPECT_EQ(Get(CP_II_GAIN_MIN), 200) << c.firmware;
        head.ClearLog();
        Set(CP_II_GAIN, 1000);
        // One command for the set shows that it does not ask the head for its range again, and
        // 1000 is cut to the limit before it is sent.
        ASSERT_EQ(head.Log().size(), 1u);
        EXPECT_EQ(head.Log()[0], (HeadCommand{149, c.sent, 0})) << c.firmware;
        // Below the minimum the head is raised to it.
        Set(CP_II_GAIN, 50);
        // 50 is below the minimum of 200, so 200 is sent, or 20 to a head that counts in tens.
        EXPECT_EQ(head.Log().back().a, c.firmware >= 213 ? 200u : 20u) << c.firmware;
    }
    // Heads without an intensifier and early firmware.
    PluginTest::TearDown();
    PluginTest::SetUp();
    Open(Camera(21, 215, false));
    EXPECT_EQ(Get(CP_II_GAIN), -2);
    EXPECT_EQ(Set(CP_II_POWER, 1), -2);
}

TEST_F(PropertyTest, GainLevelOfKinds22And23) {
    {
        // Firmware 100 is the last that refuses the gain level on kind 22; the camera opened next
        // has 101, the first that serves it.
        Open(Camera(22, 100));
        EXPECT_EQ(Get(CP_GAIN_LEVEL), -2);
    }
    PluginTest::TearDown();
    PluginTest::SetUp();
    auto camera = Open(Camera(22, 101));
    auto& head = camera->Head();
    // The API has no level 1: camera levels 0, 1, 2 and 3 read as 0, 2, 3 and 4. A set goes the
    // other way, so level 3 is sent as 2.
    const int levels[] = {0, 2, 3, 4};
    for (uint32_t cameraLevel = 0; cameraLevel < 4; ++cameraLevel) {
        head.SetValue(40, cameraLevel, 0);
        EXPECT_EQ(Get(CP_GAIN_LEVEL), levels[cameraLevel]) << cameraLevel;
    }
    head.SetValue(40, 9, 0);
    EXPECT_EQ(Get(CP_GAIN_LEVEL), -2);
    head.ClearLog();
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 3), 0);
    EXPECT_EQ(head.Log()[0].a, 2u);
    // The channel gain is read again with command 49 after the level has changed, as after a
    // shading change on these kinds.
    EXPECT_EQ(Codes(head.Log()), (std::vector<uint16_t>{135, 49}));

    PluginTest::TearDown();
    PluginTest::SetUp();
    Open(Camera(20, 215));
    EXPECT_EQ(Get(CP_GAIN_LEVEL), -2);
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 2), -2);
}

TEST_F(PropertyTest, ModuleValuesAndRangeChecks) {
    auto camera = Open(Camera(20, 215));
    EXPECT_EQ(Set(CP_DEBUG_FLAGS, 0x0F), 1);
    EXPECT_EQ(Get(CP_DEBUG_FLAGS), 0x0F);
    // The second set clears bits 1 and 3 of 0x0F, which shows that the value replaces the flags
    // instead of being added to them.
    EXPECT_EQ(Set(CP_DEBUG_FLAGS, 0x05), 1);
    EXPECT_EQ(Get(CP_DEBUG_FLAGS), 0x05);

    struct Case {
        int id;
        int32_t value;
        int result;
    };
    // Mostly -1 means a value out of range and -2 a property that cannot be set or is unknown;
    // shading mode 7 is the exception, a bad value answered with -2. Values kept in the module
    // return 1 when accepted, and the reads below find them.
    for (Case c : {Case{CP_SENSOR_BITSHIFT, 3, -1}, Case{CP_SENSOR_BITSHIFT, 2, 1},
                   Case{CP_LIVE_RESOLUTION_MODE, 3, -1}, Case{CP_LIVE_RESOLUTION_MODE, 8, 1}, Case{CP_CHROMA_MODE, 2, -1}, Case{CP_CHROMA_MODE, 10, 1},
                   Case{CP_LUT_MODE, 7, -1}, Case{CP_SHADING_MODE, 7, -2}, Case{CP_EXPOSURE_OPTION, 4, -1},
                   Case{CP_MAX_FRAME, 0, -2}, Case{CP_DEVICE_TYPE, 0, -2}, Case{77777, 0, -2}})
        EXPECT_EQ(Set(c.id, c.value), c.result) << c.id << " " << c.value;
    EXPECT_EQ(Get(CP_SENSOR_BITSHIFT), 2);
    EXPECT_EQ(Get(CP_LIVE_RESOLUTION_MODE), 8);
    EXPECT_EQ(Get(CP_CHROMA_MODE), 10);
    EXPECT_EQ(Get(77777), -2);
    EXPECT_EQ(Get(CP_EVENT_FRAME, 11), -2);
    EXPECT_EQ(Get(CP_DEVICE_TYPE), 20);
    EXPECT_EQ(Get(CP_COLOR), 1);
    EXPECT_EQ(Get(CP_DEVICE_VERSION), 215);
    EXPECT_EQ(Get(CP_MAX_RANDOM_TIMES), 10);

    // Read-ahead: stored module-wide, the set reports no value.
    EXPECT_EQ(Set(CP_READ_AHEAD, 1), -2);
    EXPECT_EQ(Get(CP_READ_AHEAD), 1);
    EXPECT_EQ(Set(CP_READ_AHEAD, 0), -2);
    EXPECT_EQ(Get(CP_READ_AHEAD), 0);
}

TEST_F(PropertyTest, SwitchesAndConnectorModes) {
    auto camera = Open(Camera(20, 215));
    auto& head = camera->Head();
    // TRVA and IRIG share one camera word: each set changes its own bit.
    head.SetValue(42, 0, 0);
    EXPECT_EQ(Set(CP_ENABLE_TRVA, 1), 0);
    EXPECT_EQ(Set(CP_ENABLE_IRIG, 1), 0);
    EXPECT_EQ(head.Value(42).first, 3u);
    // With both bits set, clearing one must leave the other. A set that wrote the whole word would
    // turn IRIG off as well, and the last read would give 0.
    EXPECT_EQ(Set(CP_ENABLE_TRVA, 0), 0);
    EXPECT_EQ(Get(CP_ENABLE_TRVA), 0);
    EXPECT_EQ(Get(CP_ENABLE_IRIG), 1);

    struct Case {
        int32_t value;
        uint32_t code;
    };
    // External sync: the API values and the camera codes.
    for (Case c : {Case{0, 2}, Case{1, 0}, Case{2, 1}, Case{3, 3}, Case{4, 4}}) {
        EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, c.value), 0);
        EXPECT_EQ(head.Value(31).first, c.code);
        EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), c.value);
    }
    // External output.
    for (Case c : {Case{6, 0}, Case{7, 1}, Case{3, 3}, Case{8, 6}, Case{11, 9}}) {
        EXPECT_EQ(Set(CP_EXTERNAL_OUT_MODE, c.value), 0);
        EXPECT_EQ(head.Value(32).first, c.code);
        EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE), c.value);
    }
    // Date and time share command 27.
    EXPECT_EQ(Set(CP_DATE_OF_RECORDING, 20261214), 0);
    EXPECT_EQ(Set(CP_TIME_OF_RECORDING, 123456), 0);
    EXPECT_EQ(Get(CP_DATE_OF_RECORDING), 20261214);
    EXPECT_EQ(Get(CP_TIME_OF_RECORDING), 123456);
}

}  // namespace
}  // namespace qlox_test
