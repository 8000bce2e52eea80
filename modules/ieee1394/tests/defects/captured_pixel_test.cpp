// GetCapturedPixel, the module's second export, found by name beside
// DriverProc: the capture buffer of the channel-level measurement and the
// pixel-gain computation exists only while they run, so the export answers
// 0 outside a run, and while a run holds a frame (seen from another thread)
// it answers that frame's value or 0, never a value from outside it.
#include <climits>

#include "defect_fixture.h"
#include "tests/support/captured_pixel_reader.h"

namespace qlox_test {
namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
constexpr int kMeasure = 3;  // DP_PIXEL_ACCESS sub-command

using Position = kdx::test::PixelPosition;

// Positions no frame of the camera covers: other cameras, negative
// coordinates, one past each edge, and values whose row times the width
// lies far beyond the 2 MB buffer.
const Position kOutside[] = {
    {0, 1, 1},          {2, 1, 1},          {65, 1, 1},          {-1, 1, 1},       {INT_MIN, 1, 1},
    {1, -1, 0},         {1, 0, -1},         {1, INT_MIN, 0},     {1, 0, INT_MIN},  {1, kWidth, 0},
    {1, 0, kHeight},    {1, kWidth, kHeight}, {1, INT_MAX, 0},   {1, 0, INT_MAX},  {1, 0, 4096},
    {1, 1023, 1023},    {1, INT_MAX, INT_MAX},
};

class CapturedPixelTest : public DefectTest {
protected:
    // A kind 21 camera of 256 x 128 (window centred on the sensor), the
    // module loaded over it and the export resolved by name.
    void OpenCamera() {
        AddCamera(21, kWidth, kHeight);
        Load();
        captured_ = reinterpret_cast<GETCAPTUREDPIXEL>(GetProcAddress(module_, kGetCapturedPixelName));
        ASSERT_NE(captured_, nullptr);
    }
    // The live frame as the channel-level measurement captures it: raw, no
    // channel gains, the kind's default gain.
    std::vector<uint16_t> GainFrame() {
        std::vector<uint16_t> frame(kSensorWords, 0);
        EXPECT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, P(frame.data())), 1);
        return frame;
    }
    int Measure() {
        uint16_t gains[64] = {};
        return Call(DP_PIXEL_ACCESS, 1, kMeasure, P(gains));
    }
    // DP_CREATE_PIXEL_GAIN with a copy of `frame` (the call leaves the
    // table in the caller's buffer).
    int CreateGain(const std::vector<uint16_t>& frame) {
        std::vector<uint16_t> buffer = frame;
        return Call(DP_CREATE_PIXEL_GAIN, 1, P(buffer.data()));
    }
    int NonZeroAtAnyInside() {
        for (uint32_t y = 0; y < kHeight; y += 7)
            for (uint32_t x = 0; x < kWidth; x += 5)
                if (captured_(1, static_cast<int>(x), static_cast<int>(y)) != 0) return 1;
        return 0;
    }

    static constexpr size_t kSensorWords = 1024 * 1024;
    GETCAPTUREDPIXEL captured_ = nullptr;
};

TEST_F(CapturedPixelTest, NothingIsHeldBeforeOrAfterARun) {
    OpenCamera();
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "no run yet";
    ReadFrame(kWidth, kHeight);
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "a frame read is not a capture";

    const std::vector<uint16_t> frame = GainFrame();
    ASSERT_NE(frame[size_t{5} * kWidth + 9], 0) << "the frame has light where the test reads";
    ASSERT_EQ(Measure(), 1);
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "the measurement's buffer is freed";
    ASSERT_EQ(CreateGain(frame), 1);
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "the gain computation's buffer is freed";
    for (const Position& p : kOutside) EXPECT_EQ(captured_(p.camera, p.x, p.y), 0) << p.camera << " " << p.x << " " << p.y;
}

// Another thread reads the export while measurements and gain computations
// run on this one. Both work on the same live frame, so every read inside
// the frame is that frame's value or 0, and every read outside it is 0.
TEST_F(CapturedPixelTest, ReadsDuringRunsGiveTheCapturedFrameOrZero) {
    OpenCamera();
    const std::vector<uint16_t> frame = GainFrame();
    const Position inside[] = {{1, 0, 0}, {1, 9, 5}, {1, kWidth - 1, 0}, {1, 0, kHeight - 1},
                               {1, kWidth - 1, kHeight - 1}, {1, 100, 64}};
    const kdx::test::CapturedPixelReads reads =
        kdx::test::ReadCapturedPixelsDuring(captured_, frame, kWidth, inside, kOutside, [&] {
            for (int round = 0; round < 8; ++round) {
                EXPECT_EQ(Measure(), 1);
                EXPECT_EQ(CreateGain(frame), 1);
            }
        });
    EXPECT_EQ(reads.wrong, 0);
    EXPECT_EQ(NonZeroAtAnyInside(), 0);
    RecordProperty("reads_during_a_run", std::to_string(reads.held));
}

}  // namespace
}  // namespace qlox_test
