// Properties and capability lists of the legacy cameras, read from and
// written to their control registers.
#include "modules/ieee1394/tests/legacy/legacy_fixture.h"
#include "platform/clock.h"

namespace legacy_test {
namespace {

// Modes 1 and 4 exchange width and height in what the driver reports, mode 2 does not; the tests
// below use both sorts.
constexpr int kPropertyOrientation = 49;  // CP_GEOMETRIC_CONVERT

TEST_F(LegacyTest, PropertiesReadTheirRegisters) {
    auto camera = LoadWith(Legacy(11, 114));
    // The registers are changed after the module has opened the camera, so a driver that answered
    // from values cached at open would fail here.
    camera->SetQuadlet(0xF0F0081C, 2000);
    camera->SetQuadlet(0xF0F00724, 1000);
    camera->SetQuadlet(0xF0F00720, 30);
    camera->SetQuadlet(0xF0F00728, 0x3000004);
    camera->SetQuadlet(0xF0F00708, 4096);
    camera->SetQuadlet(0xF0F0073C, 7);
    camera->SetByte(0xF0F00740, 2);
    camera->SetByte(0xF0F00748, 0x55);
    camera->SetByte(0xF0F00760, 3);
    camera->SetByte(0xF0F00764, 4);
    camera->SetQuadlet(0xF0F00768, 20261214);
    camera->SetQuadlet(0xF0F0076C, 123456);
    camera->SetByte(0xF0F00838, 42);
    // Width sits in the high half and height in the low half, the same layout the resolution
    // property returns: 512 by 256 is 0x02000100.
    camera->SetQuadlet(0xF100000C, (512 << 16) | 256);
    struct Case {
        int id, value;
    } cases[] = {{CP_DEVICE_VERSION, 114},
                 {CP_SHUTTER_SPEED, 2000},
                 {CP_RECORD_RATE, 1000},
                 {CP_PLAY_RATE, 30},
                 {CP_TRIGGER_MODE, 0x3000004},
                 {CP_MAX_FRAME, 4096},
                 {CP_SESSION_NUMBER, 7},
                 {CP_EXTERNAL_SYNC_MODE, 2},
                 {CP_OPTION_BYTE, 0x55},
                 {CP_MONITOR_OUT_MODE, 3},
                 {CP_EXTERNAL_OUT_MODE, 4},
                 {CP_DATE_OF_RECORDING, 20261214},
                 {CP_TIME_OF_RECORDING, 123456},
                 {CP_CAMERA_ID, 42},
                 {CP_STATE_FLAGS, 0},
                 {CP_COLOR, 0},
                 {CP_RESOLUTION, (512 << 16) + 256},
                 {CP_RESOLUTION_WIDTH, 512},
                 {CP_RESOLUTION_HEIGHT, 256},
                 // Not on kind 11: block mode, gamma, colour gains.
                 {CP_BLOCK_MODE, -2},
                 {CP_GAMMA_CORRECTION, -2},
                 {CP_COLOR_TEMPERATURE, -2}};
    for (const auto& c : cases) EXPECT_EQ(Get(c.id), c.value) << "property " << c.id;

    // A register that cannot be read gives -1 (ready read and access both fail).
    camera->FailNextRequests(10);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), -1);
}

