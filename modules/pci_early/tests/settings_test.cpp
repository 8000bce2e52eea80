// Each board's settings kept between runs in the registry: saved when the
// module is unloaded, applied to the camera when it is loaded again, and
// ignored for a camera of another hardware type or rate class.
#include <fstream>

#include "modules/pci_early/tests/early_fixture.h"
#include "platform/registry.h"

namespace early_test {
namespace {

using Settings = EarlyBoards;

TEST_F(Settings, SettingsSavedAtUnloadReachTheCameraAtTheNextLoad) {
    Start({Mono()});
    Dp(DP_OPEN, 1);
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 1);
    ASSERT_EQ(Set(CP_GAIN_LEVEL, 3), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x4000000 | 50), 1);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 8), 1);
    Unload();
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxPci\\cam1");
    ASSERT_TRUE(key);
    // Unloading also slows the camera to 30 fps, so the saved 1000 must be the rate the user chose
    // and not the resting rate.
    EXPECT_EQ(key.GetDword("LiveFrameRate"), 1000u);
    EXPECT_EQ(key.GetDword("HardWareType"), 1u);
    EXPECT_EQ(key.GetBinary("UserCalibColorRed")->size(), 8u);

    // Removes the commands sent while unloading, so a rate command (166) found below can come from
    // the new load alone.
    Camera().ClearLog();
    LoadModule();
    Dp(DP_OPEN, 1);
    std::vector<int> codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 166), codes.end());
    EXPECT_EQ(Camera().FrameRate(), 1000u);
    EXPECT_EQ(Camera().Gain(), 4u);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    // No resolution was set in this test; 256x240 follows from the restored rate of 1000 fps.
    EXPECT_EQ(Get(CP_RESOLUTION), 256 << 16 | 240);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000000 | 50);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 8);
}

TEST_F(Settings, ACameraOfAnotherTypeOrRateClassKeepsItsDefaults) {
    struct Case {
        uint32_t storedType, storedClass;
        FirstCameraIdentity found;
    };
    FirstCameraIdentity class32 = Mono();
    class32.rateClass = 32;
    // Mono() has type 1 and class 64, so each row differs from the found camera in one value: the
    // type in the first two, the class in the third.
    const Case cases[] = {
        {5, 64, Mono()},     // saved from a colour camera
        {1, 64, Colour()},   // saved from a monochrome camera
        {1, 16, class32},    // another rate class
    };
    for (const auto& c : cases) {
        {
            kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxPci\\cam1");
            key.SetDword("Maxfrate_type", c.storedClass);
            key.SetDword("HardWareType", c.storedType);
            key.SetDword("LiveFrameRate", 2000);
        }
        Start({c.found});
        Dp(DP_OPEN, 1);
        EXPECT_EQ(Get(CP_RECORD_RATE), 250) << c.storedType << " " << c.storedClass;
        for (int code : Codes()) EXPECT_NE(code, 166);
        // The order matters: unloading saves settings again, so the registry tree is deleted last,
        // or the next case would find leftovers.
        Unload();
        kdx::sim::UnloadFirstPciDriver();
        boards_.clear();
        RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxPci");
    }
}

TEST_F(Settings, TheMachineWideSettingsServeWhenTheUserHasNone) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the module loads. The values are hexadecimal: 40 is class 64, 1f4 is 500 fps and
    // 020000f0 is 512x240.
    std::ofstream(registry_.Path() / "HKEY_LOCAL_MACHINE.reg", std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvern\\QloxPci\\cam1]\r\n"
           "\"Maxfrate_type\"=dword:00000040\r\n\"HardWareType\"=dword:00000001\r\n"
           "\"LiveFrameRate\"=dword:000001f4\r\n\"LiveResolution\"=dword:020000f0\r\n"
           "\"UserCalibColorRed\"=hex:00,00,00,00,00,00,f8,7f\r\n\r\n";
    Start({Mono()});
    Dp(DP_OPEN, 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 500);
    EXPECT_EQ(Camera().FrameRate(), 500u);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 0);  // missing: 0
}

}  // namespace
}  // namespace early_test
