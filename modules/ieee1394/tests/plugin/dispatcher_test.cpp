// Qlox1394 loaded as a plug-in: enumeration of the simulated cameras at
// load, the device-to-slot mapping, the module-wide messages and the open
// and close exchanges.
#include "plugin_fixture.h"

namespace qlox_test {
namespace {

constexpr uint32_t kCommandRegister = 0xF0000800;

// True when the last bus write of the camera was the abort's 0 to the
// command register.
bool Aborted(const std::shared_ptr<Ieee1394Camera>& camera) {
    auto writes = camera->Writes();
    return !writes.empty() && writes.back().address == kCommandRegister &&
           writes.back().bytes == std::vector<uint8_t>{0, 0, 0, 0};
}

TEST_F(PluginTest, OpensEveryCameraFoundWhenLoaded) {
    auto first = Add(Camera(20, 215));
    auto second = Add(Camera(23, 112, false));
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 77), 2) << "answered for any device number";

    // The open sequence: identify, firmware, live on, start-up value read
    // and cleared, crosstalk switch (kind 20 from firmware 211), black
    // calibration map, black level state, 64 channel gains, camera id, head
    // info, matrix preset.
    std::vector<uint16_t> expected = {16, 17, 183, 54, 144, 70, 185, 55};
    for (int ch = 0; ch < 64; ++ch) expected.push_back(49);
    for (uint16_t code : {43, 58, 71}) expected.push_back(code);
    EXPECT_EQ(Codes(first->Head().Log()), expected);
    EXPECT_EQ(first->Head().Log()[4], (HeadCommand{144, 0, 0}));
    EXPECT_EQ(first->Head().StartupValue(), 0u);
    EXPECT_EQ(first->BusSpeed(), 400u);

    // Kind 23, firmware 112: no crosstalk command, one channel gain, head info.
    EXPECT_EQ(Codes(second->Head().Log()), (std::vector<uint16_t>{16, 17, 183, 54, 144, 185, 55, 49, 43, 58}));

    first->Head().ClearLog();
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_TRUE(first->Head().Log().empty()) << "an open camera is not opened again";
}

TEST_F(PluginTest, CloseGivesTheStartupValueBackAndOpenRunsAgain) {
    auto camera = Add(Camera(21, 120, false));
    Load();
    camera->Head().ClearLog();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    auto log = camera->Head().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], (HeadCommand{114, 0, 0}));
    EXPECT_EQ(log[1], (HeadCommand{183, 0, 0x10000}));
    EXPECT_EQ(log[2], (HeadCommand{144, 0x5A, 0}));
    EXPECT_EQ(camera->Head().StartupValue(), 0x5Au);
    EXPECT_EQ(Call(DP_CLOSE, 1), 1) << "closing a closed camera";

    camera->Head().ClearLog();
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    ASSERT_FALSE(camera->Head().Log().empty());
    EXPECT_EQ(camera->Head().Log()[0].code, 16);
}

