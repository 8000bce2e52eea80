// QloxPciD frame read: live frames fetched by DMA through PCID2K and
// converted to monochrome (red table), colour (tables, then demosaic) and
// raw mosaic images in every orientation, with defect correction worked
// out by hand on single pixels.
#include <atomic>
#include <map>
#include <thread>

#include "tau_fixture.h"

namespace tau_test {
namespace {

using kdx::sim::TauColourSensorPixel;
using kdx::sim::TauSensorPixel;

constexpr uint32_t kW = 80, kH = 64;  // a small window: the sensor's centre
constexpr uint32_t kX0 = (1280 - kW) / 2, kY0 = (1024 - kH) / 2;

// The monochrome head's first-open red gain (22 sixteenths) with gamma 1.
uint8_t Gain22(uint8_t v) { return static_cast<uint8_t>(22u * v >= 4080 ? 255 : (22u * v) >> 4); }

class Frames : public QloxPciD {
protected:
    void Start(bool colour, uint32_t width = kW, uint32_t height = kH) {
        Plug(Config(0, colour));
        Load();
        width_ = width;
        height_ = height;
        colour_ = colour;
        ASSERT_EQ(Set(CP_RESOLUTION, static_cast<int>(width << 16 | height)), 1);
        if (colour) {
            ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x2101010), 1);  // identity tables
        }
    }
    // Sets a pixel by window position.
    void Pixel(uint32_t r, uint32_t c, uint8_t v) {
        Board().SetSensorPixel(X0() + c, Y0() + r, v);
        set_[{r, c}] = v;
    }
    uint8_t Raw(int64_t r, int64_t c) const {
        const auto it = set_.find({static_cast<uint32_t>(r), static_cast<uint32_t>(c)});
        if (it != set_.end()) return it->second;
        const uint32_t x = X0() + static_cast<uint32_t>(c), y = Y0() + static_cast<uint32_t>(r);
        return colour_ ? TauColourSensorPixel(x, y, 0) : TauSensorPixel(x, y, 0);
    }
    uint32_t X0() const { return (1280 - width_) / 2; }
    uint32_t Y0() const { return (1024 - height_) / 2; }
    std::vector<uint8_t> Read(bool raw, size_t bytesPerPixel, uint8_t fill = 0) {
        std::vector<uint8_t> image(size_t{width_} * height_ * bytesPerPixel, fill);
        EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, raw ? 1 : 0, P(image.data())), 1);
        return image;
    }
    void SetDefects(const std::vector<uint32_t>& defects) {
        ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, static_cast<intptr_t>(defects.size()), P(defects.data())),
                  static_cast<int>(defects.size()));
    }
    static uint32_t Sensor(uint32_t x, uint32_t y) { return x | y << 16; }

    uint32_t width_ = kW, height_ = kH;
    bool colour_ = false;
    std::map<std::pair<uint32_t, uint32_t>, uint8_t> set_;
};

// Where input pixel (r, c) of a W x H frame lands: output row, column and width.
struct Place {
    uint32_t row, col, width;
};
Place PlaceOf(int mode, uint32_t r, uint32_t c, uint32_t W, uint32_t H) {
    switch (mode) {
    case 1: case 28: return {c, H - 1 - r, H};
    case 2: case 24: return {H - 1 - r, W - 1 - c, W};
    case 4: case 25: return {W - 1 - c, r, H};
    case 8: case 18: return {r, W - 1 - c, W};
    case 10: case 16: return {H - 1 - r, c, W};
    case 9: case 20: return {c, r, H};
    case 12: case 17: return {W - 1 - c, H - 1 - r, H};
    default: return {r, c, W};
    }
}

TEST_F(Frames, MonochromeFramesGoThroughTheRedTableInEveryOrientation) {
    Start(false);
    Pixel(0, 0, 186);  // 22 x 186 = 4092: white before gamma
    Pixel(0, 1, 185);
    for (int mode : {0, 26, 1, 28, 2, 24, 4, 25, 8, 18, 10, 16, 9, 20, 12, 17}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, mode), 1);
        const auto image = Read(true, 1);  // raw is ignored by a monochrome head
        size_t wrong = 0;
        for (uint32_t r = 0; r < kH; ++r)
            for (uint32_t c = 0; c < kW; ++c) {
                const Place p = PlaceOf(mode, r, c, kW, kH);
                if (image[size_t{p.row} * p.width + p.col] != Gain22(Raw(r, c))) ++wrong;
            }
        EXPECT_EQ(wrong, 0u);
    }
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 0), 1);
    const auto image = Read(false, 1);
    EXPECT_EQ(image[0], 255);
    EXPECT_EQ(image[1], 254);
}

