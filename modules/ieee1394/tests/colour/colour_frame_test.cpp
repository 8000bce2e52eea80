// Processed frames of colour cameras through Qlox1394's DriverProc: the
// 24-bit and 48-bit pictures are the colour converters applied to the
// pattern the simulated camera sends, through the camera's own tone tables.
#include <algorithm>
#include <cstring>

#include "frame_fixture.h"
#include "modules/camera_logic/camera_settings.h"
#include "modules/camera_logic/colour_converters.h"
#include "modules/camera_logic/tone_lut.h"

namespace qlox_test {
namespace {

class ColourFrameTest : public FramePluginTest {
protected:
    // The converters over the camera's pattern with every correction off
    // (the simulated camera's gains are 1.0 and it has no black level) and
    // the given 16-bit tables of 1024 inputs; the 8-bit tables are the
    // 16-bit ones shifted down by 8.
    struct Expected {
        Expected(uint32_t kind, uint32_t w, uint32_t h, const std::vector<uint16_t> (&luts)[3]) : width(w), height(h) {
            base.kind = kind;
            settings.BlackLevelCorrection = 0;
            settings.GainCorrection = 0;
            settings.KindDefaultGains = 0;
            settings.CrosstalkCorrection = 0;
            settings.ColorSensor = 1;
            std::fill(std::begin(unity), std::end(unity), uint16_t{512});
            for (int c = 0; c < 3; ++c) {
                tone10[c].assign(kToneEntries, 0);
                tone8[c].assign(kToneEntries, 0);
                for (int i = 0; i < static_cast<int>(kToneEntries); ++i) {
                    tone10[c][i] = luts[c][std::clamp(i - kToneInputOffset, 0, 1023)];
                    tone8[c][i] = static_cast<uint8_t>(tone10[c][i] >> 8);
                }
            }
            work.Allocate();
        }
        template <class Pixel>
        std::vector<Pixel> Convert(uint32_t seed, uint32_t rowStep = 1) {
            std::vector<uint16_t> mosaic(size_t{width} * height);
            for (uint32_t y = 0; y < height / rowStep; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    mosaic[size_t{y} * width + x] = kdx::sim::FramePatternPixel(x, y * rowStep, seed);
            base.settings = &settings;
            base.unityGains = unity;
            base.kindGains = unity;
            base.work = &work;
            ColourConverterContext cc;
            cc.base = base;
            for (int c = 0; c < 3; ++c) {
                cc.toneTable8[c] = tone8[c].data();
                cc.toneTable10[c] = tone10[c].data();
            }
            std::vector<Pixel> out(mosaic.size() * 3);
            if constexpr (sizeof(Pixel) == 1)
                ConvertColor8(cc, width, height, mosaic.data(), out.data());
            else
                ConvertColor16(cc, width, height, mosaic.data(), out.data());
            return out;
        }
        uint32_t width, height;
        ConverterContext base;
        CameraSettings settings;
        uint16_t unity[64];
        std::vector<uint8_t> tone8[3];
        std::vector<uint16_t> tone10[3];
        ConverterWorkBuffers work;
    };

    void Luts(std::vector<uint16_t> (&luts)[3]) {
        for (int c = 0; c < 3; ++c) {
            luts[c].assign(1024, 0);
            ASSERT_EQ(Call(DP_GET_LUT, 1, 0, c, reinterpret_cast<intptr_t>(luts[c].data())), 1);
        }
    }

    template <class Pixel>
    static long FirstDifference(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
        auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return ia == a.end() && ib == b.end() ? -1 : static_cast<long>(ia - a.begin());
    }
};

TEST_F(ColourFrameTest, ColourCameraDeliversTheDemosaicedPatternAt24And48Bits) {
    AddCamera(20, 128, 64, true);
    StoreSettings(20, 215, {});
    Load();
    std::vector<uint16_t> luts[3];
    Luts(luts);

    std::vector<uint8_t> frame24(128 * 64 * 3, 0xEE);
    std::vector<uint16_t> frame48(128 * 64 * 3, 0xEEEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 9, 0, reinterpret_cast<intptr_t>(frame24.data())), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 9, 0, reinterpret_cast<intptr_t>(frame48.data())), 1);
    Expected expected(20, 128, 64, luts);
    EXPECT_EQ(FirstDifference(frame24, expected.Convert<uint8_t>(RecordedSeed(9))), -1);
    EXPECT_EQ(FirstDifference(frame48, expected.Convert<uint16_t>(RecordedSeed(9))), -1);
    // Pixel (0, 0) is red: its own value, green from right and below, blue
    // from the diagonal; components in memory order blue, green, red.
    const uint32_t s = RecordedSeed(9);
    EXPECT_EQ(frame48[2], kdx::sim::FramePatternPixel(0, 0, s) << 6);
    EXPECT_EQ(frame48[1], ((kdx::sim::FramePatternPixel(1, 0, s) + kdx::sim::FramePatternPixel(0, 1, s)) >> 1) << 6);
    EXPECT_EQ(frame48[0], kdx::sim::FramePatternPixel(1, 1, s) << 6);
}

TEST_F(ColourFrameTest, EachChannelUsesItsOwnToneTable) {
    AddCamera(20, 64, 32, true);
    StoreSettings(20, 215, {});
    Load();
    LutParams params = NeutralLutParams();
    params.extra[1] = 1;  // negative green channel
    ASSERT_EQ(Call(DP_SET_LUT_PARAM, 1, 9, reinterpret_cast<intptr_t>(&params)), 1);
    std::vector<uint16_t> luts[3];
    Luts(luts);
    ASSERT_NE(luts[1], luts[0]);

    std::vector<uint16_t> frame48(64 * 32 * 3);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame48.data())), 1);
    Expected expected(20, 64, 32, luts);
    EXPECT_EQ(FirstDifference(frame48, expected.Convert<uint16_t>(0)), -1);
}

TEST_F(ColourFrameTest, SecondLineCameraTurnedAndAtReducedLiveResolution) {
    // Kind 22: green first; the live image comes at half height and is
    // shown with every row twice, then turned 90 degrees clockwise.
    AddCamera(22, 64, 32, true);
    StoreSettings(22, 215, {{"LiveResokutionMode", 2}, {"ImageProcessMode", 1}});
    Load();
    std::vector<uint16_t> luts[3];
    Luts(luts);
    std::vector<uint16_t> frame48(64 * 32 * 3, 0xEEEE);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame48.data())), 1);

    Expected expected(22, 64, 32, luts);
    expected.settings.LiveResokutionMode = 2;
    const auto straight = expected.Convert<uint16_t>(0, 2);
    // Turned: 32 wide, 64 high; output (x, y) shows (y, 31 - x).
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(frame48[(size_t{y} * 32 + x) * 3 + c], straight[(size_t{31 - x} * 64 + y) * 3 + c])
                    << x << "," << y << " component " << c;
    // The pixel (0, 0) of the straight image is green: red from the right,
    // blue from below (processed row 1 is sensor row 2).
    EXPECT_EQ(straight[2], kdx::sim::FramePatternPixel(1, 0, 0) << 6);
    EXPECT_EQ(straight[0], kdx::sim::FramePatternPixel(0, 2, 0) << 6);
}

}  // namespace
}  // namespace qlox_test
