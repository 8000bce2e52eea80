// Frames through QloxPciC: hand-worked pixels of the gain step (offset,
// gain tables, unity factors, line lag), defect correction, orientation,
// the raw dump, the colour converter and the calibration messages.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "modules/pci_sig/tests/frame_fixture.h"

namespace {

using namespace sig_test;

// Each case sends one lit pixel through the gain step and reads it as 8 and 16 bits. The result is
// sample x gain / 512 on a 10-bit scale: head unity 768 turns 600 into 900, which is 225 after >>
// 2 and 900 << 6 in the 16-bit frame. With 712 the product is 834.375, cut to 834.
TEST_F(SigFrames, GainStepByHand) {
    struct Case {
        uint16_t headValue;
        int flags;
        int pixelGain;
        uint16_t offset, userGain, sample;
        int byte8;
        int word16;
    } cases[] = {
        {120, 0, 0, 0, 0, 600, 150, 600 << 6},                // unity 512: the sample itself
        {120, 8, 0, 0, 0, 600, 225, 900 << 6},                // head unity 768
        {50, 8, 0, 0, 0, 600, 208, 834 << 6},                 // head value below 100: 712
        {120, 1, 0, 0, 0, 600, 225, 900 << 6},                // default table: the unity 768
        {120, 1, 1, 0, 1024, 600, 255, 1023 << 6},            // user table 2.0, cut at 1023
        {120, 1, 1, 0, 256, 600, 75, 300 << 6},               // user table 0.5
        {120, 2, 0, 100, 0, 600, 125, 500 << 6},              // offset subtraction
        {120, 2, 0, 700, 0, 600, 0, 0},                       // below zero: 0
        {50, 3, 1, 100, 1024, 600, 250, 1000 << 6},           // offset, then gain 2.0
    };
    for (const Case& c : cases) {
        Start(c.headValue);
        std::vector<uint16_t> table(kTable, 0);
        // The tables cover the whole sensor while the image holds only the window, so the same
        // pixel has two indexes: Sensor(3, 2) is (504 + 2) x 1024 + 448 + 3, At(3, 2) is 2 x 128 +
        // 3.
        table[Sensor(3, 2)] = c.offset;
        ASSERT_EQ(Call(DP_SET_SHADING_DEFAULT, 1, P(table.data())), 1);
        if (c.userGain) {
            // A fill of 512 is gain 1.0, so only the tested pixel is scaled by the user table.
            std::fill(table.begin(), table.end(), uint16_t{512});
            table[Sensor(3, 2)] = c.userGain;
            ASSERT_EQ(Call(DP_SET_PIXEL_GAIN_PARAM, 1, P(table.data())), 1);
        }
        ASSERT_EQ(Set(CP_DEBUG_FLAGS, c.flags), 1);
        // This property answers with the value set, so 0 is the expected answer when the user
        // table is off.
        ASSERT_EQ(Set(CP_PIXEL_GAIN, c.pixelGain), c.pixelGain);
        std::vector<uint16_t> image(kW * kH, 0);
        image[At(3, 2)] = c.sample;
        Image(image);
        EXPECT_EQ(Frame8()[At(3, 2)], c.byte8) << "flags " << c.flags << " head " << c.headValue;
        EXPECT_EQ(Frame16()[At(3, 2)], c.word16) << "flags " << c.flags << " head " << c.headValue;
        // Start plugs a new board each time, so the fixture is rebuilt to keep boards, tables and
        // switches of one case out of the next.
        TearDown();
        SetUp();
    }
}

// With only flag 4 set, each pixel from column 32 on moves by 1/32 of its difference from the
// pixel 32 columns before it in the same line.
TEST_F(SigFrames, LineLagCorrection) {
    Start(120);
    ASSERT_EQ(Set(CP_DEBUG_FLAGS, 4), 1);
    std::vector<uint16_t> image(kW * kH, 100);
    image[At(40, 0)] = 500;   // 500 + (500 - 100) >> 5 = 512
    image[At(41, 0)] = 1023;  // at the top: kept
    image[At(5, 1)] = 300;    // the first 32 columns are kept
    // -260 >> 5 rounds down to -9; a division would give -8 and a result of 32.
    image[At(37, 1)] = 40;    // 40 + (40 - 300) >> 5 = 31 (arithmetic shift)
    Image(image);
    const auto out = Frame16();
    EXPECT_EQ(out[At(40, 0)], 512 << 6);
    EXPECT_EQ(out[At(41, 0)], 1023 << 6);
    EXPECT_EQ(out[At(5, 1)], 300 << 6);
    EXPECT_EQ(out[At(37, 1)], 31 << 6);
    // -400 >> 5 is -13, so the expected value is 87.
    EXPECT_EQ(out[At(72, 0)], (100 + ((100 - 500) >> 5)) << 6) << "the neighbour 32 columns back";
}

TEST_F(SigFrames, DefectAtTheWindowEdgeTakesTheNeighboursInside) {
    Start(120);
    std::vector<uint16_t> image(kW * kH, 0);
    // The defect at column 0 has no left neighbour in the window, so the mean is over three
    // pixels, 400, 200 and 600. The diagonals are 0 and would pull the result down if they were
    // counted.
    image[At(1, 5)] = 400;
    image[At(0, 4)] = 200;
    image[At(0, 6)] = 600;
    image[At(0, 5)] = 1000;
    Image(image);
    // Defect words hold sensor coordinates with x in the low half and y in the high half, the
    // reverse of a window position.
    const uint32_t defect = kX0 | (kY0 + 5) << 16;
    ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 1, P(&defect)), 1);
    // Quiet switched the correction off, so this also shows that sending a list switches it on.
    // With it off again the pixel's own 1000 >> 2 = 250 comes back.
    EXPECT_EQ(Frame8()[At(0, 5)], (100 + 50 + 150) / 3);
    ASSERT_EQ(Set(CP_DEFECT_CORRECTION, 0), 1);
    EXPECT_EQ(Frame8()[At(0, 5)], 250);
}

