// QloxPci2's frame read through DriverProc: the live and recorded frames
// come from the simulated board by its read-out and the bridge's chain
// DMA, and are converted into the caller's buffer through the camera's
// tables, the colour head's demosaic and the orientation.
#include <algorithm>
#include <array>
#include <tuple>

#include "modules/pci2/tests/pci2_fixture.h"

namespace pci2_test {
namespace {

constexpr uint8_t kSentinel = 0xA5;

Pci2BoardConfig ColourConfig() {
    Pci2BoardConfig c = Config(0, 1);
    c.identity[7] = 0x0010;
    return c;
}

// Where pixel (r, c) of a W x H frame lands: output row, column and width.
std::tuple<uint32_t, uint32_t, uint32_t> Place(int code, uint32_t W, uint32_t H, uint32_t r, uint32_t c) {
    switch (code) {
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

class Frames : public QloxPci2 {
protected:
    // Reads a frame into a buffer with room behind the image, which must
    // stay untouched.
    int Read(std::vector<uint8_t>& out, size_t bytes, int frame = 0, int raw = 0, int device = 1) {
        out.assign(bytes + 4096, kSentinel);
        const int result = Call(DP_TRANSFER_FRAME, device, frame, raw, P(out.data()));
        for (size_t i = bytes; i < out.size(); ++i)
            if (out[i] != kSentinel) {
                ADD_FAILURE() << "written past the image at " << i;
                break;
            }
        out.resize(bytes);
        return result;
    }
    // Identity tables on a colour head.
    void NeutralColour() { ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x02101010), 1); }
};

TEST_F(Frames, MonochromeFramesArePlacedByEveryOrientation) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    ASSERT_EQ(Set(CP_RESOLUTION, 128 << 16 | 80), 1);
    const uint32_t W = 128, H = 80;
    const std::vector<uint8_t> raster = board.Frame(0);
    ASSERT_EQ(raster.size(), W * H);
    for (int code : {0, 26, 1, 28, 2, 24, 4, 25, 8, 18, 10, 16, 9, 20, 12, 17}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, code), 1);
        std::vector<uint8_t> out;
        ASSERT_EQ(Read(out, W * H), 1);
        std::vector<uint8_t> expected(W * H);
        for (uint32_t r = 0; r < H; ++r)
            for (uint32_t c = 0; c < W; ++c) {
                const auto [row, col, width] = Place(code, W, H, r, c);
                expected[size_t{row} * width + col] = raster[size_t{r} * W + c];
            }
        ASSERT_EQ(out, expected);
    }
    // A code outside the table leaves the buffer as it was.
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 3), 1);
    std::vector<uint8_t> out;
    EXPECT_EQ(Read(out, W * H), 1);
    EXPECT_EQ(out, std::vector<uint8_t>(W * H, kSentinel));
}

TEST_F(Frames, ColourDemosaicTakesTheNeighboursInsideTheFrame) {
    Pci2Board& board = Plug(ColourConfig());
    Load();
    NeutralColour();
    const uint32_t W = 512, H = 480;
    const std::vector<uint8_t> mosaic = board.Frame(0);
    auto raw = [&](uint32_t r, uint32_t c) -> uint32_t { return mosaic[size_t{r} * W + c]; };
    std::vector<uint8_t> out;
    ASSERT_EQ(Read(out, W * H * 3), 1);
    auto pixel = [&](uint32_t r, uint32_t c) {
        const uint8_t* p = &out[(size_t{r} * W + c) * 3];
        return std::array<uint32_t, 3>{p[0], p[1], p[2]};  // blue, green, red
    };
    using Bgr = std::array<uint32_t, 3>;
    // Corner and edges: only the neighbours inside the frame count.
    EXPECT_EQ(pixel(0, 0), (Bgr{raw(0, 1), raw(0, 0), raw(1, 0)}));
    EXPECT_EQ(pixel(2, 0), (Bgr{raw(2, 1), raw(2, 0), (raw(1, 0) + raw(3, 0)) >> 1}));
    EXPECT_EQ(pixel(0, 1), (Bgr{raw(0, 1), (raw(0, 0) + raw(0, 2) + raw(1, 1)) / 3, (raw(1, 0) + raw(1, 2)) >> 1}));
    EXPECT_EQ(pixel(H - 1, W - 1), (Bgr{raw(H - 2, W - 1), raw(H - 1, W - 1), raw(H - 1, W - 2)}));
    EXPECT_EQ(pixel(H - 1, 0), (Bgr{raw(H - 2, 1), (raw(H - 1, 1) + raw(H - 2, 0)) >> 1, raw(H - 1, 0)}));
    // Inside: a red site (odd row, even column) and a blue one (even row, odd column).
    EXPECT_EQ(pixel(5, 10), (Bgr{(raw(4, 9) + raw(4, 11) + raw(6, 9) + raw(6, 11)) >> 2,
                                 (raw(5, 9) + raw(5, 11) + raw(4, 10) + raw(6, 10)) >> 2, raw(5, 10)}));
    EXPECT_EQ(pixel(4, 11), (Bgr{raw(4, 11), (raw(4, 10) + raw(4, 12) + raw(3, 11) + raw(5, 11)) >> 2,
                                 (raw(3, 10) + raw(3, 12) + raw(5, 10) + raw(5, 12)) >> 2}));

    // Mirrored left-right, every pixel is the unmirrored one across the frame.
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 8), 1);
    std::vector<uint8_t> mirrored;
    ASSERT_EQ(Read(mirrored, W * H * 3), 1);
    bool same = true;
    for (uint32_t r = 0; r < H && same; ++r)
        for (uint32_t c = 0; c < W && same; ++c)
            same = std::equal(&mirrored[(size_t{r} * W + c) * 3], &mirrored[(size_t{r} * W + c) * 3] + 3,
                              &out[(size_t{r} * W + (W - 1 - c)) * 3]);
    EXPECT_TRUE(same);
}

