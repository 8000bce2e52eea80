// The board settings in the registry: defaults of missing values, the float
// kept as its bytes, and stored tables of the wrong size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "tests/support/temp_folder.h"
#include "viewer/analog/analog_board_settings.h"

namespace {

// Checks how the board settings are loaded from and saved to the registry, against a temporary
// folder that stands in for it. SetUp points the registry variable at that folder before a test
// touches a key. Most tests then plant raw values through Key(), which opens the same path the
// loader reads, and compare the loaded record field by field. The round-trip test goes the other
// way: it saves a record, looks at the raw values and loads it again.
class AnalogSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        ::setenv("KDX_REGISTRY_DIR", dir_.Path().c_str(), 1);
    }
    // The folder goes away with the fixture, so the variable is moved to a path below it that the
    // tests do not use.
    void TearDown() override { ::setenv("KDX_REGISTRY_DIR", (dir_ / "gone").c_str(), 1); }
    static kdx::RegKey Key(int kind) { return kdx::RegKey::Create(HKEY_CURRENT_USER, AnalogBoardSettingsKey(kind)); }

    kdx::test::TempFolder dir_{"analog-settings"};
};

TEST_F(AnalogSettingsTest, KeysByKind) {
    EXPECT_EQ(AnalogBoardSettingsKey(GRAPH_SOURCE_CONTEC_BOARD), "Software\\Talvern\\KDX\\Graph\\CONTEC");
    EXPECT_EQ(AnalogBoardSettingsKey(GRAPH_SOURCE_INTERFACE_BOARD), "Software\\Talvern\\KDX\\Graph\\INTERFACE");
    EXPECT_EQ(AnalogBoardSettingsKey(GRAPH_SOURCE_TRVA), "Software\\Talvern\\KDX\\Graph\\default");
}

TEST_F(AnalogSettingsTest, WithoutExistOnlyExistIsCleared) {
    // A stored value without "Exist" beside it must not be picked up: SamplingNum has to stay 5,
    // not become 77.
    Key(GRAPH_SOURCE_CONTEC_BOARD).SetDword("SamplingNum", 77);
    AnalogBoardSettings s{};
    s.Exist = 1;
    s.SamplingNum = 5;
    s.SamplingFreq = 3.0f;
    EXPECT_FALSE(LoadAnalogBoardSettings(GRAPH_SOURCE_CONTEC_BOARD, s));
    EXPECT_EQ(s.Exist, 0);
    EXPECT_EQ(s.SamplingNum, 5);
    EXPECT_EQ(s.SamplingFreq, 3.0f);
}

TEST_F(AnalogSettingsTest, DefaultsOfMissingValues) {
    Key(GRAPH_SOURCE_CONTEC_BOARD).SetDword("Exist", 1);
    AnalogBoardSettings s{};
    s.Repeat = 9;
    // The 7 must turn into 0 although no channel table is stored, while Repeat below keeps its 9.
    // The two show which fields the loader resets and which it leaves.
    s.UseChannel[0] = 7;
    EXPECT_TRUE(LoadAnalogBoardSettings(GRAPH_SOURCE_CONTEC_BOARD, s));
    EXPECT_EQ(s.Exist, 1);
    EXPECT_EQ(s.SamplingFreq, 1000.0f);
    EXPECT_EQ(s.ExternalInFreq, 2000u);
    EXPECT_EQ(s.ExternalInFreqFromCam, 1);
    EXPECT_EQ(s.ChannelNum, 1);
    EXPECT_EQ(s.UseChannel[0], 0);
    EXPECT_EQ(s.Repeat, 9);  // no default: kept
}

