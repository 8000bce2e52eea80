// The Gigabit-Ethernet transport settings in the file-backed registry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "camera_control/camera/camera_control.h"
#include "platform/registry.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// These tests store and read the network transport settings through the static members of
// CCameraControl, with no camera or scripted module involved. Each test points KDX_REGISTRY_DIR at
// its own temporary folder before touching the registry and puts the old value back afterwards.
// Writing adjusts the packet size to the connect mode, reading only bounds it, and the tests cover
// both sides separately before joining them in a round trip.
constexpr char kKey[] = "SOFTWARE\\TALVERN\\KDX\\DINTNET";

class GEtherConfigTest : public ::testing::Test {
protected:
    kdx::test::TempFolder folder_{"gether"};
    fs::path dir_;
    std::string oldDir_;
    // Tells a variable that was not set from one set to an empty string; oldDir_ is empty in both
    // cases, but TearDown has to unset the first and restore the second.
    bool hadDir_ = false;

    void SetUp() override {
        if (const char* d = std::getenv("KDX_REGISTRY_DIR")) {
            hadDir_ = true;
            oldDir_ = d;
        }
        dir_ = folder_.Path();
        // A failure here skips the test body, so no test runs against an empty registry path.
        ASSERT_FALSE(dir_.empty());
        UseRegistryAt(dir_);
    }
    void TearDown() override {
        if (hadDir_) setenv("KDX_REGISTRY_DIR", oldDir_.c_str(), 1);
        else unsetenv("KDX_REGISTRY_DIR");
    }
    static void UseRegistryAt(const fs::path& p) { setenv("KDX_REGISTRY_DIR", p.c_str(), 1); }

    // A missing value comes back as 0xDEADBEEF, which no case expects, so it cannot be mistaken
    // for a stored zero.
    static uint32_t Stored(const char* name) {
        const kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, kKey);
        EXPECT_TRUE(key.IsOpen());
        return key.GetDword(name).value_or(0xDEADBEEF);
    }
};

// In mode 1 the size is held between 498 and 8994 and rounded down to a multiple of 8 plus 2: 1505
// becomes 1498 and 1507 becomes 1506. A zero stays zero. In mode 0 the request is ignored and 722
// is stored.
TEST_F(GEtherConfigTest, PacketSizeIsStoredAsAFrameSizeTheCameraTakes) {
    const struct {
        uint32_t requested, connectMode, stored;
    } cases[] = {
        {1500, 1, 1498}, {9001, 1, 8994}, {0, 1, 0},      {1, 1, 498},       {499, 1, 498},
        {500, 1, 498},   {9000, 1, 8994}, {1505, 2, 1498}, {1507, 1, 1506},   {0xFFFFFFFFu, 1, 8994},
        {1500, 0, 722},  {0, 0, 722},     {9001, 0, 722},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.requested) + " mode " + std::to_string(c.connectMode));
        ASSERT_EQ(CCameraControl::SetGEtherConfig(c.requested, 4000, 4001, c.connectMode), 1);
        EXPECT_EQ(Stored("PacketSize"), c.stored);
        EXPECT_EQ(Stored("SendPort"), 4000u);
        EXPECT_EQ(Stored("ReceivePort"), 4001u);
        EXPECT_EQ(Stored("ConnectMode"), c.connectMode);
    }
    // The values land in the registry file the transport library reads.
    std::ifstream file(kdx::RegistryFile(HKEY_CURRENT_USER));
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Each case overwrites the one before, so the file holds the result of the last row: 722 is
    // 0x2d2. A row added at the end with another result changes this text.
    EXPECT_NE(text.find("\"PacketSize\"=dword:000002d2"), std::string::npos) << text;
}

TEST_F(GEtherConfigTest, MissingKeyGivesZeroAndLeavesTheOutputsAlone) {
    uint32_t size = 7, send = 7, receive = 7, mode = 7;
    EXPECT_EQ(CCameraControl::GetGEtherConfig(&size, &send, &receive, &mode), 0);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(send, 7u);
    EXPECT_EQ(receive, 7u);
    EXPECT_EQ(mode, 7u);
}

// A key without values counts as configured, unlike a missing key: the call succeeds and
// overwrites every output, with the mode defaulting to 1 and the rest to 0.
TEST_F(GEtherConfigTest, EmptyKeyGivesTheDefaults) {
    ASSERT_TRUE(kdx::RegKey::Create(HKEY_CURRENT_USER, kKey).IsOpen());
    uint32_t size = 7, send = 7, receive = 7, mode = 7;
    EXPECT_EQ(CCameraControl::GetGEtherConfig(&size, &send, &receive, &mode), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(send, 0u);
    EXPECT_EQ(receive, 0u);
    EXPECT_EQ(mode, 1u);
}

// A stored 1500 is read back as 1500, although a set would have turned it into 1498. The limits
// and the fixed 722 of mode 0 still apply on reading.
TEST_F(GEtherConfigTest, StoredSizesAreBoundedOnReadButNotRounded) {
    const struct {
        uint32_t stored, connectMode, read;
    } cases[] = {
        {1500, 1, 1500}, {20000, 1, 8994}, {100, 1, 498}, {0, 1, 0}, {1500, 0, 722}, {0, 0, 722},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, kKey);
        ASSERT_TRUE(key.SetDword("PacketSize", c.stored));
        ASSERT_TRUE(key.SetDword("ConnectMode", c.connectMode));
        ASSERT_TRUE(key.SetDword("SendPort", 5000));
        uint32_t size = 7, send = 7, receive = 7, mode = 7;
        ASSERT_EQ(CCameraControl::GetGEtherConfig(&size, &send, &receive, &mode), 1);
        EXPECT_EQ(size, c.read);
        EXPECT_EQ(send, 5000u);
        // ReceivePort is never written in this test, so its default shows up beside the stored
        // values.
        EXPECT_EQ(receive, 0u);
        EXPECT_EQ(mode, c.connectMode);
    }
}

TEST_F(GEtherConfigTest, RoundTripThroughSetAndGet) {
    ASSERT_EQ(CCameraControl::SetGEtherConfig(8000, 3000, 3001, 1), 1);
    uint32_t size = 0, send = 0, receive = 0, mode = 0;
    ASSERT_EQ(CCameraControl::GetGEtherConfig(&size, &send, &receive, &mode), 1);
    // 8000 is rounded down on the way in, as 7994 is 999 * 8 + 2, and the read returns it
    // unchanged.
    EXPECT_EQ(size, 7994u);
    EXPECT_EQ(send, 3000u);
    EXPECT_EQ(receive, 3001u);
    EXPECT_EQ(mode, 1u);
}

TEST_F(GEtherConfigTest, RegistryThatCannotBeWrittenIsReported) {
    // The registry folder would have to live below a plain file.
    const fs::path blocker = dir_ / "not-a-folder";
    std::ofstream(blocker) << "x";
    // No folder can be created beneath a regular file, so both the write and the later read have
    // to fail.
    UseRegistryAt(blocker / "registry");
    EXPECT_NE(CCameraControl::SetGEtherConfig(1500, 0, 0, 1), 1);
    uint32_t size = 7;
    EXPECT_EQ(CCameraControl::GetGEtherConfig(&size, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(size, 7u);
}

}  // namespace
