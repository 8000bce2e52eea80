// A camera driven through the exports: the scripted camera behind the real
// module loader, opened, read, set, asked for its capabilities and extended
// commands, and a live frame brought into an image object and copied out.
#include <cstring>
#include <vector>

#include "scripted_camera.h"
#include "simulated/iriglib/iriglib_sim.h"
#include "zvc4vb_loader.h"

namespace {

constexpr int kWidth = 64;  // the scripted camera's picture
constexpr int kHeight = 32;

class Zvc4VBCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        IrigSimReset();
        // TRVA data present, no IRIG board: the two capabilities differ.
        scripted::Camera(1).Property(CP_ENABLE_TRVA, 1);
        ASSERT_TRUE(lib_.Loaded());
        ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
        ASSERT_EQ(VB(lib_, Init)(1), 1);
    }

    scripted::Session session_;
    vbtest::LoadedZvc4VB lib_;
};

TEST_F(Zvc4VBCameraTest, GettersForwardToTheOpenCamera) {
    EXPECT_EQ(VB(lib_, IsInit)(), 1);
    EXPECT_TRUE(scripted::Camera(1).IsOpen());

    using IntGetter = int(int*);
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"GetRecordRate", 1000}, {"GetShutterSpeed", 1000}, {"GetMaxFrame", 100},
        {"GetDeviceType", 21},   {"GetDeviceVersion", 215}, {"GetGainLevel", 1},
        {"GetGammaCorrection", 1}, {"IsColor", 0},          {"IsLive", 1},
        {"GetNumberOfDevice", 1}, {"HaveTRVA", 1},          {"HaveIRIG", 0},
    };
    for (const Case& c : cases) {
        int value = -12345;
        EXPECT_EQ(lib_.Fn<IntGetter>(c.name)(&value), 1) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }

    uint32_t resolution = 0;
    EXPECT_EQ(VB(lib_, GetResolution)(&resolution), 1);
    EXPECT_EQ(resolution, (uint32_t{kWidth} << 16) + kHeight);

    char name[64] = {};
    EXPECT_EQ(VB(lib_, GetDeviceName)(name), 1);
    EXPECT_STREQ(name, "Scripted Camera");
}

TEST_F(Zvc4VBCameraTest, SettersReachTheCamera) {
    EXPECT_EQ(VB(lib_, SetRecordRate)(500), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RECORD_RATE), 500);
    EXPECT_EQ(VB(lib_, SetGainLevel)(4), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_GAIN_LEVEL), 4);

    // A whole record goes by pointer and arrives by value.
    CAMERA_PARAMS params{};
    ASSERT_EQ(VB(lib_, GetCameraParams)(&params), 1);
    EXPECT_EQ(params.RecordRate, 500);
    params.ShutterSpeed = 2000;
    EXPECT_EQ(VB(lib_, SetCameraParams)(&params), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_SHUTTER_SPEED), 2000);

    // The camera state through its renamed export.
    int endless = -1;
    EXPECT_EQ(VB(lib_, IsEndlessRec)(&endless), 1);
    EXPECT_EQ(endless, 0);
}

TEST_F(Zvc4VBCameraTest, ValueListFillsOnlyTheCallersEntries) {
    std::vector<int> list(3, -7);
    const int answer = VB(lib_, GetRecordRateList)(list.data(), 2);
    EXPECT_GE(answer, 1);
    EXPECT_EQ(list[0], 60);
    EXPECT_EQ(list[1], 125);
    EXPECT_EQ(list[2], -7);
}

TEST_F(Zvc4VBCameraTest, BothExtendedCommandNamesAreOneFunction) {
    // Code 18 reads the TRVA switch through a pointer, code 17 sets it.
    int viaGet = -1;
    int viaSet = -1;
    EXPECT_EQ(VB(lib_, GetExtraCommand)(18, reinterpret_cast<uintptr_t>(&viaGet), 0, 0, 0), 1);
    EXPECT_EQ(VB(lib_, SetExtraCommand)(18, reinterpret_cast<uintptr_t>(&viaSet), 0, 0, 0), 1);
    EXPECT_EQ(viaGet, 1);
    EXPECT_EQ(viaSet, 1);

    EXPECT_EQ(VB(lib_, SetExtraCommand)(17, 0, 0, 0, 0), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_TRVA), 0);
    EXPECT_EQ(VB(lib_, GetExtraCommand)(17, 1, 0, 0, 0), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_TRVA), 1);

    // IRIG is not there: its command is refused under either name.
    EXPECT_EQ(VB(lib_, GetExtraCommand)(20, reinterpret_cast<uintptr_t>(&viaGet), 0, 0, 0), -18);
    EXPECT_EQ(VB(lib_, SetExtraCommand)(20, reinterpret_cast<uintptr_t>(&viaGet), 0, 0, 0), -18);
}