TEST_F(LegacyTest, FeaturesFollowKindAndFirmware) {
    // The cases sit on both sides of a limit: kind 11 gains CP_ENABLE_TRVA at firmware 107 and
    // CP_ENABLE_IRIG at 114. A value of 0 means the property exists and is off, while -2 means
    // this camera does not have it.
    struct Case {
        uint32_t kind, firmware;
        int id;
        int value;
    } cases[] = {
        {11, 106, CP_ENABLE_TRVA, -2},
        {11, 107, CP_ENABLE_TRVA, 0},
        {10, 200, CP_ENABLE_TRVA, -2},
        {11, 113, CP_ENABLE_IRIG, -2},
        {11, 114, CP_ENABLE_IRIG, 0},
        {11, 113, CP_CAMERA_ID, -2},
        {11, 113, CP_DEFECT_CORRECTION, -2},
        {10, 100, CP_BLOCK_MODE, 0},
        {101, 100, CP_GAMMA_CORRECTION, 0},
        {0x100000A, 100, CP_GAMMA_CORRECTION, -2},
        {0x100000A, 100, CP_COLOR, 1},
        {0x100010B, 116, CP_COLOR, 1},
        {0x100000B, 115, CP_GAIN_LEVEL, -2},
        {0x100000A, 100, CP_GAIN_LEVEL, -2},
        {11, 114, 26, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " firmware " << c.firmware << " property " << c.id);
        LoadWith(Legacy(c.kind, c.firmware));
        EXPECT_EQ(Get(c.id), c.value);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(LegacyTest, CameraStateFromTheFourStateRegisters) {
    auto camera = LoadWith(Legacy(10, 100));
    // The registers have a priority: ready wins over record, so 1, 1, 2, 0 gives 2 and not 8.
    // Record code 1 gives 4 and code 2 gives 8, while an unknown code such as 9 counts as plain
    // live. With the other three at 0, playback codes 1, 2 and 7 give 0x200, 0x300 and 0x500.
    struct Case {
        uint8_t live, ready, record, playback;
        int state;
    } cases[] = {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 512}, {0, 0, 0, 2, 768}, {0, 0, 0, 7, 1280}, {1, 1, 2, 0, 2},
                 {1, 0, 0, 0, 1}, {1, 0, 1, 0, 4},   {1, 0, 2, 0, 8},   {1, 0, 9, 0, 1}};
    for (const auto& c : cases) {
        camera->SetByte(0xF0F00710, c.live);
        camera->SetByte(0xF0F00714, c.ready);
        camera->SetByte(0xF0F00718, c.record);
        camera->SetByte(0xF0F0071C, c.playback);
        EXPECT_EQ(Get(CP_CAMERA_STATE), c.state) << int(c.live) << int(c.ready) << int(c.record) << int(c.playback);
        // Both properties decode the same registers, so they must agree in every state.
        EXPECT_EQ(Get(CP_CAMERA_MODE), c.state);
    }
}

TEST_F(LegacyTest, CameraStateWritesTheStateRegisters) {
    struct Case {
        uint32_t kind;
        int value, extra;
        int result;
        // The list is compared in order, so the sequence of register writes is part of what is
        // tested. For state 0x500 the extra value is a speed that goes into the high four bits: 3
        // becomes 0x30. On kind 0x100000A the playback codes 2 and 3 carry an added 16, giving 18
        // and 19.
        std::vector<std::pair<uint32_t, uint32_t>> writes;  // register, first bus byte
    } cases[] = {
        {10, 0, 0, 1, {{0xF0F00714, 0}, {0xF0F00718, 0}, {0xF0F0071C, 0}, {0xF0F00710, 0}}},
        {10, 1, 0, 1, {{0xF0F00714, 0}, {0xF0F00718, 0}, {0xF0F00710, 1}}},
        {11, 2, 0, 1, {{0xF0F00714, 1}}},
        {11, 4, 0, 1, {{0xF0F00718, 1}}},
        {11, 8, 0, 1, {{0xF0F00710, 1}, {0xF0F00718, 2}}},
        {10, 0x300, 0, 1, {{0xF0F0071C, 3}}},
        {11, 0x300, 0, -2, {}},
        {10, 0x500, 3, 1, {{0xF0F0071C, 0x30}}},
        {10, 0x600, 0, 1, {{0xF0F0071C, 2}}},
        {101, 0x700, 0, 1, {{0xF0F0071C, 3}}},
        {0x100000A, 0x600, 0, 1, {{0xF0F0071C, 18}}},
        {0x100000A, 0x700, 0, 1, {{0xF0F0071C, 19}}},
        {11, 0x800, 0, 1, {{0xF0F0071C, 255}}},
        {11, 3, 0, -2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " state " << c.value);
        auto camera = LoadWith(Legacy(c.kind, 100));
        // Opening the camera writes registers too; only the writes of the state change may remain
        // in the log.
        camera->ClearWrites();
        EXPECT_EQ(Set(CP_CAMERA_STATE, c.value, c.extra), c.result);
        std::vector<std::pair<uint32_t, uint32_t>> writes;
        // A byte register is written as a quadlet with its value in the top byte, so a write of 2
        // arrives as 0x02000000.
        for (const auto& w : camera->Writes()) writes.emplace_back(w.address, w.value >> 24);
        EXPECT_EQ(writes, c.writes);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

// A legacy camera records on the clock: armed and started it records its
// 1024 frames at 500 frames a second and is live again after 2048 ms; in
// end mode it records until the trigger, which ends the recording.
TEST_F(LegacyTest, RecordingRunsOnTheClockAndEndsByItself) {
    auto camera = LoadWith(Legacy(11, 114));
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1) << "not armed: nothing recorded";
    // Starting takes two steps, arming with 2 and then recording with 4; the lone 4 above had no
    // effect.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 2);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 4);
    // After 2000 ms 1000 of the 1024 frames are recorded, so the camera is still busy. The next 48
    // ms cover the remaining 24 frames at 2 ms each.
    kdx::Clock::Instance().AdvanceMs(2000);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 4);
    kdx::Clock::Instance().AdvanceMs(48);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1);

    EXPECT_EQ(Set(CP_TRIGGER_MODE, 0x2000000), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    kdx::Clock::Instance().AdvanceMs(10000);
    // Without a fixed end the state reads 8 instead of 4, however far the clock moves.
    EXPECT_EQ(Get(CP_CAMERA_MODE), 8) << "endless until the trigger";
    // The same value 4 that started this recording now acts as the trigger that ends it.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1);

    // Stopped while it records: live at once.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 2), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 4), 1);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 1), 1);
    // The clock runs on past the time the recording would have taken, to show that nothing left
    // over from it changes the state later.
    kdx::Clock::Instance().AdvanceMs(10000);
    EXPECT_EQ(Get(CP_CAMERA_MODE), 1);
    EXPECT_EQ(camera->Byte(0xF0F00718), 0);
}

TEST_F(LegacyTest, PlaybackSpeedIsTakenOnlyWhileNoneIsSet) {
    auto camera = LoadWith(Legacy(10, 100));
    camera->SetByte(0xF0F0071C, 0x21);
    camera->ClearWrites();
    // The high four bits of 0x21 already hold speed 2, so nothing is written and the answer is the
    // register value itself, neither 1 nor an error code.
    EXPECT_EQ(Set(CP_CAMERA_STATE, 0x500, 5), 0x21);
    EXPECT_TRUE(camera->Writes().empty());
    camera->SetByte(0xF0F0071C, 0x02);
    EXPECT_EQ(Set(CP_CAMERA_STATE, 0x500, 5), 1);
    // Here the high bits were 0, so speed 5 is put there and the low bits keep their 2, giving
    // 0x52.
    EXPECT_EQ(camera->Byte(0xF0F0071C), 0x52);
}

TEST_F(LegacyTest, Kind101ReportsTwiceItsHeightRegister) {
    auto camera = LoadWith(Legacy(101, 100, 256, 128));
    EXPECT_EQ(Get(CP_RESOLUTION), (256 << 16) + 256);
    EXPECT_EQ(Get(CP_RESOLUTION_HEIGHT), 256);
    // The height is halved on the way in: the caller's 256 lines become 128 in the register, and
    // reading doubles them again.
    EXPECT_EQ(Set(CP_RESOLUTION, (256 << 16) + 256), 1);
    EXPECT_EQ(camera->Quadlet(0xF100000C), (256u << 16) + 128);
    EXPECT_EQ(Set(CP_RESOLUTION_HEIGHT, 64), 1);
    EXPECT_EQ(camera->Quadlet(0xF100000C), (256u << 16) + 32);
    // Changing only the width must carry the register's height over unchanged; halving it a second
    // time would leave 16 instead of 32.
    EXPECT_EQ(Set(CP_RESOLUTION_WIDTH, 128), 1);
    EXPECT_EQ(camera->Quadlet(0xF100000C), (128u << 16) + 32);
}

TEST_F(LegacyTest, TurnedImagesSwapWidthAndHeight) {
    auto camera = LoadWith(Legacy(11, 114, 512, 256));
    EXPECT_EQ(Set(kPropertyOrientation, 1), 1);
    EXPECT_EQ(Get(CP_RESOLUTION), (256 << 16) + 512);
    // The caller's turned size goes back to the sensor's order.
    EXPECT_EQ(Set(CP_RESOLUTION, (128 << 16) + 256), 1);
    EXPECT_EQ(camera->Quadlet(0xF100000C), (256u << 16) + 128);
    EXPECT_EQ(Set(kPropertyOrientation, 2), 1);
    // Mode 2 keeps the sides in place, so the register's 256 by 128 is reported as it stands.
    EXPECT_EQ(Get(CP_RESOLUTION), (256 << 16) + 128);
}

TEST_F(LegacyTest, ResolutionReadRepeatsWhileEmptyButNotForever) {
    auto camera = LoadWith(Legacy(11, 114, 512, 512));
    // Three empty reads are tolerated and the fourth supplies the size.
    camera->SetZeroResolutionReads(3);
    EXPECT_EQ(Get(CP_RESOLUTION), (512 << 16) + 512);
    // A height of 0 counts as empty even though the width is valid. The repeated reads must come
    // to an end and report -1.
    camera->SetQuadlet(0xF100000C, 512 << 16);  // height 0 for good
    EXPECT_EQ(Get(CP_RESOLUTION), -1);
}

TEST_F(LegacyTest, GainLevelCodes) {
    auto camera = LoadWith(Legacy(11, 114));
    // Levels are not the register codes: codes 1, 2 and 3 stand for levels 2, 3 and 4, and there
    // is no level 1. On kind 11 an unknown code such as 9 reads as level 0.
    struct Case {
        uint8_t code;
        int level;
    } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {9, 0}};
    for (const auto& c : cases) {
        camera->SetByte(0xF0F00824, c.code);
        EXPECT_EQ(Get(CP_GAIN_LEVEL), c.level) << int(c.code);
    }
    // Writing uses the reverse mapping, so level 3 is stored as code 2, and level 1, which has no
    // code, is refused.
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 3), 1);
    EXPECT_EQ(camera->Byte(0xF0F00824), 2);
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 1), -2);

    // The colour kind reads a code above 3 as level 2.
    Unload();
    kdx::DeviceRegistry::Instance().Clear();
    camera = LoadWith(Legacy(0x100000B, 116));
    camera->SetByte(0xF0F00824, 9);
    EXPECT_EQ(Get(CP_GAIN_LEVEL), 2);
}

