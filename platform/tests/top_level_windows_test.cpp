#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace {

uint32_t Fnv(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

std::string CopyLine(uint64_t dwData, const std::vector<uint8_t>& bytes) {
    char line[96];
    std::snprintf(line, sizeof line, "copy %llu %zu %08x", static_cast<unsigned long long>(dwData), bytes.size(),
                  Fnv(bytes));
    return line;
}

// Each case publishes its windows in a runtime folder of its own.
class TopLevelWindows : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
    std::filesystem::path Folder() const { return runtime_.Path() / "kdx-windows"; }

    kdx::test::TempFolder runtime_{"runtime"};
};

TEST_F(TopLevelWindows, WindowsOfThisProcessAreFoundByTitleWithoutCase) {
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    kdx::WindowBinding window(sink);
    std::vector<std::pair<std::string, HWND>> searches;
    kdx::SetWindowSearchObserver([&](const std::string& title, HWND found) { searches.emplace_back(title, found); });
    {
        kdx::TopLevelWindow top(window.Hwnd(), "RhoPCI_RomKeeper");
        EXPECT_TRUE(top.Published());
        EXPECT_EQ(kdx::TopLevelWindows(), std::vector<HWND>{window.Hwnd()});
        EXPECT_EQ(FindWindowA(nullptr, "rhopci_romkeeper"), window.Hwnd());
        EXPECT_EQ(FindWindowA("Button", "RhoPCI_RomKeeper"), 0u);
        EXPECT_EQ(FindWindowA(nullptr, "RhoPCI_RomKeepe"), 0u);
        // In the same process the block is handed over as it is.
        const uint8_t bytes[3] = {1, 2, 3};
        sink->SetSendHandler([&](HWND, UINT msg, WPARAM, LPARAM lParam) -> LRESULT {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            return msg == WM_COPYDATA && data->lpData == bytes ? 1 : 0;
        });
        const COPYDATASTRUCT data{9, 3, bytes};
        EXPECT_EQ(SendMessage(window.Hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    }
    EXPECT_TRUE(kdx::TopLevelWindows().empty());
    EXPECT_EQ(FindWindowA(nullptr, "RhoPCI_RomKeeper"), 0u);
    kdx::SetWindowSearchObserver(nullptr);
    ASSERT_EQ(searches.size(), 4u);
    EXPECT_EQ(searches[0], std::make_pair(std::string("rhopci_romkeeper"), window.Hwnd()));
    EXPECT_EQ(searches[3], std::make_pair(std::string("RhoPCI_RomKeeper"), HWND{0}));
    // The socket went with the window.
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

TEST_F(TopLevelWindows, CopyDataReachesAWindowOfAnotherProcessAndWaitsForIt) {
    kdx::test::ChildProgram peer(KDX_WINDOW_PEER, {"Peer Tool"});
    ASSERT_TRUE(peer.WaitForLine("ready"));
    const HWND found = FindWindowA(nullptr, "PEER TOOL");
    ASSERT_NE(found, 0u);
    EXPECT_EQ(FindWindowA(nullptr, "Peer Tool"), found) << "one window of this process stands for it";
    EXPECT_EQ(FindWindowA(nullptr, "Peer"), 0u);

    std::vector<uint8_t> block(0x40000);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    COPYDATASTRUCT data{7, static_cast<DWORD>(block.size()), block.data()};
    // The answer is the peer's: it has printed the line before it answers.
    EXPECT_EQ(SendMessage(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    ASSERT_TRUE(peer.WaitForLine(CopyLine(7, block)));
    const std::vector<uint8_t> empty;
    data = COPYDATASTRUCT{8, 0, nullptr};
    EXPECT_EQ(SendMessage(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
    ASSERT_TRUE(peer.WaitForLine(CopyLine(8, empty)));
    // Other messages and blocks past the limit are not carried.
    EXPECT_EQ(SendMessage(found, WM_USER, 1, 2), 0);
    data = COPYDATASTRUCT{9, 0x4000001, block.data()};
    EXPECT_EQ(SendMessage(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);

    EXPECT_EQ(peer.Stop(), 0);
    peer.WaitForLine("");  // the rest of its output
    EXPECT_EQ(peer.Output().find("copy 9"), std::string::npos);
    EXPECT_EQ(FindWindowA(nullptr, "Peer Tool"), 0u);
    EXPECT_FALSE(IsWindow(found)) << "the stand-in window goes with the peer's";
    data = COPYDATASTRUCT{10, 1, block.data()};
    EXPECT_EQ(SendMessage(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
}

TEST_F(TopLevelWindows, AFolderOthersMayEnterIsNotUsed) {
    ASSERT_EQ(::mkdir(Folder().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    kdx::WindowBinding window(std::make_shared<kdx::RecordingMessageSink>());
    kdx::TopLevelWindow top(window.Hwnd(), "Open Folder");
    EXPECT_FALSE(top.Published());
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
    // Still a window of this process.
    EXPECT_EQ(FindWindowA(nullptr, "Open Folder"), window.Hwnd());
}

}  // namespace
