// The flat interface's device table: opening every camera of a module,
// the device-number checks, releasing and re-opening, the library's attach
// and detach, and the image buffers and descriptions chosen per camera.
#include <climits>
#include <functional>
#include <vector>

#include "flat_fixture.h"

namespace {

using flattest::FlatTest;

// Every function that takes a device number, called with device n; the
// pointer results are mapped to 1 (non-null) and 0 (null).
struct DeviceCall {
    // Goes into the failure trace, so a refused expectation tells which row of the table it came
    // from.
    const char* name;
    std::function<int(int)> call;
    // Chooses the refusal a test expects: 0 (null pointer) for rows marked true, an error code for
    // the others. A pointer-returning function added without this flag would be compared with the
    // wrong value.
    bool pointerResult = false;
};

// Builds the table anew on each call. The lambdas capture nothing, because the targets they write
// to are statics; that keeps the pointers valid after this function has returned. The rows share
// those targets, so a test may judge a call by its return value but not by what it left in them.
std::vector<DeviceCall> DeviceCalls() {
    static int value;
    static uint32_t resolution;
    static char name[64];
    static int list[129];
    static const char* path = "flat_unused.bmp";
    return {
        {"GetMaxFrame", [](int n) { return zvcGetMaxFrame(n, &value); }},
        {"GetDeviceName", [](int n) { return zvcGetDeviceName(n, name); }},
        {"GetDeviceType", [](int n) { return zvcGetDeviceType(n, &value); }},
        {"SetShutterSpeed", [](int n) { return zvcSetShutterSpeed(n, 500); }},
        {"GetShutterSpeed", [](int n) { return zvcGetShutterSpeed(n, &value); }},
        {"SetRecordRate", [](int n) { return zvcSetRecordRate(n, 500); }},
        {"GetResolution", [](int n) { return zvcGetResolution(n, &resolution); }},
        {"SetResolution", [](int n) { return zvcSetResolution(n, 0x00200010u); }},
        {"GetExternalOutMode", [](int n) { return zvcGetExternalOutMode(n, 0, &value); }},
        {"GetColorTempUser",
         [](int n) { return zvcGetColorTempUser(n, 2, &value, &value, &value); }},
        {"ExtraCommand", [](int n) { return zvcExtraCommand(n, 18, 0, 0, 0, 0); }},
        {"OnLive", [](int n) { return zvcOnLive(n, 0); }},
        {"TriggerIn", [](int n) { return zvcTriggerIn(n); }},
        {"IsEndressRec", [](int n) { return zvcIsEndressRec(n, &value); }},
        {"GetGainLevelList", [](int n) { return zvcGetGainLevelList(n, list); }},
        {"GetResolutionList", [](int n) { return zvcGetResolutionList(n, list); }},
        {"DisplayLiveImage",
         [](int n) { return zvcDisplayLiveImage(n, 1, 0, 0, 1.0, nullptr); }},
        {"SaveBmpFile", [](int n) { return zvcSaveBmpFile(n, 0, path); }},
        {"GetLiveImage", [](int n) { return zvcGetLiveImage(n) != nullptr ? 1 : 0; }, true},
        {"GetMemoryImage", [](int n) { return zvcGetMemoryImage(n, 0) != nullptr ? 1 : 0; },
         true},
    };
}

TEST_F(FlatTest, EveryDeviceFunctionAnswersMinusOneBeforeInit) {
    // A sentinel no successful count would give here: if the refused call wrote its result anyway,
    // the 7 would be lost.
    int count = 7;
    EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_NOT_BOUND);
    EXPECT_EQ(count, 7);
    for (const DeviceCall& c : DeviceCalls()) {
        SCOPED_TRACE(c.name);
        // Device 1 is the number the first camera would get, so the refusal comes from the missing
        // init and not from a bad number.
        EXPECT_EQ(c.call(1), c.pointerResult ? 0 : ZVC_NOT_BOUND);
    }
    // An empty call log shows that the refusals were decided without a message to the scripted
    // module.
    EXPECT_TRUE(scripted::Calls().empty());
}

