// QloxPciD properties, control words and lists: each setting against the
// board register it writes (8 camera control word, 28 board control word,
// 12 frame size), refused values and states, and the list messages.
#include "tau_fixture.h"

namespace tau_test {
namespace {

class Properties : public QloxPciD {
protected:
    void Start(TauBoardConfig config = Config()) {
        Plug(config);
        Load();
    }
    // The call's return value is the entry count. A refusal, being negative, becomes an empty
    // list, and entries counted but not written show up as -7.
    std::vector<int32_t> List(int msg) {
        std::vector<int32_t> out(256, -7);
        const int n = Call(msg, 1, P(out.data()));
        out.resize(static_cast<size_t>(std::max(n, 0)));
        return out;
    }
};

TEST_F(Properties, RecordRateSetsTheRateCodeShutterAndResolution) {
    TauBoardConfig c = Config();
    c.maxRateType = 2;  // 1000 frames/s at most
    Start(c);
    Board().ClearWrites();
    EXPECT_EQ(Set(CP_RECORD_RATE, 8000), 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    // The rate code first, then the shutter asked for (1/8000) in bits 8-15.
    const auto words = BoardWrites(8);
    ASSERT_GE(words.size(), 2u);
    // The low byte is the rate code and the next byte the shutter code. The first word pairs rate
    // code 1 with shutter code 4; the second keeps the rate and moves the shutter on by three
    // doublings, from 1000 to 8000, to code 7.
    EXPECT_EQ(words[0] & 0xFFFF, 0x0401u);
    EXPECT_EQ(words[1] & 0xFFFF, 0x0701u);
    EXPECT_EQ(Set(CP_RECORD_RATE, 125), 1);
    EXPECT_EQ(LastWrite(8) >> 29, 2u);  // bit shift code 2 below 250 frames/s
    EXPECT_EQ(Get(CP_SENSOR_BITSHIFT), 1);
    EXPECT_EQ(Set(CP_SENSOR_BITSHIFT, 0), -1);
    EXPECT_EQ(Set(CP_SENSOR_BITSHIFT, 2), 1);
    EXPECT_EQ(Get(CP_SENSOR_BITSHIFT), 2);
    Set(CP_RECORD_RATE, 999);  // no such rate: answered by the resolution that follows
    EXPECT_EQ(Get(CP_RECORD_RATE), 125);
}

TEST_F(Properties, RecordRateOf2000PicksItsShutterAndFirstResolution) {
    Start();
    EXPECT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 2000);
    // The property packs width above height, while register 12 packs height above width.
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int>(1280u << 16 | 256));
    EXPECT_EQ(LastWrite(12), 256u << 16 | 1280);
    // A frame of 1280 x 256 is a quarter of the full 1280 x 1024, so each of the 48 memory blocks
    // holds 256 frames instead of 64.
    EXPECT_EQ(Get(CP_MAX_FRAME), 48 * 256);
    EXPECT_EQ(LastWrite(8), 0x0502u);
    EXPECT_EQ(Set(CP_SHUTTER_SPEED, 128000), 1);
    EXPECT_EQ(LastWrite(8), 0x0B02u);
    EXPECT_EQ(Set(CP_SHUTTER_SPEED, 100), -1);
}

TEST_F(Properties, TriggerModesWriteTheirCodes) {
    Start();
    // The rows run in order on one camera, so a refused row expects the field and read-back that
    // the row before it left. A manual count (top byte 4) is clamped to between 1 and 3071, one
    // less than the 3072 full frames in memory. A random count shows in the high nibble: 64, 2 to
    // the 6th, gives 0x53, and 256, 2 to the 8th, gives 0x73.
    const struct {
        int32_t code;
        int result;
        uint32_t field;    // bits 16-23 of register 8
        int32_t readBack;
    } cases[] = {
        {0x1000000, 1, 1, 0x1000000},  {0x2000000, 1, 2, 0x2000000},       {0x3000005, -1, 2, 0x2000000},
        {0x3000040, 1, 0x53, 0x3000040}, {0x4000000, 1, 1, 0x4000001},      {0x400FFFF, 1, 1, 0x4000000 | 3071},
        {0x3000100, 1, 0x73, 0x3000100}, {0x5000000, -1, 0x73, 0x3000100}, {0x4000FFFF, -1, 0x73, 0x3000100}, {0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Set(CP_TRIGGER_MODE, c.code), c.result) << std::hex << c.code;
        EXPECT_EQ((LastWrite(8) >> 16) & 0xFF, c.field) << std::hex << c.code;
        EXPECT_EQ(Get(CP_TRIGGER_MODE), c.readBack) << std::hex << c.code;
    }
}

TEST_F(Properties, BoardControlWordCarriesGainSyncAndOutputs) {
    Start();
    // The mask picks out one setting's bits, since the word carries them all at once. Gain 3 is
    // written as 2, as the scale has no gain 1. For the external outputs c selects the output: 0
    // uses bits 25 and 27, 1 uses bit 26.
    const struct {
        int id, value, c, result;
        uint32_t mask, bits;
        int readBack;
    } cases[] = {
        {CP_GAIN_LEVEL, 3, 0, 1, 0xE0000000u, 2u << 29, 3},
        {CP_GAIN_LEVEL, 1, 0, -1, 0xE0000000u, 2u << 29, 3},
        {CP_GAIN_LEVEL, 0, 0, 1, 0xE0000000u, 0, 0},
        {CP_EXTERNAL_SYNC_MODE, 1, 0, 1, 1u << 24, 1u << 24, 1},
        {CP_EXTERNAL_OUT_MODE, 3, 0, 1, 0x0A000000u, 0x0A000000u, 3},
        {CP_EXTERNAL_OUT_MODE, 5, 0, 1, 0x0A000000u, 0x02000000u, 5},
        {CP_EXTERNAL_OUT_MODE, 1, 0, -1, 0x0A000000u, 0x02000000u, 5},
        {CP_EXTERNAL_OUT_MODE, 0, 1, 1, 1u << 26, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Set(c.id, c.value, c.c), c.result) << c.id << " " << c.value;
        EXPECT_EQ(LastWrite(28) & c.mask, c.bits) << c.id << " " << c.value;
        EXPECT_EQ(Get(c.id, c.c), c.readBack) << c.id << " " << c.value;
    }
    EXPECT_EQ(Get(CP_EXTERNAL_OUT_MODE, 2), -1);
    // This setting is bit 28 of the camera control word, register 8, and not part of register 28.
    EXPECT_EQ(Set(CP_RANDOM_RESET_TRIGGER, 1), 1);
    EXPECT_EQ(LastWrite(8) & (1u << 28), 1u << 28);
    EXPECT_EQ(Get(CP_RANDOM_RESET_TRIGGER), 1);
}

TEST_F(Properties, ColourBalanceTakesUserBytesUpTo63) {
    Start();
    // The top byte selects the balance and the three below it are the colour values; selection 0
    // is what the camera starts with.
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x161023);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x2401020), 1);  // 64 is refused: the stored bytes stay
    // The call still answers 1, so only the read-back shows the refusal: the selection has become
    // 2, with 0x10 in all three bytes.
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x2101010);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x2201020), 1);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x2201020);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x1000000), 1);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x10E1031);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0x3000000), -1);
    EXPECT_EQ(Set(CP_GAMMA_CORRECTION, 6), 1);
    EXPECT_EQ(Get(CP_GAMMA_CORRECTION), 6);
    EXPECT_EQ(Set(CP_GAMMA_CORRECTION, 7), -1);
}

