// The colour converters on small mosaics: the demosaic of both Bayer
// layouts with their border rules, colour contrast, edge enhancement,
// colour matrix, the in-place column crosstalk correction, defects of the
// same colour, expansion of a reduced live frame and orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "modules/camera_logic/colour_converters.h"
#include "modules/camera_logic/orientation.h"
#include "modules/camera_logic/tone_lut.h"

namespace {

// 16-bit tone tables that keep the looked-up value and tell the channels
// apart: entry i of channel c holds i + c * 4096, so an output component
// gives back the value (-1024 .. 2047) and the channel whose table it
// came from.
constexpr int kChannelStride = 4096;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// One colour camera's converter inputs with every correction off.
struct ColourConverter {
    ColourConverter(uint32_t kind, uint32_t w, uint32_t h) : width(w), height(h), raw(size_t{w} * h, 0) {
        base.kind = kind;
        settings.BlackLevelCorrection = 0;
        settings.GainCorrection = 0;
        settings.KindDefaultGains = 0;
        settings.CrosstalkCorrection = 0;
        settings.ColorSensor = 1;
        std::fill(std::begin(settings.ChannelGain), std::end(settings.ChannelGain), uint16_t{512});
        shading.assign(kSensorTableEntries, 0);
        std::fill(std::begin(unity), std::end(unity), uint16_t{512});
        std::fill(std::begin(kindGains), std::end(kindGains), uint16_t{512});
        for (int c = 0; c < 3; ++c) {
            tone8[c].resize(kToneEntries);
            tone10[c].resize(kToneEntries);
            for (int i = 0; i < static_cast<int>(kToneEntries); ++i) {
                const int v = std::clamp(i - 1024, 0, 1023) >> 2;
                // Red v, green its complement, blue v / 2: a swapped
                // channel shows.
                tone8[c][i] = static_cast<uint8_t>(c == 0 ? v : c == 1 ? 255 - v : v / 2);
                tone10[c][i] = static_cast<uint16_t>(i + c * kChannelStride);
            }
        }
        work.Allocate();
    }
    ColourConverterContext Context() {
        ColourConverterContext cc;
        base.settings = &settings;
        base.shading = shading.data();
        base.unityGains = unity;
        base.kindGains = kindGains;
        base.defectCorrection = !defects.empty();
        base.defects = defects.data();
        base.defectCount = static_cast<uint32_t>(defects.size());
        base.work = &work;
        cc.base = base;
        for (int c = 0; c < 3; ++c) {
            cc.toneTable8[c] = tone8[c].data();
            cc.toneTable10[c] = tone10[c].data();
        }
        return cc;
    }
    uint16_t& P(uint32_t x, uint32_t y) { return raw[size_t{y} * width + x]; }
    void Fill(uint16_t v) { std::fill(raw.begin(), raw.end(), v); }
    // Every pixel a different value, small enough that no mean wraps.
    void FillDistinct() {
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) P(x, y) = static_cast<uint16_t>((x * 37 + y * 101 + x * y * 7) % 1000);
    }
    // A defect at image position (x, y): kinds 33 and 34 place the window
    // at their own origin, the others centre it on the sensor.
    void Defect(uint32_t x, uint32_t y) {
        const bool own = base.kind == 33 || base.kind == 34;
        const uint32_t ox = own ? base.originX : CentredOrigin(base.kind, width);
        const uint32_t oy = own ? base.originY : CentredOrigin(base.kind, height);
        defects.push_back((x + ox) | (y + oy) << 16);
    }