TEST_F(Frames, ColourTablesApplyToEachPixelBeforeTheAverages) {
    Pci2Board& board = Plug(ColourConfig());
    Load();
    // Red at gain 2.0: levels from 128 on reach 255 before the averages.
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x02201010), 1);
    const std::vector<uint8_t> mosaic = board.Frame(0);
    auto red = [&](uint32_t r, uint32_t c) -> uint32_t {
        return std::min<uint32_t>(2u * mosaic[size_t{r} * 512 + c], 255);
    };
    std::vector<uint8_t> out;
    ASSERT_EQ(Read(out, 512 * 480 * 3), 1);
    for (uint32_t r : {2u, 40u, 100u, 300u}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(out[(size_t{r} * 512) * 3 + 2], (red(r - 1, 0) + red(r + 1, 0)) >> 1);
    }
    EXPECT_EQ(out[2], red(1, 0));
}

TEST_F(Frames, RawMosaicGoesThroughTheRedTableWithoutOrientation) {
    Pci2Board& board = Plug(ColourConfig());
    Load();
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x02141010), 1);  // red gain 1.25
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 2), 1);
    std::vector<uint8_t> out;
    ASSERT_EQ(Read(out, 512 * 480, 0, 1), 1);
    const std::vector<uint8_t> raster = board.Frame(0);
    std::vector<uint8_t> expected(raster.size());
    // 20 x 204 = 4080: level 204 and above are full scale.
    std::transform(raster.begin(), raster.end(), expected.begin(),
                   [](uint8_t v) { return static_cast<uint8_t>(std::min(20u * v >> 4, 255u)); });
    EXPECT_EQ(out, expected);
}

TEST_F(Frames, RecordedFramesAreReadFromTheirMemoryAddress) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    kdx::Clock::Instance().AdvanceMs(544 * 2 + 10);
    ASSERT_EQ(Mode(), CM_LIVE);
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    struct Case {
        int frame;
        uint32_t address;
    };
    // 34 frames a block: frame 35 opens block 1.
    for (const Case& c : {Case{1, Address(0, 0)}, Case{34, Address(0, 33 * kFrameUnits)}, Case{35, Address(1, 0)},
                          Case{544, Address(15, 33 * kFrameUnits)}}) {
        SCOPED_TRACE(c.frame);
        std::vector<uint8_t> out;
        ASSERT_EQ(Read(out, 512 * 480, c.frame), 1);
        EXPECT_EQ(board.Writes(32).back(), c.address);
        EXPECT_EQ(out, board.Frame(static_cast<uint32_t>(c.frame)));
    }
}

TEST_F(Frames, CenterTriggerPlaybackCountsFromTheTrigger) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    ASSERT_EQ(Set(CP_TRIGGER_MODE, TRIGGER_CENTER), 1);
    ASSERT_EQ(SetMode(CM_SET_RECORD_READY), 1);
    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    ASSERT_EQ(SetMode(CM_SET_RECORD), 1);
    kdx::Clock::Instance().AdvanceMs(544 * 2 + 10);
    ASSERT_EQ(Mode(), CM_LIVE);
    ASSERT_EQ(SetMode(CM_SET_LIVE_OFF), 1);
    ASSERT_EQ(Get(CP_MAX_FRAME), 543);
    // The trigger is frame index 271; the ring did not go round, so the
    // frame with f + t = 543 is index 543, not 0.
    struct Case {
        int frame;
        uint32_t index;
    };
    for (const Case& c : {Case{1, 271}, Case{273, 543}, Case{274, 1}}) {
        SCOPED_TRACE(c.frame);
        std::vector<uint8_t> out;
        ASSERT_EQ(Read(out, 512 * 480, c.frame), 1);
        EXPECT_EQ(board.Writes(32).back(), Address(c.index / 34, c.index % 34 * kFrameUnits));
    }
}

TEST_F(Frames, FailedTransfersLeaveTheBufferAlone) {
    Pci2Board& board = Plug(Config(0, 1));
    Load();
    std::vector<uint8_t> out;
    board.StallDma(true);
    EXPECT_EQ(Read(out, 512 * 480), -1);
    EXPECT_EQ(out, std::vector<uint8_t>(512 * 480, kSentinel));
    board.StallDma(false);
    board.StallReadOut(true);
    EXPECT_EQ(Read(out, 512 * 480), -1) << "the live read-out wait ends";
    EXPECT_EQ(out, std::vector<uint8_t>(512 * 480, kSentinel));
    board.StallReadOut(false);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, 0), -1) << "no buffer";
    ASSERT_EQ(Read(out, 512 * 480), 1);
    EXPECT_EQ(out, board.Frame(0));
    // Message 37 reads the same way.
    std::vector<uint8_t> again(512 * 480);
    EXPECT_EQ(Call(37, 1, 0, 0, P(again.data())), 1);
    EXPECT_EQ(again, out);
}

}  // namespace
}  // namespace pci2_test
