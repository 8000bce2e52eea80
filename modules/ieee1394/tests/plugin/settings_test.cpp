// Per-camera settings in the registry, through the plug-in: written when a
// camera is closed, read when it is opened, discarded when written by an
// older module or for other firmware, and checked before use.
#include "plugin_fixture.h"

#include <fstream>
#include <iterator>

namespace qlox_test {
namespace {

// Opens the parent key and deletes only the module's subkey; where the parent is missing nothing
// is done, so it may be called on an empty store.
void ClearStore() {
    kdx::RegKey talvern = kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern", KEY_ALL_ACCESS);
    if (talvern) talvern.DeleteSubKey("Qlox1394");
}

// A stored record for slot 1 as a module of `revision` wrote it.
void Store(int slot, uint32_t revision, uint32_t firmware) {
    // The failed assert ends only this helper, and the calling test goes on. Each value written
    // below differs from its default (0 for the dwords, 1.0 for the floats), so a record that was
    // taken can be told from defaults.
    kdx::RegKey key = PluginTest::CreateCamKey(slot);
    ASSERT_TRUE(key);
    key.SetDword("HardWareType", 20);
    key.SetDword("DllRevision", revision);
    key.SetDword("FirmVersion", firmware);
    key.SetDword("ChromaMode", 3);
    // Contrast is signed but stored as a dword: -40 goes in as 0xFFFFFFD8, and the checks cast
    // their expected value the same way.
    key.SetDword("ContrastG", static_cast<uint32_t>(-40));
    PluginTest::SetFloat(key, "GainR", 2.5f);
    PluginTest::SetFloat(key, "GammaR", 0.5f);
}

// Nothing is stored beforehand, so apart from the camera's own data the record written at close
// shows the defaults.
TEST_F(PluginTest, CloseWritesTheRecord) {
    Add(Camera(20, 215));
    Load();
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    kdx::RegKey key = CamKey(1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("HardWareType"), 20u);
    EXPECT_EQ(key.GetDword("DllRevision"), 1911u);
    EXPECT_EQ(key.GetDword("FirmVersion"), 215u);
    EXPECT_EQ(key.GetDword("IEEE1394Speed"), 400u);
    // Names must match the stored ones letter for letter, "LiveResokutionMode" included; another
    // spelling would look up another value.
    for (const char* name : {"ImageProcessMode", "LiveResokutionMode", "ChromaMode", "SensorBitshift", "FreeUserLut",
                             "BrightnessR", "ContrastB"})
        EXPECT_EQ(key.GetDword(name), 0u) << name;
    for (const char* name : {"GainR", "GainG", "GainB", "GammaR", "GammaG", "GammaB"})
        EXPECT_FLOAT_EQ(GetFloat(key, name), 1.0f) << name;
    EXPECT_EQ(key.ValueType("GainR"), static_cast<DWORD>(REG_BINARY));
    // GetBinary32 gives 0xDEADBEEF for a value that is absent or not four bytes long, so a 0 here
    // proves that the value was written.
    EXPECT_EQ(GetBinary32(key, "PixelGain"), 0u);
    EXPECT_EQ(GetBinary32(key, "CameraID"), 1u) << "command 43 of the simulated camera";
    EXPECT_EQ(GetBinary32(key, "HeadInfo"), 1u);
    // The file on disk carries the record.
    std::ifstream file(kdx::RegistryFile(HKEY_CURRENT_USER));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The closing bracket is part of the search, so that a key such as cam10 cannot pass for cam1.
    EXPECT_NE(text.find("Qlox1394\\cam1]"), std::string::npos);
}

// Revisions are compared as a minimum (1910 is refused, 1911 and 2000 are taken), firmware for
// equality: 214 is refused for a camera of 215 even with a current revision.
TEST_F(PluginTest, StoredRecordIsTakenOnlyFromThisRevisionOnAndForTheSameFirmware) {
    struct Case {
        uint32_t revision, firmware;
        bool taken;
    } cases[] = {{1910, 215, false}, {1911, 215, true}, {2000, 215, true}, {1911, 214, false}, {0, 215, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("revision " + std::to_string(c.revision) + " firmware " + std::to_string(c.firmware));
        Store(1, c.revision, c.firmware);
        auto camera = Add(Camera(20, 215));
        Load();
        // Has to be checked between load and close, because the close writes a new record under
        // the same key.
        if (!c.taken) {
            EXPECT_FALSE(CamKey(1)) << "the discarded record is deleted at open";
        }
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);
        kdx::RegKey key = CamKey(1);
        ASSERT_TRUE(key);
        EXPECT_EQ(key.GetDword("DllRevision"), 1911u) << "a fresh record is written at close";
        EXPECT_EQ(key.GetDword("ChromaMode"), c.taken ? 3u : 0u);
        EXPECT_EQ(key.GetDword("ContrastG"), c.taken ? static_cast<uint32_t>(-40) : 0u);
        EXPECT_FLOAT_EQ(GetFloat(key, "GainR"), c.taken ? 2.5f : 1.0f);
        // The module goes first, while its camera is still registered. The store is cleared last,
        // so that the record written at this close does not reach the next case.
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
        ClearStore();
    }
}

// Revision and firmware match, so the record is taken as a whole and only the absent values fall
// back, each on its own.
TEST_F(PluginTest, MissingValuesTakeTheirDefaults) {
    Store(1, 1911, 215);  // no GammaG, no CameraID among the stored values
    auto camera = Add(Camera(20, 215));
    Load();
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    kdx::RegKey key = CamKey(1);
    EXPECT_FLOAT_EQ(GetFloat(key, "GammaG"), 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(key, "GammaR"), 0.5f) << "the stored values stay";
    EXPECT_EQ(key.GetDword("ChromaMode"), 3u);
}

// Without HardWareType the key does not count as a record. It is neither read nor deleted, unlike
// a record of an older revision, although its revision and firmware would match.
TEST_F(PluginTest, KeyWithoutHardwareTypeIsIgnoredNotDeleted) {
    {
        kdx::RegKey key = CreateCamKey(1);
        key.SetDword("DllRevision", 1911);
        key.SetDword("FirmVersion", 215);
        key.SetDword("ChromaMode", 4);
    }
    Add(Camera(20, 215));
    Load();
    kdx::RegKey key = CamKey(1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key.GetDword("ChromaMode"), 4u) << "left alone at open";
    // The check after the close opens the key anew, so that it sees what the module wrote.
    key.Close();
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(CamKey(1).GetDword("ChromaMode"), 0u) << "defaults applied, then written at close";
}

// Values are checked one by one: a bad one takes its default and the good ones in the same record
// stay. ContrastR 600 becomes 0 while ContrastB -511 is kept.
TEST_F(PluginTest, StoredValuesOutOfRangeAreNotUsed) {
    {
        kdx::RegKey key = CreateCamKey(1);
        key.SetDword("HardWareType", 20);
        key.SetDword("DllRevision", 1911);
        key.SetDword("FirmVersion", 215);
        key.SetDword("ChromaMode", 2);
        key.SetDword("LiveResokutionMode", 3);
        key.SetDword("ImageProcessMode", 5);
        key.SetDword("ContrastR", 600);
        SetFloat(key, "GainB", -1.0f);
        key.SetDword("ContrastB", static_cast<uint32_t>(-511));
    }
    Add(Camera(20, 215));
    Load();
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    kdx::RegKey key = CamKey(1);
    EXPECT_EQ(key.GetDword("ChromaMode"), 0u);
    EXPECT_EQ(key.GetDword("LiveResokutionMode"), 0u);
    EXPECT_EQ(key.GetDword("ImageProcessMode"), 0u);
    EXPECT_EQ(key.GetDword("ContrastR"), 0u);
    EXPECT_FLOAT_EQ(GetFloat(key, "GainB"), 1.0f);
    EXPECT_EQ(key.GetDword("ContrastB"), static_cast<uint32_t>(-511)) << "in range: kept";
}

TEST_F(PluginTest, StoredBusSpeedIsNotUsedAtOpen) {
    Store(1, 1911, 215);
    // Adds the speed to the record that Store has just made, which is otherwise valid, so the 400
    // below cannot come from a discarded record.
    CreateCamKey(1).SetDword("IEEE1394Speed", 200);
    auto camera = Add(Camera(20, 215));
    Load();
    EXPECT_EQ(camera->BusSpeed(), 400u);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    EXPECT_EQ(CamKey(1).GetDword("IEEE1394Speed"), 400u);
}

// No DP_CLOSE is sent: the unload closes both cameras and saves them. The records follow the order
// in which the cameras were added, cam1 for the first and cam2 for the second.
TEST_F(PluginTest, EachSlotKeepsItsOwnRecord) {
    Add(Camera(20, 215));
    Add(Camera(23, 112, false));
    Load();
    Unload();
    EXPECT_EQ(CamKey(1).GetDword("HardWareType"), 20u);
    EXPECT_EQ(CamKey(2).GetDword("HardWareType"), 23u);
    EXPECT_EQ(CamKey(2).GetDword("FirmVersion"), 112u);
}

}  // namespace
}  // namespace qlox_test