    // 48-bit output over a copy of the mosaic; `corrected` receives the
    // mosaic as the converter left it.
    std::vector<uint16_t> Run16(std::vector<uint16_t>* corrected = nullptr) {
        std::vector<uint16_t> out(raw.size() * 3, 0xEEEE);
        auto copy = raw;
        ConvertColor16(Context(), width, height, copy.data(), out.data());
        if (corrected) *corrected = copy;
        return out;
    }
    std::vector<uint8_t> Run8() {
        std::vector<uint8_t> out(raw.size() * 3, 0xEE);
        auto copy = raw;
        ConvertColor8(Context(), width, height, copy.data(), out.data());
        return out;
    }
    // The values a 48-bit output pixel looked up, checking that blue, green
    // and red came from their own tables in that order.
    static Rgb Values(const std::vector<uint16_t>& out, size_t pixel) {
        const uint16_t* p = out.data() + pixel * 3;
        EXPECT_EQ(p[0] / kChannelStride, 2) << "byte 0 is blue, pixel " << pixel;
        EXPECT_EQ(p[1] / kChannelStride, 1) << "word 1 is green, pixel " << pixel;
        EXPECT_EQ(p[2] / kChannelStride, 0) << "word 2 is red, pixel " << pixel;
        return Rgb{p[2] % kChannelStride - 1024, p[1] % kChannelStride - 1024, p[0] % kChannelStride - 1024};
    }
    Rgb At(const std::vector<uint16_t>& out, uint32_t x, uint32_t y) const {
        return Values(out, size_t{y} * width + x);
    }

    uint32_t width, height;
    std::vector<uint16_t> raw;
    ConverterContext base;
    CameraSettings settings;
    std::vector<uint16_t> shading;
    uint16_t unity[64], kindGains[64];
    std::vector<uint32_t> defects;
    std::vector<uint8_t> tone8[3];
    std::vector<uint16_t> tone10[3];
    ConverterWorkBuffers work;
};

TEST(ColourConverters, UniformFrameGivesTheToneEntriesOfItsValueOnEveryPixel) {
    for (uint32_t kind : {20u, 22u, 33u}) {
        for (uint32_t chroma : {0u, 3u, 10u}) {
            ColourConverter c(kind, 32, 16);
            c.settings.ChromaMode = chroma;
            c.Fill(600);
            auto out16 = c.Run16();
            for (size_t i = 0; i < c.raw.size(); ++i)
                ASSERT_EQ(ColourConverter::Values(out16, i), (Rgb{600, 600, 600}))
                    << "kind " << kind << " chroma " << chroma << " pixel " << i;
            auto out8 = c.Run8();
            for (size_t i = 0; i < c.raw.size(); ++i) {
                ASSERT_EQ(out8[i * 3 + 0], 75) << "blue table, pixel " << i;
                ASSERT_EQ(out8[i * 3 + 1], 255 - 150) << "green table, pixel " << i;
                ASSERT_EQ(out8[i * 3 + 2], 150) << "red table, pixel " << i;
            }
        }
    }
}

