// Frame reads through Qlox1394's DriverProc over a simulated camera that
// sends its frames on the isochronous channel.
#include <cstdlib>
#include <cstring>

#include "frame_fixture.h"
#include "tests/support/child_temp_folder.h"

namespace qlox_test {
namespace {

constexpr uint32_t kSetupCode = 188;

TEST_F(FramePluginTest, LiveMonochromeFrameArrivesWithThePatternAt8And16Bits) {
    auto camera = AddCamera(21, 256, 128);
    Load();
    std::vector<uint8_t> frame8(256 * 128, 0xEE);
    std::vector<uint16_t> frame16(256 * 128, 0xEEEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame8.data())), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame16.data())), 1);
    EXPECT_EQ(FirstMismatch(frame8, 256, 128, 0, Shift8), -1);
    EXPECT_EQ(FirstMismatch(frame16, 256, 128, 0, Shift16), -1);

    // The set-up command tells the camera the byte count: 256 x 128 pixels
    // of 10 bits.
    auto setups = CommandsOf(*camera, kSetupCode);
    ASSERT_EQ(setups.size(), 2u);
    EXPECT_EQ(setups[0].b, 256u * 128 * 10 / 8);
    EXPECT_EQ(setups[0].a, (1u << 16) + 1500) << "listen channel and packet size";
    auto frames = FrameCommands(*camera);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (HeadCommand{183, 0, 0x10000}));
}

TEST_F(FramePluginTest, RawBayerOutputOfAColourCameraIsTheShiftedPattern) {
    AddCamera(20, 128, 64, true);
    StoreSettings(20, 215, {});
    Load();
    // Kind 20 from firmware 211 asks the camera for its crosstalk switch,
    // which this camera leaves off; the gains are 1.0.
    std::vector<uint8_t> frame8(128 * 64);
    std::vector<uint16_t> frame16(128 * 64);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 9, 1, reinterpret_cast<intptr_t>(frame8.data())), 1);
    EXPECT_EQ(FirstMismatch(frame8, 128, 64, RecordedSeed(9), Shift8), -1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 9, 1, reinterpret_cast<intptr_t>(frame16.data())), 1);
    EXPECT_EQ(FirstMismatch(frame16, 128, 64, RecordedSeed(9), Shift16), -1);
    // Processed colour output is served too (its pixels are checked with
    // the colour converters).
    std::vector<uint8_t> frame24(128 * 64 * 3);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 9, 0, reinterpret_cast<intptr_t>(frame24.data())), 1);
}

TEST_F(FramePluginTest, ReducedLiveResolutionMovesHalfTheFrameAndShowsEachRowTwice) {
    auto camera = AddCamera(21, 1024, 1024);
    StoreSettings(21, 215, {{"LiveResokutionMode", 2}});
    Load();
    std::vector<uint16_t> frame(1024 * 1024);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(camera->IsoSetupBytes(), 655360u) << "524,288 pixels";
    EXPECT_EQ(FrameCommands(*camera).back(), (HeadCommand{183, 0, 0x10200}));
    EXPECT_EQ(FirstMismatch(frame, 1024, 1024, 0, Shift16, 2), -1);

    // A recorded frame is read whole.
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 4, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(camera->IsoSetupBytes(), 1024u * 1024 * 10 / 8);
}

TEST_F(FramePluginTest, OrientationTurnsTheFrameIntoTheCallersBuffer) {
    AddCamera(21, 64, 32);
    StoreSettings(21, 215, {{"ImageProcessMode", 1}});
    Load();
    std::vector<uint16_t> frame(64 * 32);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    // Turned 90 degrees clockwise: 32 wide, 64 high; output (x, y) shows
    // sensor (y, 31 - x).
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(frame[y * 32 + x], Shift16(kdx::sim::FramePatternPixel(y, 31 - x, 0))) << x << "," << y;
}

TEST_F(FramePluginTest, BadFrameWindowOrBufferIsRefusedWithoutAFrameCommand) {
    auto camera = AddCamera(21, 1000, 1000);  // not a multiple of 16
    Load();
    camera->Head().ClearLog();
    const uint32_t sentAtOpen = camera->FramesSent();
    std::vector<uint8_t> frame(1000 * 1000);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 3, 0, reinterpret_cast<intptr_t>(frame.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, 0), -1);
    EXPECT_TRUE(FrameCommands(*camera).empty());
    EXPECT_EQ(camera->FramesSent(), sentAtOpen);
}