TEST_F(LegacyTest, GainLevelZeroIsNotOfferedAtLowRatesOnNewerFirmware) {
    auto config = Legacy(11, 115);
    config.recordRate = 125;
    auto camera = LoadWith(config);
    EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 0), -1);
    // Changing the register alone is enough to bring level 0 back, because the list and the check
    // use the rate the camera holds at the time of the call.
    camera->SetQuadlet(0xF0F00724, 250);
    EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), (std::vector<uint32_t>{0, 2, 3, 4}));
    EXPECT_EQ(Set(CP_GAIN_LEVEL, 0), 1);

    struct Case {
        uint32_t kind, firmware;
        std::vector<uint32_t> list;
    } cases[] = {{11, 114, {0, 2, 3, 4}}, {10, 100, {0, 2}},    {0x100000A, 100, {0, 2}},
                 {101, 100, {}},          {0x100000B, 115, {}}, {0x100010B, 116, {2, 3, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " firmware " << c.firmware);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
        // The configuration is reused, so all these cameras still record at 125; the differences
        // in the lists come from kind and firmware alone.
        config.kind = c.kind;
        config.firmware = c.firmware;
        LoadWith(config);
        EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), c.list);
    }
}

TEST_F(LegacyTest, TimeDataBitsKeepEachOther) {
    auto camera = LoadWith(Legacy(11, 114));
    struct Case {
        int id, value;
        uint8_t before, after;
    } cases[] = {{CP_ENABLE_TRVA, 1, 0, 1}, {CP_ENABLE_TRVA, 1, 2, 3}, {CP_ENABLE_TRVA, 0, 3, 2},
                 {CP_ENABLE_TRVA, 0, 1, 0}, {CP_ENABLE_IRIG, 1, 0, 2}, {CP_ENABLE_IRIG, 1, 1, 3},
                 {CP_ENABLE_IRIG, 0, 3, 1}, {CP_ENABLE_IRIG, 0, 2, 0}};
    for (const auto& c : cases) {
        // The two settings share one register, with CP_ENABLE_TRVA in bit 0 and CP_ENABLE_IRIG in
        // bit 1. Each write must keep the other bit: enabling CP_ENABLE_IRIG on 1 gives 3, and
        // disabling it on 3 gives 1.
        camera->SetByte(0xF0F00744, c.before);
        EXPECT_EQ(Set(c.id, c.value), 1);
        EXPECT_EQ(camera->Byte(0xF0F00744), c.after) << c.id << " " << c.value << " " << int(c.before);
        EXPECT_EQ(Get(CP_ENABLE_TRVA), (c.after & 1) ? 1 : 0);
        EXPECT_EQ(Get(CP_ENABLE_IRIG), (c.after & 2) ? 1 : 0);
    }
}

