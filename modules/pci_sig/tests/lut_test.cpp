// QloxPciC's tone tables seen in the frames it hands back: the preset LUT
// modes, the user block with brightness, contrast and gamma, the colour
// balance of a colour head, the LUT messages and the user block kept
// across a restart.
#include <cstring>
#include <vector>

#include "driver_api/lut_params.h"
#include "modules/pci_sig/tests/frame_fixture.h"

namespace {

using namespace sig_test;

constexpr uint16_t kLevels[] = {0, 4, 64, 510, 512, 600, 1023};
constexpr size_t kCount = std::size(kLevels);

LutParams Neutral() { return LutParams{{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}}; }

class SigTones : public SigFrames {
protected:
    // The levels in the first row of a monochrome frame, then the 8-bit
    // and 16-bit outputs of those pixels.
    void ShowLevels() {
        std::vector<uint16_t> image(kW * kH, 0);
        for (size_t i = 0; i < kCount; ++i) image[At(static_cast<uint32_t>(i), 0)] = kLevels[i];
        Image(image);
    }
    std::vector<int> Out8() {
        const auto f = Frame8();
        return {f.begin(), f.begin() + kCount};
    }
    std::vector<int> Out16() {
        const auto f = Frame16();
        std::vector<int> levels;
        for (size_t i = 0; i < kCount; ++i) levels.push_back(f[i] >> 6);
        return levels;
    }
    int SetUser(int code, const LutParams& p) { return Call(DP_SET_LUT_PARAM, 1, code, P(&p)); }
};

TEST_F(SigTones, LutModesChangeTheFrames) {
    Start(120);
    ShowLevels();
    struct Case {
        int code;
        std::vector<int> out8;   // levels 0, 4, 64, 510, 512, 600, 1023
        std::vector<int> out16;  // 10-bit results
    } cases[] = {
        {0, {0, 1, 16, 127, 128, 150, 255}, {0, 4, 64, 510, 512, 600, 1023}},
        {1, {0, 5, 37, 157, 157, 176, 255}, {0, 21, 147, 628, 630, 704, 1023}},  // gamma 0.7: halves round up
        {2, {0, 2, 32, 255, 255, 255, 255}, {0, 8, 128, 1020, 1023, 1023, 1023}},
        {3, {0, 4, 64, 255, 255, 255, 255}, {0, 16, 256, 1023, 1023, 1023, 1023}},
        {4, {255, 254, 239, 127, 127, 105, 0}, {1023, 1019, 959, 513, 511, 423, 0}},  // negative
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Set(CP_LUT_MODE, c.code), 1) << c.code;
        EXPECT_EQ(Get(CP_LUT_MODE), c.code);
        EXPECT_EQ(Out8(), c.out8) << "mode " << c.code;
        EXPECT_EQ(Out16(), c.out16) << "mode " << c.code;
    }
    // A code that names no mode changes nothing.
    for (int bad : {5, 8, 10, -1}) EXPECT_EQ(Set(CP_LUT_MODE, bad), -1) << bad;
    EXPECT_EQ(Get(CP_LUT_MODE), 4);
    EXPECT_EQ(Out8()[0], 255);
}

