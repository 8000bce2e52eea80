// Frame reads of Qlox1394 on several threads at once: the gain-frame read
// turns the gain corrections off for its own frame only, and the channel
// gains change under the same lock the converters read them under. Run in
// a thread-sanitizer build this also shows every access is ordered.
#include <thread>
#include <vector>

#include "frame_fixture.h"

namespace qlox_test {
namespace {

constexpr uint32_t kWidth = 128;
constexpr uint32_t kHeight = 64;
constexpr int kRounds = 12;
constexpr int kSetChannelGains = 1;  // DP_PIXEL_ACCESS sub-command

using ConcurrentReadTest = FramePluginTest;

TEST_F(ConcurrentReadTest, GainReadsNeverLeakIntoOtherThreadsFramesOrOutliveThemselves) {
    AddCamera(21, kWidth, kHeight);
    Load();
    const int flags = Get(CP_DEBUG_FLAGS);
    ASSERT_EQ(flags & 1, 1) << "gain correction on";

    // Two threads read gain frames, one reads processed frames, one keeps
    // writing the channel gains (the same 1.0 gains the camera has).
    auto gainReads = [&] {
        std::vector<uint16_t> raw(kWidth * kHeight);
        for (int i = 0; i < kRounds; ++i) EXPECT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, P(raw.data())), 1);
    };
    std::vector<long> mismatches;
    std::thread frames([&] {
        std::vector<uint16_t> frame(kWidth * kHeight);
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(frame.data())), 1);
            // With the channel gains (all 1.0) the frame is the camera's
            // pattern; the kind's default gains would scale it.
            mismatches.push_back(FirstMismatch(frame, kWidth, kHeight, 0, Shift16));
        }
    });
    std::thread gains([&] {
        std::vector<uint16_t> unity(64, 512);
        for (int i = 0; i < kRounds; ++i)
            EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, kSetChannelGains, P(unity.data())), 1);
    });
    std::thread first(gainReads), second(gainReads);
    first.join();
    second.join();
    frames.join();
    gains.join();

    for (long m : mismatches) EXPECT_EQ(m, -1);
    EXPECT_EQ(Get(CP_DEBUG_FLAGS), flags) << "the switches are back as they were";
}

}  // namespace
}  // namespace qlox_test
