// The viewer's camera discovery, initialisation and shut-down over the
// scripted camera module: how many recordings are made for what the module
// reports, where initialisation stops, what a network module is handed, and
// the look-up tables that go back into the settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/camera_table.h"

namespace {

using kdx::viewer::KdxCameraTable;
using kdx::viewer::NetDetectionSettings;

// The main window as camera start-up sees it: an owner id and a record of
// the bar calls.
class StartupFrame : public kdx::viewer::CameraStartupFrame {
public:
    HWND MainWindowHandle() override { return owner.Hwnd(); }
    void SetControlBarPlayArea(int start, int end, int current) override {
        // The vector is empty until the first call, so its size also tells whether the bar was set
        // at all.
        area = {start, end, current};
    }
    void EnableIIBar(bool enable) override { iiEnabled = enable; }
    void UpdateIIBarFromCamera() override { ++iiUpdates; }
    void ShowIIBar(bool show) override { iiShown = show; }

    zvctest::OwnerWindow owner;
    std::vector<int> area;
    // Both flags start as true, so a false can only come from a call that disabled or hid the bar.
    bool iiEnabled = true;
    bool iiShown = true;
    int iiUpdates = 0;
};

// The frame belongs to the fixture and the tables are local to the test bodies, so the owner
// window outlives each table.
class CameraTableTest : public camtest::ScriptedModuleTest {
protected:
    KdxSettings settings_;
    NetDetectionSettings net_;
    StartupFrame frame_;
};

TEST_F(CameraTableTest, SeventyDevicesGiveSixtyFourCameras) {
    scripted::Reset(70);
    KdxCameraTable table;
    table.Discover(settings_, net_);
    // The table stops at 64 entries however many devices the module reports; 70 are offered here.
    EXPECT_EQ(table.Count(), 64);
    EXPECT_NE(table.Get(1), nullptr);
    EXPECT_NE(table.Get(64), nullptr);
    EXPECT_NE(table.Get(64), table.Get(63));
    // Numbers run from 1 to Count(). Outside that range Get() returns null, for 0 and negative
    // numbers too, so callers can test the pointer.
    EXPECT_EQ(table.Get(65), nullptr);
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(-1), nullptr);
}

TEST_F(CameraTableTest, NoDeviceCountLeavesNoCameras) {
    // In the first case the module reports two devices but does not open, so the count alone must
    // not create cameras. The others open and report nothing usable; a negative count ends as 0.
    struct Case {
        const char* what;
        std::vector<int> openAnswers;
        int deviceCount;
    } cases[] = {
        {"module does not open", {-2}, 2},
        {"no device", {1}, 0},
        {"a negative count", {1}, -3},
    };
    for (const Case& c : cases) {
        scripted::Reset(2);
        // The case's answers are set after Reset(2), so that they take the place of the state it
        // sets up.
        scripted::SetOpenAnswers(c.openAnswers);
        scripted::SetDeviceCount(c.deviceCount);
        KdxCameraTable table;
        table.Discover(settings_, net_);
        EXPECT_EQ(table.Count(), 0) << c.what;
        EXPECT_EQ(table.Get(1), nullptr) << c.what;
        // Initialisation then only hides the I.I. bar.
        frame_.iiEnabled = frame_.iiShown = true;
        EXPECT_EQ(table.InitializeAll(frame_, settings_), 0) << c.what;
        EXPECT_FALSE(frame_.iiEnabled) << c.what;
        EXPECT_FALSE(frame_.iiShown) << c.what;
    }
}

TEST_F(CameraTableTest, SecondCameraFailingToOpenEndsInitialisation) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(3);
    KdxCameraTable table;
    table.Discover(settings_, net_);
    ASSERT_EQ(table.Count(), 3);
    // Camera 1 was opened at discovery; from here every open fails, so
    // camera 2 does not open.
    scripted::SetOpenAnswers({-2});
    // The result is the number of cameras initialised before the first failure, here 1 of 3.
    EXPECT_EQ(table.InitializeAll(frame_, settings_), 1);
    EXPECT_EQ(table.Get(1)->IsCameraInit(), 1);
    EXPECT_EQ(table.Get(1)->IsLive(), 1);
    EXPECT_EQ(table.Get(2)->IsCameraInit(), 0);
    EXPECT_EQ(table.Get(3)->IsCameraInit(), 0);
    EXPECT_EQ(table.Get(3)->IsLive(), 0);
    // The first camera's memory went to the control bar.
    ASSERT_EQ(frame_.area.size(), 3u);
    EXPECT_EQ(frame_.area[0], 0);
    // Its module was told the owner window, with no debug records.
    bool ownerSent = false;
    for (const scripted::Call& call : scripted::Calls())
        if (call.msg == DP_SET_OWNER_WINDOW)
            ownerSent = call.a == static_cast<intptr_t>(frame_.owner.Hwnd()) && call.b == 0;
    EXPECT_TRUE(ownerSent);

    // Only the camera that took its table hands one back.
    settings_.GammaR[1] = 25;
    table.Shutdown(settings_);
    EXPECT_EQ(settings_.GammaR[1], 25);
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(CameraTableTest, EthernetModuleGetsTheAddressList) {
    scripted::Reset(1);
    // The device type selects the module that is loaded, which is why the link call below is
    // expected from QloxEth.
    settings_.CameraDevice = IT_ETHERNET;
    net_.maxDevices = 3;
    net_.timeoutMs = 5000;
    net_.addressCount = 2;
    net_.addresses[0] = 0xC0A8000Au;
    net_.addresses[1] = 0xC0A8000Bu;
    KdxCameraTable table;
    table.Discover(settings_, net_);
    const auto link = scripted::CallsOf(DP_SET_LINK_CONFIG);
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].module, "QloxEth");
    EXPECT_EQ(link[0].a, 2);
    // The first word holds the device limit in its upper 16 bits and the address count in its
    // lower ones: 3 * 65536 + 2 = 196610. The addresses follow in list order, cast because the
    // payload is signed and these values exceed its positive range.
    EXPECT_EQ(link[0].payload,
              (std::vector<int32_t>{3 << 16 | 2, static_cast<int32_t>(0xC0A8000Au),
                                    static_cast<int32_t>(0xC0A8000Bu)}));
    EXPECT_EQ(table.Count(), 1);
}