TEST_F(Properties, MonochromeHeadWithoutSlaveInput) {
    TauBoardConfig c = Config(0, false);
    c.slaveCapable = false;
    Start(c);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Set(CP_COLOR_TEMPERATURE, 0), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 1), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(CP_DEFECT_CORRECTION), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Set(CP_DEFECT_CORRECTION, 1), DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(Get(CP_STATE_FLAGS), 0);
    EXPECT_EQ(Get(CP_ZOOM_MODE), DP_RESULT_UNSUPPORTED);
}

TEST_F(Properties, StoppedCameraRefusesSettersAndAnswersFromThePartition) {
    Start();
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 8), 1);
    ASSERT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(LastWrite(0), 6u);
    // Stopping changes where the answer comes from, not the live setting: 8 comes back once the
    // camera is live again.
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 0);  // the partition's copy
    for (int id : {int{CP_RECORD_RATE}, int{CP_SHUTTER_SPEED}, int{CP_TRIGGER_MODE}, int{CP_GAIN_LEVEL},
                   int{CP_GAMMA_CORRECTION}, int{CP_COLOR_TEMPERATURE}, int{CP_EXTERNAL_OUT_MODE},
                   int{CP_SENSOR_BITSHIFT}, int{CP_RANDOM_RESET_TRIGGER}, int{CP_GEOMETRIC_CONVERT},
                   int{CP_RESOLUTION}})
        EXPECT_EQ(Set(id, 1), -1) << id;
    EXPECT_EQ(Set(CP_CAMERA_MODE, 1), 1);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 8);
    EXPECT_EQ(Set(CP_GEOMETRIC_CONVERT, 32), -1);
}