TEST_F(SigTones, TheUserBlockShapesTheTables) {
    Start(120);
    ShowLevels();
    struct Case {
        const char* what;
        LutParams params;
        std::vector<int> out8;
        std::vector<int> out16;
    } cases[] = {
        {"brightness 100",
         {{100, 100, 100}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
         {25, 26, 41, 152, 153, 175, 255},
         {100, 104, 164, 610, 612, 700, 1023}},
        {"contrast 256: factor 2",
         {{0, 0, 0}, {256, 256, 256}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
         {0, 0, 0, 127, 128, 172, 255},
         {0, 0, 0, 508, 512, 688, 1023}},
        {"contrast -256: factor 0.5",
         {{0, 0, 0}, {-256, -256, -256}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},
         {64, 64, 72, 127, 128, 139, 191},
         {256, 258, 288, 511, 512, 556, 767}},
        {"gamma 2",
         {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
         {0, 0, 1, 64, 64, 88, 255},
         {0, 0, 4, 254, 256, 352, 1023}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(SetUser(9, c.params), 1) << c.what;
        EXPECT_EQ(Get(CP_LUT_MODE), 9) << c.what;
        EXPECT_EQ(Out8(), c.out8) << c.what;
        EXPECT_EQ(Out16(), c.out16) << c.what;
        LutParams back{};
        ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, P(&back)), 1);
        EXPECT_EQ(std::memcmp(&back, &c.params, sizeof back), 0) << c.what;
    }
}

TEST_F(SigTones, NeutralAndComputedTablesLeaveTheStoredMode) {
    Start(120);
    ShowLevels();
    ASSERT_EQ(Set(CP_LUT_MODE, 4), 1);
    // Neutral tables for now; reading the mode brings the negative back.
    EXPECT_EQ(SetUser(-1, Neutral()), 1);
    EXPECT_EQ(Out8()[0], 0);
    EXPECT_EQ(Get(CP_LUT_MODE), 4);
    EXPECT_EQ(Out8()[0], 255);
    // A computed preset shows without becoming the mode.
    EXPECT_EQ(Call(DP_CALC_LUT, 1, 2), 1);
    EXPECT_EQ(Out8()[3], 255);
    EXPECT_EQ(Get(CP_LUT_MODE), 4);
    EXPECT_EQ(Call(DP_CALC_LUT, 1, 9), -1) << "the user code is not an index";
    // A code that names no mode still stores the block.
    LutParams bright = Neutral();
    bright.brightness[0] = 40;
    EXPECT_EQ(SetUser(5, bright), -1);
    LutParams back{};
    ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, P(&back)), 1);
    EXPECT_EQ(back.brightness[0], 40);
    EXPECT_EQ(Get(CP_LUT_MODE), 4);
    EXPECT_EQ(Out8()[0], 255);
}

TEST_F(SigTones, GetLutReadsTheChannelTables) {
    Start(120, true);
    // User colour balance: red x2.0, green and blue x1.0.
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 2 << 24 | 32 << 16 | 16 << 8 | 16), 1);
    std::vector<uint16_t> red(1024), green(1024);
    ASSERT_EQ(Call(DP_GET_LUT, 1, 7, 0, P(red.data())), 1);
    ASSERT_EQ(Call(DP_GET_LUT, 1, 7, 1, P(green.data())), 1);
    EXPECT_EQ(red[256], 512 << 6);
    EXPECT_EQ(red[512], 1023 << 6);
    EXPECT_EQ(green[512], 512 << 6);
    for (int bad : {-1, 3}) EXPECT_EQ(Call(DP_GET_LUT, 1, 0, bad, P(red.data())), -1) << bad;
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, 0, 0), -1);
    // A grey picture comes out red-tinted.
    Image(std::vector<uint16_t>(kW * kH, 512));
    const auto out = Frame8();
    EXPECT_EQ(out[3 * At(4, 4) + 2], 255);
    EXPECT_EQ(out[3 * At(4, 4) + 1], 128);
    EXPECT_EQ(out[3 * At(4, 4) + 0], 128);
    // A closed camera has no tables to hand out.
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, 0, P(red.data())), -1);
    EXPECT_EQ(Call(DP_CALC_LUT, 1, 0), -1);
}

TEST_F(SigTones, SensorBitShiftIsBounded) {
    Start(120);
    for (int bad : {3, -1}) EXPECT_EQ(Set(CP_SENSOR_BITSHIFT, bad), -1) << bad;
    EXPECT_EQ(Get(CP_SENSOR_BITSHIFT), 0);
    EXPECT_EQ(Set(CP_SENSOR_BITSHIFT, 2), 1);
    EXPECT_EQ(Get(CP_SENSOR_BITSHIFT), 2);
}

TEST_F(SigTones, TheUserBlockSurvivesARestart) {
    Start(120);
    LutParams p = Neutral();
    for (int c = 0; c < 3; ++c) {
        p.brightness[c] = 100;
        p.contrast[c] = 256;
    }
    ASSERT_EQ(SetUser(9, p), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    Load();
    Quiet();
    ShowLevels();
    EXPECT_EQ(Get(CP_LUT_MODE), 9);
    // (X + 100 - 512) x 2 + 512 at level 600: 888.
    EXPECT_EQ(Out16()[5], 888);
}

}  // namespace
