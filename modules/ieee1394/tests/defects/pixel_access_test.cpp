// The pixel tools of DP_PIXEL_ACCESS through DriverProc: the read-out of
// one corrected pixel, the channel gains and the calibration sweep. The
// simulated camera's frames show pixel (x, y) = (x + y + seed) & 1023, with
// seed 0 for the live image.
#include "defect_fixture.h"

namespace qlox_test {
namespace {

// Kind 21 at 256 x 128: window (x, y) is sensor (x + 384, y + 448).
constexpr uint32_t kOx = 384, kOy = 448;

TEST_F(DefectTest, MonochromeReadOutCorrectsDefectsWithTheirCrosstalkPartner) {
    AddCamera(21, 256, 128);
    Load();
    ReadFrame(256, 128);
    std::vector<uint32_t> entries = {Entry(10 + kOx, 20 + kOy)};
    ASSERT_EQ(SetDefects(entries, 1), 1);

    // The defect and its partner 32 columns to the right both take the mean
    // of the partner's neighbours (41, 20), (43, 20), (42, 19) and (42, 21).
    EXPECT_EQ(ReadOut(10, 20), 62);
    EXPECT_EQ(ReadOut(42, 20), 62);
    // Same row, neither the defect nor its partner: the plain value.
    EXPECT_EQ(ReadOut(11, 20), 31);
    EXPECT_EQ(ReadOut(74, 20), 94);
    EXPECT_EQ(ReadOut(10, 21), 31);

    // A listed neighbour of the defect leaves the partner's neighbour in
    // that direction out: the partner's right neighbour (63) is not taken.
    entries = {Entry(10 + kOx, 20 + kOy), Entry(11 + kOx, 20 + kOy)};
    ASSERT_EQ(SetDefects(entries, 2), 2);
    EXPECT_EQ(ReadOut(10, 20), (61 + 61 + 63) / 3);
}

TEST_F(DefectTest, DefectsNearTheRightEdgeAreIgnored) {
    AddCamera(21, 256, 128);
    Load();
    ReadFrame(256, 128);
    // Window column 223 = W - 33.
    std::vector<uint32_t> entries = {Entry(223 + kOx, 5 + kOy)};
    ASSERT_EQ(SetDefects(entries, 1), 1);
    EXPECT_EQ(ReadOut(223, 5), 228);
    EXPECT_EQ(ReadOut(255, 5), 260);
}

TEST_F(DefectTest, PartnerDarkerThanItsDarkLevelsReadsZero) {
    auto camera = AddCamera(21, 256, 128);
    // Dark level 511 around the partner (42, 20) of the defect (10, 20).
    for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        camera->Head().SetCalibrationValue(0, 42 + dx + kOx, 20 + dy + kOy, 0x1FF);
    camera->Head().SetCalibrationValue(0, 10 + kOx, 20 + kOy, 0x200);
    Load();
    ASSERT_EQ(DefectList(), (std::vector<uint32_t>{Entry(10 + kOx, 20 + kOy)}));
    ReadFrame(256, 128);
    EXPECT_EQ(ReadOut(42, 20), 0);
    EXPECT_EQ(ReadOut(10, 20), 0);
}

TEST_F(DefectTest, SmallSensorDefectTakesItsOwnNeighbours) {
    // Kind 23 at 256 x 128 on the 512 x 512 sensor: window at (128, 192).
    AddCamera(23, 256, 128, false, 112);
    Load();
    ReadFrame(256, 128);
    std::vector<uint32_t> entries = {Entry(0 + 128, 7 + 192)};
    ASSERT_EQ(SetDefects(entries, 1), 1);
    // Left of column 0 is outside: (8 + 6 + 8) / 3 from right, above, below.
    EXPECT_EQ(ReadOut(0, 7), (8 + 6 + 8) / 3);
    EXPECT_EQ(ReadOut(32, 7), 39) << "no crosstalk partner on this sensor";
}

TEST_F(DefectTest, ReadOutOutsideTheFrameGivesZero) {
    AddCamera(21, 256, 128);
    Load();
    EXPECT_EQ(ReadOut(3, 3), 0) << "no frame read yet";
    ReadFrame(256, 128);
    for (auto [x, y] : {std::pair{256, 0}, {0, 128}, {-1, 0}, {0, -1}}) EXPECT_EQ(ReadOut(x, y), 0) << x << "," << y;
}

TEST_F(DefectTest, ColourReadOutDemosaicsTheRawFrame) {
    AddCamera(20, 128, 64, true);
    Load();
    ReadFrame(128, 64, 0, 1);
    // Top row, even column: red is the pixel itself; green from left, right
    // and below; blue from the two diagonals below.
    const int x = 10;
    EXPECT_EQ(ReadOut(x, 0), x << 20 | ((x - 1) + (x + 1) + (x + 1)) / 3 << 10 | (x + x + 2) / 2);
    // Corner: one neighbour of each other colour.
    EXPECT_EQ(ReadOut(0, 0), 0 << 20 | 1 << 10 | 2);
}

TEST_F(DefectTest, ChromaModeSeparatesTheColoursOfInteriorPixels) {
    // Recorded frame 900 has seed 964: the pattern wraps to 0 where
    // x + y = 60. The green pixel (31, 28) sits on the last value before it.
    auto run = [&](uint32_t chroma) {
        AddCamera(20, 128, 64, true);
        StoreSettings(20, 215, {{"ChromaMode", chroma}});
        Load();
        ReadFrame(128, 64, 900, 1);
        const int value = ReadOut(31, 28);
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
        return value;
    };
    // Plain: G 1023 (x + y = 59), R and B the mean of 1022 and 0.
    EXPECT_EQ(run(0), 511 << 20 | 1023 << 10 | 511);
    // E = 3: R' = (3R - G) / 2 and B' likewise; G' = 3G - R - B = 2047
    // lies past the tone table's input range and takes its top entry.
    const int v = run(3);
    EXPECT_EQ(v >> 20, (3 * 511 - 1023) / 2);
    EXPECT_EQ(v & 0x3FF, (3 * 511 - 1023) / 2);
}

TEST_F(DefectTest, ChannelGainsAreKeptAndSentToTheCamera) {
    auto camera = AddCamera(21, 256, 128);
    Load();
    uint16_t gains[64];
    for (int i = 0; i < 64; ++i) gains[i] = static_cast<uint16_t>(700 + i);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, reinterpret_cast<intptr_t>(gains)), 1);
    uint16_t back[64] = {};
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 2, reinterpret_cast<intptr_t>(back)), 1);
    EXPECT_TRUE(std::equal(gains, gains + 64, back));

    camera->Head().ClearLog();
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 4), 1);
    auto sent = CommandsOf(*camera, 139);
    ASSERT_EQ(sent.size(), 64u);
    for (uint32_t i = 1; i <= 64; ++i) EXPECT_EQ(sent[i - 1], (HeadCommand{139, 699 + i, i}));
    EXPECT_EQ(camera->Head().ChannelGain(64), 763u);

    // The gains steer the read-out: 1024 = gain 2 for even rows, column 0.
    gains[0] = 1024;
    ASSERT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, reinterpret_cast<intptr_t>(gains)), 1);
    ReadFrame(256, 128);
    EXPECT_EQ(ReadOut(32, 10), 84);

    camera->Head().ClearLog();
    camera->Head().RejectCode(139, 1);
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 4), -1);
    EXPECT_EQ(CommandsOf(*camera, 139).size(), 1u) << "the first refusal ends the upload";

    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 1, 0), -1) << "no buffer";
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 9), -2) << "unknown sub-command";
}

