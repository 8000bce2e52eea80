// The two object tables and their selections: fresh load, the 65th object,
// selecting slots by number, and a reload starting empty.
#include "scripted_camera.h"
#include "simulated/iriglib/iriglib_sim.h"
#include "zvc4vb_loader.h"

namespace {

class Zvc4VBTablesTest : public ::testing::Test {
protected:
    void SetUp() override { IrigSimReset(); }

    scripted::Session session_;
    vbtest::LoadedZvc4VB lib_;
};

TEST_F(Zvc4VBTablesTest, FreshLoadHasNoCurrentObjectsUntilTheFirstIsMade) {
    ASSERT_TRUE(lib_.Loaded());
    EXPECT_EQ(VB(lib_, GetCameraNumber)(), -1);
    EXPECT_EQ(VB(lib_, GetImageNumber)(), -1);

    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    ASSERT_EQ(VB(lib_, ImageData)(), 1);
    // The first object sits in the slot that is current from the start.
    EXPECT_EQ(VB(lib_, GetCameraNumber)(), 1);
    EXPECT_EQ(VB(lib_, GetImageNumber)(), 1);

    // A second object does not become current by itself.
    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    EXPECT_EQ(VB(lib_, GetCameraNumber)(), 1);
}

TEST_F(Zvc4VBTablesTest, SixtyFifthObjectIsRefused) {
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1) << i;
        ASSERT_EQ(VB(lib_, ImageData)(), 1) << i;
    }
    EXPECT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), -1);
    EXPECT_EQ(VB(lib_, ImageData)(), -1);
    // The last slot can be selected; the selection answers by number.
    scripted::SetDeviceCount(64);
    EXPECT_EQ(VB(lib_, SetCameraNumber)(64), 1);
    EXPECT_EQ(VB(lib_, GetCameraNumber)(), 64);
    EXPECT_EQ(VB(lib_, SetImageNumber)(64), 1);
    EXPECT_EQ(VB(lib_, GetImageNumber)(), 64);
}

TEST_F(Zvc4VBTablesTest, SelectingACameraSlot) {
    // Two camera objects, the camera module reporting `devices` devices.
    struct Case {
        int devices;
        int number;
        int answer;
        int currentAfter;
    };
    const Case cases[] = {
        {2, 0, 0, 1},   // below the table
        {2, 65, 0, 1},  // above the table
        {2, -3, 0, 1},
        {2, 3, 0, 1},   // an empty slot
        {2, 2, 1, 2},   // slot 2 filled, two devices
        {1, 2, 1, 2},   // n - 1 devices still select slot n - 1
        {0, 2, 0, 1},   // n - 2 devices do not
        {0, 1, 1, 1},
    };
    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    for (const Case& c : cases) {
        scripted::SetDeviceCount(c.devices);
        ASSERT_EQ(VB(lib_, SetCameraNumber)(1), 1);
        EXPECT_EQ(VB(lib_, SetCameraNumber)(c.number), c.answer) << "number " << c.number;
        EXPECT_EQ(VB(lib_, GetCameraNumber)(), c.currentAfter) << "number " << c.number;
    }
}

TEST_F(Zvc4VBTablesTest, SelectingAnImageSlot) {
    ASSERT_EQ(VB(lib_, ImageData)(), 1);
    ASSERT_EQ(VB(lib_, ImageData)(), 1);
    EXPECT_EQ(VB(lib_, SetImageNumber)(2), 1);
    EXPECT_EQ(VB(lib_, GetImageNumber)(), 2);
    for (int n : {0, -1, 3, 64, 65}) {
        EXPECT_EQ(VB(lib_, SetImageNumber)(n), 0) << n;
        EXPECT_EQ(VB(lib_, GetImageNumber)(), 2) << n;
    }
}

TEST_F(Zvc4VBTablesTest, ExportsOnAnEmptySlotAnswerWithoutAnObject) {
    int value = 7;
    EXPECT_EQ(VB(lib_, GetRecordRate)(&value), -1);
    EXPECT_EQ(VB(lib_, Init)(1), -1);
    EXPECT_EQ(VB(lib_, IsInit)(), 0);
    EXPECT_EQ(VB(lib_, TransferFrame)(-1, nullptr), -1);
    EXPECT_EQ(VB(lib_, InitImageData)(1024), 0);
    EXPECT_EQ(VB(lib_, GetLutGamma)(0), 0.0);
    BITMAPINFO info{};
    EXPECT_EQ(VB(lib_, GetBmpInfo)(&info), 0);
    unsigned char pixel = 0;
    EXPECT_EQ(VB(lib_, GetImageData)(&pixel), 0);
    uint32_t lo = 1, hi = 2;
    VB(lib_, GetIICycleRange)(&lo, &hi);
    VB(lib_, InitLut)();
    EXPECT_EQ(value, 7);
    EXPECT_EQ(lo, 1u);

    // With a camera bound, a null where the member writes is refused too.
    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    EXPECT_EQ(VB(lib_, GetRecordRate)(nullptr), -1);
}

TEST_F(Zvc4VBTablesTest, UnloadingEmptiesTheTablesAndGivesTheModuleBack) {
    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    ASSERT_EQ(VB(lib_, ImageData)(), 1);
    ASSERT_EQ(scripted::Loads("Qlox1394"), 1);
    lib_.Unload();
    // The camera object went with the library and released its module.
    EXPECT_EQ(scripted::Unloads("Qlox1394"), 1);

    vbtest::LoadedZvc4VB again;
    ASSERT_TRUE(again.Loaded());
    EXPECT_EQ(VB(again, GetCameraNumber)(), -1);
    EXPECT_EQ(VB(again, GetImageNumber)(), -1);
    ASSERT_EQ(VB(again, CameraControl)(IT_IEEE1394), 1);
    EXPECT_EQ(VB(again, GetCameraNumber)(), 1);
}

}  // namespace
