// Frames through DP_TRANSFER_FRAME: the live picture, the orientations of
// the 8-bit frame, the packed three-pixel transfer and the colour
// reconstruction, checked against the simulated camera's own pattern.
#include <algorithm>
#include <atomic>
#include <thread>

#include "modules/pci_early/tests/early_fixture.h"

namespace early_test {
namespace {

using kdx::sim::FirstPciCamera;
using Frames = EarlyBoards;


TEST_F(Frames, FrameZeroIsTheLivePicture) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    Camera().ClearLog();
    std::vector<uint8_t> frame(512 * 480);
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    const auto log = Camera().Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0][0], 190);
    EXPECT_EQ(Param(log[0]), 0u);
    EXPECT_EQ(log[1][0], 191);  // the end of the image transfer
    EXPECT_EQ(Board().LastImageBytes(), 512u * 480u);
    for (uint32_t y : {0u, 1u, 240u, 479u})
        for (uint32_t x : {0u, 3u, 511u}) EXPECT_EQ(frame[y * 512 + x], FirstPciCamera::Sample(-1, x, y)) << x << "," << y;
}

// All boards share the module's one image buffer: two colour cameras read
// on two threads at once each get their own picture, whole, never samples
// of the other's (the colour reconstruction reads the buffer at length).
TEST_F(Frames, TwoCamerasReadAtOnceEachGetTheirOwnPicture) {
    Start({Colour(), Colour()});
    Dp(DP_OPEN, 1);
    Dp(DP_OPEN, 2);
    // Flat mosaics of 200 and 64 through the opening colour temperature
    // (gains blue 19, green 18, red 20 sixteenths).
    const uint8_t levels[2] = {200, 64};
    const uint8_t pictures[2][3] = {{237, 225, 250}, {76, 72, 80}};
    Camera(0).SetFlatLevel(levels[0]);
    Camera(1).SetFlatLevel(levels[1]);
    // In real time the two readers truly run side by side; virtual time
    // would let one move only while the other waits.
    kdx::Clock::Instance().UseVirtualTime(false);
    constexpr int kReads = 60;
    std::atomic<int> mixed[2] = {0, 0};
    auto reader = [&](int device) {
        std::vector<uint8_t> frame(512 * 480 * 3);
        const uint8_t* own = pictures[device - 1];
        for (int i = 0; i < kReads; ++i) {
            std::fill(frame.begin(), frame.end(), uint8_t{0});
            Dp(DP_TRANSFER_FRAME, device, 0, 0, reinterpret_cast<intptr_t>(frame.data()));
            for (size_t p = 0; p < frame.size(); ++p)
                if (frame[p] != own[p % 3]) {
                    ++mixed[device - 1];
                    break;
                }
        }
    };
    std::thread first(reader, 1), second(reader, 2);
    first.join();
    second.join();
    EXPECT_EQ(mixed[0].load(), 0) << "frames of camera 1 with other samples, of " << kReads;
    EXPECT_EQ(mixed[1].load(), 0) << "frames of camera 2 with other samples, of " << kReads;
}

TEST_F(Frames, OrientationsPlaceEachSampleAndPadTurnedLines) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    ASSERT_EQ(Set(CP_RECORD_RATE, 10000), 1);  // 128 x 34
    const int w = 128, h = 34, s = 36;
    struct Case {
        int mode;
        bool turned;
        int (*line)(int r, int k, int w, int h);
        int (*column)(int r, int k, int w, int h);
    };
    const Case cases[] = {
        {1, true, [](int, int k, int, int) { return k; }, [](int r, int, int, int h) { return h - 1 - r; }},
        {28, true, [](int, int k, int, int) { return k; }, [](int r, int, int, int h) { return h - 1 - r; }},
        {4, true, [](int, int k, int w, int) { return w - 1 - k; }, [](int r, int, int, int) { return r; }},
        {9, true, [](int, int k, int, int) { return k; }, [](int r, int, int, int) { return r; }},
        {12, true, [](int, int k, int w, int) { return w - 1 - k; }, [](int r, int, int, int h) { return h - 1 - r; }},
        {2, false, [](int r, int, int, int h) { return h - 1 - r; }, [](int, int k, int w, int) { return w - 1 - k; }},
        {8, false, [](int r, int, int, int) { return r; }, [](int, int k, int w, int) { return w - 1 - k; }},
        {10, false, [](int r, int, int, int h) { return h - 1 - r; }, [](int, int k, int, int) { return k; }},
        {0, false, [](int r, int, int, int) { return r; }, [](int, int k, int, int) { return k; }},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, c.mode), 1);
        const size_t bytes = c.turned ? size_t(w) * s : size_t(w) * h;
        std::vector<uint8_t> frame(bytes + 64, 0xEE);
        EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
        const int stride = c.turned ? s : w;
        for (int r : {0, 1, 17, h - 1})
            for (int k : {0, 5, 64, w - 1})
                EXPECT_EQ(frame[c.line(r, k, w, h) * stride + c.column(r, k, w, h)],
                          FirstPciCamera::Sample(-1, k, r))
                    << "mode " << c.mode << " r " << r << " k " << k;
        // Nothing is written past the picture.
        EXPECT_EQ(frame[bytes], 0xEE) << "mode " << c.mode;
    }
}

