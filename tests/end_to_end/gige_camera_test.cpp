// ZvcLib over the real QloxGEth plug-in and DintNet: two simulated cameras
// whose links lose 1 % of the data datagrams each way are opened, set up,
// read back and closed by two camera objects of interface type 160; live
// and recorded frames of both over links that lose 1 % and 5 %; and the
// two example cameras served by kdx-simcam in a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "camera_control/camera/camera_control.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated/gige_camera/gige_head_camera.h"
#include "tests/end_to_end/recording_road.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace {

using kdx::sim::GigeHeadCamera;

constexpr int kGigabitEthernet = 160;

class GEthZvcLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KDX_REGISTRY_DIR", (folder_.Path() / "registry").c_str(), 1);
        previousDir_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.Path());
        // Resend timers short enough for a lossy link, with room for a
        // loaded machine (a stall is chased after 200 ms), no keep-alive.
        kdx::RegKey dint = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
        ASSERT_TRUE(dint);
        dint.SetDword("ReplyWaitTimer", 2000);
        dint.SetDword("DsDeTimer", 200);
        dint.SetDword("LeTimer", 0);
        dint.SetDword("PacketSize", 8994);
    }
    void TearDown() override {
        for (auto& c : cameras_) c->Stop();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::filesystem::current_path(previousDir_);
    }
    // List-mode detection of 127.0.0.host for each host.
    static void StoreDetection(const std::vector<uint8_t>& hosts) {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxGEth");
        ASSERT_TRUE(key);
        key.SetDword("AutoDetectionMode", 0xFFFFFFFFu);
        key.SetDword("NumberOfIPAddressList", static_cast<uint32_t>(hosts.size()));
        std::vector<uint8_t> list;
        for (uint8_t h : hosts) list.insert(list.end(), {h, 0, 0, 127});
        key.SetBinary("IPAddressList", list);
    }
    GigeHeadCamera& AddCamera(uint8_t host, uint32_t kind, bool colour) {
        kdx::sim::GigeCameraConfig config;
        config.address = "127.0.0." + std::to_string(host);
        config.answerValue = kind;
        config.head.rawKind = kind;
        config.head.firmware = 110;
        config.head.colorSensor = colour;
        config.head.width = 256;
        config.head.height = 128;
        cameras_.push_back(std::make_unique<GigeHeadCamera>(config));
        std::string error;
        EXPECT_TRUE(cameras_.back()->Start(error)) << error;
        return *cameras_.back();
    }

    kdx::test::TempFolder folder_;
    std::filesystem::path previousDir_;
    std::vector<std::unique_ptr<GigeHeadCamera>> cameras_;
};

TEST_F(GEthZvcLibTest, TwoCamerasOverALossyLinkOpenConfigureAndClose) {
    for (auto [host, kind, colour] : {std::tuple<uint8_t, uint32_t, bool>{2, 33, false}, {3, 34, true}}) {
        GigeHeadCamera& camera = AddCamera(host, kind, colour);
        kdx::sim::GigeFaults faults;
        faults.loss = 0.01;
        camera.Link().SetFaults(faults, faults, 7 + host);
    }
    StoreDetection({3, 2});
    {
        CCameraControl mono(kGigabitEthernet), colour(kGigabitEthernet);
        ASSERT_EQ(mono.Init(1), 1);
        ASSERT_EQ(colour.Init(2), 1);
        int count = 0;
        ASSERT_EQ(mono.GetNumberOfDevice(count), 1);
        EXPECT_EQ(count, 2);

        CAMERA_PARAMS p{};
        ASSERT_EQ(mono.GetCameraParams(p), 1);
        EXPECT_EQ(p.DeviceType, 33);
        EXPECT_EQ(p.Color, 0);
        EXPECT_STREQ(p.DeviceName, "QUILLOX-ORX RS 250K");
        EXPECT_EQ(p.RecordRateCount, 26);
        EXPECT_EQ(p.TriggerModeCount, 11);
        ASSERT_EQ(colour.GetCameraParams(p), 1);
        EXPECT_EQ(p.DeviceType, 34);
        EXPECT_EQ(p.Color, 1);
        EXPECT_STREQ(p.DeviceName, "QUILLOX-ORX RS 250KC");

        // Settings go to the camera and come back.
        ASSERT_EQ(mono.SetRecordRate(2000), 1);
        int rate = 0;
        ASSERT_EQ(mono.GetRecordRate(rate), 1);
        EXPECT_EQ(rate, 2000);
        EXPECT_EQ(cameras_[0]->Head().Value(22).first, 2000u);
        ASSERT_EQ(colour.SetShutterSpeed(10000), 1);
        int shutter = 0;
        ASSERT_EQ(colour.GetShutterSpeed(shutter), 1);
        EXPECT_EQ(shutter, 10000);
        uint32_t resolution = 0;
        ASSERT_EQ(colour.GetResolution(resolution), 1);
        EXPECT_EQ(resolution, 256u << 16 | 128u);

        EXPECT_EQ(mono.Exit(), 1);
        EXPECT_EQ(colour.Exit(), 1);
    }
    for (int cam : {1, 2}) {
        kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxGEth\\cam" + std::to_string(cam));
        ASSERT_TRUE(key) << cam;
        EXPECT_EQ(key.GetDword("DllRevision"), 64u);
        EXPECT_EQ(key.GetDword("HardWareType"), cam == 1 ? 33u : 34u);
    }
    for (auto& camera : cameras_) EXPECT_FALSE(camera->Link().Connected());
}

