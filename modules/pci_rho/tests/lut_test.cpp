// QloxPciB's tone tables through DriverProc: the LUT messages and the LUT
// mode and bit-shift properties round trip, and frames read from the
// simulated board come out through the tables of the selected mode.
#include <cstring>
#include <vector>

#include "driver_api/lut_params.h"
#include "modules/pci_rho/tests/rho_fixture.h"

namespace {

using namespace rho_test;

constexpr uint32_t kLutSide = 512;
constexpr size_t kLutPixels = size_t{kLutSide} * kLutSide;

// Every level once in the first two rows: pixel (x, y) has level
// (512 y + x) mod 1024.
uint16_t Ramp(uint32_t x, uint32_t y) { return static_cast<uint16_t>((y * kLutSide + x) & 1023); }

LutParams Neutral() {
    LutParams p{};
    for (int c = 0; c < 3; ++c) p.gain[c] = p.gamma[c] = 1.0f;
    return p;
}

class RhoLut : public QloxPciB {
protected:
    std::vector<uint16_t> Table(int channel, intptr_t a = 0) {
        std::vector<uint16_t> t(1024, 0xBEEF);
        EXPECT_EQ(Call(DP_GET_LUT, 1, a, channel, P(t.data())), 1);
        return t;
    }
    std::vector<uint8_t> Frame(int msg, size_t elementBytes) {
        std::vector<uint8_t> out(kLutPixels * elementBytes);
        EXPECT_EQ(Call(msg, 1, 1, 0, P(out.data())), 1);
        return out;
    }
};

uint16_t LutWord(const std::vector<uint8_t>& b, size_t i) {
    uint16_t w;
    std::memcpy(&w, b.data() + 2 * i, 2);
    return w;
}

TEST_F(RhoLut, MessagesAndPropertiesRoundTrip) {
    Plug(Config(1, false));
    Load();
    // Open: mode 0, neutral tables, neutral user block.
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_LUT_MODE), 0);
    for (int ch = 0; ch < 3; ++ch) {
        const auto t = Table(ch);
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(t[static_cast<size_t>(i)], i << 6) << "channel " << ch;
    }
    LutParams got{};
    ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, P(&got)), 1);
    const LutParams neutral = Neutral();
    EXPECT_EQ(std::memcmp(&got, &neutral, sizeof got), 0);

    // A user block with brightness on green only, selected by code 9.
    LutParams user = Neutral();
    user.brightness[1] = 100;
    user.gamma[2] = 0.5f;
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, 9, P(&user)), 1);
    ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, P(&got)), 1);
    EXPECT_EQ(std::memcmp(&got, &user, sizeof got), 0);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_LUT_MODE), 9);
    // Channel 1 is green whatever a holds.
    EXPECT_EQ(Table(1, 7)[0], 100 << 6);
    EXPECT_EQ(Table(0)[0], 0);
    EXPECT_EQ(Table(2)[256], 512 << 6) << "gamma 0.5: 1023 * sqrt(256 / 1023) = 511.7, rounded";

    // An unknown mode code: -1, yet the block is stored; mode and tables stay.
    LutParams other = Neutral();
    other.brightness[0] = 40;
    EXPECT_EQ(Call(DP_SET_LUT_PARAM, 1, 5, P(&other)), -1);
    ASSERT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, P(&got)), 1);
    EXPECT_EQ(got.brightness[0], 40);
    EXPECT_EQ(Table(1)[0], 100 << 6);

    // -1 and DP_CALC_LUT show other tables without changing the mode; a read
    // of the mode brings the stored mode's tables back.
    EXPECT_EQ(Call(DP_SET_LUT_PARAM, 1, -1, P(&other)), 1);
    EXPECT_EQ(Table(1)[0], 0);
    EXPECT_EQ(Call(DP_CALC_LUT, 1, 4), 1);
    EXPECT_EQ(Table(0)[0], 1023 << 6);
    EXPECT_EQ(Call(DP_CALC_LUT, 1, 9), -1) << "no block has index 9";
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_LUT_MODE), 9);
    EXPECT_EQ(Table(0)[0], 40 << 6) << "the user block as it now is";

    // Mode codes: a set answers the camera's number, a bad code changes nothing.
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_LUT_MODE, 2), 1);
    EXPECT_EQ(Table(2)[100], 200 << 6);
    for (int code : {5, 6, 10, -1}) EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_LUT_MODE, code), -1) << code;
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_LUT_MODE), 2);

    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_SENSOR_BITSHIFT, 3), -1);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_SENSOR_BITSHIFT, -1), -1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_SENSOR_BITSHIFT), 0);
    EXPECT_EQ(Call(DP_SET_PROPERTY, 1, CP_SENSOR_BITSHIFT, 2), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_SENSOR_BITSHIFT), 2);

    // Bad channels and missing buffers are refused.
    std::vector<uint16_t> t(1024);
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, 3, P(t.data())), -1);
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, -1, P(t.data())), -1);
    EXPECT_EQ(Call(DP_GET_LUT, 1, 0, 0, 0), -1);
    EXPECT_EQ(Call(DP_GET_LUT_PARAM, 1, 0, 0), -1);
    EXPECT_EQ(Call(DP_SET_LUT_PARAM, 1, 9, 0), -1);

    // The tables stay readable once the camera is closed.
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(Table(2)[100], 200 << 6);
}

