// Detection and the device numbers: cameras numbered by address, answer
// values mapped or skipped, DP_OPEN once detected, the last close, device
// numbers past the cameras, messages the module does not serve.
#include <algorithm>

#include "geth_module_fixture.h"

namespace qloxgeth_test {
namespace {

TEST_F(GEthModuleTest, CamerasAreNumberedByAddressAndDetectedOnce) {
    GigeHeadCamera& colour = AddCamera(20, 34, Head(34, 110, true));
    GigeHeadCamera& mono = AddCamera(3, 33);
    GigeHeadCamera& unknown = AddCamera(7, 36);
    StoreDetection({Address(20), Address(3), Address(7)});
    Load();

    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(Get(1, CP_DEVICE_TYPE), 33);
    EXPECT_EQ(Get(0, CP_DEVICE_TYPE), 33);
    EXPECT_EQ(static_cast<uint32_t>(Get(1, CP_CAMERA_ID)), Address(3));
    EXPECT_EQ(Get(2, CP_DEVICE_TYPE), 34);
    EXPECT_EQ(static_cast<uint32_t>(Get(2, CP_CAMERA_ID)), Address(20));
    // Value 36 names no camera this module serves: never connected.
    EXPECT_FALSE(unknown.Link().Connected());
    EXPECT_TRUE(unknown.Head().Log().empty());

    // Detected: DP_OPEN answers at once without a word to the cameras.
    colour.Link().ClearRecords();
    mono.Link().ClearRecords();
    EXPECT_EQ(Call(DP_OPEN, 0), 1);
    EXPECT_TRUE(colour.Link().Received().empty());
    EXPECT_TRUE(mono.Link().Received().empty());

    // Device numbers past the cameras found (or the tables) name none.
    for (int device : {3, 64, 65, 1000, -1}) EXPECT_EQ(Get(device, CP_DEVICE_TYPE), -1) << device;
    EXPECT_EQ(Call(DP_CLOSE, 3), -1);
    // Messages outside the module's table.
    for (int msg : {10, 16, 17, 29, 30, 31, 48, 49, 50, -1, -2, -3}) EXPECT_EQ(Call(msg, 1), -2) << msg;
}

TEST_F(GEthModuleTest, TheLastCloseMakesTheNextOpenDetectAgain) {
    GigeHeadCamera& first = AddCamera(3, 33);
    GigeHeadCamera& second = AddCamera(4, 37);
    StoreDetection({Address(3), Address(4)});
    Load();
    ASSERT_EQ(Call(DP_OPEN, 0), 1);
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(Get(2, CP_DEVICE_TYPE), 33);  // answer 37 is a monochrome camera

    EXPECT_EQ(Call(DP_CLOSE, 2), 1);
    EXPECT_FALSE(second.Link().Connected());
    // A camera already closed: nothing is closed again, camera 1's link
    // stays up.
    first.Link().ClearRecords();
    EXPECT_EQ(Call(DP_CLOSE, 2), 1);
    EXPECT_TRUE(first.Link().Connected());
    EXPECT_TRUE(first.Link().Received().empty());
    EXPECT_EQ(Get(1, CP_DEVICE_TYPE), 33);

    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_FALSE(first.Link().Connected());
    first.Head().ClearLog();
    EXPECT_EQ(Call(DP_OPEN, 0), 1);
    const auto codes = Codes(first);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 16);
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
}

TEST_F(GEthModuleTest, NoCameraFoundLeavesDetectionToTheNextCall) {
    StoreDetection({});
    Load();
    EXPECT_EQ(Call(DP_OPEN, 0), 0);
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 0);
    EXPECT_EQ(Get(1, CP_DEVICE_TYPE), -1);
    // The variable-mode limits are computations without a camera.
    EXPECT_GT(Call(DP_GET_VARIABLE_MAX_FRAME_RATE, 0, 256, 64), 0);

    // The link configuration detects with its new list at once.
    AddCamera(5, 33);
    const uint32_t base = 0x7F000000;
    const uint32_t block[2] = {0xFFFF0001, Address(5)};
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 0, 4, P(&base), P(block)), 1);
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    int32_t kind = 0;
    uint32_t backBase = 0, back[65] = {};
    EXPECT_EQ(Call(DP_GET_LINK_CONFIG, 0, P(&kind), P(&backBase), P(back)), 1);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(back[0], 0xFFFF0001u);
    EXPECT_EQ(back[1], Address(5));
    EXPECT_EQ(Call(DP_SET_LINK_CONFIG, 0, 2, P(&base), P(block)), -1);
}

}  // namespace
}  // namespace qloxgeth_test
