#include "image_core/orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr OrientTransform kTransforms[] = {
    OrientTransform::None,    OrientTransform::Rotate90, OrientTransform::Rotate180, OrientTransform::Rotate270,
    OrientTransform::MirrorH, OrientTransform::MirrorV,  OrientTransform::R90andMH,  OrientTransform::R90andMV,
};

// Destination pixel (x', y') of a W x H picture turned by t comes from
// this source pixel.
void SourceOf(OrientTransform t, uint32_t w, uint32_t h, uint32_t xd, uint32_t yd, uint32_t& x, uint32_t& y) {
    switch (t) {
        case OrientTransform::Rotate90: x = yd, y = h - 1 - xd; break;
        case OrientTransform::Rotate180: x = w - 1 - xd, y = h - 1 - yd; break;
        case OrientTransform::Rotate270: x = w - 1 - yd, y = xd; break;
        case OrientTransform::MirrorH: x = w - 1 - xd, y = yd; break;
        case OrientTransform::MirrorV: x = xd, y = h - 1 - yd; break;
        case OrientTransform::R90andMH: x = yd, y = xd; break;
        case OrientTransform::R90andMV: x = w - 1 - yd, y = h - 1 - xd; break;
        default: x = xd, y = yd; break;
    }
}

}  // namespace

// Every transform and pixel size, with padded rows on both sides and sizes
// that cut the tiles at the edges: each pixel lands where the mapping says,
// with its bytes in order, and the padding behind the rows is never touched.
TEST(OrientationKernel, PaddedRowsOfEveryPixelSize) {
    const uint32_t sizes[][2] = {{1, 1}, {3, 2}, {17, 5}, {19, 33}};
    for (int bits : {8, 16, 24, 32, 48}) {
        const size_t px = static_cast<size_t>(bits) / 8;
        for (const auto& sz : sizes) {
            const uint32_t w = sz[0], h = sz[1];
            for (OrientTransform t : kTransforms) {
                SCOPED_TRACE(testing::Message() << bits << " bits " << w << "x" << h << " transform "
                                                << static_cast<int>(t));
                const bool tr = TransformTransposes(t);
                const uint32_t dw = tr ? h : w, dh = tr ? w : h;
                const size_t srcStride = w * px + 5, dstStride = dw * px + 7;
                std::vector<uint8_t> src(srcStride * h);
                for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7 + 3);
                std::vector<uint8_t> dst(dstStride * dh, 0xEE);
                ASSERT_TRUE(OrientPicture(t, w, h, bits, src.data(), srcStride, dst.data(), dstStride));
                for (uint32_t yd = 0; yd < dh; ++yd) {
                    for (uint32_t xd = 0; xd < dw; ++xd) {
                        uint32_t x = 0, y = 0;
                        SourceOf(t, w, h, xd, yd, x, y);
                        for (size_t k = 0; k < px; ++k)
                            ASSERT_EQ(dst[yd * dstStride + xd * px + k], src[y * srcStride + x * px + k]);
                    }
                    for (size_t k = dw * px; k < dstStride; ++k) ASSERT_EQ(dst[yd * dstStride + k], 0xEE);
                }
            }
        }
    }
}

TEST(OrientationKernel, RefusesWhatItCannotWalk) {
    std::vector<uint8_t> src(64, 1), dst(64, 0);
    EXPECT_FALSE(OrientPicture(OrientTransform::Unknown, 4, 4, 8, src.data(), 4, dst.data(), 4));
    EXPECT_FALSE(OrientPicture(OrientTransform::Rotate90, 4, 4, 12, src.data(), 4, dst.data(), 4));
    EXPECT_FALSE(OrientPicture(OrientTransform::Rotate90, 4, 4, 8, nullptr, 4, dst.data(), 4));
    EXPECT_FALSE(OrientPicture(OrientTransform::Rotate90, 4, 2, 8, src.data(), 3, dst.data(), 4));  // short source row
    EXPECT_FALSE(OrientPicture(OrientTransform::Rotate90, 4, 2, 8, src.data(), 4, dst.data(), 1));  // short turned row
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0));
    EXPECT_TRUE(OrientPicture(OrientTransform::Rotate90, 0, 4, 8, src.data(), 0, dst.data(), 4));
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0));
}