TEST_F(FlatTest, DeviceNumbersOutsideTheTableAreRefusedBeforeAnyExchange) {
    scripted::Reset(2);
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    int count = 0;
    ASSERT_EQ(zvcGetNumberOfDevice(&count), ZVC_SUCCESS);
    ASSERT_EQ(count, 2);
    // Init itself talks to the module, so the log is emptied here; otherwise the final check for
    // no exchange would fail on init's own messages.
    scripted::ClearCalls();
    for (const DeviceCall& c : DeviceCalls()) {
        SCOPED_TRACE(c.name);
        // Numbers start at 1, so with two cameras 0 and 3 are the nearest wrong ones.
        // kZvcMaxDevices lies inside the table but has no camera behind it, the next number lies
        // past its end, and the two int limits would upset careless index arithmetic.
        for (int device : {0, count + 1, -1, kZvcMaxDevices, kZvcMaxDevices + 1, INT_MIN,
                           INT_MAX}) {
            SCOPED_TRACE(device);
            EXPECT_EQ(c.call(device), c.pointerResult ? 0 : ZVC_NO_DEVICE);
        }
    }
    EXPECT_TRUE(scripted::Calls().empty());
}

TEST_F(FlatTest, InitOpensEveryCameraUnderItsOwnNumber) {
    scripted::Reset(3);
    scripted::Camera(1).DeviceName("Head A");
    scripted::Camera(2).DeviceName("Head B");
    // The third camera alone gets another shutter speed, so reading 250 back through number 3
    // proves that numbers and cameras are not mixed up.
    scripted::Camera(3).DeviceName("Head C").Property(CP_SHUTTER_SPEED, 250);
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);

    int count = 0;
    ASSERT_EQ(zvcGetNumberOfDevice(&count), ZVC_SUCCESS);
    EXPECT_EQ(count, 3);
    const char* names[] = {"Head A", "Head B", "Head C"};
    for (int n = 1; n <= 3; ++n) {
        char name[64] = {};
        ASSERT_EQ(zvcGetDeviceName(n, name), ZVC_SUCCESS);
        // Device numbers start at 1 and the array at 0, hence n - 1.
        EXPECT_STREQ(name, names[n - 1]);
    }
    int shutter = 0;
    ASSERT_EQ(zvcGetShutterSpeed(3, &shutter), ZVC_SUCCESS);
    EXPECT_EQ(shutter, 250);
    EXPECT_EQ(zvcSetShutterSpeed(2, 125), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(2).PropertyValue(CP_SHUTTER_SPEED), 125);
    // Camera 1 was given no shutter speed in this test, so 1000 is the value it started with; the
    // set on device 2 must not have reached it.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_SHUTTER_SPEED), 1000);

    scripted::ClearCalls();
    EXPECT_EQ(zvcExit(), ZVC_SUCCESS);
    // One close per camera, in ascending order. The log was cleared just before zvcExit, so a
    // close sent earlier could not be counted here.
    EXPECT_EQ(DevicesOf(DP_CLOSE), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_NOT_BOUND);
}

TEST_F(FlatTest, MoreThanSixtyFourCamerasAreCutToTheTable) {
    // Six cameras more than the table holds: init must still succeed, with numbers 1 to 64 usable
    // and 65 refused.
    scripted::Reset(70);
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    int count = 0;
    ASSERT_EQ(zvcGetNumberOfDevice(&count), ZVC_SUCCESS);
    EXPECT_EQ(count, kZvcMaxDevices);
    int type = 0;
    EXPECT_EQ(zvcGetDeviceType(64, &type), ZVC_SUCCESS);
    EXPECT_EQ(zvcGetDeviceType(65, &type), ZVC_NO_DEVICE);
    scripted::ClearCalls();
    EXPECT_EQ(zvcExit(), ZVC_SUCCESS);
    // Exit sends 64 closes, not 70, since the surplus cameras have no place in the table.
    EXPECT_EQ(DevicesOf(DP_CLOSE).size(), 64u);
}

