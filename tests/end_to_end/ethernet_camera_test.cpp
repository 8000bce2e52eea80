// ZvcLib over the real QloxEth plug-in and two simulated network cameras on
// loopback (a colour camera speaking protocol version 1.1 at 127.0.0.2, a
// monochrome small-sensor camera speaking version 1 at 127.0.0.3), found by
// their listed addresses and by broadcast: both open, live and recorded
// frames carry their identity into the caller's buffer, TRVA samples are
// decoded from the cameras' 80-byte frame-data records, and closing the last
// camera ends the network side, so the next user detects again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "modules/ethernet/net/eth_socket.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/ethernet_camera/ethernet_camera.h"
#include "tests/end_to_end/recording_road.h"

namespace {

using kdx::sim::FramePatternPixel;
using kdx::sim::RecordedFrameSeed;
using kdx::sim::SimEthernetCamera;

// Frames of 64 x 64: no neighbour-channel correction at that width, so a
// raw frame with channel gains of 1.0 is the camera's pixels times 64.
constexpr uint32_t kSide = 64;

class EthernetEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdx_e2e_eth_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        AddCamera(2, 20, true, true);
        AddCamera(3, 23, false, false);
    }
    void TearDown() override {
        for (auto& c : cameras_) c->Stop();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void AddCamera(uint8_t host, uint32_t rawKind, bool colour, bool version11) {
        kdx::sim::SimEthernetCameraConfig config;
        config.address = kdx::eth::LoopbackAddress(host);
        config.version11 = version11;
        config.head.rawKind = rawKind;
        config.head.colorSensor = colour;
        config.head.width = kSide;
        config.head.height = kSide;
        config.head.memoryFrames = 100;
        cameras_.push_back(std::make_unique<SimEthernetCamera>(config));
        for (uint32_t ch = 1; ch <= 64; ++ch) cameras_.back()->Head().SetChannelGain(ch, 512);
        std::string error;
        ASSERT_TRUE(cameras_.back()->Start(error)) << error;
    }
    // The detection settings: list mode with both addresses, or broadcast
    // for at most two cameras.
    void StoreDetection(int32_t mode) {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
        ASSERT_TRUE(key);
        key.SetDword("AutoDetectionMode", static_cast<uint32_t>(mode));
        key.SetDword("AutoDetectionTimeOut", 500);
        key.SetDword("NumberOfIpAddressList", 2);
        // Each address with the first octet in the most significant byte,
        // stored little-endian.
        std::vector<uint8_t> stored;
        for (uint32_t host : {2u, 3u}) {
            const uint32_t address = 0x7F000000u | host;
            for (int k = 0; k < 4; ++k) stored.push_back(static_cast<uint8_t>(address >> (8 * k)));
        }
        key.SetBinary("IpAddressList", stored);
    }
    void RunBothCameras();

    std::filesystem::path dir_, previous_;
    std::vector<std::unique_ptr<SimEthernetCamera>> cameras_;
};

long FirstMismatch(const std::vector<uint16_t>& frame, uint32_t seed) {
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            if (frame[y * kSide + x] != static_cast<uint16_t>(FramePatternPixel(x, y, seed) << 6))
                return static_cast<long>(y * kSide + x);
    return -1;
}

// The last frame command of code 178 the camera took with this request bit.
kdx::eth::EthCommandRequest LastRecordedFrameCommand(const SimEthernetCamera& camera, uint32_t bit) {
    const auto commands = camera.Commands();
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        if (it->command.Code == 178 && (it->command.Param2 & bit)) return it->command;
    return {};
}