// The seed of the frame the head sent last: 0 for the live image, else
// the recorded frame's identity from its request.
uint32_t LastFrameSeed(GigeHeadCamera& camera) {
    const auto log = camera.Head().Log();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        if (it->code == 183) return 0;
        if (it->code == 178 && (it->b & 0x10000)) return kdx::sim::RecordedFrameSeed(it->a, it->b);
    }
    return 0xFFFFFFFF;
}

TEST_F(GEthZvcLibTest, FramesCarryTheirOwnPixelsOverALossyLink) {
    constexpr uint32_t kWidth = 256, kHeight = 128;
    for (double loss : {0.01, 0.05}) {
        SCOPED_TRACE(testing::Message() << "loss " << loss);
        for (auto [host, kind, colour] : {std::tuple<uint8_t, uint32_t, bool>{2, 33, false}, {3, 34, true}}) {
            GigeHeadCamera& camera = AddCamera(host, kind, colour);
            kdx::sim::GigeFaults faults;
            faults.loss = loss;
            camera.Link().SetFaults(faults, faults, 11 + host);
        }
        StoreDetection({2, 3});
        {
            CCameraControl mono(kGigabitEthernet), colour(kGigabitEthernet);
            ASSERT_EQ(mono.Init(1), 1);
            ASSERT_EQ(colour.Init(2), 1);
            const size_t pixels = size_t{kWidth} * kHeight;
            std::vector<uint8_t> frame8(pixels * 3);
            std::vector<uint16_t> frame16(pixels * 3);
            for (int frame : {-1, 3}) {
                SCOPED_TRACE(testing::Message() << "frame " << frame);
                // Monochrome: every pixel.
                ASSERT_EQ(mono.TransferFrame(frame, frame8.data()), 1);
                uint32_t seed = LastFrameSeed(*cameras_[0]);
                for (uint32_t y = 0; y < kHeight; ++y)
                    for (uint32_t x = 0; x < kWidth; ++x)
                        ASSERT_EQ(frame8[y * kWidth + x], kdx::sim::FramePatternPixel(x, y, seed) >> 2) << x << ", " << y;
                ASSERT_EQ(mono.Transfer16BitFrame(frame, frame16.data()), 1);
                EXPECT_EQ(LastFrameSeed(*cameras_[0]), seed);
                for (uint32_t y = 0; y < kHeight; ++y)
                    for (uint32_t x = 0; x < kWidth; ++x)
                        ASSERT_EQ(frame16[y * kWidth + x], kdx::sim::FramePatternPixel(x, y, seed) << 6) << x << ", " << y;
                // Colour: the demosaic of an even slope gives each inner
                // pixel its own value in B, G and R.
                ASSERT_EQ(colour.TransferFrame(frame, frame8.data()), 1);
                seed = LastFrameSeed(*cameras_[1]);
                ASSERT_EQ(colour.Transfer16BitFrame(frame, frame16.data()), 1);
                for (uint32_t y = 1; y + 1 < kHeight; ++y)
                    for (uint32_t x = 1; x + 1 < kWidth; ++x)
                        for (uint32_t c = 0; c < 3; ++c) {
                            const uint16_t p = kdx::sim::FramePatternPixel(x, y, seed);
                            ASSERT_EQ(frame8[(y * kWidth + x) * 3 + c], p >> 2) << x << ", " << y << " " << c;
                            ASSERT_EQ(frame16[(y * kWidth + x) * 3 + c], p << 6) << x << ", " << y << " " << c;
                        }
            }
            EXPECT_EQ(mono.Exit(), 1);
            EXPECT_EQ(colour.Exit(), 1);
        }
        for (auto& c : cameras_) c->Stop();
        cameras_.clear();
    }
}