TEST_F(Frames, ThePackedThreePixelTransferIsUnpacked) {
    FirstCameraIdentity id = Mono();
    id.hardwareType = 100;
    Start({id});
    Dp(DP_OPEN, 1);
    std::vector<uint8_t> frame(512 * 480);
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(Board().LastImageBytes(), 684u * 480u);
    for (uint32_t y : {0u, 7u, 479u})
        for (uint32_t x : {0u, 1u, 2u, 3u, 509u, 510u, 511u})
            EXPECT_EQ(frame[y * 512 + x], FirstPciCamera::Sample(-1, x, y)) << x << "," << y;
}

TEST_F(Frames, AFlatMosaicTakesTheColourTemperatureGains) {
    Start({Colour()});
    Dp(DP_OPEN, 1);
    Camera().SetFlatLevel(200);
    std::vector<uint8_t> frame(512 * 480 * 3 + 16, 0xEE);
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    for (size_t i = 0; i < 512 * 480; ++i) {
        ASSERT_EQ(frame[3 * i], 237) << i;      // 200 x 19 >> 4
        ASSERT_EQ(frame[3 * i + 1], 225) << i;  // 200 x 18 >> 4
        ASSERT_EQ(frame[3 * i + 2], 250) << i;  // 200 x 20 >> 4
    }
    EXPECT_EQ(frame[512 * 480 * 3], 0xEE);
    // The raw frame is the mosaic itself.
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 1, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(frame[0], 200);
    EXPECT_EQ(frame[1], 200);
}

// The first colour-temperature mode (gains red 20, green 18, blue 19), the
// one a camera opens with, turns what the colour camera reads of its grey
// scene into a grey picture: no channel stands out.
TEST_F(Frames, TheGreySceneIsGreyInTheFirstColourTemperature) {
    Start({Colour()});
    Dp(DP_OPEN, 1);
    std::vector<uint8_t> frame(512 * 480 * 3);
    ASSERT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    double sum[3] = {};  // blue, green, red
    for (size_t i = 0; i < frame.size(); ++i) sum[i % 3] += frame[i];
    const double pixels = 512.0 * 480;
    const double blue = sum[0] / pixels, green = sum[1] / pixels, red = sum[2] / pixels;
    EXPECT_GT(green, 90.0) << "a mid-grey scene";
    EXPECT_NEAR(red, green, 3.0);
    EXPECT_NEAR(blue, green, 3.0);
}

TEST_F(Frames, TheMosaicIsReconstructedFromItsNeighbours) {
    Start({Colour()});
    Dp(DP_OPEN, 1);
    // User balance of unity: the reconstructed values come out unchanged.
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 2 << 24 | 16 << 16 | 16 << 8 | 16), 1);
    std::vector<uint8_t> frame(512 * 480 * 3);
    EXPECT_EQ(Dp(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    auto s = [](int y, int x) { return int{FirstPciCamera::Sample(-1, uint32_t(x), uint32_t(y), true)}; };
    auto px = [&](int y, int x, int c) { return int{frame[(size_t(y) * 512 + x) * 3 + c]}; };
    // A blue site inside: B itself, G of the sides, R of the diagonals.
    EXPECT_EQ(px(10, 20, 0), s(10, 20));
    EXPECT_EQ(px(10, 20, 1), (s(9, 20) + s(11, 20) + s(10, 19) + s(10, 21)) >> 2);
    EXPECT_EQ(px(10, 20, 2), (s(9, 19) + s(9, 21) + s(11, 19) + s(11, 21)) >> 2);
    // A green site on a red line: R across, B above and below.
    EXPECT_EQ(px(11, 20, 1), s(11, 20));
    EXPECT_EQ(px(11, 20, 2), (s(11, 19) + s(11, 21)) >> 1);
    EXPECT_EQ(px(11, 20, 0), (s(10, 20) + s(12, 20)) >> 1);
    // Corners: the top left and the bottom right.
    EXPECT_EQ(px(0, 0, 0), s(0, 0));
    EXPECT_EQ(px(0, 0, 1), s(1, 0));
    EXPECT_EQ(px(0, 0, 2), s(1, 1));
    EXPECT_EQ(px(479, 511, 0), s(478, 510));
    EXPECT_EQ(px(479, 511, 1), (s(479, 510) + s(478, 511)) >> 1);
    EXPECT_EQ(px(479, 511, 2), s(479, 511));
}

}  // namespace
}  // namespace early_test
