#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "image_test_support.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "R" << c.r << " G" << c.g << " B" << c.b;
}

template <class T>
Rgb At(const std::vector<T>& out, int width, int x, int y) {
    const T* p = &out[(static_cast<size_t>(y) * width + x) * 3];
    return Rgb{p[2], p[1], p[0]};
}

std::vector<BYTE> Identity8() {
    std::vector<BYTE> t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<BYTE>(i);
    return t;
}

std::vector<uint16_t> Identity16(int entries) {
    std::vector<uint16_t> t(entries);
    for (int i = 0; i < entries; ++i) t[i] = static_cast<uint16_t>(i);
    return t;
}

// The 8 x 8 mosaic 10 * (y + 1) + x.
std::vector<BYTE> Ramp8x8() {
    std::vector<BYTE> m(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) m[y * 8 + x] = static_cast<BYTE>(10 * (y + 1) + x);
    return m;
}

class BayerTest : public ::testing::Test {
protected:
    std::vector<BYTE> Run8(int type, int sharpness, int edge, int w, int h,
                           const std::vector<BYTE>& m, const BYTE* red = nullptr,
                           const BYTE* green = nullptr, const BYTE* blue = nullptr) {
        std::vector<BYTE> out(static_cast<size_t>(w) * h * 3, 0xEE);
        const auto id = Identity8();
        image_.BayerToRGB8to24bit(type, sharpness, edge, w, h, m.data(), out.data(),
                                  red ? red : id.data(), green ? green : id.data(),
                                  blue ? blue : id.data());
        return out;
    }
    TestImage image_;
};

TEST_F(BayerTest, FlatMosaicStaysFlatForEverySettingAndDepth) {
    for (int type : {20, 18}) {
        for (int sharpness : {0, 3, 7, 10}) {
            for (int edge : {0, 1, 3}) {
                const std::vector<BYTE> m(6 * 4, 77);
                const auto out = Run8(type, sharpness, edge, 6, 4, m);
                for (BYTE v : out) ASSERT_EQ(v, 77) << type << " " << sharpness << " " << edge;

                const std::vector<uint16_t> deep(6 * 4, 500 << 6);
                std::vector<uint16_t> out16(6 * 4 * 3);
                const auto id = Identity16(1024);
                image_.BayerToRGB16to48bit(type, sharpness, edge, 6, 4, deep.data(), out16.data(),
                                           10, 0, id.data(), id.data(), id.data());
                for (uint16_t v : out16)
                    ASSERT_EQ(v, 500 << 6) << type << " " << sharpness << " " << edge;
            }
        }
    }
}

TEST_F(BayerTest, RampFiguresOfBothPatterns) {
    const auto m = Ramp8x8();
    struct Case {
        int type;
        int x, y;
        Rgb expected;
    } cases[] = {
        {20, 0, 0, {10, 15, 21}}, {20, 1, 1, {21, 21, 21}},
        {20, 7, 7, {76, 81, 87}},  // green from its own 87 and the 76 above-left
        {20, 7, 0, {16, 21, 27}},  // top-right: green from its own 17 and 26 below-left
        {34, 1, 1, {21, 21, 21}}, {18, 0, 0, {11, 10, 20}},
        {18, 0, 2, {31, 30, 30}},  // green from 30, 21 and 41
        {18, 0, 1, {21, 21, 20}},  // a B site on the first column: green from its right
        {22, 7, 2, {37, 36, 36}},  // an R site on the last column: green from its left
    };
    for (const auto& c : cases) {
        const auto out = Run8(c.type, 0, 0, 8, 8, m);
        EXPECT_EQ(At(out, 8, c.x, c.y), c.expected)
            << "type " << c.type << " (" << c.x << "," << c.y << ")";
    }
}

TEST_F(BayerTest, SharpnessOutsideThreeToTenIsThePlainInterpolation) {
    std::vector<BYTE> m(8 * 6);
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<BYTE>((i * 37) % 251);
    for (int type : {20, 18}) {
        const auto plain = Run8(type, 0, 0, 8, 6, m);
        EXPECT_EQ(Run8(type, 2, 0, 8, 6, m), plain) << type;
        EXPECT_EQ(Run8(type, 11, 0, 8, 6, m), plain) << type;
        const auto sharp = Run8(type, 3, 0, 8, 6, m);
        EXPECT_NE(sharp, plain) << type;
        // Border pixels keep their estimates.
        EXPECT_EQ(At(sharp, 8, 0, 3), At(plain, 8, 0, 3));
        EXPECT_EQ(At(sharp, 8, 5, 0), At(plain, 8, 5, 0));
    }
}

TEST_F(BayerTest, SharpeningPushesChannelsApart) {
    // A red spot on a grey field, sharpness 4.
    std::vector<BYTE> m(6 * 6, 100);
    m[2 * 6 + 2] = 160;  // R site (2, 2) of pattern R G / G B
    const auto out = Run8(20, 4, 0, 6, 6, m);
    // Estimates R 160, G 100, B 100 -> R (640 - 100) / 3 = 180,
    // G (400 - 160 - 100) / 2 = 70, B (400 - 100) / 3 = 100.
    EXPECT_EQ(At(out, 6, 2, 2), (Rgb{180, 70, 100}));
}

TEST_F(BayerTest, UnknownCameraTypeWritesNothing) {
    const auto m = Ramp8x8();
    const auto out = Run8(17, 0, 0, 8, 8, m);
    for (BYTE v : out) ASSERT_EQ(v, 0xEE);
}

