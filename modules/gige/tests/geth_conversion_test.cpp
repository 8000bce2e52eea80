// The late stages of a Gigabit-Ethernet camera's frame conversion through
// DriverProc: edge enhancement of monochrome frames, the colour matrix and
// the orientation of colour and monochrome frames. The simulated head's
// frames are a gradient (pixel x + y); uneven dark levels shape the image
// where a stage needs contrast.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "geth_module_fixture.h"

namespace qloxgeth_test {
namespace {

constexpr int32_t kDarkSubtractedOnly = 2;  // CP_DEBUG_FLAGS: dark reference subtracted only

class GEthConversionTest : public GEthModuleTest {
protected:
    // One camera at 127.0.0.2 of this size, the dark levels `dark` lists
    // (x, y, level) set on its head, opened as device 1 with only the dark
    // subtraction on.
    struct Dark {
        uint32_t x, y;
        uint16_t level;
    };
    void OpenOne(uint32_t width, uint32_t height, bool colour, const std::vector<Dark>& dark = {}) {
        HeadIdentity head = Head(33, 110, colour);
        head.width = width;
        head.height = height;
        camera_ = &AddCamera(2, 33, head);
        for (const Dark& d : dark) camera_->Head().SetCalibrationValue(0, d.x, d.y, d.level);
        width_ = width;
        height_ = height;
        StoreDetection({Address(2)});
        Load();
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
        ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, kDarkSubtractedOnly), 1);
    }
    // A finished (not raw) frame of `bits` 8 or 16, `channels` 1 or 3.
    template <class Pixel>
    std::vector<Pixel> Frame(int channels) {
        std::vector<Pixel> out(size_t{width_} * height_ * channels, 0);
        const int msg = sizeof(Pixel) == 2 ? DP_TRANSFER_16BIT_FRAME : DP_TRANSFER_FRAME;
        EXPECT_EQ(Call(msg, 1, 0, 0, P(out.data())), 1);
        return out;
    }
    GigeHeadCamera* camera_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
};

// Pixel (100, 5) is 105 less a dark level of 40: a dip of 65 among
// neighbours of 104 and 106. Mode 1 shifts the difference by 2, mode 2 by
// 1, any other mode by 0; 8-bit frames work on their 8-bit values, 16-bit
// frames on the 10-bit levels, keeping the low 6 bits.
TEST_F(GEthConversionTest, EdgeEnhancementOfMonochromeFrames) {
    OpenOne(256, 16, false, {{100, 5, 40}});
    const size_t centre = 5 * 256 + 100, right = centre + 1, flat = 5 * 256 + 50, top = 100;
    const struct {
        int32_t mode;
        uint16_t centre16, right16;
        uint8_t centre8, right8;
    } cases[] = {
        {0, 65 << 6, 106 << 6, 16, 26},
        {1, 25 << 6, 116 << 6, 6, 28},
        {2, 0, 126 << 6, 0, 31},
        {7, 0, 146 << 6, 0, 36},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Set(1, CP_EDGE_LEVEL, c.mode), -1);
        ASSERT_EQ(Get(1, CP_EDGE_LEVEL), c.mode);
        const auto out16 = Frame<uint16_t>(1);
        EXPECT_EQ(out16[centre], c.centre16) << "mode " << c.mode;
        EXPECT_EQ(out16[right], c.right16) << "mode " << c.mode;
        EXPECT_EQ(out16[flat], 55 << 6) << "an even gradient keeps its values";
        EXPECT_EQ(out16[top], 100 << 6) << "the first row keeps its values";
        const auto out8 = Frame<uint8_t>(1);
        EXPECT_EQ(out8[centre], c.centre8) << "mode " << c.mode;
        EXPECT_EQ(out8[right], c.right8) << "mode " << c.mode;
    }
}

// A defect at (100, 5) echoes at (132, 5), whose right neighbour (133, 5)
// is a listed defect too (dark level 200 takes it to 0). The echo is
// repaired as a pixel of its own: the listed neighbour is left out, so it
// takes the mean of (131, 5), (132, 4) and (132, 6), 136, 136 and 138.
TEST_F(GEthConversionTest, ADefectsEchoIsRepairedWithItsOwnNeighbours) {
    OpenOne(256, 16, false, {{133, 5, 200}});
    std::vector<uint32_t> defects = {5u << 16 | 100u, 5u << 16 | 133u};
    ASSERT_EQ(Call(DP_SET_DEFECT_PIXEL_LIST, 1, 2, P(defects.data())), 2);
    std::vector<uint16_t> raw(size_t{width_} * height_, 0);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(raw.data())), 1);
    EXPECT_EQ(raw[5 * 256 + 100], 105 << 6) << "the defect: the mean of 104, 106, 104 and 106";
    EXPECT_EQ(raw[5 * 256 + 132], ((136 + 136 + 138) << 6) / 3) << "the echo, without the listed (133, 5)";
}

