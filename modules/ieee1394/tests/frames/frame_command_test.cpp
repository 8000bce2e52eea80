// The frame command of a device frame number: live and recorded frames,
// partitions, and the frame remapping of the random trigger modes, both as
// built and as the camera receives it.
#include "frame_fixture.h"
#include "modules/ieee1394/camera_open.h"
#include "modules/ieee1394/frame_read.h"
#include "modules/ieee1394/module_state.h"

namespace qlox_test {
namespace {

struct RemapCase {
    uint32_t triggerMode;
    uint32_t randomFrames;
    uint32_t manualFrames;
    uint32_t randomTimes;
    uint32_t frame;
    uint32_t a;
    uint32_t block;
};

TEST(FrameCommand, RandomTriggerModesRemapTheFrameAndEventBlock) {
    const RemapCase cases[] = {
        // random centre, 10 frames an event, 10 events
        {0x6000000, 10, 1, 2560, 3, 8, 1u << 20},
        {0x6000000, 10, 1, 2560, 7, 2, 1u << 20},
        {0x6000000, 10, 1, 2560, 13, 8, 2u << 20},
        {0x6000000, 10, 1, 2560, 10, 5, 1u << 20},
        // an odd frame count: one more below the centre
        {0x6000000, 9, 1, 2560, 3, 8, 1u << 20},
        // event index at the event count or beyond: block 1
        {0x6000000, 10, 1, 2 << 8, 25, 10, 1u << 20},
        {0x6000000, 10, 1, 2 << 8, 15, 10, 2u << 20},
        // random manual, 10 frames, 3 after the trigger
        {0x7000000, 10, 3, 2560, 2, 5, 1u << 20},
        {0x7000000, 10, 3, 2560, 9, 2, 1u << 20},
        // other modes: the frame as it is
        {0x0000000, 10, 3, 2560, 9, 9, 0},
        {0x5000000, 10, 3, 2560, 9, 9, 0},
    };
    for (const auto& c : cases) {
        CameraSettings s;
        s.TriggerMode = c.triggerMode;
        s.RandomFrames = c.randomFrames;
        s.RandomManualFrames = c.manualFrames;
        s.RandomTimes = c.randomTimes;
        s.Partition = 2;
        CameraCommand command;
        ASSERT_TRUE(BuildFrameCommand(s, c.frame, 0x10000, command));
        EXPECT_EQ(command.code, 178u);
        EXPECT_EQ(command.a, c.a) << "mode " << std::hex << c.triggerMode << std::dec << " frame " << c.frame;
        EXPECT_EQ(command.b, (2u << 24) | c.block | 0x10000) << "frame " << c.frame;
    }
}

TEST(FrameCommand, LiveImageAndZeroRandomFrames) {
    CameraSettings s;
    s.LiveResokutionMode = 4;
    CameraCommand command;
    ASSERT_TRUE(BuildFrameCommand(s, 0, 0x10000, command));
    EXPECT_EQ(command.code, 183u);
    EXPECT_EQ(command.b, 0x10400u);
    // The records of frame 0 are selected with command 178.
    ASSERT_TRUE(BuildFrameCommand(s, 0, 0x20000, command));
    EXPECT_EQ(command.code, 178u);
    // No frames per event would divide by zero: refused.
    for (uint32_t mode : {0x6000000u, 0x7000000u}) {
        s.TriggerMode = mode;
        s.RandomFrames = 0;
        EXPECT_FALSE(BuildFrameCommand(s, 5, 0x10000, command));
    }
}

// The module's frame path in this process (not the plug-in), so a test can
// set the trigger mode the property handlers would cache.
class InProcessFrames : public FramePluginTest {
protected:
    void SetUp() override {
        FramePluginTest::SetUp();
        camera = AddCamera(21, 64, 32);
        ModuleState& m = Module();
        m.enumerated = false;
        m.transferPending = false;
        m.readAhead = false;
        m.armedFrame = 0;
        DllMain(nullptr, 1, nullptr);
        ASSERT_EQ(m.cameraCount, 1);
    }
    void TearDown() override {
        DllMain(nullptr, 0, nullptr);
        FramePluginTest::TearDown();
    }
    std::shared_ptr<Ieee1394Camera> camera;
};

TEST_F(InProcessFrames, RandomCentreFrameGoesOutRemappedAndArrivesAsThatFrame) {
    CameraSettings& s = Module().settings[1];
    s.TriggerMode = 0x6000000;
    s.RandomFrames = 10;
    s.RandomTimes = 2560;
    camera->Head().ClearLog();
    std::vector<uint16_t> frame(64 * 32);
    ASSERT_EQ(HandleTransferFrame(1, 3, 1, frame.data(), 16), 1);
    auto frames = FrameCommands(*camera);
    ASSERT_EQ(frames.size(), 1u);
    const uint32_t word = (1u << 24) | (1u << 20) | 0x10000;
    EXPECT_EQ(frames[0], (HeadCommand{178, 8, word}));
    EXPECT_EQ(FirstMismatch(frame, 64, 32, kdx::sim::RecordedFrameSeed(8, word), Shift16), -1);

    // No frames per event: refused before any command.
    s.RandomFrames = 0;
    camera->Head().ClearLog();
    EXPECT_EQ(HandleTransferFrame(1, 3, 1, frame.data(), 16), -1);
    EXPECT_EQ(HandleTransferTrva(1, 3, 1, frame.data()), -1);
    EXPECT_TRUE(camera->Head().Log().empty());
}

TEST_F(InProcessFrames, FrameWindowOutsideTheSensorIsRefused) {
    CameraSlot& cs = Module().slots[1];
    std::vector<uint16_t> frame(1024 * 1024);
    struct Case {
        uint32_t width, height;
        int result;
    } cases[] = {{64, 32, 1}, {1024, 1024, 1}, {1040, 16, -1}, {0xFFFF, 0xFFFF, -1}, {48, 40, -1}, {16, 16, 1}};
    for (const auto& c : cases) {
        cs.width = c.width;
        cs.height = c.height;
        EXPECT_EQ(HandleTransferFrame(1, 0, 1, frame.data(), 16), c.result) << c.width << " x " << c.height;
    }
    // Kinds 33 and 34 take the origin the camera reports: a window beyond
    // the sensor's edge is refused.
    cs.kind = 33;
    cs.width = 512;
    cs.height = 512;
    cs.originX = 600;
    cs.originY = 0;
    EXPECT_EQ(HandleTransferFrame(1, 0, 1, frame.data(), 16), -1);
    cs.originX = 512;
    EXPECT_EQ(HandleTransferFrame(1, 0, 1, frame.data(), 16), 1);
    cs.kind = 21;
}

}  // namespace
}  // namespace qlox_test
