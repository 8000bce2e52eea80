// GetCapturedPixel of the network camera module, found by name beside
// DriverProc: the capture buffer of the channel-level measurement and the
// pixel-gain computation lives only while one of them runs, so the export
// answers 0 outside a run; read from another thread during runs it gives
// the captured frame's value or 0, and 0 wherever no frame pixel lies.
#include <climits>
#include <filesystem>

#include "eth_module_fixture.h"
#include "tests/support/captured_pixel_reader.h"

namespace qloxeth_test {
namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 128;
constexpr size_t kSensorWords = 1024 * 1024;
constexpr int kMeasure = 3;  // DP_PIXEL_ACCESS sub-command

using Position = kdx::test::PixelPosition;

// Other cameras, negative coordinates, one past each edge, and rows whose
// offset lies far beyond the 2 MB buffer.
const Position kOutside[] = {
    {0, 1, 1},       {2, 1, 1},        {65, 1, 1},      {-1, 1, 1},       {INT_MIN, 1, 1},  {1, -1, 0},
    {1, 0, -1},      {1, INT_MIN, 0},  {1, 0, INT_MIN}, {1, kWidth, 0},   {1, 0, kHeight},  {1, INT_MAX, 0},
    {1, 0, INT_MAX}, {1, 1023, 1023},  {1, 0, 4096},    {1, INT_MAX, INT_MAX},
};

// The pixel-gain files go to the folder current at open: the test's own.
class EthCapturedPixelTest : public EthModuleTest {
protected:
    void SetUp() override {
        EthModuleTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(registryDir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        EthModuleTest::TearDown();
    }
    int Measure() {
        uint16_t gains[64] = {};
        return Call(DP_PIXEL_ACCESS, 1, kMeasure, P(gains));
    }
    int CreateGain(const std::vector<uint16_t>& frame) {
        std::vector<uint16_t> buffer = frame;  // comes back holding the table
        return Call(DP_CREATE_PIXEL_GAIN, 1, P(buffer.data()));
    }
    int NonZeroAtAnyInside() {
        for (uint32_t y = 0; y < kHeight; y += 7)
            for (uint32_t x = 0; x < kWidth; x += 5)
                if (captured_(1, static_cast<int>(x), static_cast<int>(y)) != 0) return 1;
        return 0;
    }

    std::filesystem::path previous_;
    GETCAPTUREDPIXEL captured_ = nullptr;
};

TEST_F(EthCapturedPixelTest, CaptureBufferIsReadOnlyWhileARunHoldsIt) {
    HeadIdentity head = Head(21, 215, false);
    head.width = kWidth;
    head.height = kHeight;
    AddCamera(2, head);
    StoreDetection(-1, {Address(2)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    captured_ = reinterpret_cast<GETCAPTUREDPIXEL>(GetProcAddress(module_, kGetCapturedPixelName));
    ASSERT_NE(captured_, nullptr);

    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "no run yet";
    // The live frame as the measurement captures it: raw 16-bit data with
    // the camera's switches as they are. It also tells the module the window.
    std::vector<uint16_t> frame(kSensorWords, 0);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(frame.data())), 1);
    ASSERT_NE(frame[size_t{5} * kWidth + 9], 0) << "the frame has light where the test reads";
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "a frame read is not a capture";

    ASSERT_EQ(Measure(), 1);
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "the measurement's buffer is freed";
    ASSERT_EQ(CreateGain(frame), 1);
    EXPECT_EQ(NonZeroAtAnyInside(), 0) << "the gain computation's buffer is freed";
    for (const Position& p : kOutside)
        EXPECT_EQ(captured_(p.camera, p.x, p.y), 0) << p.camera << " " << p.x << " " << p.y;

    // Another thread reads while measurements and gain computations of the
    // same live frame run on this one.
    const Position inside[] = {{1, 0, 0}, {1, 9, 5}, {1, kWidth - 1, 0}, {1, 0, kHeight - 1},
                               {1, kWidth - 1, kHeight - 1}, {1, 100, 64}};
    const kdx::test::CapturedPixelReads reads =
        kdx::test::ReadCapturedPixelsDuring(captured_, frame, kWidth, inside, kOutside, [&] {
            for (int round = 0; round < 6; ++round) {
                EXPECT_EQ(Measure(), 1);
                EXPECT_EQ(CreateGain(frame), 1);
            }
        });
    EXPECT_EQ(reads.wrong, 0);
    EXPECT_EQ(NonZeroAtAnyInside(), 0);
    RecordProperty("reads_during_a_run", std::to_string(reads.held));
}

}  // namespace
}  // namespace qloxeth_test