// A camera over DintNet records as the Camera page drives it, in virtual
// time: in each trigger-mode group its recording of 1000 frames (a second
// of the process clock, which only the test's waits move) ends by itself
// within three seconds, and the trigger frame read afterwards is the
// camera's first.
TEST_F(GEthZvcLibTest, RecordingEndsByItselfInEachTriggerModeGroup) {
    kdx::Clock::Instance().UseVirtualTime(true, 1000);
    GigeHeadCamera& sim = AddCamera(2, 33, false);
    sim.Head().SetValue(44, 1000, 0);
    StoreDetection({2});
    CCameraControl camera(kGigabitEthernet);
    ASSERT_EQ(camera.Init(1), 1);
    std::vector<uint8_t> frame(size_t{256} * 128);
    for (const auto& [mode, trigger] : {std::pair{0, 0}, std::pair{0x2000000, 999}, std::pair{0x3000000, 0}}) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(e2e_test::RecordToTheEnd(camera, mode, 3000));
        CAMERA_PARAMS p{};
        ASSERT_EQ(camera.GetCameraParams(p), 1);
        EXPECT_EQ(p.TriggerFrame, trigger);
        ASSERT_EQ(camera.TransferFrame(trigger, frame.data()), 1);
        uint32_t asked = 0;
        for (const auto& c : sim.Head().Log())
            if (c.code == 178 && (c.b & 0x10000)) asked = c.a;
        EXPECT_EQ(asked, 1u) << "the trigger frame is the camera's first";
    }
    EXPECT_EQ(camera.Exit(), 1);
}

// The frame requests (live, or recorded frames that ask for pixels) the
// head took.
size_t FrameRequests(GigeHeadCamera& camera) {
    size_t n = 0;
    for (const auto& c : camera.Head().Log()) n += c.code == 183 || (c.code == 178 && (c.b & 0x10000));
    return n;
}

// A data block of the wrong size, longer (by a little, or by more than the
// module's whole receive buffer) or shorter than the frame asked for, fails
// that read and the next read brings the frame.
TEST_F(GEthZvcLibTest, AWrongSizeDataBlockFailsOneReadAndTheNextSucceeds) {
    constexpr uint32_t kWidth = 256, kHeight = 128;
    GigeHeadCamera& camera = AddCamera(2, 33, false);
    StoreDetection({2});
    CCameraControl mono(kGigabitEthernet);
    ASSERT_EQ(mono.Init(1), 1);
    std::vector<uint8_t> frame8(size_t{kWidth} * kHeight);

    const struct {
        int frame;
        int32_t change;
    } once[] = {{-1, 5}, {-1, -5}, {-1, 3 << 20}, {3, 1}, {3, -40000}};
    for (const auto& c : once) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", " << c.change << " bytes");
        camera.BlockWrongSize(1, c.change);
        const size_t before = FrameRequests(camera);
        ASSERT_EQ(mono.TransferFrame(c.frame, frame8.data()), 1);
        EXPECT_EQ(FrameRequests(camera) - before, 2u) << "one failed read, one that succeeded";
        const uint32_t seed = LastFrameSeed(camera);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(frame8[y * kWidth + x], kdx::sim::FramePatternPixel(x, y, seed) >> 2) << x << ", " << y;
    }

    EXPECT_EQ(mono.Exit(), 1);
}

TEST_F(GEthZvcLibTest, TheExampleCamerasServedByKdxSimcam) {
    kdx::test::ChildProgram simcam(KDX_SIMCAM_PROGRAM, {"--hardware", KDX_HARDWARE_EXAMPLES "/gige.json"});
    ASSERT_TRUE(simcam.WaitForLine("kdx-simcam: ready")) << simcam.Output();
    StoreDetection({3, 2});
    {
        CCameraControl mono(kGigabitEthernet), colour(kGigabitEthernet);
        ASSERT_EQ(mono.Init(1), 1);
        ASSERT_EQ(colour.Init(2), 1);
        CAMERA_PARAMS p{};
        ASSERT_EQ(mono.GetCameraParams(p), 1);
        EXPECT_EQ(p.DeviceType, 33);
        EXPECT_EQ(p.Resolution, static_cast<int32_t>(1024u << 16 | 1024u));
        ASSERT_EQ(colour.GetCameraParams(p), 1);
        EXPECT_EQ(p.DeviceType, 34);
        EXPECT_STREQ(p.DeviceName, "QUILLOX-ORX RS 100KC");
        uint32_t resolution = 0;
        ASSERT_EQ(colour.GetResolution(resolution), 1);
        EXPECT_EQ(resolution, 512u << 16 | 256u);
        int version = 0;
        ASSERT_EQ(colour.GetDeviceVersion(version), 1);
        EXPECT_EQ(version, 116);
        EXPECT_EQ(mono.Exit(), 1);
        EXPECT_EQ(colour.Exit(), 1);
    }
    EXPECT_EQ(simcam.Stop(), 0);
}

}  // namespace