TEST_F(BayerTest, EdgeEnhancementAddsTheLaplacianOfTheLuminance) {
    // A field that the tables turn into grey 100, with one R site whose
    // red becomes 255: luminance 146 there, 100 around it.
    std::vector<BYTE> m(6 * 6, 0);
    m[2 * 6 + 2] = 1;
    std::vector<BYTE> red(256, 100), flat(256, 100);
    red[1] = 255;
    struct Case {
        int level;
        int centre;     // added to the bright pixel
        int neighbour;  // added to its four neighbours
    } cases[] = {{1, 46, -12}, {2, 92, -23}, {3, 184, -46}, {9, 184, -46}};
    for (const auto& c : cases) {
        const auto out = Run8(20, 0, c.level, 6, 6, m, red.data(), flat.data(), flat.data());
        EXPECT_EQ(At(out, 6, 2, 2),
                  (Rgb{255, std::min(100 + c.centre, 255), std::min(100 + c.centre, 255)}))
            << c.level;
        for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) {
            const int v = std::max(100 + c.neighbour, 0);
            EXPECT_EQ(At(out, 6, x, y), (Rgb{v, v, v})) << c.level << " (" << x << "," << y << ")";
        }
        EXPECT_EQ(At(out, 6, 1, 1), (Rgb{100, 100, 100})) << c.level;
    }
    // Without an edge level the field is untouched.
    const auto plain = Run8(20, 0, 0, 6, 6, m, red.data(), flat.data(), flat.data());
    EXPECT_EQ(At(plain, 6, 2, 1), (Rgb{100, 100, 100}));
}

TEST_F(BayerTest, WorkPlanesFollowTheImageSize) {
    // A small picture first, then a larger one: the planes must grow.
    Run8(20, 0, 1, 4, 4, std::vector<BYTE>(16, 30));
    const auto out = Run8(20, 0, 1, 64, 48, std::vector<BYTE>(64 * 48, 30));
    for (BYTE v : out) ASSERT_EQ(v, 30);
}

TEST_F(BayerTest, ColourMatrixAppliesToTheRGGBPatternOnly) {
    const std::vector<BYTE> m(4 * 4, 100);
    // Red doubled, green halved, blue with a third of red subtracted.
    image_.SetColorMatrix(512, 0, 0, 0, 128, 0, 85, 0, 256);
    EXPECT_EQ(At(Run8(20, 0, 0, 4, 4, m), 4, 1, 1), (Rgb{200, 50, 66}));
    EXPECT_EQ(At(Run8(20, 0, 0, 4, 4, std::vector<BYTE>(16, 200)), 4, 1, 1), (Rgb{255, 100, 133}));
    EXPECT_EQ(At(Run8(18, 0, 0, 4, 4, m), 4, 1, 1), (Rgb{100, 100, 100}));
    // A matrix with one -1 is no matrix.
    image_.SetColorMatrix(512, 0, 0, 0, -1, 0, 85, 0, 256);
    EXPECT_EQ(At(Run8(20, 0, 0, 4, 4, m), 4, 1, 1), (Rgb{100, 100, 100}));
}

TEST_F(BayerTest, DeepMosaicMatchesTheByteFiguresShifted) {
    const auto m8 = Ramp8x8();
    std::vector<uint16_t> m16(64);
    for (int i = 0; i < 64; ++i) m16[i] = static_cast<uint16_t>(m8[i] << 6);
    const auto id = Identity16(1024);
    for (int type : {20, 18}) {
        for (int sharpness : {0, 5}) {
            std::vector<uint16_t> out16(64 * 3);
            image_.BayerToRGB16to48bit(type, sharpness, 0, 8, 8, m16.data(), out16.data(), 10, 0,
                                       id.data(), id.data(), id.data());
            const auto out8 = Run8(type, sharpness, 0, 8, 8, m8);
            for (int i = 0; i < 64 * 3; ++i)
                ASSERT_EQ(out16[i], out8[i] << 6) << type << " " << sharpness << " @" << i;
        }
    }
    // noShift: samples as they are, output not shifted.
    std::vector<uint16_t> out16(64 * 3);
    std::vector<uint16_t> raw(64);
    for (int i = 0; i < 64; ++i) raw[i] = m8[i];
    image_.BayerToRGB16to48bit(20, 0, 0, 8, 8, raw.data(), out16.data(), 10, 1, id.data(),
                               id.data(), id.data());
    EXPECT_EQ(At(out16, 8, 7, 7), (Rgb{76, 81, 87}));
}

TEST_F(BayerTest, DeepSamplesBeyondTheTableReadItsLastEntry) {
    // noShift with 10-bit tables: samples above 1023 would index past the
    // 1024 entries; they read the last one.
    auto table = Identity16(1024);
    table[1023] = 4000;
    const std::vector<uint16_t> m(4 * 4, 60000);
    std::vector<uint16_t> out(4 * 4 * 3);
    image_.BayerToRGB16to48bit(18, 0, 0, 4, 4, m.data(), out.data(), 10, 1, table.data(),
                               table.data(), table.data());
    for (uint16_t v : out) ASSERT_EQ(v, 4000);
    // A depth with no table size is refused outright.
    std::vector<uint16_t> untouched(4 * 4 * 3, 9);
    image_.BayerToRGB16to48bit(18, 0, 0, 4, 4, m.data(), untouched.data(), 17, 0, table.data(),
                               table.data(), table.data());
    for (uint16_t v : untouched) ASSERT_EQ(v, 9);
}

}  // namespace