TEST_F(LegacyTest, Kind10RecordRateBringsItsResolution) {
    auto camera = LoadWith(Legacy(10, 100, 256, 256));
    // One call writes two registers on this kind: the camera was opened at 256 by 256, and rate
    // 13500 moves it to 128 by 128, the only size then listed.
    EXPECT_EQ(Set(CP_RECORD_RATE, 13500), 1);
    EXPECT_EQ(camera->Quadlet(0xF0F00724), 13500u);
    EXPECT_EQ(camera->Quadlet(0xF100000C), (128u << 16) + 128);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), (std::vector<uint32_t>{(128u << 16) + 128}));

    Unload();
    kdx::DeviceRegistry::Instance().Clear();
    camera = LoadWith(Legacy(101, 100, 256, 128));
    EXPECT_EQ(Set(CP_RECORD_RATE, 4500), 1);
    // Kind 101 holds half the height in its register, so the list has to offer 256 lines where the
    // register says 128.
    EXPECT_EQ(camera->Quadlet(0xF100000C), (256u << 16) + 128);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), (std::vector<uint32_t>{(256u << 16) + 256}));
    EXPECT_EQ(Get(CP_RESOLUTION), (256 << 16) + 256);  // the list offers what the camera delivers
    // Kind 101 has no 9000 record: the rate is written, the resolution is not.
    EXPECT_EQ(Set(CP_RECORD_RATE, 9000), 1);
    EXPECT_EQ(camera->Quadlet(0xF100000C), (256u << 16) + 128);
    // A rate without a record leaves the list empty, even though the register still holds a usable
    // size.
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), std::vector<uint32_t>{});
}