TEST_F(FlatTest, InitFailuresLeaveNoDevice) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int expected;
        // For the third case this is {1}: camera 1 was already open when camera 2 failed and has
        // to be closed again, while cameras 2 and 3 get no close of their own.
        std::vector<int> closed;  // devices closed again
    };
    // A module that finds no camera or refuses to open is not bound, so
    // counting the devices answers "no module".
    const Case cases[] = {
        {"no camera on the bus", [] { scripted::SetDeviceCount(0); }, ZVC_NO_MODULE, {}},
        {"open refused", [] { scripted::SetOpenAnswers({DP_RESULT_UNSUPPORTED}); },
         ZVC_NO_MODULE, {}},
        {"second camera fails to open",
         [] { scripted::Camera(2).Unsupported(CP_MAX_FRAME); }, ZVC_FAILED, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before arrange(), which changes the module just set up; the other way round,
        // Reset(3) would bring the three cameras back.
        scripted::Reset(3);
        c.arrange();
        EXPECT_EQ(zvcInit(IT_IEEE1394), c.expected);
        int count = 0;
        EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_NOT_BOUND);
        EXPECT_EQ(zvcIsLive(1, &count), ZVC_NOT_BOUND);
        std::vector<int> closed;
        for (int device : DevicesOf(DP_CLOSE)) {
            // Cameras are numbered from 1, so a close addressed to 0 belongs to none of them and
            // is left out of the comparison.
            if (device != 0) closed.push_back(device);
        }
        EXPECT_EQ(closed, c.closed);
        // The table is inspected directly because the flat functions answer ZVC_NOT_BOUND at this
        // point and could not reveal a camera or image left behind.
        for (const auto& camera : kdx::zvc::flat::Table().cameras) EXPECT_EQ(camera, nullptr);
        for (const auto& image : kdx::zvc::flat::Table().images) EXPECT_EQ(image, nullptr);
        camtest::ReleaseModules();
    }
}

TEST_F(FlatTest, SecondInitReleasesTheFirstDevicesAndKeepsTheModule) {
    scripted::Reset(2);
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    scripted::ClearCalls();
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);

    // Both cameras are closed before either is set up again.
    std::vector<int> closedFirst;
    // Setting up a camera reads or writes properties, so the first property message marks the
    // start of the second setup. Closes found before it belong to the release of the old devices.
    for (const scripted::Call& c : scripted::Calls()) {
        if (c.msg == DP_GET_PROPERTY || c.msg == DP_SET_PROPERTY) break;
        if (c.msg == DP_CLOSE) closedFirst.push_back(c.device);
    }
    EXPECT_EQ(closedFirst, std::vector<int>({1, 2}));
    // Over the whole log the list is the same, so no camera is closed a second time later on.
    EXPECT_EQ(DevicesOf(DP_CLOSE), std::vector<int>({1, 2}));
    EXPECT_EQ(scripted::Loads("Qlox1394"), 1);
    EXPECT_EQ(scripted::Unloads("Qlox1394"), 0);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_EXIT), 1);
    int count = 0;
    EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_SUCCESS);
    EXPECT_EQ(count, 2);
}

TEST_F(FlatTest, ConstructDestructAndLibraryDetach) {
    ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    EXPECT_EQ(zvcConstruct(), 1);  // constructed by zvcInit already

    // Thread notifications leave the devices alone.
    EXPECT_EQ(kdx::zvc::DllMain(nullptr, 2, nullptr), TRUE);
    EXPECT_EQ(kdx::zvc::DllMain(nullptr, 3, nullptr), TRUE);
    int count = 0;
    EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_SUCCESS);

    // Detach ends the IRIG library and closes the devices; a second detach
    // does nothing.
    EXPECT_EQ(kdx::zvc::DllMain(nullptr, 0, nullptr), TRUE);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_EXIT), 1);
    EXPECT_FALSE(scripted::Camera(1).IsOpen());
    EXPECT_EQ(zvcGetNumberOfDevice(&count), ZVC_NOT_BOUND);
    EXPECT_EQ(scripted::Unloads("Qlox1394"), 1);
    zvcDestruct();
    // The count stays at 1: destructing after the detach must not end the IRIG library again.
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_EXIT), 1);

    // Attach makes the table again; zvcExit destructs it.
    EXPECT_EQ(kdx::zvc::DllMain(nullptr, 1, nullptr), TRUE);
    EXPECT_EQ(zvcConstruct(), 1);
    // No init came after the attach, so this exit runs on a table without cameras and still
    // succeeds, ending the IRIG library a second time.
    EXPECT_EQ(zvcExit(), ZVC_SUCCESS);
    EXPECT_EQ(IrigSimCallCount(IRIG_SIM_EXIT), 2);
    // Answers 0 where the earlier calls answered 1, which shows that zvcExit really removed the
    // table.
    EXPECT_EQ(zvcConstruct(), 0);
}