TEST_F(RhoLut, FramesComeOutThroughTheSelectedTables) {
    // (mode code, level, 8-bit element, 10-bit level of the 16-bit element)
    struct Case {
        int mode, level, eight, ten;
    } cases[] = {
        {0, 0, 0, 0},        {0, 4, 1, 4},       {0, 64, 16, 64},   {0, 512, 128, 512}, {0, 1023, 255, 1023},
        {4, 0, 255, 1023},   {4, 4, 254, 1019},  {4, 64, 239, 959}, {4, 512, 127, 511}, {4, 1023, 0, 0},
        {2, 100, 50, 200},   {2, 510, 255, 1020}, {2, 700, 255, 1023},
        {1, 4, 5, 21},       {1, 512, 157, 630},
    };
    Plug(Config(1, false));
    Load();
    RecordFrame(0, Ramp);
    for (int mode : {0, 1, 2, 4}) {
        ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_LUT_MODE, mode), 1);
        const auto eight = Frame(DP_TRANSFER_FRAME, 1);
        const auto sixteen = Frame(DP_TRANSFER_16BIT_FRAME, 2);
        for (const Case& c : cases) {
            if (c.mode != mode) continue;
            for (size_t at : {size_t(c.level), size_t(c.level) + 1024})  // rows 0-1 and rows 2-3
            {
                EXPECT_EQ(eight[at], c.eight) << "mode " << mode << ", level " << c.level;
                EXPECT_EQ(LutWord(sixteen, at), c.ten << 6) << "mode " << mode << ", level " << c.level;
            }
        }
    }
    // The bit shift raises the 8-bit output's index (300 << 2 is beyond
    // 1023) but not the 16-bit one.
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_LUT_MODE, 0), 1);
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_SENSOR_BITSHIFT, 2), 1);
    EXPECT_EQ(Frame(DP_TRANSFER_FRAME, 1)[300], 255);
    EXPECT_EQ(LutWord(Frame(DP_TRANSFER_16BIT_FRAME, 2), 300), 300 << 6);
    EXPECT_EQ(Frame(DP_TRANSFER_FRAME, 1)[100], 100);  // 400 / 4
}

TEST_F(RhoLut, ColourFramesGoThroughAllThreeTablesWithTheHeadsBalance) {
    // The head's first colour preset is the balance at open: red x1.5,
    // blue x1.25.
    RhoBoardConfig config = Config(1, true);
    config.headInformation.preset0 = {24, 16, 20};
    Plug(config);
    Load();
    const auto atOpen = Table(0);
    EXPECT_EQ(atOpen[512], 768 << 6) << "the balance is in the tables from the open on";
    RecordFrame(0, [](uint32_t, uint32_t) -> uint16_t { return 512; });
    // Brightness on red, the negative image on blue, green neutral.
    LutParams user = Neutral();
    user.brightness[0] = 200;
    user.extra[2] = 1;
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, 9, P(&user)), 1);
    const auto eight = Frame(DP_TRANSFER_FRAME, 3);
    const auto sixteen = Frame(DP_TRANSFER_16BIT_FRAME, 6);
    for (size_t pixel : {size_t{0}, size_t{513}, kLutPixels - 1}) {
        EXPECT_EQ(eight[3 * pixel], 95) << "blue, negative: 255 - 640 / 4";
        EXPECT_EQ(eight[3 * pixel + 1], 128) << "green";
        EXPECT_EQ(eight[3 * pixel + 2], 242) << "red, (768 + 200) / 4";
        EXPECT_EQ(LutWord(sixteen, 3 * pixel), 383 << 6);
        EXPECT_EQ(LutWord(sixteen, 3 * pixel + 1), 512 << 6);
        EXPECT_EQ(LutWord(sixteen, 3 * pixel + 2), 968 << 6);
    }
}

// The head's own balance (its first preset: red x1.25, blue x1.5, the
// default at open) turns what its colour sensor reads of the grey scene
// into a grey picture: no channel stands out.
TEST_F(RhoLut, TheHeadsGreySceneIsGreyInItsOwnBalance) {
    Plug(Config(1, true));
    Load();
    std::vector<uint8_t> live(kPixels * 3);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(live.data())), 1);
    double sum[3] = {};  // blue, green, red
    for (size_t i = 0; i < live.size(); ++i) sum[i % 3] += live[i];
    const double blue = sum[0] / kPixels, green = sum[1] / kPixels, red = sum[2] / kPixels;
    EXPECT_GT(green, 100.0) << "a mid-grey scene";
    EXPECT_NEAR(red, green, 1.5);
    EXPECT_NEAR(blue, green, 1.5);
}

}  // namespace