TEST_F(PluginTest, OpenFailsOnlyWhereTheCameraMustAnswer) {
    struct Case {
        uint32_t rawKind;
        uint16_t rejected;
        int open;
        const char* savedValue;  // checked after a successful open and close
        uint32_t saved;
    } cases[] = {
        {20, 17, 0, nullptr, 0},          {20, 54, 0, nullptr, 0},
        {20, 144, 0, nullptr, 0},         {20, 49, 0, nullptr, 0},
        {23, 49, 0, nullptr, 0},          {33, 31, 0, nullptr, 0},
        {20, 183, 1, nullptr, 0},         {20, 70, 1, nullptr, 0},
        {20, 55, 1, nullptr, 0},          {20, 71, 1, nullptr, 0},
        {20, 43, 1, "CameraID", 0xFFFFFFFF}, {20, 58, 1, "HeadInfo", 0xFFFFFFFF},
        {33, 58, 1, "HeadInfo", 1},       // kinds 33/34 do not ask for head information
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.rawKind) + " rejecting " + std::to_string(c.rejected));
        auto camera = Add(Camera(c.rawKind, 215));
        camera->Head().RejectCode(c.rejected);
        Load();
        EXPECT_EQ(Call(DP_OPEN, 1), c.open);
        if (c.open == 1 && c.savedValue) {
            ASSERT_EQ(Call(DP_CLOSE, 1), 1);
            EXPECT_EQ(GetBinary32(CamKey(1), c.savedValue), c.saved);
        }
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(PluginTest, DeviceNumbersSelectSlotsAndRefuseCamerasThatAreNotThere) {
    auto c1 = Add(Camera(20, 215));
    auto c2 = Add(Camera(21, 215));
    auto c3 = Add(Camera(22, 215));
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 3);
    struct Case {
        int device;
        std::shared_ptr<Ieee1394Camera> camera;
    } cases[] = {{0, c1}, {1, c1}, {2, c2}, {3, c3}};
    for (const auto& c : cases) {
        for (auto& cam : {c1, c2, c3}) cam->ClearWrites();
        EXPECT_EQ(Call(DP_ABORT, c.device), 1);
        EXPECT_TRUE(Aborted(c.camera)) << "device " << c.device;
    }
    // Device 4 names no camera: the abort touches none and is refused, and
    // a camera message is refused instead of driving camera 1.
    for (auto& cam : {c1, c2, c3}) cam->ClearWrites();
    EXPECT_EQ(Call(DP_ABORT, 4), -1);
    EXPECT_EQ(Call(DP_CLOSE, 4), -1);
    EXPECT_EQ(Call(DP_OPEN, 65), -1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, -1), -1);
    for (auto& cam : {c1, c2, c3}) EXPECT_TRUE(cam->Writes().empty());
}

TEST_F(PluginTest, ModuleWideMessagesAndUnservedMessages) {
    Add(Camera(20, 215));
    Load();
    for (int device : {0, 1, 5, 100}) {
        EXPECT_EQ(Call(DP_STORE_CONTEXT, device, 1, 2, 3), 1);
        EXPECT_EQ(Call(DP_SET_OWNER_WINDOW, device, 7, 8, 9), -2);
    }
    for (int msg : {int(DP_SETUP_DIALOG), int(DP_GET_GAMMA_LIST), 29, 48, 58, 1000, -5})
        EXPECT_EQ(Call(msg, 1), -2) << "message " << msg;
}

TEST_F(PluginTest, UnknownIdentityIsSkippedAndTheNextCameraTakesItsSlot) {
    auto c1 = Add(Camera(20, 215));
    Ieee1394CameraConfig other;
    other.identity = 0x1234;
    auto stranger = Add(other);
    auto c2 = Add(Camera(21, 215));
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    c2->ClearWrites();
    Call(DP_ABORT, 2);
    EXPECT_TRUE(Aborted(c2));
    EXPECT_TRUE(stranger->Head().Log().empty());
}

TEST_F(PluginTest, AlternativeIdentityIsANewGenerationCamera) {
    Ieee1394CameraConfig alt = Camera(33, 120);
    alt.identity = 0x1005036;
    auto camera = Add(alt);
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    // Kind 33 reads its external sync mode and its edge level at open.
    auto codes = Codes(camera->Head().Log());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 31), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 71), codes.end());
}

TEST_F(PluginTest, FailedIdentificationLeavesTheCameraToTheLegacyTable) {
    auto camera = Add(Camera(20, 215));
    camera->Head().DropReplies(1);  // command 16 is never answered
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    // The kind stays 0x5036: the legacy table serves it, whose open takes
    // any enumerated slot and whose device name knows no such kind.
    EXPECT_EQ(Call(DP_OPEN, 1), 1);
    EXPECT_EQ(Call(DP_GET_PROPERTY, 1, CP_DEVICE_TYPE), 0x5036);
    char name[64] = {};
    EXPECT_EQ(Call(DP_GET_DEVICE_NAME, 1, reinterpret_cast<intptr_t>(name)), -1);
}