TEST(ColourConverters, DemosaicTakesTheNeighboursOfEachLayout) {
    constexpr int W = 16, H = 8, L = W - 1, B = H - 1;
    using Mosaic = std::function<int(int, int)>;
    auto direct = [](const Mosaic& P, int x, int y) {
        return (P(x - 1, y) + P(x + 1, y) + P(x, y - 1) + P(x, y + 1)) >> 2;
    };
    auto diagonal = [](const Mosaic& P, int x, int y) {
        return (P(x - 1, y - 1) + P(x + 1, y - 1) + P(x - 1, y + 1) + P(x + 1, y + 1)) >> 2;
    };
    struct Case {
        uint32_t kind;
        int x, y;
        const char* what;
        std::function<Rgb(const Mosaic&)> want;
    };
    const Case cases[] = {
        {22, 0, 0, "green top-left: red from the right, blue from below",
         [](const Mosaic& P) { return Rgb{P(1, 0), P(0, 0), P(0, 1)}; }},
        {20, 0, 0, "red top-left: green from right and below, blue diagonal",
         [](const Mosaic& P) { return Rgb{P(0, 0), (P(1, 0) + P(0, 1)) >> 1, P(1, 1)}; }},
        {20, 4, 0, "red in the top row: green of three, blue of two",
         [](const Mosaic& P) { return Rgb{P(4, 0), (P(3, 0) + P(5, 0) + P(4, 1)) / 3, (P(3, 1) + P(5, 1)) >> 1}; }},
        {20, L, B, "blue bottom-right: green of left and up, red upper-left",
         [](const Mosaic& P) { return Rgb{P(L - 1, B - 1), (P(L - 1, B) + P(L, B - 1)) >> 1, P(L, B)}; }},
        {20, L, 0, "green top-right: its own green with the one below-left",
         [](const Mosaic& P) { return Rgb{P(L - 1, 0), (P(L, 0) + P(L - 1, 1)) >> 1, P(L, 1)}; }},
        {20, 4, 4, "interior red",
         [&](const Mosaic& P) { return Rgb{P(4, 4), direct(P, 4, 4), diagonal(P, 4, 4)}; }},
        {20, 5, 5, "interior blue",
         [&](const Mosaic& P) { return Rgb{diagonal(P, 5, 5), direct(P, 5, 5), P(5, 5)}; }},
        {20, 5, 4, "interior green in a red row",
         [](const Mosaic& P) { return Rgb{(P(4, 4) + P(6, 4)) >> 1, P(5, 4), (P(5, 3) + P(5, 5)) >> 1}; }},
        {20, 4, 5, "interior green in a blue row",
         [](const Mosaic& P) { return Rgb{(P(4, 4) + P(4, 6)) >> 1, P(4, 5), (P(3, 5) + P(5, 5)) >> 1}; }},
        {22, 5, 4, "interior red",
         [&](const Mosaic& P) { return Rgb{P(5, 4), direct(P, 5, 4), diagonal(P, 5, 4)}; }},
        {22, 4, 4, "interior green in a red row",
         [](const Mosaic& P) { return Rgb{(P(3, 4) + P(5, 4)) >> 1, P(4, 4), (P(4, 3) + P(4, 5)) >> 1}; }},
        {22, 0, 3, "blue in the first column: green from the right alone",
         [](const Mosaic& P) { return Rgb{(P(1, 2) + P(1, 4)) >> 1, P(1, 3), P(0, 3)}; }},
        {22, L, 2, "red in the last column: green from the left alone",
         [](const Mosaic& P) { return Rgb{P(L, 2), P(L - 1, 2), (P(L - 1, 1) + P(L - 1, 3)) >> 1}; }},
        {22, 0, 2, "green in the first column: itself and two right diagonals",
         [](const Mosaic& P) { return Rgb{P(1, 2), (P(0, 2) + P(1, 1) + P(1, 3)) / 3, (P(0, 1) + P(0, 3)) >> 1}; }},
        {22, L, 3, "green in the last column: itself and two left diagonals",
         [](const Mosaic& P) {
             return Rgb{(P(L, 2) + P(L, 4)) >> 1, (P(L, 3) + P(L - 1, 2) + P(L - 1, 4)) / 3, P(L - 1, 3)};
         }},
        {22, 0, B, "blue bottom-left: the plain rule in the last row",
         [](const Mosaic& P) { return Rgb{P(1, B - 1), (P(0, B - 1) + P(1, B)) >> 1, P(0, B)}; }},
        {22, L, 0, "red top-right: the plain rule in the first row",
         [](const Mosaic& P) { return Rgb{P(L, 0), (P(L - 1, 0) + P(L, 1)) >> 1, P(L - 1, 1)}; }},
    };
    for (const Case& k : cases) {
        ColourConverter c(k.kind, W, H);
        c.FillDistinct();
        const Mosaic P = [&](int x, int y) { return static_cast<int>(c.P(x, y)); };
        EXPECT_EQ(c.At(c.Run16(), k.x, k.y), k.want(P)) << "kind " << k.kind << ": " << k.what;
    }
}