TEST_F(SigFrames, OrientationAndRawDump) {
    Start(120);
    std::vector<uint16_t> image(kW * kH);
    // The 2048 pixels count up to 1023 twice, so the first is 0 and the last 1023. A half turn
    // therefore puts 255 at the start, where an unturned frame has 0.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint16_t>(i % 1024);
    Image(image);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 2), 1);
    auto out = Frame8();
    EXPECT_EQ(out[0], image.back() >> 2) << "turned 180 degrees";
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 3), 1);
    out = Frame8();
    // Frame8 also expects the call to return 1, so an unknown orientation is not reported as a
    // failure.
    EXPECT_EQ(out[0], 0xEE) << "an unknown orientation leaves the buffer as it was";
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 0), 1);

    ASSERT_EQ(Call(kSetRawOutput, 1, 1), 1);
    out = Frame8();
    // Pixel 1279, the last of the ten lines, holds 1279 - 1024 = 255 and reads as 63.
    EXPECT_EQ(out[kW * 10 - 1], image[kW * 10 - 1] >> 2);
    EXPECT_EQ(out[kW * 10], 0xEE) << "ten lines only";
    ASSERT_EQ(Call(kSetRawOutput, 1, 0), 1);
    EXPECT_EQ(Frame8(true)[At(5, 0)], 5 >> 2);
    EXPECT_EQ(Frame16(true)[At(5, 0)], 5 << 6);
}

TEST_F(SigFrames, ColourHeadDemosaicsRedFirst) {
    Start(120, true);
    std::vector<uint16_t> image(kW * kH, 0);
    for (uint32_t y = 0; y < kH; y += 2)
        for (uint32_t x = 0; x < kW; x += 2) image[At(x, y)] = 800;  // red sites
    Image(image);
    auto out = Frame8();
    // Colour frames hold blue, green and red in that order, so + 2 is red. The full 800 >> 2 = 200
    // is expected here and also at 3, 3, whose four diagonal neighbours are all red sites.
    EXPECT_EQ(out[3 * At(2, 2) + 2], 200) << "red at a red site";
    EXPECT_EQ(out[3 * At(2, 2) + 1], 0);
    EXPECT_EQ(out[3 * At(2, 2) + 0], 0);
    EXPECT_EQ(out[3 * At(3, 3) + 2], 200) << "red at a blue site: the diagonal mean";
    // The colour matrix on a grey picture.
    std::fill(image.begin(), image.end(), uint16_t{400});
    Image(image);
    ASSERT_EQ(Set(CP_COLOR_MATRIX_ENABLE, 1), 1);
    out = Frame8();
    // The grey 400 reaches the matrix as 100. The red and blue rows add up to 256 and keep 100;
    // the green row adds up to 255 and gives 99.
    EXPECT_EQ(out[3 * At(4, 4) + 2], (519 * 100 - 168 * 100 - 95 * 100) >> 8);
    EXPECT_EQ(out[3 * At(4, 4) + 1], (447 * 100 - 101 * 100 - 91 * 100) >> 8);
    EXPECT_EQ(out[3 * At(4, 4) + 0], (656 * 100 - 65 * 100 - 335 * 100) >> 8);
}

TEST_F(SigFrames, AFailedMemoryReadLeavesTheBufferAlone) {
    Start(120);
    Board().StallMemoryReads(true);
    std::vector<uint8_t> out(kW * kH, 0xEE);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(out.data())), -1);
    EXPECT_EQ(out[0], 0xEE);
    // The memory stall is lifted first, so the second failure comes from the DMA alone.
    Board().StallMemoryReads(false);
    Board().StallDma(true);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(out.data())), -1);
}