TEST_F(AnalogSettingsTest, SavedRecordReadsBackAndSetUpFlagStaysOut) {
    AnalogBoardSettings s{};
    s.Exist = 1;
    s.SetUp = 1;
    s.DeviceType = GRAPH_SOURCE_CONTEC_BOARD;
    // A value with a fraction that a whole-number conversion would lose, followed by one above the
    // signed 32-bit range.
    s.SamplingFreq = 1234.5678f;
    s.ExternalInFreq = 0xFFFFFFF0u;
    s.SamplingNum = 100;
    s.Repeat = 3;
    s.ChannelNum = 3;
    s.UseChannel[0] = 4;
    s.UseChannel[1] = 2;
    s.UseChannel[2] = 9;
    s.UseChannel[3] = 55;  // beyond ChannelNum: not stored
    for (int i = 0; i < 32; ++i) s.Range[i] = 50 + i;
    s.TrgStartMode = 1;
    s.FunctionCh3 = 6;
    s.FunctionCh4 = 8;
    s.ExternalClockEdge = 2;
    SaveAnalogBoardSettings(GRAPH_SOURCE_CONTEC_BOARD, s);

    const kdx::RegKey key = Key(GRAPH_SOURCE_CONTEC_BOARD);
    EXPECT_FALSE(key.HasValue("SetUp"));
    // Three channels of 4 bytes make 12, so the table is stored only as long as ChannelNum says.
    // Range is stored whole: 32 entries, 128 bytes.
    EXPECT_EQ(key.GetBinary("UseChannel")->size(), 12u);
    EXPECT_EQ(key.GetBinary("Range")->size(), 128u);
    EXPECT_EQ(*key.GetDword("Function Ch3"), 6u);

    AnalogBoardSettings r{};
    EXPECT_TRUE(LoadAnalogBoardSettings(GRAPH_SOURCE_CONTEC_BOARD, r));
    EXPECT_EQ(r.SetUp, 0);
    EXPECT_EQ(r.UseChannel[3], 0);
    // The two fields that are not stored are cleared in the expected record first. The byte
    // comparison then covers the rest, fields this test never set included.
    s.SetUp = 0;
    s.UseChannel[3] = 0;
    EXPECT_EQ(std::memcmp(&r, &s, sizeof s), 0);
}

// Stored data the tables cannot take is not read past them.
TEST_F(AnalogSettingsTest, OversizedTablesAreCutOrLeft) {
    kdx::RegKey key = Key(GRAPH_SOURCE_INTERFACE_BOARD);
    key.SetDword("Exist", 1);
    key.SetDword("ChannelNum", 1000);
    // Had any of these bytes been copied, an entry would read 0x11111111, so the zeros expected
    // below show that nothing was taken.
    std::vector<uint8_t> big(4000, 0x11);
    key.SetBinary("UseChannel", big);
    key.SetBinary("Range", big);
    AnalogBoardSettings s{};
    s.Range[0] = 5;
    EXPECT_TRUE(LoadAnalogBoardSettings(GRAPH_SOURCE_INTERFACE_BOARD, s));
    // The stored 1000 is cut to the 32 entries the tables hold.
    EXPECT_EQ(s.ChannelNum, 32);
    EXPECT_EQ(s.UseChannel[0], 0);  // 4000 bytes do not fit 32 entries: left
    EXPECT_EQ(s.Range[0], 5);
    EXPECT_EQ(s.Range[1], 0);

    key.SetDword("ChannelNum", 2);
    // Two entries are 8 bytes, which matches the channel number just stored, so this table is
    // accepted.
    const int32_t two[2] = {6, 7};
    key.SetBinary("UseChannel", two, sizeof two);
    EXPECT_TRUE(LoadAnalogBoardSettings(GRAPH_SOURCE_INTERFACE_BOARD, s));
    EXPECT_EQ(s.ChannelNum, 2);
    EXPECT_EQ(s.UseChannel[0], 6);
    EXPECT_EQ(s.UseChannel[1], 7);

    // No channels stored: the empty value leaves the table.
    key.SetDword("ChannelNum", 0);
    key.SetBinary("UseChannel", std::vector<uint8_t>{});
    EXPECT_TRUE(LoadAnalogBoardSettings(GRAPH_SOURCE_INTERFACE_BOARD, s));
    EXPECT_EQ(s.ChannelNum, 0);
    // The record still holds the 6 of the load before, since the same `s` is passed in again.
    EXPECT_EQ(s.UseChannel[0], 6);
}

}  // namespace