TEST_F(LegacyTest, Kind11RateShutterAndResolutionLists) {
    auto config = Legacy(11, 114);
    config.model = 4000;
    config.recordRate = 60;
    auto camera = LoadWith(config);
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST), (std::vector<uint32_t>{60, 125, 250, 500, 1000, 2000, 4000}));
    // The shutter list starts at the current record rate, as an exposure cannot last longer than
    // one frame interval, and doubles from there except for the first step from 60 to 125.
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST),
              (std::vector<uint32_t>{60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000}));
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).size(), 14u);

    // This rate lies beyond the ones listed for model 4000, yet both lists follow the register and
    // not the model. The shutter list now starts at 16000 and only two sizes remain.
    camera->SetQuadlet(0xF0F00724, 16000);
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST), (std::vector<uint32_t>{16000, 32000, 64000, 128000}));
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), (std::vector<uint32_t>{(256u << 16) + 32, (128u << 16) + 32}));
    camera->SetQuadlet(0xF0F00724, 2000);
    auto res = List(DP_GET_RESOLUTION_LIST);
    ASSERT_EQ(res.size(), 11u);
    EXPECT_EQ(res.front(), (512u << 16) + 256);
    // Turned images list their sizes turned.
    EXPECT_EQ(Set(kPropertyOrientation, 4), 1);
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).front(), (256u << 16) + 512);
    // A rate outside the table has no lists.
    camera->SetQuadlet(0xF0F00724, 333);
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST), std::vector<uint32_t>{});
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST), std::vector<uint32_t>{});

    // The rate register still holds 333 here, so the trigger modes are shown not to depend on a
    // known rate.
    EXPECT_EQ(List(DP_GET_TRIGGER_MODE_LIST),
              (std::vector<uint32_t>{0, 0x1000000, 0x2000000, 0x3000001, 0x3000002, 0x3000003, 0x3000004, 0x3000010,
                                     0x3000040, 0x3000080, 0x3000100}));
    EXPECT_EQ(List(DP_GET_GAMMA_LIST), std::vector<uint32_t>{});
}

