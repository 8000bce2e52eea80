// The 10-bit stream unpacking and the tone tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/camera_logic/pixel_unpack.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

// Packs pixels bit by bit: pixel k in bits 10k .. 10k + 9 of the stream.
std::vector<uint8_t> PackByBits(const std::vector<uint16_t>& pixels) {
    // Room for the packed bits rounded up to whole bytes, plus five zero bytes so that a last
    // group of four that the pixels only partly fill can still be read whole: 1001 pixels take
    // 1252 bytes, but 251 groups need 1255.
    std::vector<uint8_t> bytes((pixels.size() * 10 + 7) / 8 + 5, 0);
    // Bits go in lowest first, so a pixel straddles bytes: bit 0 of pixel 1 is stream bit 10,
    // which is bit 2 of byte 1.
    for (size_t k = 0; k < pixels.size(); ++k)
        for (int bit = 0; bit < 10; ++bit)
            if (pixels[k] >> bit & 1) bytes[(10 * k + bit) / 8] |= static_cast<uint8_t>(1 << ((10 * k + bit) % 8));
    return bytes;
}

TEST(Unpack, GroupsOfFiveBytesGiveFourPixels) {
    // Each case lights one pixel. Byte 4 holds the upper eight bits of the fourth pixel, so 0xFF
    // there alone gives 255 * 4 = 1020; the 0xC0 in byte 3 adds its low two bits and makes 1023.
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> pixels;
    } cases[] = {
        {{0xFF, 0x03, 0x00, 0x00, 0x00}, {1023, 0, 0, 0}}, {{0x00, 0x00, 0x00, 0x00, 0xFF}, {0, 0, 0, 1020}},
        {{0x00, 0xFC, 0x0F, 0x00, 0x00}, {0, 1023, 0, 0}}, {{0x00, 0x00, 0xF0, 0x3F, 0x00}, {0, 0, 1023, 0}},
        {{0x00, 0x00, 0x00, 0xC0, 0xFF}, {0, 0, 0, 1023}},
    };
    for (const auto& c : cases) {
        // No 10-bit pixel can be 0xFFFF, so an entry left unwritten shows up in the comparison.
        std::vector<uint16_t> out(4, 0xFFFF);
        EXPECT_EQ(UnpackPixels10(c.bytes, 4, out), 4u);
        EXPECT_EQ(out, c.pixels);
    }
}

TEST(Unpack, StreamOrderMatchesTheBitLayoutAndCountsRoundUpToWholeGroups) {
    std::vector<uint16_t> pixels(1001);
    // 389 is odd, so these 1001 values are all different modulo 1024 and a swapped or shifted
    // pixel can't pass unnoticed.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>((i * 389 + 17) & 1023);
    const auto stream = PackByBits(pixels);
    std::vector<uint16_t> out(1010, 0xFFFF);
    EXPECT_EQ(UnpackPixels10(stream, 1001, out), 1004u) << "up to the next multiple of four";
    for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(out[i], pixels[i]) << i;
    EXPECT_EQ(out[1004], 0xFFFF) << "nothing beyond the last group";
    // An exact count with no rounding: 524288 * 10 / 8.
    EXPECT_EQ(PackedBytes10(524288), 655360u);
}

TEST(Unpack, NeverWritesPastTheDestinationNorReadsPastTheStream) {
    // Ten groups of set bits, enough for 40 pixels, so the destination is the limit below: nine
    // entries take two whole groups, and the ninth keeps its 0 where a write would leave 1023.
    std::vector<uint8_t> stream(5 * 10, 0xFF);
    std::vector<uint16_t> small(9, 0);
    EXPECT_EQ(UnpackPixels10(stream, 40, small), 8u);
    EXPECT_EQ(small[8], 0);
    std::vector<uint16_t> big(64, 0);
    // Twelve bytes hold two whole groups; the two bytes left over give no pixel.
    EXPECT_EQ(UnpackPixels10(std::span<const uint8_t>(stream).first(12), 40, big), 8u);
}

