// QloxPciB's per-camera settings in the registry: saved when a camera is
// closed, loaded when the plug-in opens the camera again, and used only
// when the board they were made on is the board found.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/pci_rho/tests/rho_fixture.h"
#include "platform/registry.h"

namespace {

using namespace rho_test;

// Registry path of camera 1 below the root key. The tests append "\\LiveInfo" or
// "\\PartitionInfoNN" to it, where NN counts from 00.
constexpr const char* kCam1 = "SOFTWARE\\Talvern\\LYNPCI\\cam1";

// Each test runs cycles of Reload, Set and CloseAndUnplug. The registry folder is made once per
// test, so what one cycle saves is there for the next one.
class RhoRegistry : public QloxPciB {
protected:
    // For a property with several outputs, b picks the output here, while Set takes the new value
    // first and the output in c.
    int Get(int32_t id, intptr_t b = 0) { return Call(DP_GET_PROPERTY, 1, id, b); }
    int Set(int32_t id, int32_t value, intptr_t c = 0) { return Call(DP_SET_PROPERTY, 1, id, value, c); }

    // Closes the camera (which saves it), unloads the plug-in and unplugs
    // the board; a later Plug and Load open it from the registry.
    void CloseAndUnplug() {
        // The close has to come before Unload, because unloading alone saves nothing. A failed
        // ASSERT leaves only this helper, and the test goes on after it.
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
    }
    void Reload(const RhoBoardConfig& config) {
        Plug(config);
        Load();
        // Exactly one board may be present, so the boards of an earlier cycle must have been
        // removed before this is called.
        ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 1);
    }
    // Reads the settings the open camera runs with, not the registry. Both defaults are 500 and
    // differ from the 1000 and 3000 of SaveChangedCamera, so true means that the saved set was not
    // used.
    bool StoredDefaults() { return Get(CP_RECORD_RATE) == 500 && Get(CP_SHUTTER_SPEED) == 500; }
    // A stored value changed by another program.
    void Store(const std::string& key, const char* name, uint32_t value) {
        // Works only between CloseAndUnplug and the next Reload: settings are read when the camera
        // is opened, and a later close writes them again.
        kdx::RegKey k = kdx::RegKey::Open(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS);
        ASSERT_TRUE(k) << key;
        ASSERT_TRUE(k.SetDword(name, value));
    }
    void Remove(const std::string& key, const char* name) {
        kdx::RegKey k = kdx::RegKey::Open(HKEY_CURRENT_USER, key, KEY_ALL_ACCESS);
        ASSERT_TRUE(k) << key;
        // The deletion is checked because a misspelt name would leave the set complete, and a test
        // of a value that may be missing would then pass without testing it.
        ASSERT_TRUE(k.DeleteValue(name)) << name;
    }
    // A camera saved once with rate 1000 and shutter 3000.
    void SaveChangedCamera(const RhoBoardConfig& config) {
        Reload(config);
        // The two properties report success differently: setting the rate returns 0, setting the
        // shutter returns 1.
        ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 0);
        ASSERT_EQ(Set(CP_SHUTTER_SPEED, 3000), 1);
        CloseAndUnplug();
    }
};