TEST_F(LegacyTest, Kind10Lists) {
    LoadWith(Legacy(10, 100, 256, 256));
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST),
              (std::vector<uint32_t>{30, 60, 125, 250, 500, 750, 1125, 2250, 4500, 9000, 13500, 18000, 27000, 40500}));
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST), std::vector<uint32_t>{});
    EXPECT_EQ(List(DP_GET_GAMMA_LIST), (std::vector<uint32_t>{0, 4, 6}));
    Unload();
    kdx::DeviceRegistry::Instance().Clear();
    LoadWith(Legacy(101, 100, 256, 128));
    // The rates of kind 101 stop at 4500, in line with its having no resolution for 9000.
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST), (std::vector<uint32_t>{30, 60, 125, 250, 500, 750, 1125, 2250, 4500}));
    EXPECT_EQ(List(DP_GET_GAMMA_LIST), std::vector<uint32_t>{});
}

TEST_F(LegacyTest, PlaybackAndBlockSettingsOnlyOnKind10) {
    auto camera = LoadWith(Legacy(10, 100));
    EXPECT_EQ(Set(CP_PLAY_RATE, 25), 1);
    EXPECT_EQ(Set(CP_BLOCK_AREA_START, 10), 1);
    EXPECT_EQ(Set(CP_BLOCK_AREA_END, 90), 1);
    EXPECT_EQ(Set(CP_BLOCK_MODE, 2), 1);
    EXPECT_EQ(camera->Quadlet(0xF0F00720), 25u);
    EXPECT_EQ(camera->Quadlet(0xF0F0075C), 90u);
    EXPECT_EQ(Get(CP_BLOCK_MODE), 2);
    Unload();
    kdx::DeviceRegistry::Instance().Clear();
    LoadWith(Legacy(11, 114));
    // On kind 11 the same settings answer -2, the code for a property the camera does not have,
    // and not the -1 of a refused value.
    for (int id : {CP_PLAY_RATE, CP_BLOCK_AREA_START, CP_BLOCK_AREA_END, CP_BLOCK_MODE, CP_GAMMA_CORRECTION})
        EXPECT_EQ(Set(id, 1), -2) << id;
}

}  // namespace
}  // namespace legacy_test
