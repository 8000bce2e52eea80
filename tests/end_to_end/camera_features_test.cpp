// Partitions, head name, colour matrix and auto exposure through
// CCameraControl over the real Qlox1394 plug-in and a simulated camera of
// kind 33 that a hardware file brings up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

// Settings are planted in the simulated camera's head before CCameraControl is initialised, and
// the tests then check both directions. What Init read must appear in the extended parameter
// record, and what the setters send must appear in the head's own values. The order matters for
// the first direction, because the values have to be in the head by the time Init reads them.
class CameraFeatures : public e2e_test::SimulatedCameraTest {
protected:
    void SetUp() override {
        // A fatal failure here also keeps the test body from running, so camera_ is not used after
        // a failed Bring.
        ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "features camera", "identity": "0x5036",
            "kind": 34, "firmware": 120, "width": 512, "height": 512, "color": true,
            "memory_frames": 1000 })"));
        auto& head = camera_->Head();
        head.SetValue(22, 2000, 0);
        head.SetValue(30, 0, 4);  // four blocks
        // The first two coefficients share one word, 400 in the high half and 20 in the low half,
        // and the third has its own.
        head.SetColorMatrixRow(0, 400u << 16 | 20u, 30);
        head.SetValue(57, 38, 0);
    }
};

TEST_F(CameraFeatures, PartitionsHeadNameAndColourMatrixArriveWithInit) {
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    CAMERA_PARAMS_EX x{};
    ASSERT_EQ(control.GetCameraParamsEx(x), 1);
    EXPECT_EQ(x.HavePartition, 1);
    ASSERT_EQ(x.PartitionBlockCount, 4);
    EXPECT_EQ(x.PartitionBlockList[0], 1000) << "frames per block: the camera's memory size reply";
    EXPECT_EQ(x.PartitionBlockList[3], 1000);
    EXPECT_EQ(x.PartitionInfo[0], 64);
    EXPECT_EQ(x.PartitionInfo[1], 4 * 2048) << "0x100000 / (512 x 512) frames x 2048";
    EXPECT_EQ(x.HaveColorMatrix, 1);
    EXPECT_EQ(x.ColorMatrix[0], 400);
    EXPECT_EQ(x.ColorMatrix[1], 20);
    EXPECT_EQ(x.ColorMatrix[2], 30);
    // With three coefficients a row, index 4 is the middle of the second row, which SetUp does not
    // write.
    EXPECT_EQ(x.ColorMatrix[4], 256);

    char name[64] = {};
    ASSERT_EQ(control.GetHeadName(name, 0), 1);
    EXPECT_STREQ(name, "QUILLOX-ORX RS COLOR");

    std::vector<int> blocks(128, 0);
    ASSERT_EQ(control.SetPartitionBlockList(blocks.data(), 2), 1);
    // The block count travels as the second value of setting 30, the same place where SetUp put
    // the 4.
    EXPECT_EQ(camera_->Head().Value(30).second, 2u) << "the camera took the block count";
}

TEST_F(CameraFeatures, AutoExposureAreaAndParametersReachTheCamera) {
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    ASSERT_EQ(control.SetAutoExposure(256, 128, 16, 32, 5, 7), 1);
    auto& head = camera_->Head();
    // Six arguments become four values: width and height share the first, x and y the second. All
    // six numbers differ, so a swapped pair would show here or in the read-back below.
    EXPECT_EQ(head.AeValue(0), 256u << 16 | 128u);
    EXPECT_EQ(head.AeValue(1), 16u << 16 | 32u);
    EXPECT_EQ(head.AeValue(2), 5u);
    EXPECT_EQ(head.AeValue(3), 7u);

    int w = 0, h = 0, px = 0, py = 0, level = 0, range = 0;
    ASSERT_EQ(control.GetAutoExposureArea(&w, &h, &px, &py), 1);
    EXPECT_EQ((std::vector<int>{w, h, px, py}), (std::vector<int>{256, 128, 16, 32}));
    ASSERT_EQ(control.GetAutoExposureParam(&level, &range), 1);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(range, 7);
}

}  // namespace