struct Tables {
    std::vector<uint8_t> camera[3], tone8[3];
    // The 10-bit result sits in the upper bits of each word, with the low six bits zero, so 1023
    // is stored as 65472 and T10 shifts it back down.
    std::vector<uint16_t> tone10[3];
    // The vectors need their full size before Compute, which hands them over as targets and
    // doesn't resize them. Index 0 stands for input -1024, hence the + 1024 in the accessors.
    Tables() {
        for (int c = 0; c < 3; ++c) {
            camera[c].assign(kToneEntries, 0);
            tone8[c].assign(kToneEntries, 0);
            tone10[c].assign(kToneEntries, 0);
        }
    }
    // White balance is in sixteenths: the default 16 is a factor of 1.0. All three channels get
    // the same one.
    void Compute(const LutParams& p, uint32_t wb = 16, uint32_t shift = 0) {
        ToneTableTargets t;
        for (int c = 0; c < 3; ++c) {
            t.camera[c] = camera[c];
            t.tone8[c] = tone8[c];
            t.tone10[c] = tone10[c];
        }
        const uint32_t balance[3] = {wb, wb, wb};
        ComputeToneTables(p, balance, shift, t);
    }
    // Entry for input i.
    int T10(int c, int i) const { return tone10[c][i + 1024] >> 6; }
    int T8(int c, int i) const { return tone8[c][i + 1024]; }
    int Cam(int c, int i) const { return camera[c][i + 1024]; }
};

TEST(ToneLut, IdentityMapsTenBitsOntoItselfAndEightBitsOntoAQuarter) {
    Tables t;
    t.Compute(NeutralLutParams());
    for (int c = 0; c < 3; ++c)
        for (int i = -1024; i <= 2047; ++i) {
            ASSERT_EQ(t.T10(c, i), std::clamp(i, 0, 1023)) << i;
            ASSERT_EQ(t.tone10[c][i + 1024] & 0x3F, 0);
            // Integer division, so full scale lands on 1023 / 4 = 255 and anything negative on 0.
            ASSERT_EQ(t.T8(c, i), std::clamp(i, 0, 1023) / 4) << i;
            ASSERT_EQ(t.Cam(c, i), std::clamp(i, 0, 1023) / 4) << i;
        }
}

TEST(ToneLut, BitShiftDoublesTheEightBitInputsAndWhiteBalanceSkipsTheCameraTable) {
    Tables t;
    // With a shift of 1, input 100 counts as 200 and gives 200 / 4 = 50; 600 would become 1200 and
    // is held at full scale, 255.
    t.Compute(NeutralLutParams(), 16, 1);
    EXPECT_EQ(t.T8(0, 100), 50);
    EXPECT_EQ(t.Cam(0, 100), 50);
    EXPECT_EQ(t.T8(0, 600), 255);
    EXPECT_EQ(t.T10(0, 600), 600) << "the 16-bit table has no bit shift";

    // Input 100 now counts as 200 in both tone tables, giving 50 and 200, while the camera table
    // still gives 100 / 4 = 25.
    t.Compute(NeutralLutParams(), 32, 0);  // white balance 2.0
    EXPECT_EQ(t.T8(1, 100), 50);
    EXPECT_EQ(t.T10(1, 100), 200);
    EXPECT_EQ(t.Cam(1, 100), 25);
}