TEST_F(Frames, UnknownOrientationLeavesTheCallersBuffer) {
    Start(false);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 3), 1);
    const auto image = Read(false, 1, 0xAB);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xAB), static_cast<long>(image.size()));
}

TEST_F(Frames, ColourDemosaicTakesTheNeighboursInsideTheFrame) {
    Start(true);
    const auto image = Read(false, 3);
    auto px = [&](uint32_t r, uint32_t c) { return &image[(size_t{r} * kW + c) * 3]; };
    struct Case {
        uint32_t r, c;
        int b, g, red;
    };
    const Case cases[] = {
        {0, 0, Raw(1, 0), Raw(0, 0), Raw(0, 1)},
        {0, 1, (Raw(1, 0) + Raw(1, 2)) >> 1, (Raw(0, 0) + Raw(0, 2) + Raw(1, 1)) / 3, Raw(0, 1)},
        {0, 10, Raw(1, 10), Raw(0, 10), (Raw(0, 9) + Raw(0, 11)) >> 1},
        {1, 0, Raw(1, 0), (Raw(0, 0) + Raw(2, 0) + Raw(1, 1)) / 3, (Raw(0, 1) + Raw(2, 1)) >> 1},
        {5, 6, Raw(5, 6), (Raw(4, 6) + Raw(6, 6) + Raw(5, 5) + Raw(5, 7)) >> 2,
         (Raw(4, 5) + Raw(4, 7) + Raw(6, 5) + Raw(6, 7)) >> 2},
        {kH - 1, kW - 1, Raw(kH - 1, kW - 2), Raw(kH - 1, kW - 1), Raw(kH - 2, kW - 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(px(c.r, c.c)[0], c.b) << c.r << "," << c.c;
        EXPECT_EQ(px(c.r, c.c)[1], c.g) << c.r << "," << c.c;
        EXPECT_EQ(px(c.r, c.c)[2], c.red) << c.r << "," << c.c;
    }
    // Mirrored, every pixel (the top and bottom rows included) is the
    // unturned pixel of the other side.
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 8), 1);
    const auto mirrored = Read(false, 3);
    size_t wrong = 0;
    for (uint32_t r = 0; r < kH; ++r)
        for (uint32_t c = 0; c < kW; ++c)
            for (int k = 0; k < 3; ++k)
                if (mirrored[(size_t{r} * kW + c) * 3 + k] != image[(size_t{r} * kW + (kW - 1 - c)) * 3 + k]) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

// The colour balance changed on one thread while another reads live
// frames: every frame comes out whole in one balance or the other, never
// converted through tables that change under it.
TEST_F(Frames, ABalanceChangedWhileFramesAreReadGivesWholeFrames) {
    Start(true);
    const int balances[2] = {0x2101010, 0x2080808};  // unity, and half gains
    std::vector<uint8_t> pictures[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, balances[k]), 1);
        pictures[k] = Read(false, 3);
    }
    ASSERT_NE(pictures[0], pictures[1]);
    constexpr int kReads = 40;
    std::atomic<int> reads{0};
    int mixed = 0;
    std::thread reader([&] {
        std::vector<uint8_t> image(size_t{kW} * kH * 3);
        for (int i = 0; i < kReads; ++i) {
            Call(DP_TRANSFER_FRAME, 1, 0, 0, P(image.data()));
            if (image != pictures[0] && image != pictures[1]) ++mixed;
            ++reads;
            reads.notify_one();
        }
    });
    // One change of balance per frame read, so that the reader is never
    // starved by changes that go first.
    for (int k = 0, seen = 0; seen < kReads; k ^= 1) {
        Set(CP_COLOR_TEMPERATURE, balances[k]);
        reads.wait(seen);
        seen = reads.load();
    }
    reader.join();
    EXPECT_EQ(mixed, 0) << "frames of " << kReads << " converted through changing tables";
}

TEST_F(Frames, RawMosaicIsTurnedWithoutTables) {
    Start(true);
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0), 1);  // gains 22, 16, 35: not used for raw
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 2), 1);
    const auto image = Read(true, 1);
    size_t wrong = 0;
    for (uint32_t r = 0; r < kH; ++r)
        for (uint32_t c = 0; c < kW; ++c)
            if (image[size_t{kH - 1 - r} * kW + (kW - 1 - c)] != Raw(r, c)) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