TEST(ColourConverters, ColourContrastPushesInteriorComponentsApart) {
    struct Case {
        uint32_t chroma;
        uint16_t background, centre;
        uint32_t x, y;  // kind 20: (4, 4) is red, (5, 4) green in a red row
        Rgb want;
    };
    const Case cases[] = {
        // Red 600 with green and blue means 400: red (1800 - 400) / 2, blue
        // (1200 - 400) / 2, green (1200 - 600 - 400) / 1.
        {3, 400, 600, 4, 4, {700, 200, 400}},
        // Green 500 with red and blue means 100: the values leave 0 .. 1023
        // and select the entries for -100 and 1300.
        {3, 100, 500, 5, 4, {-100, 1300, -100}},
        // Factor 10 on the same green: red (1000 - 500) / 9, green
        // (5000 - 200) / 8.
        {10, 100, 500, 5, 4, {55, 600, 55}},
        // Factors 1 and 2 would divide by zero: the plain demosaic.
        {1, 100, 500, 5, 4, {100, 500, 100}},
        {2, 400, 600, 4, 4, {600, 400, 400}},
        // Factor 3 with a green of 1023 and means 0: green 3069 is limited
        // to the tables' top entry, red and blue -1023 / 2.
        {3, 0, 1023, 5, 4, {-511, 2047, -511}},
    };
    for (const Case& k : cases) {
        ColourConverter c(20, 16, 8);
        c.settings.ChromaMode = k.chroma;
        c.Fill(k.background);
        c.P(k.x, k.y) = k.centre;
        auto out = c.Run16();
        EXPECT_EQ(c.At(out, k.x, k.y), k.want) << "chroma " << k.chroma << " centre " << k.centre;
        // Border pixels keep the plain values.
        EXPECT_EQ(c.At(out, 0, 0), (Rgb{k.background, k.background, k.background}));
    }
}

TEST(ColourConverters, EdgeEnhancementMovesComponentsByTheLuminanceDifference) {
    // 5 x 5 pixels of (B, G, R) = 40 with a centre of 100: luminance 40 and
    // 100. Level 1 (shift 2): the centre gets D = (400 - 160) >> 2 = 60, its
    // left neighbour D = (160 - 100 - 120) >> 2 = -15.
    for (int bits : {8, 16}) {
        const int scale = bits == 8 ? 1 : 64;
        std::vector<uint16_t> image16(5 * 5 * 3, static_cast<uint16_t>(40 * scale));
        for (int c = 0; c < 3; ++c) image16[(2 * 5 + 2) * 3 + c] = static_cast<uint16_t>(100 * scale);
        std::vector<uint16_t> luminance(25);
        std::vector<int> got(image16.size());
        if (bits == 8) {
            std::vector<uint8_t> image8(image16.begin(), image16.end());
            EnhanceColourEdges8(1, 5, 5, image8.data(), luminance.data());
            std::copy(image8.begin(), image8.end(), got.begin());
        } else {
            EnhanceColourEdges16(1, 5, 5, image16.data(), luminance.data());
            std::copy(image16.begin(), image16.end(), got.begin());
        }
        auto at = [&](int x, int y, int c) { return got[(y * 5 + x) * 3 + c]; };
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(at(2, 2, c), 160 * scale) << bits;
            EXPECT_EQ(at(1, 2, c), 25 * scale) << bits;
            EXPECT_EQ(at(1, 1, c), 40 * scale) << bits << " diagonal: no direct neighbour changed";
            EXPECT_EQ(at(0, 2, c), 40 * scale) << bits << " border column keeps its value";
        }
    }
    // A 16-bit component keeps its low bits and moves by 64 x D; at the top
    // it is limited to 65535.
    std::vector<uint16_t> image(3 * 3 * 3, 0);
    for (int c = 0; c < 3; ++c) image[4 * 3 + c] = static_cast<uint16_t>(1000 * 64 + 5);
    std::vector<uint16_t> luminance(9);
    EnhanceColourEdges16(3, 3, 3, image.data(), luminance.data());  // level 3: shift 0
    EXPECT_EQ(image[4 * 3], 65535);
}

TEST(ColourConverters, ColourMatrixSubtractsTheOffDiagonalCoefficients) {
    const int32_t preset[9] = {675, 370, 49, 117, 505, 132, 64, 491, 811};
    struct Case {
        Rgb in, want;
    };
    const Case cases[] = {
        {{100, 100, 100}, {100, 100, 100}},  // grey stays grey
        {{200, 100, 100}, {255, 54, 75}},    // red (93100 >> 8 = 363) limited to 255
        {{0, 255, 0}, {0, 255, 0}},          // red and blue below 0 are limited to 0
    };
    for (const Case& k : cases) {
        uint8_t px[3] = {static_cast<uint8_t>(k.in.b), static_cast<uint8_t>(k.in.g), static_cast<uint8_t>(k.in.r)};
        ApplyColourMatrix8(preset, px, 1);
        EXPECT_EQ((Rgb{px[2], px[1], px[0]}), k.want) << k.in;
    }
    // 16-bit: components shifted down by 6, results shifted back and
    // limited to 65472.
    uint16_t px[3] = {100 << 6, 100 << 6, 200 << 6};
    ApplyColourMatrix16(preset, px, 1);
    EXPECT_EQ(px[2], 363 << 6);
    EXPECT_EQ(px[1], 54 << 6);
    EXPECT_EQ(px[0], 75 << 6);
    uint16_t top[3] = {0, 0, 1023 << 6};
    ApplyColourMatrix16(preset, top, 1);
    EXPECT_EQ(top[2], 65472);
}

