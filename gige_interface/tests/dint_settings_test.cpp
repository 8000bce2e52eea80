// The settings the library reads at start: built-in values without the
// key, absent values for missing ones, and values it cannot work with
// replaced by their absent value with a warning.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "gige_interface/dint_settings.h"
#include "platform/registry.h"

namespace {

using kdx::dint::DintSettings;
using kdx::dint::ReadDintSettings;

// Every test begins with an empty registry directory, optionally writes values through Set, then
// calls ReadDintSettings and checks the settings, the keyMissing flag and the warnings that come
// back. SetUp points KDX_REGISTRY_DIR at that directory, so it has to run before a test touches
// the registry. Tests that write several times either replace the same value or delete the key in
// between, so that one case does not leak into the next.
class DintSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. Tests of one process
        // share the path, hence the removal before it is created.
        dir_ = std::filesystem::temp_directory_path() / ("kdx-dint-settings-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::setenv("KDX_REGISTRY_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Set(const std::map<std::string, uint32_t>& values) {
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
        ASSERT_TRUE(key);
        for (const auto& [name, value] : values) ASSERT_TRUE(key.SetDword(name, value));
    }
    std::filesystem::path dir_;
};

TEST_F(DintSettingsTest, MissingKeyKeepsTheBuiltInValues) {
    const auto r = ReadDintSettings();
    EXPECT_TRUE(r.keyMissing);
    EXPECT_EQ(r.settings.packetSize, 8994);
    EXPECT_EQ(r.settings.payloadSize, 8936);
    EXPECT_FALSE(r.settings.probe);
    EXPECT_EQ(r.settings.devicePort, 2000);
    EXPECT_EQ(r.settings.replyWaitTimer, 5000u);
}

TEST_F(DintSettingsTest, EmptyKeyGivesTheAbsentValuesAndProbing) {
    // Creates the key but stores nothing in it, which is what sets this case apart from the
    // missing key.
    Set({});
    const auto r = ReadDintSettings();
    EXPECT_FALSE(r.keyMissing);
    EXPECT_EQ(r.settings.packetSize, 9273);
    EXPECT_TRUE(r.settings.probe);
    EXPECT_EQ(r.settings.mode, 11u);
    EXPECT_EQ(r.settings.bufferSize, 0x600000u);
    EXPECT_EQ(r.settings.dsCountMax, 128u);
    EXPECT_TRUE(r.warnings.empty());
}

TEST_F(DintSettingsTest, StoredValuesAreUsedAndZeroReplyWaitMeansNoLimit) {
    Set({{"PacketSize", 1458}, {"ReplyWaitTimer", 0}, {"SendPort", 0x10000 + 3100}, {"ReceivePort", 3101},
         {"DevicePort", 2100}, {"Mode", 1}, {"DsCountMax", 16}});
    const auto s = ReadDintSettings().settings;
    EXPECT_EQ(s.packetSize, 1458);
    // Derived, not stored: 1458 - 58 = 1400, the same difference as between 8994 and 8936 in the
    // built-in values.
    EXPECT_EQ(s.payloadSize, 1400);
    EXPECT_FALSE(s.probe);
    EXPECT_EQ(s.replyWaitTimer, kdx::dint::kUnlimited);
    EXPECT_EQ(s.sendPort, 3100);  // ports are 16-bit
    EXPECT_EQ(s.receivePort, 3101);
    EXPECT_EQ(s.devicePort, 2100);
    EXPECT_EQ(s.mode, 1u);
    EXPECT_EQ(s.dsCountMax, 16u);
}

TEST_F(DintSettingsTest, UnusableValuesTakeTheirAbsentValueWithAWarning) {
    // A packet size of 58 would leave a payload of 0, and 65536 is one more than 16 bits can hold.
    const struct {
        const char* name;
        uint32_t value;
    } cases[] = {{"DsCountMax", 0}, {"PacketSize", 58}, {"PacketSize", 65}, {"PacketSize", 65536},
                 {"BufferSize", 1000}, {"BufferSize", 0}};
    for (const auto& c : cases) {
        // Without this the bad value of the case before would still be stored: DsCountMax = 0
        // would warn again beside PacketSize = 58, and the count of one warning would not hold.
        kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN").DeleteSubKey("KDX");
        Set({{c.name, c.value}});
        const auto r = ReadDintSettings();
        EXPECT_EQ(r.warnings.size(), 1u) << c.name << " " << c.value;
        EXPECT_EQ(r.settings.dsCountMax, 128u);
        EXPECT_EQ(r.settings.bufferSize, 0x600000u);
        // A refused packet size also brings probing back, just as a missing one does.
        EXPECT_EQ(r.settings.packetSize, 9273) << c.name << " " << c.value;
        EXPECT_TRUE(r.settings.probe);
    }
}

TEST_F(DintSettingsTest, AnOversizedBufferIsCappedWithAWarning) {
    // Every open holds four buffers of this size; 256 MB would cost a
    // gigabyte a connection.
    for (uint32_t asked : {0x10000000u, 0xFFFFFFFFu}) {
        Set({{"BufferSize", asked}});
        const auto r = ReadDintSettings();
        ASSERT_EQ(r.warnings.size(), 1u) << asked;
        EXPECT_EQ(r.warnings[0], "DintNet: registry value BufferSize = " + std::to_string(asked) +
                                     " cannot be used; 33554432 is used");
        EXPECT_EQ(r.settings.bufferSize, 0x2000000u);
    }
    Set({{"BufferSize", 0x2000000}});
    EXPECT_TRUE(ReadDintSettings().warnings.empty()) << "the largest size itself is taken";
}

}  // namespace