// The matrix rows (675, 370, 49), (117, 505, 132), (64, 491, 811): the
// diagonal adds, the rest subtracts. A grey pixel stays grey; the red site
// (300, 100), 400 less a dark level of 200 among neighbours of 400, turns
// from R 200, G 400, B 400 (8-bit: 50, 100, 100) into R 0, G 122, B 112
// (16-bit: 0, 491, 450).
TEST_F(GEthConversionTest, ColourMatrixAppliesWhenSwitchedOnAndTheIdentityChangesNothing) {
    OpenOne(512, 128, true, {{300, 100, 200}});
    const size_t red = (100 * 512 + 300) * 3, grey = (50 * 512 + 100) * 3;
    ASSERT_NE(Set(1, CP_EDGE_LEVEL, 0), -1);

    // Identity (the head's own matrix, switched on at open) and switched off
    // give the same image.
    const auto identity8 = Frame<uint8_t>(3);
    const auto identity16 = Frame<uint16_t>(3);
    ASSERT_EQ(Set(1, CP_COLOR_MATRIX_ENABLE, 0), 0);
    const auto off8 = Frame<uint8_t>(3);
    const auto off16 = Frame<uint16_t>(3);
    EXPECT_EQ(identity8, off8);
    EXPECT_EQ(identity16, off16);
    EXPECT_EQ((std::vector<uint8_t>(off8.begin() + red, off8.begin() + red + 3)), (std::vector<uint8_t>{100, 100, 50}));
    EXPECT_EQ((std::vector<uint16_t>(off16.begin() + red, off16.begin() + red + 3)),
              (std::vector<uint16_t>{400 << 6, 400 << 6, 200 << 6}));

    camera_->Head().SetColorMatrixRow(0, 675u << 16 | 370u, 49);
    camera_->Head().SetColorMatrixRow(1, 117u << 16 | 505u, 132);
    camera_->Head().SetColorMatrixRow(2, 64u << 16 | 491u, 811);
    // The module reads the matrix at open.
    Unload();
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    ASSERT_EQ(Set(1, CP_DEBUG_FLAGS, kDarkSubtractedOnly), 1);
    int32_t row[3] = {};
    ASSERT_EQ(Call(DP_GET_COLOR_MATRIX_G, 1, P(&row[0]), P(&row[1]), P(&row[2])), 1);
    ASSERT_EQ((std::vector<int32_t>(row, row + 3)), (std::vector<int32_t>{117, 505, 132}));
    ASSERT_EQ(Get(1, CP_COLOR_MATRIX_ENABLE), 1);

    const auto on8 = Frame<uint8_t>(3);
    const auto on16 = Frame<uint16_t>(3);
    EXPECT_EQ((std::vector<uint8_t>(on8.begin() + red, on8.begin() + red + 3)), (std::vector<uint8_t>{112, 122, 0}));
    EXPECT_EQ((std::vector<uint16_t>(on16.begin() + red, on16.begin() + red + 3)),
              (std::vector<uint16_t>{450 << 6, 491 << 6, 0}));
    EXPECT_EQ((std::vector<uint8_t>(on8.begin() + grey, on8.begin() + grey + 3)), (std::vector<uint8_t>{37, 37, 37}));
    EXPECT_EQ((std::vector<uint16_t>(on16.begin() + grey, on16.begin() + grey + 3)),
              (std::vector<uint16_t>{150 << 6, 150 << 6, 150 << 6}));
}

// The mirrors of monochrome and colour frames, 8 and 16 bits a channel:
// the top-bottom mirror (10 and 16) takes the rows last to first, whole;
// the left-right mirror (8) reverses each row's pixels, each pixel's
// channels kept in order.
template <class Pixel>
void ExpectMirrored(const std::vector<Pixel>& plain, const std::vector<Pixel>& turned, uint32_t width,
                    uint32_t height, int channels, bool topBottom) {
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t sx = topBottom ? x : width - 1 - x, sy = topBottom ? height - 1 - y : y;
            for (int c = 0; c < channels; ++c)
                ASSERT_EQ(turned[(size_t{y} * width + x) * channels + c], plain[(size_t{sy} * width + sx) * channels + c])
                    << x << ", " << y << " channel " << c;
        }
}

TEST_F(GEthConversionTest, MirrorsOfMonochromeAndColourFrames) {
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "monochrome");
        OpenOne(64, 32, colour, {{5, 3, 2}, {60, 30, 9}});
        const int channels = colour ? 3 : 1;
        ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, 0), 1);
        const auto plain8 = Frame<uint8_t>(channels);
        const auto plain16 = Frame<uint16_t>(channels);
        for (const int32_t mode : {10, 16, 8}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, mode), 1);
            ExpectMirrored(plain8, Frame<uint8_t>(channels), 64, 32, channels, mode != 8);
            ExpectMirrored(plain16, Frame<uint16_t>(channels), 64, 32, channels, mode != 8);
        }
        ASSERT_EQ(Set(1, CP_GEOMETRIC_CONVERT, 0), 1);
        Unload();
        for (auto& c : cameras_) c->Stop();
        cameras_.clear();
    }
}

}  // namespace
}  // namespace qloxgeth_test