TEST(ToneLut, NegativePresetAndPerChannelInversion) {
    CameraSettings s;
    FillPresetLutParams(s.PresetLutParams);
    LutParams p;
    ASSERT_TRUE(ToneParamsForMode(s, 4, p));
    Tables t;
    t.Compute(p);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(t.T8(c, 0), 255);
        EXPECT_EQ(t.T8(c, 1023), 0);
        EXPECT_EQ(t.T10(c, 0), 1023);
        EXPECT_EQ(t.T10(c, 1023), 0);
    }
    p = NeutralLutParams();
    // Inversion mirrors a channel about full scale, 1023 - 10 = 1013, and must leave its
    // neighbours alone.
    p.extra[1] = 1;
    t.Compute(p);
    EXPECT_EQ(t.T10(0, 10), 10);
    EXPECT_EQ(t.T10(1, 10), 1013);
    EXPECT_EQ(t.T10(2, 10), 10);
    EXPECT_FALSE(ToneParamsForMode(s, 6, p));
    EXPECT_FALSE(ToneParamsForMode(s, -2, p));
    // External mode numbers are not the internal ones: 9 becomes 5, while an external 5 has no
    // counterpart and gives -1.
    EXPECT_EQ(LutModeFromExternal(9), 5);
    EXPECT_EQ(LutModeFromExternal(5), -1);
}

TEST(ToneLut, InvertedGammaAboveFullScaleGivesZeroNotAWrappedValue) {
    LutParams p = NeutralLutParams();
    for (int c = 0; c < 3; ++c) {
        p.gamma[c] = 0.5f;
        p.extra[c] = 1;
        // A gain of 4 lifts input 300 to 1200, past full scale, so 1023 minus the result is
        // negative. It has to be held at 0 before it is stored as unsigned, or it would wrap to a
        // bright value.
        p.gain[c] = 4.0f;
    }
    Tables t;
    t.Compute(p);
    for (int i = 300; i <= 2047; ++i) {
        ASSERT_EQ(t.T10(0, i), 0) << i;
        ASSERT_EQ(t.T8(0, i), 0) << i;
    }
    // Black still inverts to full scale, so a table of nothing but zeros would fail.
    EXPECT_EQ(t.T10(0, 0), 1023);
}

TEST(ToneLut, GammaRoundsHalvesUp) {
    LutParams p = NeutralLutParams();
    p.gamma[0] = 0.7f;
    Tables t;
    t.Compute(p);
    int halves = 0, belowHalves = 0;
    for (int i = 0; i <= 1023; ++i) {
        // The exponent is the float 0.7f widened to double, the same value the parameters carry; a
        // double 0.7 differs slightly and could move a result across a half.
        const double y = 1023.0 * std::pow(i / 1023.0, static_cast<double>(0.7f));
        const double fraction = y - std::floor(y);
        // Only results near a half tell rounding from truncation: fractions from 0.5 to 0.6 must
        // go up, those from 0.4 to 0.5 down.
        if (fraction >= 0.5 && fraction < 0.6) {
            ++halves;
            ASSERT_EQ(t.T10(0, i), static_cast<int>(y) + 1) << i;
        } else if (fraction >= 0.4 && fraction < 0.5) {
            ++belowHalves;
            ASSERT_EQ(t.T10(0, i), static_cast<int>(y)) << i;
        }
    }
    // Guards against the loop passing because hardly any input fell into the two bands.
    EXPECT_GT(halves, 10);
    EXPECT_GT(belowHalves, 10);
    EXPECT_EQ(t.T10(0, 1023), 1023);
    EXPECT_EQ(t.T10(0, 2047), 1023) << "limited to full scale";
}

TEST(ToneLut, ContrastBeyondTheRangeStaysFinite) {
    EXPECT_DOUBLE_EQ(ToneContrastFactor(0), 1.0);
    EXPECT_DOUBLE_EQ(ToneContrastFactor(256), 2.0);
    EXPECT_DOUBLE_EQ(ToneContrastFactor(-256), 0.5);
    // The positive values fit 512 / (512 - c), which gives 2 at 256 but would divide by zero at
    // 512; the result there is as if the divisor were held at 1.
    EXPECT_DOUBLE_EQ(ToneContrastFactor(512), 512.0);
    EXPECT_DOUBLE_EQ(ToneContrastFactor(-512), 1.0 / 512);
    // INT32_MIN has no positive counterpart in 32 bits, so taking its magnitude in int would
    // overflow; it must end at the same floor as -512.
    EXPECT_DOUBLE_EQ(ToneContrastFactor(INT32_MIN), 1.0 / 512);
}

}  // namespace