// The module's first colour-temperature preset, the one a camera opens
// with (gains red 22, green 16, blue 35), turns what the colour head reads
// of its grey scene into a grey picture: no channel stands out.
TEST_F(Frames, TheGreySceneIsGreyInTheFirstColourTemperature) {
    Plug(Config(0, true));
    Load();
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 0x161023) << "the first preset";
    ASSERT_EQ(Set(CP_RESOLUTION, static_cast<int>(kW << 16 | kH)), 1);
    std::vector<uint8_t> image(size_t{kW} * kH * 3);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(image.data())), 1);
    double sum[3] = {};  // blue, green, red
    for (size_t i = 0; i < image.size(); ++i) sum[i % 3] += image[i];
    const double pixels = double{kW} * kH;
    const double blue = sum[0] / pixels, green = sum[1] / pixels, red = sum[2] / pixels;
    EXPECT_GT(green, 90.0) << "a mid-grey scene";
    EXPECT_NEAR(red, green, 3.0);
    EXPECT_NEAR(blue, green, 3.0);
}

TEST_F(Frames, GammaIsAppliedBeforeTheDemosaic) {
    Start(true);
    for (uint32_t r = 9; r <= 11; ++r)
        for (uint32_t c = 9; c <= 11; ++c) Pixel(r, c, 1);
    ASSERT_EQ(Set(CP_GAMMA_CORRECTION, 6), 1);  // 255 x (1/255)^0.4 = 27.9..
    const auto image = Read(false, 3);
    const uint8_t* p = &image[(10 * kW + 10) * 3];
    EXPECT_EQ(p[0], 28);
    EXPECT_EQ(p[1], 28);
    EXPECT_EQ(p[2], 28);
}

TEST_F(Frames, MonochromeDefectsTakeTheMeanOfTheirUsableNeighbours) {
    Start(false, 640, 512);  // lines of 768 bytes, window from sensor (320, 256)
    // (645, 300) lies at window row 44, column 325.
    Pixel(43, 325, 10);
    Pixel(45, 325, 20);
    Pixel(44, 324, 30);
    Pixel(44, 326, 40);
    // A defect in the first column: right, above and below.
    Pixel(99, 0, 3);
    Pixel(101, 0, 6);
    Pixel(100, 1, 9);
    // A defect whose four neighbours are all defects keeps its value.
    Pixel(200, 200, 77);
    SetDefects({Sensor(645, 300), Sensor(320, 356), Sensor(520, 456), Sensor(519, 456), Sensor(521, 456),
                Sensor(520, 455), Sensor(520, 457), Sensor(2000, 300)});
    const auto image = Read(false, 1);
    const struct {
        uint32_t r, c;
        uint8_t level;
    } cases[] = {{44, 325, 25}, {100, 0, 6}, {200, 200, 77}};
    for (const auto& c : cases) EXPECT_EQ(image[size_t{c.r} * 640 + c.c], Gain22(c.level)) << c.r << "," << c.c;
}

TEST_F(Frames, ColourDefectsUseSitesOfTheirOwnColour) {
    Start(true);
    // Green site (10, 10): the diagonals. Red site (10, 21): two steps away.
    Pixel(9, 9, 4), Pixel(9, 11, 8), Pixel(11, 9, 12), Pixel(11, 11, 16);
    Pixel(10, 19, 50), Pixel(10, 23, 60), Pixel(8, 21, 70), Pixel(12, 21, 80);
    SetDefects({Sensor(kX0 + 10, kY0 + 10), Sensor(kX0 + 21, kY0 + 10)});
    const auto image = Read(true, 1);
    EXPECT_EQ(image[10 * kW + 10], 10);
    EXPECT_EQ(image[10 * kW + 21], 65);
}

TEST_F(Frames, AFailedTransferConvertsWhatTheBufferHolds) {
    Start(false);
    const auto first = Read(false, 1);
    Pixel(0, 0, 100);
    Board().StallDma(true);
    const auto second = Read(false, 1);
    EXPECT_EQ(second, first);
    Board().StallDma(false);
    EXPECT_EQ(Read(false, 1)[0], Gain22(100));
}

}  // namespace
}  // namespace tau_test