// Buffers and description by device type, colour and resolution.
TEST_F(FlatTest, ImageObjectsAreSizedAndDescribedForTheirCamera) {
    struct Case {
        int type;
        int color;
        // Width in the upper 16 bits, height in the lower: 0x02000100 is 512 x 256.
        uint32_t resolution;
        // Depends on the device type and not just on the picture: type 99 expects 737280 bytes
        // although its 64 x 32 colour picture fills 6144.
        int bytes8;
        // Where a row gives a size, it is twice bytes8.
        int bytes16;  // 0: left at the size the image object starts with
    };
    constexpr int kStart16BitBytes = 2 * 737280;
    const Case cases[] = {
        {10, 0, 0x01000100u, 65536, 0},
        {267, 0, 0x04000400u, 1048576, 0},
        {0xFF000C, 0, 0x02000100u, 245760, 0},
        {0x1FF000A, 1, 0x02000100u, 737280, 0},
        {22, 0, 0x04000400u, 786432, 1572864},
        {102, 1, 0x02000100u, 262144, 524288},
        {42, 1, 0x04000400u, 3145728, 6291456},
        {21, 0, 0x04000400u, 1048576, 2097152},
        {101, 0, 0x01000100u, 131072, 0},
        {0xFF000B, 0, 0x04000400u, 1310720, 0},
        {0x100000A, 0, 0x01000100u, 196608, 0},
        {0x100010B, 1, 0x04000400u, 3145728, 0},
        {0x1FF000B, 1, 0x04000400u, 3932160, 0},
        {99, 1, 0x00400020u, 737280, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        scripted::Reset(1);
        scripted::Camera(1)
            .Property(CP_DEVICE_TYPE, c.type)
            .Property(CP_COLOR, c.color)
            .Property(CP_RESOLUTION, static_cast<int>(c.resolution));
        ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
        EXPECT_EQ(Image(1).GetImageBufferSize(), c.bytes8);
        EXPECT_EQ(Image(1).Get16BitBufferSize(), c.bytes16 ? c.bytes16 : kStart16BitBytes);

        const BITMAPINFOHEADER& h = Header(1);
        const uint32_t width = c.resolution >> 16, height = c.resolution & 0xFFFF;
        EXPECT_EQ(h.biWidth, static_cast<int32_t>(width));
        EXPECT_EQ(h.biHeight, static_cast<int32_t>(height));
        EXPECT_EQ(h.biBitCount, c.color ? 24 : 8);
        // Counts the picture, not the buffer: type 0xFF000C at 512 x 256 gives 131072 here against
        // a buffer of 245760. Bitmap rows are padded to four bytes, but the widths used here are
        // multiples of four, so plain width times height holds.
        EXPECT_EQ(h.biSizeImage, (c.color ? 3u : 1u) * width * height);
        // An 8-bit bitmap looks its pixels up in a palette, so the monochrome cases need a grey
        // ramp in which entry i is the grey i; 24-bit pixels carry their colours themselves.
        if (!c.color) {
            EXPECT_EQ(h.biClrUsed, 256u);
            const RGBQUAD* palette = Image(1).GetBmpInfo()->bmiColors;
            for (int i : {0, 1, 128, 255}) {
                EXPECT_EQ(palette[i].rgbBlue, i);
                EXPECT_EQ(palette[i].rgbGreen, i);
                EXPECT_EQ(palette[i].rgbRed, i);
                EXPECT_EQ(palette[i].rgbReserved, 0);
            }
        }
        EXPECT_EQ(zvcExit(), ZVC_SUCCESS);
        // Lets the next case start from a newly loaded module with its own type, colour and
        // resolution.
        camtest::ReleaseModules();
    }
}

}  // namespace
