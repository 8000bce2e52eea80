// QloxPciC's registry settings across unload and load: a camera keeps its
// settings and partitions, settings of another board or a damaged key are
// not taken.
#include <string>
#include <vector>

#include "modules/pci_sig/tests/sig_fixture.h"
#include "platform/registry.h"

namespace {

using namespace sig_test;

class SigSettings : public QloxPciC {
protected:
    // Closes camera 1 before unloading, then loads again with the boards, the clock and the
    // registry folder left as they were. An ASSERT here returns from Restart only, so after a
    // failed close the test goes on with the old module still loaded.
    void Restart() {
        ASSERT_EQ(Call(DP_CLOSE, 1), 1);
        Unload();
        Load();
    }
    void SetValue(const std::string& key, const char* name, int32_t value) {
        // RegOpenKeyExA does not create a key, so the module must already have saved this one; a
        // mistyped path fails here instead of making a key nobody reads.
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS) << key;
        RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(h);
    }
    void DeleteValue(const std::string& key, const char* name) {
        HKEY h = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS) << key;
        RegDeleteValueA(h, name);
        RegCloseKey(h);
    }
};

constexpr const char* kCam1 = "SOFTWARE\\Talvern\\QloxPciC\\cam1";

TEST_F(SigSettings, SettingsAndPartitionsSurviveARestart) {
    Plug(Config(0, true));
    Load();
    const int32_t blocks[3] = {2, 2, 4};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 3, P(blocks)), 1);
    ASSERT_EQ(Set(CP_PARTITION, 3), 1);
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    ASSERT_EQ(Set(CP_TRIGGER_MODE, 0x4000020), 1);
    ASSERT_EQ(Set(CP_COLOR_TEMPERATURE, 2 << 24 | 1 << 16 | 2 << 8 | 3), 1);
    ASSERT_EQ(Set(CP_EDGE_LEVEL, 2), 2);
    ASSERT_EQ(Set(CP_LUT_MODE, 3), 1);
    // The third argument packs the index into the low byte and the rate above it: 5 | 1000 << 8 is
    // 256005. The read below asks for index 5 and gets 1000 back as its result.
    ASSERT_EQ(Call(DP_SET_VARIABLE_SETTING, 1, 5 | 1000 << 8, 256 << 16 | 128, 16 << 16 | 32), 1);
    Restart();
    EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 3);
    EXPECT_EQ(Get(CP_PARTITION), 3);
    EXPECT_EQ(Get(CP_RECORD_RATE), 2000);
    // No resolution is set in this test; 1024 x 512 is what goes with the settings above, and it
    // has to come back as well.
    EXPECT_EQ(Get(CP_RESOLUTION), 1024 << 16 | 512);
    EXPECT_EQ(Get(CP_TRIGGER_MODE), 0x4000020);
    EXPECT_EQ(Get(CP_COLOR_TEMPERATURE), 2 << 24 | 1 << 16 | 2 << 8 | 3);
    EXPECT_EQ(Get(CP_EDGE_LEVEL), 2);
    EXPECT_EQ(Get(CP_LUT_MODE), 3);
    int32_t window = 0, position = 0;
    EXPECT_EQ(Call(DP_GET_VARIABLE_SETTING, 1, 5, P(&window), P(&position)), 1000);
    EXPECT_EQ(position, 16 << 16 | 32);
    int32_t list[24] = {};
    EXPECT_EQ(Call(DP_GET_PARTITION_BLOCK_LIST, 1, P(list)), 3);
    EXPECT_EQ(list[2], 4);
}

TEST_F(SigSettings, AnotherBoardStartsFromDefaults) {
    Plug(Config(0));
    Load();
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    // Run by hand to take the first board out; folder_ is a member and survives, so the second
    // SetUp finds the registry the first board left. The framework calls TearDown once more at the
    // end.
    TearDown();
    SetUpKeepingFolder();
    Plug(Config(3));  // the same camera number, another DeviceID
    Load();
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
}

TEST_F(SigSettings, DamagedOrPartialKeys) {
    Plug(Config(0));
    Load();
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    ASSERT_EQ(Set(CP_LUT_MODE, 2), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    // Without "LutMode" the rest is taken, with LUT mode 0.
    DeleteValue(kCam1, "LutMode");
    Load();
    EXPECT_EQ(Get(CP_LUT_MODE), 0);
    EXPECT_EQ(Get(CP_RECORD_RATE), 2000);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    // Counts that would pass the partition records are not taken.
    for (int32_t bad : {0, 25, -3, 1000}) {
        // Written while the module is unloaded, so the next Load meets it. One refused count drops
        // the rest too: the rate falls back from 2000 to 1000.
        SetValue(kCam1, "NumberOfPartition", bad);
        Load();
        EXPECT_EQ(Get(CP_PARTITION_BLOCK_INFO), 1) << bad;
        EXPECT_EQ(Get(CP_RECORD_RATE), 1000) << bad;
        Unload();
    }
    // An event count past the ten lists is not taken either.
    Load();
    // The loads above ended on defaults, so 2000 is saved anew; otherwise the 1000 expected at the
    // end would prove nothing.
    ASSERT_EQ(Set(CP_RECORD_RATE, 2000), 1);
    ASSERT_EQ(Call(DP_CLOSE, 1), 1);
    Unload();
    SetValue(std::string(kCam1) + "\\PartitionInfo00", "RandCenterManualTimes", 5000);
    Load();
    EXPECT_EQ(Get(CP_RECORD_RATE), 1000);
}

}  // namespace
