// The TRVA and IRIG recording switches of CCameraControl over the real
// Qlox1394 plug-in and a simulated IEEE 1394 camera: what the dedicated
// getters and setters make of the switch decides whether the frame-data
// transfers (one frame, codes 26 and 27; a block of frames, code 58) run,
// just as after the extended commands that switch it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "simulated/camera_head/frame_memory.h"
#include "simulated_camera_fixture.h"

namespace {

constexpr uint16_t kSwitchesCommand = 42;  // camera value: bit 1 TRVA, bit 0 IRIG
constexpr int kRecordBytes = CCameraControl::kRawTrvaIrigRecordBytes;

// One recording switch as the dedicated members and the extended commands
// see it.
struct Switch {
    const char* name;
    int (CCameraControl::*set)(int);
    int (CCameraControl::*get)(int&);
    int32_t CAMERA_PARAMS::*cache;
    int32_t CAMERA_PARAMS_EX::*cacheEx;
    uint32_t cameraBit;
    int oneFrameCode;  // the single-frame transfer
    int refused;       // its answer while the switch is off
};

const Switch kSwitches[] = {
    {"TRVA", &CCameraControl::SetEnableTRVA, &CCameraControl::GetEnableTRVA, &CAMERA_PARAMS::EnableTRVA,
     &CAMERA_PARAMS_EX::EnableTRVA, 2, 26, ZVC_NO_TRVA},
    {"IRIG", &CCameraControl::SetEnableIRIG, &CCameraControl::GetEnableIRIG, &CAMERA_PARAMS::EnableIRIG,
     &CAMERA_PARAMS_EX::EnableIRIG, 1, 27, ZVC_NO_IRIG},
};

class RecordingSwitchesEndToEnd : public e2e_test::SimulatedCameraTest {
protected:
    // A camera with its own TRVA and IRIG inputs, both recordings off.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "monochrome camera", "identity": "0x5036",
            "kind": 21, "firmware": 215, "width": 128, "height": 64, "color": false,
            "memory_frames": 100 })"));
        camera_->Head().SetValue(kSwitchesCommand, 0, 0);
    }

    uint32_t CameraSwitches() const { return camera_->Head().Value(kSwitchesCommand).first; }

    // Whether `count` records starting at `bytes` are the camera's data
    // records of device frames first, first + 1, ... (of partition 1, the
    // camera's only one).
    static ::testing::AssertionResult AreRecordsOf(const std::vector<uint8_t>& bytes, int first, int count) {
        for (int i = 0; i < count; ++i) {
            const std::vector<uint8_t> expected = kdx::sim::FrameRecord(kdx::sim::RecordedFrameSeed(first + i, 1u << 24));
            if (expected.size() != static_cast<size_t>(kRecordBytes) ||
                std::memcmp(bytes.data() + static_cast<size_t>(i) * kRecordBytes, expected.data(), kRecordBytes) != 0)
            {
                uint32_t seed = 0;
                std::memcpy(&seed, bytes.data() + static_cast<size_t>(i) * kRecordBytes + 4, sizeof seed);
                return ::testing::AssertionFailure()
                       << "record " << i << " is not device frame " << first + i << " (it carries seed " << seed << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The single-frame transfer of inner frame 4 (device frame 5).
    static int OneFrame(CCameraControl& control, const Switch& s, std::vector<uint8_t>& out) {
        out.assign(kRecordBytes, 0xEE);
        return control.ExtraCommand(s.oneFrameCode, 4, reinterpret_cast<uintptr_t>(out.data()), 0, 0);
    }

    // The block transfer of inner frames 0-9 (device frames 1-10).
    static int Block(CCameraControl& control, std::vector<uint8_t>& out) {
        out.assign(10 * kRecordBytes, 0xEE);
        return control.ExtraCommand(58, 0, 10, reinterpret_cast<uintptr_t>(out.data()), out.size());
    }
};

TEST_F(RecordingSwitchesEndToEnd, SettersDecideWhetherTheFrameDataTransfersRun) {
    for (const Switch& s : kSwitches) {
        SCOPED_TRACE(s.name);
        camera_->Head().SetValue(kSwitchesCommand, 0, 0);
        CCameraControl control(IT_IEEE1394);
        ASSERT_EQ(control.Init(1), 1);
        std::vector<uint8_t> data;
        ASSERT_EQ(OneFrame(control, s, data), s.refused);
        ASSERT_EQ(Block(control, data), ZVC_NO_RECORDING_ENABLED);

        // On: the camera records it, and both transfers bring its records.
        ASSERT_EQ((control.*s.set)(1), ZVC_SUCCESS);
        EXPECT_EQ(CameraSwitches(), s.cameraBit);
        ASSERT_EQ(OneFrame(control, s, data), ZVC_SUCCESS);
        EXPECT_TRUE(AreRecordsOf(data, 5, 1));
        ASSERT_EQ(Block(control, data), ZVC_SUCCESS);
        EXPECT_TRUE(AreRecordsOf(data, 1, 10));

        // Off again: the camera stops, and the transfers are refused
        // without asking the camera (the buffer stays as it was).
        ASSERT_EQ((control.*s.set)(0), ZVC_SUCCESS);
        EXPECT_EQ(CameraSwitches(), 0u);
        EXPECT_EQ(OneFrame(control, s, data), s.refused);
        EXPECT_EQ(data, std::vector<uint8_t>(kRecordBytes, 0xEE));
        EXPECT_EQ(Block(control, data), ZVC_NO_RECORDING_ENABLED);
        EXPECT_EQ(data, std::vector<uint8_t>(10 * kRecordBytes, 0xEE));

        // Both records copied out tell the same.
        CAMERA_PARAMS p{};
        CAMERA_PARAMS_EX x{};
        ASSERT_EQ(control.GetCameraParams(p), 1);
        ASSERT_EQ(control.GetCameraParamsEx(x), 1);
        EXPECT_EQ(p.*s.cache, 0);
        EXPECT_EQ(x.*s.cacheEx, 0);
        ASSERT_EQ((control.*s.set)(1), ZVC_SUCCESS);
        ASSERT_EQ(control.GetCameraParams(p), 1);
        ASSERT_EQ(control.GetCameraParamsEx(x), 1);
        EXPECT_EQ(p.*s.cache, 1);
        EXPECT_EQ(x.*s.cacheEx, 1);
    }
}

TEST_F(RecordingSwitchesEndToEnd, GettersBringTheCamerasSwitchIntoBothRecords) {
    for (const Switch& s : kSwitches) {
        SCOPED_TRACE(s.name);
        camera_->Head().SetValue(kSwitchesCommand, 0, 0);
        CCameraControl control(IT_IEEE1394);
        ASSERT_EQ(control.Init(1), 1);
        std::vector<uint8_t> data;

        // Switched on at the camera behind the library's back: reading the
        // switch lets the transfers run.
        camera_->Head().SetValue(kSwitchesCommand, s.cameraBit, 0);
        int on = -1;
        ASSERT_EQ((control.*s.get)(on), ZVC_SUCCESS);
        EXPECT_EQ(on, 1);
        ASSERT_EQ(OneFrame(control, s, data), ZVC_SUCCESS);
        EXPECT_TRUE(AreRecordsOf(data, 5, 1));
        ASSERT_EQ(Block(control, data), ZVC_SUCCESS);
        EXPECT_TRUE(AreRecordsOf(data, 1, 10));

        // And switched off there: reading it stops them.
        camera_->Head().SetValue(kSwitchesCommand, 0, 0);
        ASSERT_EQ((control.*s.get)(on), ZVC_SUCCESS);
        EXPECT_EQ(on, 0);
        EXPECT_EQ(OneFrame(control, s, data), s.refused);
        EXPECT_EQ(Block(control, data), ZVC_NO_RECORDING_ENABLED);
    }
}

}  // namespace