TEST_F(DefectTest, CalibrationSweepOnlyOnKinds33And34) {
    auto camera = AddCamera(33, 256, 128);
    Load();
    camera->Head().ClearLog();
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 5), 1);
    auto sent = CommandsOf(*camera, 96);
    ASSERT_EQ(sent.size(), 1024u);
    for (uint32_t b = 0; b < 1024; ++b) ASSERT_EQ(sent[b].b, b);
    Unload();
    kdx::DeviceRegistry::Instance().Clear();

    auto other = AddCamera(21, 256, 128);
    Load();
    other->Head().ClearLog();
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 5), -1);
    EXPECT_TRUE(CommandsOf(*other, 96).empty());
}

TEST_F(DefectTest, MeasuringChannelLevelsTurnsThePixelGainOff) {
    auto camera = AddCamera(21, 256, 128);
    StoreSettings(21, 215, {{"PixelGain", 1}});
    // A table file so that the open keeps the switch on.
    std::vector<char> table(2 * 1024 * 1024, 0);
    std::ofstream("PixelGainData_RUR_001_1.gdf", std::ios::binary).write(table.data(), table.size());
    Load();
    camera->Head().ClearLog();
    uint16_t gains[64] = {};
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 3, reinterpret_cast<intptr_t>(gains)), 1);
    // The frame rises by one from column to column, so within each row
    // parity the last channel is the brightest and the gains fall towards
    // it: about 712 x 286 / 243 for channel 0 (the capture carries the
    // kind's default gain 712).
    for (int k = 1; k < 32; ++k) {
        EXPECT_LE(gains[k], gains[k - 1]) << k;
        EXPECT_LE(gains[32 + k], gains[32 + k - 1]) << k;
    }
    EXPECT_NEAR(gains[0], 838, 6);
    // A monochrome camera levels all 64 channels to the brightest, the last
    // channel of the odd rows (one row further down).
    EXPECT_EQ(gains[63], 712);
    EXPECT_GT(gains[31], 712);
    EXPECT_EQ(FrameCommands(*camera).size(), 1u) << "one live frame captured";
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(GetBinary32(CamKey(1), "PixelGain"), 0u);
}

}  // namespace
}  // namespace qlox_test