TEST_F(PluginTest, LegacyCamerasAreOrderedBySerial) {
    // Kind-11 cameras from firmware 114 report a serial byte; serials 30,
    // 10, 20 in enumeration order give order 2, 0, 1.
    std::vector<std::shared_ptr<Ieee1394Camera>> cams;
    for (uint8_t serial : {30, 10, 20}) {
        Ieee1394CameraConfig legacy;
        legacy.identity = 11;
        legacy.legacyFirmware = 114;
        legacy.legacySerial = serial;
        cams.push_back(Add(legacy));
    }
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 3);
    // Enumeration wrote the legacy control registers.
    EXPECT_EQ(cams[0]->BusBytes(0xF0F00614, 4), (std::vector<uint8_t>{8, 0, 0, 0}));
    struct Case {
        int device;
        int camera;
    } cases[] = {{1, 2}, {2, 0}, {3, 1}, {0, 0}};
    for (const auto& c : cases) {
        for (auto& cam : cams) cam->ClearWrites();
        EXPECT_EQ(Call(DP_ABORT, c.device), 1);
        EXPECT_TRUE(Aborted(cams[c.camera])) << "device " << c.device;
    }
}

TEST_F(PluginTest, EnumerationStopsWhenTheSlotsAreFull) {
    // 65 legacy cameras (the cheapest to enumerate): 64 take the slots, the
    // 65th is never opened, and the last device maps to the last slot.
    std::vector<std::shared_ptr<Ieee1394Camera>> cams;
    for (int i = 0; i < 65; ++i) {
        Ieee1394CameraConfig legacy;
        legacy.identity = 10;
        cams.push_back(Add(legacy));
    }
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 64);
    EXPECT_EQ(cams[64]->OpenCount(), 0u);
    cams[63]->ClearWrites();
    EXPECT_EQ(Call(DP_ABORT, 64), 1);
    EXPECT_TRUE(Aborted(cams[63]));
    EXPECT_EQ(Call(DP_OPEN, 65), -1);
}

TEST_F(PluginTest, NoCamerasMeansNoDevices) {
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 0);
    EXPECT_EQ(Call(DP_OPEN, 0), -1);
    EXPECT_EQ(Call(DP_CLOSE, 0), -1);
    EXPECT_EQ(Call(DP_ABORT, 0), -1);
}

TEST_F(PluginTest, FindsTheCamerasOfTheHardwareFile) {
    setenv("KDX_HARDWARE", KDX_HARDWARE_EXAMPLES "/ieee1394.json", 1);
    kdx::DeviceRegistry::Instance().Clear();
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 2);
    kdx::DeviceInterfaceList list(kdx::sim::kIeee1394CameraClass);
    std::string path;
    ASSERT_TRUE(list.Path(1, path));
    auto camera = std::dynamic_pointer_cast<Ieee1394Camera>(kdx::DeviceRegistry::Instance().Find(path));
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->Head().Log().at(0).code, 16) << "the module exchanged commands with the file's camera";
    EXPECT_EQ(Call(DP_OPEN, 2), 1);
    unsetenv("KDX_HARDWARE");
}

TEST_F(PluginTest, UnloadClosesOpenCamerasAndReloadFindsThemAgain) {
    auto camera = Add(Camera(20, 215));
    Load();
    camera->Head().ClearLog();
    Unload();
    auto codes = Codes(camera->Head().Log());
    EXPECT_EQ(codes, (std::vector<uint16_t>{114, 183, 144}));
    EXPECT_TRUE(CamKey(1)) << "settings saved on unload";
    Load();
    EXPECT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
}

}  // namespace
}  // namespace qlox_test