TEST_F(SigFrames, CalibrationFilesAreWrittenAndReadBack) {
    SigBoardConfig config = Config(0);
    config.head.modelCode = 0x1234;
    config.head.identity1 = 0x0005;
    config.head.identity2 = 0x0067;
    Plug(config);
    Load();
    std::vector<uint16_t> table(kTable);
    // The products wrap at 16 bits, which gives a varied pattern; entry 1 is 7, the value looked
    // for in bytes 2 and 3 of the file.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(i * 7);
    EXPECT_EQ(Call(DP_SET_SHADING_DEFAULT, 1, P(table.data())), 1);
    EXPECT_EQ(Call(DP_SET_PIXEL_GAIN_DEFAULT, 1, P(table.data())), 1);
    // The file name carries the model code and both identity words as four hex digits each, so the
    // values set above must match it.
    const auto shading = WorkFolder() / "shadingdata_sigpci_1234_0005_0067.gdf";
    const auto gain = WorkFolder() / "PixelGainData_Default_SigPCI_1234_0005_0067.gdf";
    ASSERT_TRUE(std::filesystem::exists(shading));
    EXPECT_EQ(std::filesystem::file_size(shading), 2u * kTable);
    EXPECT_EQ(std::filesystem::file_size(gain), 2u * kTable);
    std::ifstream in(shading, std::ios::binary);
    uint8_t bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), 4);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 7) << "little-endian, row after row";

    // A new run reads both back at open.
    Unload();
    Load();
    std::vector<uint16_t> back(kTable, 0);
    EXPECT_EQ(Call(DP_GET_SHADING_PARAM, 1, P(back.data())), 1);
    EXPECT_EQ(back, table);
    EXPECT_EQ(Get(CP_SHADING_MODE), 1);
    // A short file does not replace the table; a missing one turns subtraction off.
    std::filesystem::resize_file(shading, 100);
    // Setting mode 5 goes back to the file: the cut one leaves the table from the last load in
    // place, and after its removal the mode reads 0.
    EXPECT_EQ(Set(CP_SHADING_MODE, 5), 1);
    EXPECT_EQ(Call(DP_GET_SHADING_PARAM, 1, P(back.data())), 1);
    EXPECT_EQ(back, table);
    std::filesystem::remove(shading);
    EXPECT_EQ(Set(CP_SHADING_MODE, 5), 1);
    EXPECT_EQ(Get(CP_SHADING_MODE), 0);
}

TEST_F(SigFrames, UserGainFromAFlatImage) {
    Start(120);  // unity 768
    std::vector<uint16_t> image(kTable, 0);
    // The input is a 16-bit frame packed at the window's size from the start of the buffer, while
    // the result fills the same buffer as a whole sensor table. That is why At is used going in
    // and Sensor coming out.
    for (size_t i = 0; i < size_t{kW} * kH; ++i) image[i] = 512 << 6 >> 6 << 6;  // reference level bin 512
    image[At(3, 2)] = 256 << 6;   // half the reference: 2 x 768, cut at 1023
    image[At(4, 2)] = 1000 << 6;  // brighter: never below unity
    std::vector<uint16_t> table = image;
    EXPECT_EQ(Call(DP_CREATE_PIXEL_GAIN, 1, P(table.data())), 1);
    EXPECT_EQ(table[Sensor(0, 0)], 768) << "a uniformly lit pixel";
    // 512 / 256 x 768 is 1536, over the 10-bit limit. The bright pixel would get 512 / 1000 x 768
    // = 393 and is raised to 768.
    EXPECT_EQ(table[Sensor(3, 2)], 1023);
    EXPECT_EQ(table[Sensor(4, 2)], 768);
    EXPECT_EQ(table[0], 768) << "outside the window";
    std::vector<uint16_t> user(kTable, 0);
    EXPECT_EQ(Call(DP_GET_PIXEL_GAIN_PARAM, 1, P(user.data())), 1);
    EXPECT_EQ(user, table);
    EXPECT_TRUE(std::filesystem::exists(WorkFolder() / "PixelGainData_User_SigPCI_1234_0005_0067.gdf"));
}

// A colour head as camera open leaves it (every correction it switches on,
// the colour matrix at its default) turns what its sensor reads of the
// simulated grey scene into a grey picture: no channel stands out.
TEST_F(QloxPciC, TheColourHeadsGreySceneIsGrey) {
    Plug(Config(0, true));
    Load();
    constexpr size_t kPixels = 1024 * 1024;
    std::vector<uint8_t> live(kPixels * 3);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(live.data())), 1);
    double sum[3] = {};  // blue, green, red
    for (size_t i = 0; i < live.size(); ++i) sum[i % 3] += live[i];
    const double blue = sum[0] / kPixels, green = sum[1] / kPixels, red = sum[2] / kPixels;
    // This floor is needed because an all-black frame would pass the two comparisons below.
    EXPECT_GT(green, 60.0) << "a mid-grey scene";
    EXPECT_NEAR(red, green, 2.0);
    EXPECT_NEAR(blue, green, 2.0);
}

}  // namespace