TEST_F(CameraTableTest, OtherModulesGetNoAddressList) {
    scripted::Reset(1);
    settings_.CameraDevice = IT_IEEE1394;
    KdxCameraTable table;
    table.Discover(settings_, net_);
    EXPECT_TRUE(scripted::CallsOf(DP_SET_LINK_CONFIG).empty());
}

TEST_F(CameraTableTest, LookUpTableGoesOnAtStartAndBackAtExit) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    // Camera 1 keeps the neutral table; camera 2 (grey: one table for all
    // channels) has one set.
    settings_.GammaR[1] = settings_.GammaG[1] = settings_.GammaB[1] = 7;
    settings_.BrightnessR[1] = settings_.BrightnessG[1] = settings_.BrightnessB[1] = 12;
    KdxCameraTable table;
    table.Discover(settings_, net_);
    ASSERT_EQ(table.InitializeAll(frame_, settings_), 2);
    // A neutral table leaves the look-up switched off, so camera 1 reports 0 although it was
    // initialised like camera 2.
    EXPECT_EQ(table.Get(1)->GetUseLut(), 0);
    EXPECT_EQ(table.Get(2)->GetUseLut(), 1);
    EXPECT_DOUBLE_EQ(table.Get(2)->GetLutGamma(0), 0.7);
    EXPECT_EQ(table.Get(2)->GetLutBrightness(1), 12);

    KdxSettings saved = settings_;
    // Zeroed in the copy, so the 7 and 12 expected after shut-down must have been read back from
    // the camera.
    saved.GammaR[1] = 0;
    saved.BrightnessG[1] = 0;
    table.Shutdown(saved);
    // Gamma 0.7 is stored as 7: times ten, truncated.
    EXPECT_EQ(saved.GammaR[1], 7);
    EXPECT_EQ(saved.BrightnessG[1], 12);
    // Camera 1's neutral gamma of 1.0 goes back as 10.
    EXPECT_EQ(saved.GammaR[0], 10);
}

TEST_F(CameraTableTest, EveryCameraGetsTheFrameNumberAndCaptionBurnInSettings) {
    camtest::VirtualClockDriver clock;
    scripted::Reset(2);
    settings_.DisplayedFrameNumberSave = 1;
    settings_.TextEmbedding = 1;
    settings_.TextEmbeddingMode = 2;
    settings_.TextEmbeddingPosition = 3;
    settings_.TextEmbeddingCol = 4;
    // The setting is signed and the camera's getter unsigned, so -1 is expected below as
    // 0xFFFFFFFF, with each item bit set.
    settings_.TextEmbeddingItems = -1;
    settings_.lfTextEmbeddingFont.lfHeight = -17;
    // Bounded by the size of the face name array, so the name is cut if too long and still ends
    // with a zero.
    std::snprintf(settings_.lfTextEmbeddingFont.lfFaceName, LF_FACESIZE, "%s", "Courier");
    KdxCameraTable table;
    table.Discover(settings_, net_);
    ASSERT_EQ(table.InitializeAll(frame_, settings_), 2);
    // These settings exist once, not per camera, so both cameras must report the same values.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        // The assertion above guarantees two cameras, so the pointer can be dereferenced.
        const CZvcDataFromCamera& camera = *table.Get(n);
        EXPECT_EQ(camera.GetDisplayedFrameNumberSave(), 1);
        EXPECT_EQ(camera.GetTextEmbedding(), 1);
        EXPECT_EQ(camera.GetTextEmbeddingMode(), 2);
        EXPECT_EQ(camera.GetTextEmbeddingPosition(), 3);
        EXPECT_EQ(camera.GetTextEmbeddingCol(), 4);
        EXPECT_EQ(camera.GetTextEmbeddingItems(), 0xFFFFFFFFu);
        EXPECT_EQ(camera.GetTextEmbeddingFont().lfHeight, -17);
        EXPECT_STREQ(camera.GetTextEmbeddingFont().lfFaceName, "Courier");
    }
    table.Shutdown(settings_);
}

// Settings 1 to 3 give 2^32, 2^31 and 2^30, halving each time. 0 gives 0, and so does 4, the first
// value past the list. The largest does not fit in 32 bits, so the result must stay 64 bits wide.
TEST(AviDivideBorder, BordersBySetting) {
    EXPECT_EQ(kdx::viewer::AviDivideBorder(0), 0);
    EXPECT_EQ(kdx::viewer::AviDivideBorder(1), 4294967296LL);
    EXPECT_EQ(kdx::viewer::AviDivideBorder(2), 2147483648LL);
    EXPECT_EQ(kdx::viewer::AviDivideBorder(3), 1073741824LL);
    EXPECT_EQ(kdx::viewer::AviDivideBorder(4), 0);
}

}  // namespace
