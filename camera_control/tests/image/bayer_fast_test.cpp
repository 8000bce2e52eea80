// The fast demosaic path against the general one on random mosaics of odd
// sizes: every pattern, sharpness, edge level, kind of table (none,
// identity, random, some missing), colour matrix (none, small, with terms
// too large for 32-bit sums), and for deep samples every depth and shift.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "camera_control/image/bayer_demosaic.h"

namespace {

// kNone passes three null table pointers; kSomeMissing leaves out green alone, so a route must
// decide about tables channel by channel. Failure messages print the kind as its number, 0 to 3.
enum TableKind { kNone, kIdentity, kRandom, kSomeMissing };

// Owns the tables and hands out pointers into them. A copy would still point into the vectors of
// the object it was copied from, so pass it by reference.
template <class T>
struct Tables {
    std::vector<T> r, g, b;
    const T* pr = nullptr;
    const T* pg = nullptr;
    const T* pb = nullptr;
    Tables(TableKind kind, int entries, uint32_t top, std::mt19937& rng) : r(entries), g(entries), b(entries) {
        for (int i = 0; i < entries; ++i) {
            const bool random = kind == kRandom || kind == kSomeMissing;
            // top is the largest value drawn, itself included: 255 gives rng() % 256. Identity
            // entries draw nothing from rng, so the kind of table affects the random numbers that
            // follow.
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
// Terms near the largest that keep the sums in 32 bits, of both signs.
const int kWideMatrix[9] = {9000, -5000, 100, 7000, 10000, -3000, -10000, 9999, 8000};
// With deep samples a single product already leaves the signed 32-bit range: 40000 * 65535 is
// 2621400000, above 2147483647. With bytes it stays small, 40000 * 255 being 10200000.
const int kLargeMatrix[9] = {40000, 900, 24, 30, 29000, 4, 6, 40, 12000};

struct Size {
    uint32_t w, h;
};
// 64 is the one width divisible by 16; the others leave a remainder for any route working in
// blocks of 16 or 32 bytes. The smallest sizes are nearly all border, and 1 x 1 has no neighbours
// at all.
const Size kSizes[] = {{1, 1}, {2, 3}, {5, 4}, {17, 9}, {18, 3}, {19, 4}, {64, 7}, {101, 6}, {131, 5}, {7, 2}};
// Each fast route on the calling thread alone, and split into row bands.
struct FastRun {
    DemosaicRoute route;
    unsigned bands;
};
// Four bands also meet pictures of one, two or three rows, so the split must cope with fewer rows
// than bands.
const FastRun kFastRuns[] = {{DemosaicRoute::Fast, 1},     {DemosaicRoute::FastSsse3, 1}, {DemosaicRoute::FastAvx2, 1},
                             {DemosaicRoute::FastSimd, 1}, {DemosaicRoute::FastSimd, 4},  {DemosaicRoute::Fast, 3}};
const int kTypes[] = {20, 18, 34, 22, 5};
// 0 and 11 lie outside the range 3 to 10 that sharpens, so they check the plain interpolation; the
// rest take each sharpness level in turn.
const int kSharpness[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const int* const kMatrices[] = {nullptr, kSmallMatrix, kWideMatrix, kLargeMatrix};

TEST(BayerFast, EightBitMatchesTheGeneralPath) {
    // The fixed seed makes a failing combination come up again on the next run.
    std::mt19937 rng(31);
    // Shared by all sizes and routes on purpose, so planes left over from one picture are reused
    // for the next, larger or smaller.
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
                            // Both buffers start with the same fill, so a byte that the general
                            // path leaves alone must be left alone by the fast route too.
                            std::vector<uint8_t> want(mosaic.size() * 3, 0x11), got(want);
                            DemosaicBayer8Along(DemosaicRoute::General, type, sharp, edge, size.w, size.h,
                                                mosaic.data(), want.data(), t.pr, t.pg, t.pb, matrix, planes);
                            for (const FastRun& run : kFastRuns) {
                            // Without the refill, the correct output of the previous route would
                            // hide pixels that this one fails to write.
                            std::fill(got.begin(), got.end(), uint8_t{0x11});
                            DemosaicBayer8Along(run.route, type, sharp, edge, size.w, size.h, mosaic.data(),
                                                got.data(), t.pr, t.pg, t.pb, matrix, planes, run.bands);
                            // Stops at the first mismatch; there are 32000 combinations with six
                            // runs each, and one broken route could otherwise flood the log. The
                            // matrix is named by its first term, 0 meaning none.
                            ASSERT_EQ(got, want) << "route " << int(run.route) << " bands " << run.bands << " " << size.w << "x" << size.h << " tables " << kind << " type " << type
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
        // Samples use all 16 bits whatever the depth. At 10 bits, 65535 >> 6 is 1023 and fits the
        // 1024 entries, but with noShift the raw 65535 lies beyond them and must read the last
        // entry on both paths.
        for (auto& v : mosaic) v = static_cast<uint16_t>(rng());
        for (int bits : {8, 10, 12, 14, 15, 16}) {
            for (int noShift : {0, 1}) {
                for (TableKind kind : {kNone, kIdentity, kRandom, kSomeMissing}) {
                    // Random entries go up to 65535 even for shallow depths, so results larger
                    // than the depth allows must also come out alike.
                    Tables<uint16_t> t(kind, 1 << bits, 65535, rng);
                    for (int type : kTypes)
                        for (int sharp : {0, 4, 10})
                            for (int edge : {0, 2})
                                for (const int* matrix : kMatrices) {
                                    std::vector<uint16_t> want(mosaic.size() * 3, 0x1111), got(want);
                                    DemosaicBayer16Along(DemosaicRoute::General, type, sharp, edge, size.w, size.h,
                                                         mosaic.data(), want.data(), bits, noShift, t.pr, t.pg, t.pb,
                                                         matrix, planes);
                                    for (const FastRun& run : kFastRuns) {
                                    std::fill(got.begin(), got.end(), uint16_t{0x1111});
                                    DemosaicBayer16Along(run.route, type, sharp, edge, size.w, size.h,
                                                         mosaic.data(), got.data(), bits, noShift, t.pr, t.pg, t.pb,
                                                         matrix, planes, run.bands);
                                    ASSERT_EQ(got, want) << "route " << int(run.route) << " bands " << run.bands << " "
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

// Frames large enough for the public functions to split into row bands,
// demosaiced by several callers at once (one holds the worker pool, the
// others run their bands themselves): each equals the general path.
TEST(BayerFast, LargeFramesFromSeveralCallersMatchTheGeneralPath) {
    // Both sides are odd, so the bands cannot all be equal pairs of rows and each row ends in a
    // remainder.
    constexpr uint32_t w = 641, h = 483;
    std::mt19937 rng(33);
    std::vector<uint8_t> mosaic8(size_t{w} * h);
    std::vector<uint16_t> mosaic16(mosaic8.size());
    for (auto& v : mosaic8) v = static_cast<uint8_t>(rng());
    for (auto& v : mosaic16) v = static_cast<uint16_t>(rng());
    Tables<uint8_t> t8(kRandom, 256, 255, rng);
    BayerWorkPlanes planes;
    std::vector<uint8_t> want8(mosaic8.size() * 3);
    std::vector<uint16_t> want16(mosaic16.size() * 3);
    // The reference pictures are finished before a thread starts; afterwards the callers just read
    // them, along with the mosaics and tables, so these need no lock.
    DemosaicBayer8Along(DemosaicRoute::General, 20, 5, 0, w, h, mosaic8.data(), want8.data(), t8.pr, t8.pg, t8.pb,
                        kSmallMatrix, planes);
    DemosaicBayer16Along(DemosaicRoute::General, 18, 0, 0, w, h, mosaic16.data(), want16.data(), 12, 0, nullptr,
                         nullptr, nullptr, nullptr, planes);
    std::vector<std::thread> callers;
    std::atomic<int> mismatches{0};
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&] {
            // Work planes are scratch memory that a call may write to, so each caller needs its
            // own.
            BayerWorkPlanes own;
            std::vector<uint8_t> got8(want8.size());
            std::vector<uint16_t> got16(want16.size());
            for (int round = 0; round < 5; ++round) {
                // The public functions take neither route nor band count, so this checks the
                // choice they make themselves.
                DemosaicBayer8(20, 5, 0, w, h, mosaic8.data(), got8.data(), t8.pr, t8.pg, t8.pb, kSmallMatrix, own);
                DemosaicBayer16(18, 0, 0, w, h, mosaic16.data(), got16.data(), 12, 0, nullptr, nullptr, nullptr,
                                nullptr, own);
                // Counted instead of asserted, because a fatal assertion would leave just this
                // lambda, not the test. The counter is atomic since several callers may raise it
                // at once.
                if (got8 != want8 || got16 != want16) ++mismatches;
            }
        });
    }
    // The threads hold references to locals of this test, so they must have ended before the count
    // is read and the locals go away.
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