TEST_F(FramePluginTest, ClosedCameraIsRefusedWithoutAFrameCommand) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    camera->Head().ClearLog();
    std::vector<uint16_t> frame(64 * 32, 0x1234);
    const intptr_t buffer = reinterpret_cast<intptr_t>(frame.data());
    // Its frame buffers are gone: nothing to unpack into, so no read is
    // reported as done and the camera is not asked to send.
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, buffer), -1);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 3, 1, buffer), -1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, buffer), -1);
    EXPECT_TRUE(FrameCommands(*camera).empty());
    EXPECT_EQ(camera->BusSpeed(), 400u);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint16_t v) { return v == 0x1234; }));
    // Opened again, it reads as before.
    ASSERT_EQ(Call(DP_OPEN, 1), 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, buffer), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, 0, Shift16), -1);
}

TEST_F(FramePluginTest, ReadAheadServesTheNextFrameFromTheArmedTransfer) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    ASSERT_EQ(Call(DP_SET_PROPERTY, 1, CP_READ_AHEAD, 1), -2) << "the property answers -2 even when it acts";
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_READ_AHEAD), 1);
    camera->Head().ClearLog();

    std::vector<uint16_t> frame(64 * 32);
    auto read = [&](int f) { return Call(DP_TRANSFER_16BIT_FRAME, 1, f, 0, reinterpret_cast<intptr_t>(frame.data())); };
    ASSERT_EQ(read(5), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(5), Shift16), -1);
    EXPECT_EQ(camera->FramesSent(), 2u) << "frame 5, and frame 6 armed";
    // Another operation completes the armed transfer (stops its receive)
    // before it talks to the camera; its data stays for frame 6.
    auto stops = [&] { return camera->RequestCount(kdx::sim::ieee1394_request::kListenStop); };
    uint32_t before = stops();
    ASSERT_EQ(Call(DP_CALC_LUT, 1, 0), 1);
    EXPECT_EQ(stops(), before + 1);
    ASSERT_EQ(read(6), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(6), Shift16), -1);
    // So does a property read, for armed frame 7.
    before = stops();
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_READ_AHEAD), 1);
    EXPECT_EQ(stops(), before + 1);
    ASSERT_EQ(read(7), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(7), Shift16), -1);
    std::vector<uint32_t> asked;
    for (const auto& c : FrameCommands(*camera)) asked.push_back(c.a);
    EXPECT_EQ(asked, (std::vector<uint32_t>{5, 6, 7, 8})) << "each frame sent once";

    // A live read fills the receive buffer with other data: frame 8 is then
    // read anew, never taken from the stale buffer.
    ASSERT_EQ(read(0), 1);
    ASSERT_EQ(read(8), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(8), Shift16), -1);
    asked.clear();
    for (const auto& c : FrameCommands(*camera)) asked.push_back(c.a);
    EXPECT_EQ(asked, (std::vector<uint32_t>{5, 6, 7, 8, 0, 8, 9}));
}

TEST_F(FramePluginTest, FailedArmedTransferIsReadAgainNotServedStale) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    kdx::Clock::Instance().SetAutoAdvance(true);
    Call(DP_SET_PROPERTY, 1, CP_READ_AHEAD, 1);
    std::vector<uint16_t> frame(64 * 32);
    // Frame 2 arrives; frame 3 is armed, but the camera never sends it.
    camera->DropIsochronous(1, 1);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 2, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    ASSERT_EQ(camera->FramesSent(), 1u);
    camera->Head().ClearLog();
    // The armed completion fails (the speed drops); the retry reads frame 3
    // anew instead of handing out frame 2's data still in the buffer.
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 3, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(3), Shift16), -1);
    EXPECT_EQ(camera->BusSpeed(), 200u);
    std::vector<uint32_t> asked;
    for (const auto& c : FrameCommands(*camera)) asked.push_back(c.a);
    EXPECT_EQ(asked, (std::vector<uint32_t>{3, 4}));
    kdx::Clock::Instance().SetAutoAdvance(false);
}

TEST_F(FramePluginTest, CompletionTimeOutsLowerTheBusSpeedStepByStep) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    kdx::Clock::Instance().SetAutoAdvance(true);
    std::vector<uint16_t> frame(64 * 32, 0x1234);

    // The live image is tried once: a time-out gives -1, the buffer stays
    // as it was, the speed drops to 200.
    camera->DropIsochronous(1);
    const uint64_t before = kdx::Clock::Instance().NowMs();
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())), -1);
    EXPECT_GE(kdx::Clock::Instance().NowMs() - before, 5100u);
    EXPECT_EQ(camera->BusSpeed(), 200u);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint16_t v) { return v == 0x1234; }));

    // A recorded frame is tried again: the next try runs at 100 and, when
    // that fails too, the speed stays at 100 until a try gets through.
    camera->DropIsochronous(2);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 7, 0, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(camera->BusSpeed(), 100u);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, RecordedSeed(7), Shift16), -1);
    EXPECT_EQ(CommandsOf(*camera, 178).size(), 3u);

    // Five failures in a row: -1 after five tries.
    camera->DropIsochronous(5);
    camera->Head().ClearLog();
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 7, 0, reinterpret_cast<intptr_t>(frame.data())), -1);
    EXPECT_EQ(CommandsOf(*camera, 178).size(), 5u);
    EXPECT_EQ(camera->BusSpeed(), 100u);
    kdx::Clock::Instance().SetAutoAdvance(false);
}