TEST(ColourConverters, EdgeAndMatrixStagesRunForTheirKindsOnly) {
    const int32_t identity[9] = {256, 0, 0, 0, 256, 0, 0, 0, 256};
    const int32_t swapRedGreen[9] = {0, -256, 0, -256, 0, 0, 0, 0, 256};
    for (uint32_t kind : {20u, 22u, 33u}) {
        const bool full = kind != 22;
        ColourConverter c(kind, 32, 16);
        c.Fill(300);
        const auto uniform = c.Run8();
        c.FillDistinct();
        const auto plain = c.Run8();

        // On a uniform image neither stage changes anything; the identity
        // matrix changes nothing on any image.
        c.settings.EdgeEnhancement = 1;
        c.settings.ColorMatrixEnable = 1;
        std::copy(std::begin(identity), std::end(identity), c.settings.ColorMatrix);
        c.Fill(300);
        EXPECT_EQ(c.Run8(), uniform) << "kind " << kind;
        c.FillDistinct();
        EXPECT_EQ(c.Run8() == plain, !full) << "kind " << kind << ": edge enhancement";
        c.settings.EdgeEnhancement = 0;
        EXPECT_EQ(c.Run8(), plain) << "kind " << kind << ": identity matrix";

        // A matrix exchanging red and green swaps the output bytes.
        std::copy(std::begin(swapRedGreen), std::end(swapRedGreen), c.settings.ColorMatrix);
        const auto swapped = c.Run8();
        if (full) {
            for (size_t i = 0; i < plain.size(); i += 3) {
                ASSERT_EQ(swapped[i], plain[i]) << i;
                ASSERT_EQ(swapped[i + 1], plain[i + 2]) << i;
                ASSERT_EQ(swapped[i + 2], plain[i + 1]) << i;
            }
        } else {
            EXPECT_EQ(swapped, plain) << "kinds 22 and 23 have no colour matrix";
        }
        c.settings.ColorMatrixEnable = 2;  // only exactly 1 switches it on
        EXPECT_EQ(c.Run8(), plain) << "kind " << kind;
    }
}

TEST(ColourConverters, Kind20CrosstalkRunsInPlaceAlongTheRow) {
    ColourConverter c(20, 1024, 16);
    c.settings.CrosstalkCorrection = 1;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 1024; ++x) c.P(x, y) = x < 100 ? 100 : 600;
    std::vector<uint16_t> corrected;
    c.Run16(&corrected);
    for (uint32_t x = 0; x < 1024; ++x) {
        const int want = x < 100 ? 100 : x < 132 ? 631 : x < 164 ? 598 : 600;
        ASSERT_EQ(corrected[3 * 1024 + x], want) << "column " << x;
    }
}

TEST(ColourConverters, Kinds33And34UseTheColourFormOfTheEdgeRule) {
    // Window at sensor column 0, full width: the last 32 columns use rule B.
    // b = 600 with p = m = 500: t = 600 + 6 + 12 = 618, then
    // 618 + (118 >> 4) = 625, and as p > 400 and m > 460, 625 + (125 >> 5).
    for (uint32_t kind : {33u, 34u}) {
        ColourConverter c(kind, 1024, 16);
        c.settings.CrosstalkCorrection = 1;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 1024; ++x) c.P(x, y) = x < 992 ? 500 : 600;
        c.P(40, 2) = 700;
        c.P(8, 2) = 100;  // rule A: a = 100, b = 700 gives 718
        std::vector<uint16_t> corrected;
        c.Run16(&corrected);
        EXPECT_EQ(corrected[2 * 1024 + 1000], 628) << kind;
        EXPECT_EQ(corrected[2 * 1024 + 40], 718) << kind;
        EXPECT_EQ(corrected[2 * 1024 + 500], 500) << kind;
    }
}

