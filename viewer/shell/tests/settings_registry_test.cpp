/*
 * Checks how the settings record is filled from registry keys and written back to them, using
 * registry files in a temporary folder named by KDX_REGISTRY_DIR. Tests place values with RegKey
 * or as a .reg file, load, compare the record, and often save and read the keys again. Application
 * values outside the record travel in a second object, which a load fills and a save writes. The
 * last argument of a save is the number of cameras present, which limits the per-camera values it
 * writes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_folder.h"
#include "viewer/shell/settings_registry.h"

namespace {

namespace fs = std::filesystem;
using kdx::RegKey;
using kdx::viewer::KdxAppStoredValues;
using kdx::viewer::LoadKdxSettings;
using kdx::viewer::SaveKdxSettings;

const std::string kRoot = "Software\\Talvern\\KDX\\";

// Each test has a registry folder of its own.
class SettingsRegistry : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test writes to whatever
    // registry folder the variable named before.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        ::setenv("KDX_REGISTRY_DIR", dir_.Path().c_str(), 1);
    }
    // The earlier value is not restored: the variable is left naming a subfolder that the fixture
    // never creates, since dir_ itself goes with the fixture.
    void TearDown() override { ::setenv("KDX_REGISTRY_DIR", (dir_ / "gone").c_str(), 1); }

    // Replaces the whole machine-wide file, so values from an earlier call are gone. `values` must
    // hold complete lines with their own \r\n; binary mode keeps these line ends as written.
    void WriteMachine(const std::string& values) {
        std::ofstream out(dir_ / "HKEY_LOCAL_MACHINE.reg", std::ios::binary | std::ios::trunc);
        out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvern\\Kdx\\Special\\AutoDownload]\r\n" << values;
    }

    // Creates the section when it is missing, so it serves for writing and reading but cannot show
    // whether a key existed; use RegKey::Open for that.
    static RegKey User(const std::string& section) { return RegKey::Create(HKEY_CURRENT_USER, kRoot + section); }

    // Also refills stored_, which the tests later hand to SaveKdxSettings. A load that reports
    // failure marks the test as failed but still returns the record.
    KdxSettings Load() {
        KdxSettings s;
        EXPECT_EQ(LoadKdxSettings(s, stored_), 1);
        return s;
    }

    kdx::test::TempFolder dir_{"settings"};
    KdxAppStoredValues stored_;
};

TEST_F(SettingsRegistry, AFreshProfileGivesTheDefaultsAndCreatesTheKeys) {
    KdxSettings s = Load();
    EXPECT_EQ(s.OnLive, 1);
    EXPECT_EQ(s.MemoryPlayMode, 1);
    EXPECT_EQ(s.SavePath, fs::current_path().string()) << "an empty save folder is the current one";
    EXPECT_EQ(s.CursorColorLock, 65535);
    EXPECT_EQ(s.TextEmbeddingItems, -1);
    EXPECT_EQ(s.GammaR[63], 10);
    EXPECT_EQ(s.Rate[0], 70);
    EXPECT_EQ(s.AreaDisp[5], 1);
    EXPECT_EQ(s.IIPowerValue4, 22755);
    EXPECT_EQ(s.IIPowerEnable, 1);
    EXPECT_EQ(s.SignalOfTriggerWaitingPosition.x, -5000);
    EXPECT_EQ(s.lfTextEmbeddingFont.lfHeight, -16);
    EXPECT_STREQ(s.lfTextEmbeddingFont.lfFaceName, "MS Sans Serif");
    EXPECT_STREQ(s.YUnitCharUser2, "V");
    EXPECT_EQ(s.YCoefficientUser1, 1.0f);
    EXPECT_EQ(s.ResizeInterpolation, 1);
    EXPECT_EQ(s.AutoDownloadPciSeries, 0);
    EXPECT_EQ(stored_.FileFormat, 9);
    EXPECT_EQ(stored_.focusModeTimeOut.Enable, 1);
    EXPECT_EQ(stored_.focusModeTimeOut.Time, 30);
    // Open does not create a key, so success here shows that the load itself made these sections.
    for (const char* section : {"General\\Default", "General\\Lut", "Special\\IIPower", "Graph", "Special\\AutoDownload"})
        EXPECT_TRUE(RegKey::Open(HKEY_CURRENT_USER, kRoot + section)) << section;
}

// A class word is looked up in the user's key, then in the machine's, and is 0 when both lack it.
// Here the machine has PCI-Series 1 and Other 1 while the user has Other 0, giving 1 and 0.
TEST_F(SettingsRegistry, TheMachineWideClassWordCountsUntilTheFirstExit) {
    WriteMachine("\"PCI-Series\"=dword:00000001\r\n\"Other\"=dword:00000001\r\n");
    User("Special\\AutoDownload").SetDword("Other", 0);
    KdxSettings s = Load();
    EXPECT_EQ(s.AutoDownloadPciSeries, 1) << "from the machine";
    EXPECT_EQ(s.AutoDownloadBrentaSeries, 0) << "missing everywhere";
    EXPECT_EQ(s.AutoDownloadOther, 0) << "the user's own value wins";

    // The save copies the value that came from the machine into the user's key. From then on the
    // user's 1 hides the 0 that the machine gets below.
    SaveKdxSettings(s, stored_, 0);
    EXPECT_EQ(User("Special\\AutoDownload").GetDword("PCI-Series"), 1u);
    WriteMachine("\"PCI-Series\"=dword:00000000\r\n");
    EXPECT_EQ(Load().AutoDownloadPciSeries, 1) << "the machine's change no longer counts";
}

// The registry holds an index and the record a code: 0, 1, 2 stand for 1, 2, 4. An unknown index
// such as 7 loads as code 1, and the next save writes it back as index 0.
TEST_F(SettingsRegistry, InterpolationIsStoredAsTheChoiceIndex) {
    struct {
        uint32_t stored;
        int32_t code;
        uint32_t savedBack;
    } cases[] = {{0, 1, 0}, {1, 2, 1}, {2, 4, 2}, {7, 1, 0}};
    for (const auto& c : cases) {
        User("General\\Default").SetDword("ResizeInterpolation", c.stored);
        KdxSettings s = Load();
        EXPECT_EQ(s.ResizeInterpolation, c.code) << c.stored;
        SaveKdxSettings(s, stored_, 0);
        EXPECT_EQ(User("General\\Default").GetDword("ResizeInterpolation"), c.savedBack) << c.stored;
    }
}

TEST_F(SettingsRegistry, AMissingSafetyAreaSwitchesTheAreaOff) {
    RegKey ii = User("Special\\IIPower");
    // Value names count cameras from 1 and the arrays from 0, so Area2 lands in Area[1] and Area3
    // in Area[2].
    for (int camera : {2, 3}) {
        ii.SetDword("Area" + std::to_string(camera), 1);
        ii.SetRecord("AreaOffset" + std::to_string(camera), POINT{4, 5});
    }
    ii.SetRecord("AreaRect2", RECT{1, 2, 30, 40});
    // Camera 3's rectangle is missing.
    KdxSettings s = Load();
    EXPECT_EQ(s.Area[1], 1);
    EXPECT_EQ(s.AreaRect[1].right, 30);
    EXPECT_EQ(s.AreaOffset[1].y, 5);
    // Without its rectangle camera 3 loses its stored switch of 1 and the rectangle stays zero.
    // The offset is read independently and keeps its 4.
    EXPECT_EQ(s.Area[2], 0);
    EXPECT_EQ(s.AreaRect[2].right, 0);
    EXPECT_EQ(s.AreaOffset[2].x, 4);
}

TEST_F(SettingsRegistry, BinaryValuesOfAnotherSizeOrTypeCountAsMissing) {
    RegKey general = User("General\\Default");
    RegKey ii = User("Special\\IIPower");
    ii.SetDword("Area1", 1);
    ii.SetBinary("AreaRect1", std::vector<uint8_t>(12, 1));  // a rectangle is 16 bytes
    ii.SetRecord("AreaOffset1", POINT{1, 1});
    ii.SetDword("Area4", 1);
    ii.SetDword("AreaRect4", 16);  // a number, not a rectangle
    ii.SetRecord("AreaOffset4", POINT{1, 1});
    // A font record is 60 bytes, so these 30 are refused whole; no part of the face name may come
    // from them.
    general.SetBinary("lfTextEmbeddingFont", std::vector<uint8_t>(30, 'A'));
    general.SetString("SignalOfTriggerWaitingPosition", "1,2");
    RegKey graph = User("Graph");
    graph.SetRecord("YCoefficientUser1", double{2.0});  // 8 bytes, not a 4-byte float
    // A value of the right size in the same section is still accepted, so one bad value does not
    // discard its neighbours.
    graph.SetRecord("YCoefficientUser2", 3.5f);
    general.SetString("OnLive", "0");  // an integer must be a number value

    KdxSettings s = Load();
    EXPECT_EQ(s.Area[0], 0);
    EXPECT_EQ(s.AreaRect[0].left, 0);
    EXPECT_EQ(s.Area[3], 0);
    EXPECT_STREQ(s.lfTextEmbeddingFont.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(s.SignalOfTriggerWaitingPosition.y, -5000);
    EXPECT_EQ(s.YCoefficientUser1, 1.0f);
    EXPECT_EQ(s.YCoefficientUser2, 3.5f);
    EXPECT_EQ(s.OnLive, 1);
}

TEST_F(SettingsRegistry, TheFontFaceIsAlwaysTerminatedAndUnitTextsCut) {
    LOGFONTA font = kdx::viewer::DefaultTextEmbeddingFont();
    // All 32 bytes are filled, so the load has to put a zero in the last one, which leaves 31
    // letters. The 40-letter unit text below is cut to the same length.
    std::memset(font.lfFaceName, 'X', sizeof font.lfFaceName);  // no terminator
    font.lfHeight = -20;
    User("General\\Default").SetRecord("lfTextEmbeddingFont", font);
    User("Graph").SetString("YUnitCharUser1", std::string(40, 'm'));
    KdxSettings s = Load();
    EXPECT_EQ(s.lfTextEmbeddingFont.lfHeight, -20);
    EXPECT_EQ(std::string(s.lfTextEmbeddingFont.lfFaceName), std::string(31, 'X'));
    EXPECT_EQ(std::string(s.YUnitCharUser1), std::string(31, 'm'));

    std::strcpy(s.YUnitCharUser2, "mV");
    SaveKdxSettings(s, stored_, 0);
    EXPECT_EQ(User("Graph").GetString("YUnitCharUser2"), "mV");
    // The length is stored beside the text and does not count the terminator: "mV" gives 2.
    EXPECT_EQ(User("Graph").GetDword("LenOfYUnitCharUser2"), 2u);
}

// All cameras change in memory, but a save for two cameras writes only the values numbered 1 and
// 2. GammaR3 therefore stays 15 in the registry although the record holds 12. Values that belong
// to no camera, such as OnLive, are written whatever the count.
TEST_F(SettingsRegistry, PerCameraValuesAreWrittenForThePresentCamerasOnly) {
    User("General\\Lut").SetDword("GammaR3", 15);
    KdxSettings s = Load();
    EXPECT_EQ(s.GammaR[2], 15);
    s.GammaR.fill(12);
    s.SelectDownload.fill(0);
    s.AreaRect.fill(RECT{1, 1, 9, 9});
    s.OnLive = 0;
    SaveKdxSettings(s, stored_, 2);

    RegKey lut = User("General\\Lut");
    EXPECT_EQ(lut.GetDword("GammaR1"), 12u);
    EXPECT_EQ(lut.GetDword("GammaR2"), 12u);
    EXPECT_EQ(lut.GetDword("GammaR3"), 15u) << "camera 3 is not present: the registry keeps its value";
    EXPECT_FALSE(lut.HasValue("GammaR4"));
    EXPECT_EQ(User("Special\\Download").GetDword("SelectDownload2"), 0u);
    EXPECT_FALSE(User("Special\\Download").HasValue("SelectDownload3"));
    EXPECT_TRUE(User("Special\\IIPower").GetRecord<RECT>("AreaRect2").has_value());
    EXPECT_FALSE(User("Special\\IIPower").HasValue("AreaRect3"));
    EXPECT_EQ(User("General\\Default").GetDword("OnLive"), 0u);
}

TEST_F(SettingsRegistry, GammaIsSavedAtExitAsTenTimesTruncated) {
    KdxSettings s = Load();
    CameraLutValues lut;
    // Gamma is stored as a whole number of tenths, cut and not rounded: 1.29 becomes 12.9 and then
    // 12, while 0.7 becomes 7 and reads back as 0.7.
    lut.gamma = {0.7, 1.29, 2.0};
    lut.contrast = {5, -5, 0};
    lut.brightness = {0, 0, 127};
    ASSERT_TRUE(kdx::viewer::StoreCameraLut(s, 1, lut));
    // Camera numbers start at 1, and one beyond the last slot is refused with false.
    EXPECT_FALSE(kdx::viewer::StoreCameraLut(s, 65, lut));
    SaveKdxSettings(s, stored_, 1);
    RegKey regLut = User("General\\Lut");
    EXPECT_EQ(regLut.GetDword("GammaR1"), 7u);
    EXPECT_EQ(regLut.GetDword("GammaG1"), 12u);
    EXPECT_EQ(regLut.GetDword("GammaB1"), 20u);
    // A negative contrast is kept as the same 32 bits in an unsigned value, so the comparison
    // needs the cast.
    EXPECT_EQ(regLut.GetDword("ContrastG1"), static_cast<uint32_t>(-5));
    EXPECT_EQ(regLut.GetDword("BrightnessB1"), 127u);

    KdxSettings back = Load();
    EXPECT_TRUE(kdx::viewer::CameraLutIsSet(back, 1));
    // Only camera 1 was stored and saved, so camera 2 still counts as not set after the reload.
    EXPECT_FALSE(kdx::viewer::CameraLutIsSet(back, 2));
    EXPECT_DOUBLE_EQ(kdx::viewer::CameraLutFromSettings(back, 1).gamma[0], 0.7);
}

TEST_F(SettingsRegistry, AppValuesAndTextsRoundTrip) {
    KdxSettings s = Load();
    s.SavePath = "/data/shots";
    s.SecondText = "not stored";
    s.AutoDownloadEnable = 1;
    s.IIPowerEnable = 0;
    stored_.FileFormat = 13;
    stored_.focusModeTimeOut = FocusModeTimeOut{0, 45};
    SaveKdxSettings(s, stored_, 0);
    EXPECT_EQ(User("Special\\AutoDownload").GetDword("Enable"), 1u);
    EXPECT_EQ(User("Special\\IIPower").GetDword("Enable"), 0u);
    EXPECT_EQ(User("Special\\FocusModeTimeOut").GetDword("Time"), 45u);

    // Fresh objects are loaded, so the expected values can come only from the registry and not
    // from what was set above.
    KdxAppStoredValues again;
    KdxSettings back;
    LoadKdxSettings(back, again);
    EXPECT_EQ(back.SavePath, "/data/shots");
    EXPECT_TRUE(back.SecondText.empty());
    EXPECT_EQ(back.AutoDownloadEnable, 1);
    EXPECT_EQ(back.IIPowerEnable, 0);
    EXPECT_EQ(again.FileFormat, 13);
    EXPECT_EQ(again.focusModeTimeOut.Enable, 0);
    EXPECT_EQ(again.focusModeTimeOut.Time, 45);

    KdxSettings copy = back;  // a value: the copy owns its texts
    copy.SavePath = "elsewhere";
    EXPECT_EQ(back.SavePath, "/data/shots");
}

// A save whose file cannot be written (its disk is full) says so; a key
// that another part of the program holds open keeps its change pending
// through the failed save. With room again the same save writes, and that
// change with it.
TEST_F(SettingsRegistry, ASaveThatCannotBeWrittenSaysSoAndOtherKeysKeepTheirChanges) {
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    // The checks inside the callback are collected as text and returned, not made with test
    // macros. An empty answer means that all of them held; one starting with "skip:" means that
    // the test is to be skipped.
    const std::string answer = kdx::test::OnFullDisk(disk, [](const fs::path& folder, const kdx::test::FillDisk& fill) {
        ::setenv("KDX_REGISTRY_DIR", folder.c_str(), 1);
        kdx::test::DiskChecks check;
        KdxSettings s;
        KdxAppStoredValues stored;
        LoadKdxSettings(s, stored);
        // This key must be made before the disk is filled, because the test needs it open with a
        // change pending when the save fails.
        RegKey camera = RegKey::Create(HKEY_CURRENT_USER, "Software\\Talvern\\Qlox1394\\cam0");
        check(camera.IsOpen(), "another key made with room");
        check(fill(0), "disk filled");

        check(camera.SetDword("Shutter", 3), "the other key's change is held pending");
        s.SavePath = "/data/full";
        s.GammaR[1] = 22;
        check(SaveKdxSettings(s, stored, 2) == 0, "the save says it could not write");
        check(camera.GetDword("Shutter") == 3u, "the other key's change is kept");
        // A new load must not see the path that failed to reach the disk: a failed save takes back
        // its own values but leaves the Shutter change of the other key.
        KdxSettings unsaved;
        LoadKdxSettings(unsaved, stored);
        check(unsaved.SavePath != "/data/full", "nothing of the failed save is kept");

        // Removing the filler makes room again. The error_code form does not throw; if the removal
        // failed, the next check would show it.
        std::error_code ec;
        fs::remove(folder / ".filler", ec);
        check(SaveKdxSettings(s, stored, 2) == 1, "with room the save writes");
        KdxSettings saved;
        LoadKdxSettings(saved, stored);
        check(saved.SavePath == "/data/full" && saved.GammaR[1] == 22, "the save is read back");
        // The file itself is read because GetDword already returned 3 while the change was only
        // pending, so it could not prove that the value was written.
        std::ifstream in(folder / "HKEY_CURRENT_USER.reg", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        check(text.find("\"Shutter\"=dword:00000003") != std::string::npos, "the other key's change reached the file");
        return check.Answer();
    });
    if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, "");
}

}  // namespace