TEST_F(RhoRegistry, SettingsSurviveCloseAndUnload) {
    // Device id 2 is the number looked for as dword:00000002 in the registry text at the end.
    RhoBoard& first = Plug(Config(2));
    Load();
    const int32_t partitions[] = {4, 6};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(partitions)), 1);
    // Partitions are selected by numbers from 1, so 2 is the one of 6 blocks. The list has to be
    // set first, or there would be no second partition to select.
    ASSERT_EQ(Set(CP_PARTITION, 2), 0);
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 0);
    // Both sides travel in one value, 256 in the upper 16 bits and 128 in the lower: 256 * 65536 +
    // 128 = 16777344.
    ASSERT_EQ(Set(CP_RESOLUTION, (256 << 16) | 128), 0);
    ASSERT_EQ(Set(CP_SHUTTER_SPEED, 3000), 1);
    ASSERT_EQ(Set(CP_GAIN_LEVEL, 3), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x4000064), 1);
    ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, 6, 0), 1);
    ASSERT_EQ(Set(CP_EXTERNAL_OUT_MODE, 1, 1), 1);
    ASSERT_EQ(Set(CP_RANDOM_RESET_TRIGGER, 1), 1);
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 0x020A141E), 1);
    ASSERT_EQ(Set(CP_RANDOM_TRIGGER_TIMES, 4), 1);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 2), 1);
    ASSERT_EQ(Set(CP_PIXEL_GAIN, 1), 1);
    // The last word written is the one in force. Bit 31 is masked off because the first write
    // after reopening is expected with that bit clear. Both words must be taken now, since closing
    // drops this board and its list of writes.
    const uint32_t modeWord = BoardWrites(0, 8).back() & 0x7FFFFFFFu;
    const uint32_t controlWord = BoardWrites(0, 28).back();
    struct Kept {
        int32_t id, b, value;
    };
    // Most expected values are read back from the camera rather than repeated from the calls
    // above, so the comparison is with what it really held, including values never set directly,
    // such as CP_MAX_FRAME.
    std::vector<Kept> kept;
    for (int32_t id : {CP_RECORD_RATE, CP_RESOLUTION, CP_SHUTTER_SPEED, CP_GAIN_LEVEL, CP_TRIGGER_MODE,
                       CP_RANDOM_RESET_TRIGGER, CP_COLOR_TEMPERATURE, CP_RANDOM_TRIGGER_TIMES, CP_GEOMETRIC_CONVERT,
                       CP_PARTITION, CP_PARTITION_BLOCK_INFO, CP_MAX_FRAME})
        kept.push_back({id, 0, Get(id)});
    kept.push_back({CP_EXTERNAL_OUT_MODE, 0, 6});
    kept.push_back({CP_EXTERNAL_OUT_MODE, 1, 1});
    // Shows that the settings made after the rate did not change it; the comparison after
    // reloading could not tell.
    EXPECT_EQ(Get(CP_RECORD_RATE), 2000);

    CloseAndUnplug();
    (void)first;
    RhoBoard& again = Plug(Config(2));
    Load();
    for (const Kept& k : kept) EXPECT_EQ(Get(k.id, k.b), k.value) << "property " << k.id << " " << k.b;
    // The board is programmed from the stored words.
    const auto modes = BoardWrites(0, 8);
    ASSERT_FALSE(modes.empty());
    // The first write counts: a default word written first and corrected later would fail here.
    EXPECT_EQ(modes.front(), modeWord);
    EXPECT_EQ(BoardWrites(0, 28).front(), controlWord);
    int32_t blocks[8] = {};
    // The call returns the number of partitions and fills in one block count for each.
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks)), 2);
    EXPECT_EQ(blocks[0], 4);
    EXPECT_EQ(blocks[1], 6);
    (void)again;

    // The store is the REGEDIT4 text of the current user.
    std::ifstream in(kdx::RegistryFile(HKEY_CURRENT_USER));
    std::stringstream text;
    text << in.rdbuf();
    // Keys count from 00, so PartitionInfo01 belongs to the second partition, the one selected
    // above.
    EXPECT_NE(text.str().find("[HKEY_CURRENT_USER\\SOFTWARE\\Talvern\\LYNPCI\\cam1\\PartitionInfo01]"),
              std::string::npos);
    EXPECT_NE(text.str().find("\"DeviceID\"=dword:00000002"), std::string::npos);
}

TEST_F(RhoRegistry, UnloadWithoutCloseSavesNothing) {
    SaveChangedCamera(Config(0));
    Reload(Config(0));
    ASSERT_EQ(Set(CP_RECORD_RATE, 4000), 0);
    // The same steps as CloseAndUnplug but without DP_CLOSE, so the rate of 4000 is lost and the
    // 1000 saved before is read again.
    Unload();
    for (auto& b : boards_) b->SurpriseRemove();
    boards_.clear();
    Reload(Config(0));
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
}