void EthernetEndToEnd::RunBothCameras() {
    {
        CCameraControl colour(16), mono(16);
        int type = 0;
        ASSERT_EQ(colour.GetInterfaceType(type), 1);
        EXPECT_EQ(type, 16);
        ASSERT_EQ(colour.Init(1), 1);
        ASSERT_EQ(mono.Init(2), 1);
        std::vector<uint16_t> frame(kSide * kSide, 0xEEEE);
        for (CCameraControl* control : {&colour, &mono}) {
            ASSERT_EQ(control->Transfer16BitRawBayer(-1, frame.data()), ZVC_SUCCESS);
            EXPECT_EQ(FirstMismatch(frame, 0), -1) << "the live image";
        }
        // Recorded frames with TRVA on: the frame asked for arrives, and its
        // record is decoded from the 80-byte form.
        // (Broadcast numbers the cameras in the order they answered: the
        // camera is the one that took the frame command.)
        for (CCameraControl* control : {&colour, &mono}) {
            ASSERT_EQ(control->SetEnableTRVA(1), ZVC_SUCCESS);
            const size_t before[2] = {cameras_[0]->Commands().size(), cameras_[1]->Commands().size()};
            ASSERT_EQ(control->Transfer16BitRawBayer(4, frame.data()), ZVC_SUCCESS);
            SimEthernetCamera& camera =
                cameras_[0]->Commands().size() != before[0] ? *cameras_[0] : *cameras_[1];
            ASSERT_EQ(cameras_[1]->Commands().size() != before[1], &camera == cameras_[1].get());
            const auto asked = LastRecordedFrameCommand(camera, 0x10000);
            ASSERT_NE(asked.Param1, 0u);
            EXPECT_EQ(FirstMismatch(frame, RecordedFrameSeed(asked.Param1, asked.Param2)), -1);
            TRVA_PARAMS trva{};
            ASSERT_EQ(control->TransferTRVA(4, trva), ZVC_SUCCESS);
            const auto records = LastRecordedFrameCommand(camera, 0x20000);
            const uint32_t seed = RecordedFrameSeed(records.Param1, records.Param2);
            for (uint32_t k = 0; k < TRVA_SAMPLES; ++k) EXPECT_EQ(trva.digital[k], (seed + k) & 0x3F) << k;
            EXPECT_FLOAT_EQ(trva.analogC[0], static_cast<float>(seed & 0x3FF) * 0.1f);
        }
        colour.Exit();
        // The other camera keeps the network side up.
        ASSERT_EQ(mono.Transfer16BitRawBayer(-1, frame.data()), ZVC_SUCCESS);
        EXPECT_EQ(FirstMismatch(frame, 0), -1);
        mono.Exit();
    }
    // The last close ended the network side: the next user detects again.
    const int greetings = cameras_[0]->Greetings();
    CCameraControl again(16);
    ASSERT_EQ(again.Init(1), 1);
    EXPECT_GT(cameras_[0]->Greetings(), greetings);
    again.Exit();
}

TEST_F(EthernetEndToEnd, ListedCamerasOpenAndDeliverFramesAndRecords) {
    ASSERT_NO_FATAL_FAILURE(StoreDetection(-1));
    RunBothCameras();
}

// A network camera records as the Camera page drives it, in virtual
// time: in each trigger-mode group its recording of 1000 frames (a second
// of the process clock, which only the test's waits move) ends by itself
// within three seconds, and the trigger frame read afterwards is the
// camera's first.
TEST_F(EthernetEndToEnd, RecordingEndsByItselfInEachTriggerModeGroup) {
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    ASSERT_NO_FATAL_FAILURE(StoreDetection(-1));
    cameras_[1]->Head().SetValue(44, 1000, 0);
    CCameraControl camera(16);
    ASSERT_EQ(camera.Init(2), 1);
    std::vector<uint16_t> frame(kSide * kSide, 0xEEEE);
    for (const auto& [mode, trigger] : {std::pair{0, 0}, std::pair{0x1000000, 500}, std::pair{0x3000000, 0}}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(e2e_test::RecordToTheEnd(camera, mode, 3000));
        CAMERA_PARAMS p{};
        ASSERT_EQ(camera.GetCameraParams(p), 1);
        EXPECT_EQ(p.TriggerFrame, trigger);
        ASSERT_EQ(camera.Transfer16BitRawBayer(trigger, frame.data()), ZVC_SUCCESS);
        const auto asked = LastRecordedFrameCommand(*cameras_[1], 0x10000);
        EXPECT_EQ(asked.Param1, 1u) << "the trigger frame is the camera's first";
        EXPECT_EQ(FirstMismatch(frame, RecordedFrameSeed(asked.Param1, asked.Param2)), -1);
    }
    camera.Exit();
}

TEST_F(EthernetEndToEnd, BroadcastFindsBothCameras) {
    ASSERT_NO_FATAL_FAILURE(StoreDetection(2));
    RunBothCameras();
}

}  // namespace