TEST_F(FramePluginTest, TransferWithGainUsesTheKindDefaultGainsAndRestoresTheSwitches) {
    AddCamera(21, 64, 32);
    Load();
    std::vector<uint16_t> frame(64 * 32);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME_USE_GAIN, 1, reinterpret_cast<intptr_t>(frame.data())), 1);
    // Kind 21's default gain is 712/512.
    auto gained = [](uint16_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v * 712u >> 9, 1023) << 6); };
    EXPECT_EQ(FirstMismatch(frame, 64, 32, 0, gained), -1);
    // The camera's own gains (1.0) apply again afterwards.
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, reinterpret_cast<intptr_t>(frame.data())), 1);
    EXPECT_EQ(FirstMismatch(frame, 64, 32, 0, Shift16), -1);
}

TEST_F(FramePluginTest, TrvaAndIrigRecordsComeFromTheCameraDataArea) {
    auto camera = AddCamera(21, 64, 32);
    Load();
    auto& clock = kdx::Clock::Instance();
    struct Case {
        int count;
        uint32_t frames;
        uint64_t pause;
    } cases[] = {{0, 1, 33}, {1, 1, 33}, {10, 10, 35}};
    for (const auto& c : cases) {
        std::vector<uint8_t> trva(c.frames * 400 + 16, 0xAB), irig(trva.size(), 0xAB);
        uint64_t t0 = clock.NowMs();
        ASSERT_EQ(Call(DP_TRANSFER_TRVA, 1, 12, c.count, reinterpret_cast<intptr_t>(trva.data())), 1);
        uint64_t t1 = clock.NowMs();
        ASSERT_EQ(Call(DP_TRANSFER_IRIG, 1, 12, c.count, reinterpret_cast<intptr_t>(irig.data())), 1);
        uint64_t t2 = clock.NowMs();
        EXPECT_EQ((t1 - t0) - (t2 - t1), c.pause) << "count " << c.count;
        EXPECT_EQ(trva, irig) << "one per-frame block serves both";
        for (uint32_t k = 0; k < c.frames; ++k) {
            auto expected = kdx::sim::FrameRecord(kdx::sim::RecordedFrameSeed(12 + k, 1u << 24 | 0x20000));
            ASSERT_EQ(std::memcmp(trva.data() + k * 400, expected.data(), 400), 0) << "frame " << 12 + k;
        }
        EXPECT_TRUE(std::all_of(trva.end() - 16, trva.end(), [](uint8_t v) { return v == 0xAB; }));
        auto counts = CommandsOf(*camera, 184);
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts.back().a, c.frames);
        EXPECT_EQ(CommandsOf(*camera, 178).back(), (HeadCommand{178, 12, 1u << 24 | 0x20000}));
    }
    // A count beyond what one block read carries is capped.
    std::vector<uint8_t> big(10001 * 400, 0xAB);
    ASSERT_EQ(Call(DP_TRANSFER_IRIG, 1, 1, 50000, reinterpret_cast<intptr_t>(big.data())), 1);
    EXPECT_EQ(CommandsOf(*camera, 184).back().a, 10000u);
    EXPECT_TRUE(std::all_of(big.end() - 400, big.end(), [](uint8_t v) { return v == 0xAB; }));
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 1, 1, 0), -1);
}

// A process may end with the module still loaded: the module then closes
// its cameras while the process exits, and the camera answers the close
// with its live frame as at any other time, though the statics made since
// the module loaded are gone by then. Under the address checks a read of
// anything already freed there ends the process with an error.
TEST_F(FramePluginTest, ProcessEndsCleanlyWithTheModuleLoadedAfterAFrameRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's registry folder goes with the child: exit() runs no
    // destructor of the test.
    const kdx::test::ChildTempFolder childTemp("module-exit");
    EXPECT_EXIT(
        {
            AddCamera(21, 64, 32);
            Load();
            std::vector<uint8_t> frame(64 * 32);
            if (Call(DP_TRANSFER_FRAME, 1, 0, 0, reinterpret_cast<intptr_t>(frame.data())) != 1) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qlox_test