// Each case changes a single property of the board, so a mismatch in that one alone must be enough
// to reject the saved set.
TEST_F(RhoRegistry, SettingsOfAnotherBoardAreIgnored) {
    struct Case {
        const char* what;
        void (*change)(RhoBoardConfig&);
    } cases[] = {
        {"device id", [](RhoBoardConfig& c) { c.deviceId = 3; }},
        {"rate class", [](RhoBoardConfig& c) { c.maxRateType = 2; }},
        {"memory size", [](RhoBoardConfig& c) { c.memoryBits = 4; }},
        {"sensor kind", [](RhoBoardConfig& c) { c.head.colorSensor = false; }},
    };
    for (const Case& c : cases) {
        SaveChangedCamera(Config(0));
        RhoBoardConfig other = Config(0);
        c.change(other);
        Reload(other);
        EXPECT_TRUE(StoredDefaults()) << c.what;
        CloseAndUnplug();
        // The same board again: its own settings were overwritten by the defaults saved just now.
        Reload(Config(0));
        EXPECT_TRUE(StoredDefaults()) << c.what;
        CloseAndUnplug();
    }
    // The counterpart to the cases: with nothing changed the same set loads, so the defaults above
    // came from the mismatch and not from a set that never loads.
    SaveChangedCamera(Config(0));
    Reload(Config(0));
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000) << "the matching board";
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 3000);
}

TEST_F(RhoRegistry, IncompleteOrOutOfRangeSetsOpenWithDefaults) {
    const std::string live = std::string(kCam1) + "\\LiveInfo";
    const std::string part = std::string(kCam1) + "\\PartitionInfo00";
    struct Case {
        const char* what;
        std::string key;
        const char* name;
        // True deletes the value, and the number after it is then unused; false stores that number
        // instead.
        bool remove;
        uint32_t value;
    } cases[] = {
        {"identity value missing", kCam1, "DeviceID", true, 0},
        {"control word missing", kCam1, "RegAccessCamera2", true, 0},
        {"live rate missing", live, "FrameRate", true, 0},
        {"partition block size missing", part, "BlockSize", true, 0},
        {"more partitions than a camera has", kCam1, "NumberOfPartition", false, 50},
        {"no partition", kCam1, "NumberOfPartition", false, 0},
        {"current partition past the count", kCam1, "CurrentPartition", false, 2},
        {"current partition 0", kCam1, "CurrentPartition", false, 0},
        {"partition stored but missing", kCam1, "NumberOfPartition", false, 3},
    };
    for (const Case& c : cases) {
        // Saving anew writes good values over those the previous case damaged, so the cases do not
        // affect each other.
        SaveChangedCamera(Config(0));
        if (c.remove) Remove(c.key, c.name);
        else Store(c.key, c.name, c.value);
        Reload(Config(0));
        EXPECT_TRUE(StoredDefaults()) << c.what;
        // The partition count must fall back too: a stored 50 or 3 must not survive when the rest
        // of the set is refused.
        EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 1) << c.what;
        CloseAndUnplug();
    }
    // Values that may be missing take their defaults and the set still loads.
    SaveChangedCamera(Config(0));
    Remove(kCam1, "LutMode");
    Remove(kCam1, "PixelGain");
    Remove(live, "ImageProcessMode");
    Remove(part, "ImageProcessMode");
    Reload(Config(0));
    // The rate proves that the set was loaded. The two zeros below are also what an untouched
    // camera reads, so alone they would prove nothing.
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    EXPECT_EQ(Get(CP_PIXEL_GAIN), 0);
    EXPECT_EQ(Get(CP_GEOMETRIC_CONVERT), 0);
}