TEST_F(Zvc4VBCameraTest, TrvaSwitchDecidesTheFrameDataTransfer) {
    // The camera was opened with TRVA recording on; switched off and on
    // through the dedicated export, the single-frame transfer (code 26)
    // follows the switch.
    std::vector<uint8_t> record(400, 0xEE);
    const uintptr_t buffer = reinterpret_cast<uintptr_t>(record.data());
    ASSERT_EQ(VB(lib_, SetEnableTRVA)(0), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_TRVA), 0);
    scripted::ClearCalls();
    EXPECT_EQ(VB(lib_, GetExtraCommand)(26, 4, buffer, 0, 0), -16);
    EXPECT_TRUE(scripted::CallsOf(DP_TRANSFER_TRVA).empty());
    EXPECT_EQ(record, std::vector<uint8_t>(400, 0xEE));

    ASSERT_EQ(VB(lib_, SetEnableTRVA)(1), 1);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_ENABLE_TRVA), 1);
    ASSERT_EQ(VB(lib_, GetExtraCommand)(26, 4, buffer, 0, 0), 1);
    const auto calls = scripted::CallsOf(DP_TRANSFER_TRVA);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(record, scripted::DefaultFrameData(DP_TRANSFER_TRVA, static_cast<int>(calls[0].a), 1));

    // The record copied out agrees with the switch.
    CAMERA_PARAMS_EX ex{};
    ASSERT_EQ(VB(lib_, GetCameraParamsEx)(&ex), 1);
    EXPECT_EQ(ex.EnableTRVA, 1);
    ASSERT_EQ(VB(lib_, SetEnableTRVA)(0), 1);
    ASSERT_EQ(VB(lib_, GetCameraParamsEx)(&ex), 1);
    EXPECT_EQ(ex.EnableTRVA, 0);
}

TEST_F(Zvc4VBCameraTest, LiveFrameThroughAnImageToTheCallersArray) {
    std::vector<unsigned char> frame(kWidth * kHeight);
    ASSERT_EQ(VB(lib_, TransferFrame)(-1, frame.data()), 1);
    for (size_t i = 0; i < frame.size(); ++i) ASSERT_EQ(frame[i], scripted::FrameByte(0, 0, i)) << i;

    ASSERT_EQ(VB(lib_, ImageData)(), 1);
    ASSERT_EQ(VB(lib_, InitImageData)(kWidth * kHeight), 1);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = kWidth;
    header.bmiHeader.biHeight = kHeight;
    header.bmiHeader.biBitCount = 8;
    ASSERT_EQ(VB(lib_, SetBmpInfo)(&header), 1);
    ASSERT_EQ(VB(lib_, SetImageData)(frame.data()), 1);

    std::vector<unsigned char> out(frame.size());
    ASSERT_EQ(VB(lib_, GetImageData)(out.data()), 1);
    EXPECT_EQ(out, frame);

    // The display copy is bottom-up: its first row is the picture's last.
    std::vector<unsigned char> shown(frame.size());
    ASSERT_EQ(VB(lib_, GetWindowsImage)(shown.data(), nullptr, nullptr), 1);
    for (int y = 0; y < kHeight; ++y) {
        EXPECT_EQ(0, std::memcmp(&shown[static_cast<size_t>(y) * kWidth],
                                 &frame[static_cast<size_t>(kHeight - 1 - y) * kWidth], kWidth))
            << "row " << y;
    }
}

TEST_F(Zvc4VBCameraTest, SelectionDecidesWhichCameraIsDriven) {
    ASSERT_EQ(VB(lib_, CameraControl)(IT_IEEE1394), 1);
    scripted::SetDeviceCount(2);
    ASSERT_EQ(VB(lib_, SetCameraNumber)(2), 1);
    // The second object was never opened.
    EXPECT_EQ(VB(lib_, IsInit)(), 0);
    ASSERT_EQ(VB(lib_, SetCameraNumber)(1), 1);
    EXPECT_EQ(VB(lib_, IsInit)(), 1);
}

}  // namespace