TEST_F(Properties, ResolutionsOutsideTheFrameBufferAreRefused) {
    Start();
    // The first two exceed 1280 x 1024 in one direction, the third and the last have a zero side,
    // and 645 fits but is still refused.
    for (uint32_t r : {1290u << 16 | 1024, 1280u << 16 | 1030, 0u << 16 | 64, 645u << 16 | 64, 640u << 16 | 0})
        EXPECT_EQ(Set(CP_RESOLUTION, static_cast<int>(r)), -1) << std::hex << r;
    EXPECT_EQ(Set(CP_RESOLUTION, static_cast<int>(640u << 16 | 512)), 1);
    EXPECT_EQ(Get(CP_RESOLUTION_WIDTH), 640);
    EXPECT_EQ(Get(CP_RESOLUTION_HEIGHT), 512);
    EXPECT_EQ(Get(CP_MAX_FRAME), 48 * 256);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    // Conversion 1 swaps the sides for the caller only. The 256 x 640 set next is 640 wide and 256
    // high on the sensor, and register 12 gets just that, height above width.
    EXPECT_EQ(Get(CP_RESOLUTION), static_cast<int>(512u << 16 | 640));
    EXPECT_EQ(Set(CP_RESOLUTION, static_cast<int>(256u << 16 | 640)), 1);
    EXPECT_EQ(LastWrite(12), 256u << 16 | 640);
}

TEST_F(Properties, ListsFollowTheRateClassAndTheCurrentRate) {
    TauBoardConfig c = Config();
    c.maxRateType = 1;
    Start(c);
    EXPECT_EQ(List(DP_GET_RECORD_RATE_LIST), (std::vector<int32_t>{60, 125, 250, 500, 1000, 2000, 4000}));
    // The list starts at the current rate, 500 here; at 4000, further down, the six speeds from
    // 4000 to 128000 are left.
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST),
              (std::vector<int32_t>{500, 1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000}));
    EXPECT_EQ(List(DP_GET_RESOLUTION_LIST).size(), 15u);
    EXPECT_EQ(List(DP_GET_TRIGGER_MODE_LIST).size(), 12u);
    EXPECT_EQ(List(DP_GET_GAIN_LEVEL_LIST), (std::vector<int32_t>{0, 2, 3, 4}));
    EXPECT_EQ(List(DP_GET_GAMMA_LIST), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(Set(CP_RECORD_RATE, 4000), 1);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 1), 1);
    const auto resolutions = List(DP_GET_RESOLUTION_LIST);
    ASSERT_EQ(resolutions.size(), 9u);
    // The caller sees 128 x 640 for a sensor frame of 640 x 128, because conversion 1 applies to
    // the list too.
    EXPECT_EQ(resolutions[0], static_cast<int32_t>(128u << 16 | 640));
    EXPECT_EQ(List(DP_GET_SHUTTER_SPEED_LIST).size(), 6u);
}

}  // namespace
}  // namespace tau_test