TEST_F(RhoRegistry, EventCountsBeyondARecordReadTen) {
    SaveChangedCamera(Config(0));
    Store(std::string(kCam1) + "\\LiveInfo", "RandCenterManualTimes", 1000);
    kdx::RegKey part = kdx::RegKey::Open(HKEY_CURRENT_USER, std::string(kCam1) + "\\PartitionInfo00", KEY_ALL_ACCESS);
    ASSERT_TRUE(part);
    // As a signed 32-bit number this is -16, which tests the lower bound as the 1000 above tests
    // the upper one.
    part.SetDword("RandCenterManualTimes", 0xFFFFFFF0u);
    // This key object lives until the test ends, unlike those in Store and Remove, so it is closed
    // by hand before the plug-in opens the settings.
    part.Close();
    Reload(Config(0));
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    EXPECT_EQ(Get(CP_RANDOM_TRIGGER_TIMES), 10);
    // Before this switch the count comes from LiveInfo, where 1000 is cut to 10; after it, from
    // PartitionInfo00, where -16 reads as 0.
    ASSERT_EQ(Set(CP_CAMERA_MODE, 0), 1);
    EXPECT_EQ(Get(CP_RANDOM_TRIGGER_TIMES), 0) << "a negative count reads none";
}

TEST_F(RhoRegistry, SynchronisedSetForABoardWithoutSyncInputIsIgnored) {
    Reload(Config(0));
    ASSERT_EQ(Set(CP_RECORD_RATE, 1000), 0);
    ASSERT_EQ(Set(CP_EXTERNAL_SYNC_MODE, 1), 0);
    ASSERT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 1);
    CloseAndUnplug();
    // The same board again takes its slave mode back.
    Reload(Config(0));
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), 1);
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    CloseAndUnplug();
    RhoBoardConfig noInput = Config(0);
    // Only the sync input differs from the saved board, so it alone causes the whole set, rate
    // included, to be dropped.
    noInput.externalSync = false;
    Reload(noInput);
    EXPECT_TRUE(StoredDefaults());
    // On a board without the input the property answers -2 instead of a mode.
    EXPECT_EQ(Get(CP_EXTERNAL_SYNC_MODE), -2);
}

TEST_F(RhoRegistry, FewerPartitionsLeaveTheOldKeysUnread) {
    Reload(Config(0));
    const int32_t three[] = {4, 4, 4};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 3, P(three)), 1);
    CloseAndUnplug();
    Reload(Config(0));
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 3);
    const int32_t two[] = {8, 8};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(two)), 1);
    CloseAndUnplug();
    // Saving two partitions does not delete the third one's key, so the stored count has to decide
    // how many keys are read.
    EXPECT_TRUE(kdx::RegKey::Open(HKEY_CURRENT_USER, std::string(kCam1) + "\\PartitionInfo02"));
    Reload(Config(0));
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 2);
    int32_t blocks[8] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(blocks)), 2);
    // An 8 rather than the old 4 shows that the second partition's key was rewritten.
    EXPECT_EQ(blocks[1], 8);
}

TEST_F(RhoRegistry, LocalMachineServesWhenTheUserHasNoKey) {
    SaveChangedCamera(Config(0));
    // Move the saved tree to the local machine's file.
    std::ifstream in(kdx::RegistryFile(HKEY_CURRENT_USER));
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string machine = text.str();
    // 17 is the length of "HKEY_CURRENT_USER". The search resumes at the replacement, which does
    // not contain that text, so the loop moves on and ends.
    for (size_t at = machine.find("HKEY_CURRENT_USER"); at != std::string::npos;
         at = machine.find("HKEY_CURRENT_USER", at))
        machine.replace(at, 17, "HKEY_LOCAL_MACHINE");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Reload.
    std::ofstream(kdx::RegistryFile(HKEY_LOCAL_MACHINE), std::ios::binary) << machine;
    // With the user's tree gone, the changed values can come only from the local machine's file.
    ASSERT_TRUE(kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern").DeleteSubKey("LYNPCI"));
    Reload(Config(0));
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
    EXPECT_EQ(Get(CP_SHUTTER_SPEED), 3000);
}

}  // namespace