TEST(ColourConverters, DefectsAreFilledFromPixelsOfTheSameColourWithTheirEcho) {
    struct Case {
        uint32_t kind;
        bool sameColourCross;  // (x +- 2, y), (x, y +- 2) rather than the diagonals
        bool echo;
    };
    for (const Case& k : {Case{20, true, true}, Case{22, false, false}, Case{33, true, true}}) {
        ColourConverter c(k.kind, 64, 32);
        c.FillDistinct();
        c.Defect(10, 10);  // x + y even
        std::vector<uint16_t> corrected;
        c.Run16(&corrected);
        auto P = [&](int x, int y) { return static_cast<int>(c.P(x, y)); };
        auto mean = [&](int x, int y) {
            return k.sameColourCross ? (P(x - 2, y) + P(x + 2, y) + P(x, y - 2) + P(x, y + 2)) / 4
                                     : (P(x - 1, y - 1) + P(x + 1, y - 1) + P(x - 1, y + 1) + P(x + 1, y + 1)) / 4;
        };
        EXPECT_EQ(corrected[10 * 64 + 10], mean(10, 10)) << "kind " << k.kind;
        // The fault shows again 32 columns to the right on kinds 20, 21, 33, 34.
        EXPECT_EQ(corrected[10 * 64 + 42], k.echo ? mean(42, 10) : P(42, 10)) << "kind " << k.kind;
        EXPECT_EQ(corrected[10 * 64 + 11], P(11, 10));
    }
}

TEST(ColourConverters, ReducedLiveFrameDemosaicsHalfTheRowsAndShowsEachTwice) {
    ColourConverter half(20, 32, 32);
    half.settings.LiveResokutionMode = 2;
    half.FillDistinct();
    const auto out = half.Run16();

    // The same 16 processed rows converted as a full frame of 16 rows.
    ColourConverter full(20, 32, 16);
    std::copy(half.raw.begin(), half.raw.begin() + 32 * 16, full.raw.begin());
    const auto want = full.Run16();
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(half.At(out, x, y), full.At(want, x, y / 2)) << x << "," << y;

    // While the camera plays back its memory the frame comes full height.
    half.settings.CameraState = kPlaybackCameraState;
    const auto playback = half.Run16();
    EXPECT_NE(half.At(playback, 7, 31), half.At(playback, 7, 30));
}

TEST(ColourConverters, OrientationTurnsWholePixels) {
    ColourConverter c(20, 32, 16);
    c.FillDistinct();
    const auto straight = c.Run16();
    const auto straight8 = c.Run8();
    c.settings.ImageProcessMode = ORIENT_NONE_ALT;
    EXPECT_EQ(c.Run16(), straight);
    c.settings.ImageProcessMode = ORIENT_ROTATE90;
    const auto turned = c.Run16();
    // 16 wide, 32 high: output (x, y) shows source (y, 15 - x).
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(ColourConverter::Values(turned, y * 16 + x), c.At(straight, y, 15 - x)) << x << "," << y;
    c.settings.ImageProcessMode = ORIENT_ROTATE180;
    const auto rotated8 = c.Run8();
    const size_t n = 32 * 16;
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(rotated8[i * 3 + k], straight8[(n - 1 - i) * 3 + k]) << i;
}

TEST(ColourConverters, FramesTheConvertersCannotReadLeaveTheBufferAlone) {
    ColourConverter c(20, 32, 16);
    c.Fill(500);
    std::vector<uint16_t> out(32 * 16 * 3, 0xEEEE);
    auto cc = c.Context();
    cc.toneTable10[1] = nullptr;  // no green table
    ConvertColor16(cc, 32, 16, c.raw.data(), out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xEEEE; }));
    cc = c.Context();
    cc.toneTable10[1] = c.tone10[0].data();
    ConvertColor16(cc, 2048, 16, c.raw.data(), out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint16_t v) { return v == 0xEEEE; }));
}

}  // namespace
