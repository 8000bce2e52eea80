// The fast demosaic path against the general one on random mosaics of odd
// sizes: every pattern, sharpness, edge level, kind of table (none,
// identity, random, some missing), colour matrix (none, small, with terms
// too large for 32-bit sums), and for deep samples every depth and shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "camera_control/image/bayer_demosaic.h"

namespace {

enum TableKind { kNone, kIdentity, kRandom, kSomeMissing };

template <class T>
struct Tables {
    std::vector<T> r, g, b;
    const T* pr = nullptr;
    const T* pg = nullptr;
    const T* pb = nullptr;
    Tables(TableKind kind, int entries, uint32_t top, std::mt19937& rng) : r(entries), g(entries), b(entries) {
        for (int i = 0; i < entries; ++i) {
            const bool random = kind == kRandom || kind == kSomeMissing;
            r[i] = static_cast<T>(random ? rng() % (top + 1) : i);
            g[i] = static_cast<T>(random ? rng() % (top + 1) : i);
            b[i] = static_cast<T>(random ? rng() % (top + 1) : i);
        }
        if (kind != kNone) {
            pr = r.data();
            pg = kind == kSomeMissing ? nullptr : g.data();
            pb = b.data();
        }
    }
};

const int kSmallMatrix[9] = {300, 20, 24, 30, 290, 4, 6, 40, 302};
const int kLargeMatrix[9] = {40000, 900, 24, 30, 29000, 4, 6, 40, 12000};

struct Size {
    uint32_t w, h;
};
const Size kSizes[] = {{1, 1}, {2, 3}, {5, 4}, {17, 9}, {18, 3}, {19, 4}, {64, 7}, {101, 6}, {131, 5}, {7, 2}};
const DemosaicRoute kFastRoutes[] = {DemosaicRoute::Fast, DemosaicRoute::FastSsse3, DemosaicRoute::FastAvx2,
                                     DemosaicRoute::FastSimd};
const int kTypes[] = {20, 18, 34, 22, 5};
const int kSharpness[] = {0, 3, 5, 10, 11};
const int* const kMatrices[] = {nullptr, kSmallMatrix, kLargeMatrix};

TEST(BayerFast, EightBitMatchesTheGeneralPath) {
    std::mt19937 rng(31);
    BayerWorkPlanes planes;
    for (const Size& size : kSizes) {
        std::vector<uint8_t> mosaic(size_t{size.w} * size.h);
        for (auto& v : mosaic) v = static_cast<uint8_t>(rng());
        for (TableKind kind : {kNone, kIdentity, kRandom, kSomeMissing}) {
            Tables<uint8_t> t(kind, 256, 255, rng);
            for (int type : kTypes)
                for (int sharp : kSharpness)
                    for (int edge : {0, 1, 2, 3})
                        for (const int* matrix : kMatrices) {
                            std::vector<uint8_t> want(mosaic.size() * 3, 0x11), got(want);
                            DemosaicBayer8Along(DemosaicRoute::General, type, sharp, edge, size.w, size.h,
                                                mosaic.data(), want.data(), t.pr, t.pg, t.pb, matrix, planes);
                            for (DemosaicRoute route : kFastRoutes) {
                            std::fill(got.begin(), got.end(), uint8_t{0x11});
                            DemosaicBayer8Along(route, type, sharp, edge, size.w, size.h, mosaic.data(),
                                                got.data(), t.pr, t.pg, t.pb, matrix, planes);
                            ASSERT_EQ(got, want) << "route " << int(route) << " " << size.w << "x" << size.h << " tables " << kind << " type " << type
                                                 << " sharpness " << sharp << " edge " << edge << " matrix "
                                                 << (matrix ? matrix[0] : 0);
                            }
                        }
        }
    }
}

TEST(BayerFast, DeepSamplesMatchTheGeneralPath) {
    std::mt19937 rng(32);
    BayerWorkPlanes planes;
    for (const Size& size : kSizes) {
        std::vector<uint16_t> mosaic(size_t{size.w} * size.h);
        for (auto& v : mosaic) v = static_cast<uint16_t>(rng());
        for (int bits : {8, 10, 12, 14, 15, 16}) {
            for (int noShift : {0, 1}) {
                for (TableKind kind : {kNone, kIdentity, kRandom, kSomeMissing}) {
                    Tables<uint16_t> t(kind, 1 << bits, 65535, rng);
                    for (int type : kTypes)
                        for (int sharp : {0, 4, 10})
                            for (int edge : {0, 2})
                                for (const int* matrix : kMatrices) {
                                    std::vector<uint16_t> want(mosaic.size() * 3, 0x1111), got(want);
                                    DemosaicBayer16Along(DemosaicRoute::General, type, sharp, edge, size.w, size.h,
                                                         mosaic.data(), want.data(), bits, noShift, t.pr, t.pg, t.pb,
                                                         matrix, planes);
                                    for (DemosaicRoute route : kFastRoutes) {
                                    std::fill(got.begin(), got.end(), uint16_t{0x1111});
                                    DemosaicBayer16Along(route, type, sharp, edge, size.w, size.h,
                                                         mosaic.data(), got.data(), bits, noShift, t.pr, t.pg, t.pb,
                                                         matrix, planes);
                                    ASSERT_EQ(got, want) << "route " << int(route) << " "
                                        << size.w << "x" << size.h << " bits " << bits << " noShift " << noShift
                                        << " tables " << kind << " type " << type << " sharpness " << sharp
                                        << " edge " << edge << " matrix " << (matrix ? matrix[0] : 0);
                                    }
                                }
                }
            }
        }
    }
}

}  // namespace
