#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "tests/support/child_program.h"
#include "tests/support/program_as_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/told_command.h"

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

// A user and group of no account on the machine, that a test run as root
// runs a program as.
constexpr uid_t kUser = 4242;
constexpr gid_t kGroup = 4343;

// The service tool's stand-in run as the user (the test, run as root,
// drops to the user in the child), its output and standard error on a
// pipe; with `ownRuntime` false, without a runtime folder of its own.
class PeerAsUser {
public:
    PeerAsUser(const kdx::test::ProgramAsUser& program, const std::string& title, bool ownRuntime = true) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::string path = program.Path();
        std::string argument = title;
        char* argv[] = {path.data(), argument.data(), nullptr};
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            if (ownRuntime || std::string_view(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            if (program.BecomeUser()) ::execve(path.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = ::fdopen(fds[0], "r");
    }
    ~PeerAsUser() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_) std::fclose(out_);
    }
    PeerAsUser(const PeerAsUser&) = delete;
    PeerAsUser& operator=(const PeerAsUser&) = delete;

    // Reads lines until one is `line` (or the output ends).
    bool WaitForLine(const std::string& line) {
        char buffer[512];
        while (out_ && std::fgets(buffer, sizeof buffer, out_)) {
            output_ += buffer;
            if (line + "\n" == buffer) return true;
        }
        return false;
    }
    // What it wrote so far.
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    std::string output_;
};

// A run as root for a user (sudo -E keeps the user's XDG_RUNTIME_DIR)
// publishes its windows in a folder of its own and makes nothing in the
// user's runtime folder; the user's next run then publishes its window
// there, and another program of the user finds it and sends it a block.
TEST_F(TopLevelWindows, ARunAsRootLeavesTheUsersRuntimeFolderToTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user than the runtime folder's";
    const kdx::test::ProgramAsUser peerProgram(KDX_WINDOW_PEER, kUser, kGroup);
    if (!peerProgram.Usable()) GTEST_SKIP() << peerProgram.Reason();
    ASSERT_EQ(::chown(runtime_.Path().c_str(), kUser, kGroup), 0);
    {
        kdx::WindowBinding window(std::make_shared<kdx::RecordingMessageSink>());
        kdx::TopLevelWindow top(window.Hwnd(), "Run As Root");
        EXPECT_TRUE(top.Published()) << "in a folder of its own";
        EXPECT_FALSE(std::filesystem::exists(Folder())) << "nothing made in the user's runtime folder";
        EXPECT_EQ(FindWindowA(nullptr, "Run As Root"), window.Hwnd());
    }

    PeerAsUser peer(peerProgram, "Peer Tool");
    ASSERT_TRUE(peer.WaitForLine("ready")) << "the user's run publishes its window";
    struct stat st {};
    ASSERT_EQ(::lstat(Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another program of the user: a child of this (single-threaded) test
    // that becomes the user.
    const std::vector<uint8_t> block = {4, 5, 6};
    const pid_t finder = ::fork();
    if (finder == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kGroup, kGroup, kGroup) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0)
            ::_exit(2);
        const HWND found = FindWindowA(nullptr, "peer tool");
        if (!found) ::_exit(3);
        const COPYDATASTRUCT data{5, static_cast<DWORD>(block.size()), block.data()};
        ::_exit(SendMessage(found, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)) == 1 ? 0 : 4);
    }
    ASSERT_GT(finder, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(finder, &status, 0), finder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "found and reached: status " << status;
    EXPECT_TRUE(peer.WaitForLine(CopyLine(5, block)));
}

// Where the user has no runtime folder of its own, its windows are
// published in /tmp/kdx-windows-<uid>. One another user made there first
// (a link, a file, a folder) is told with the command that removes it from
// the sticky /tmp; run as told, the user's next run publishes its window
// there, in a folder of its own.
TEST_F(TopLevelWindows, AWindowsFolderAnotherUserPlantedInTmpGoesAsTold) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to plant an entry of another user in /tmp";
    // A user of its own: no other test publishes in its folder.
    constexpr uid_t kPlantedFor = 4246;
    const kdx::test::ProgramAsUser peerProgram(KDX_WINDOW_PEER, kPlantedFor, kGroup);
    if (!peerProgram.Usable()) GTEST_SKIP() << peerProgram.Reason();
    const std::filesystem::path shared = "/tmp/kdx-windows-" + std::to_string(kPlantedFor);
    struct Removed {
        std::filesystem::path path;
        ~Removed() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removed{shared};
    struct Case {
        const char* what;
        std::function<void()> plant;
        const char* told;  // after the folder's name
    };
    const Case cases[] = {
        {"a link", [&] { std::filesystem::create_directory_symlink("/", shared); },
         " where windows are published to your other programs is not a folder and belongs to root: no window is "
         "published there, so your other programs find none. Remove it (sudo rm "},
        {"a file", [&] { std::ofstream(shared) << "x"; },
         " where windows are published to your other programs is not a folder and belongs to root: no window is "
         "published there, so your other programs find none. Remove it (sudo rm "},
        {"a folder", [&] { ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0); },
         " where windows are published to your other programs belongs to root: no window is published there, so "
         "your other programs find none. Remove it (sudo rm -r "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(shared);
        c.plant();
        {
            PeerAsUser refused(peerProgram, "Planted", false);
            EXPECT_FALSE(refused.WaitForLine("ready"));
            EXPECT_NE(refused.Output().find("KDX: the folder " + shared.string() + c.told + shared.string() +
                                            "), then start again.\n"),
                      std::string::npos)
                << refused.Output();
            ASSERT_EQ(kdx::test::RunToldCommand(refused.Output(), "sudo rm"), 0) << refused.Output();
        }
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(shared)));
        PeerAsUser published(peerProgram, "Planted", false);
        EXPECT_TRUE(published.WaitForLine("ready")) << published.Output();
        struct stat st {};
        ASSERT_EQ(::lstat(shared.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, kPlantedFor);
    }
}

// A folder of published windows the user cannot use (one others may
// enter, another user's, a file in its place) is told once on standard
// error, naming the folder and what to do, however many windows are
// published and looked for; no window is published there.
TEST_F(TopLevelWindows, AFolderOfWindowsTheUserCannotUseIsToldOnce) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& folder)> prepare;
        std::string told;  // after the folder's name
        bool rootOnly;
    };
    const Case cases[] = {
        {"others may enter",
         [](const std::filesystem::path& folder) {
             ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
         },
         " where windows are published to your other programs may be entered by other users (mode 755): no "
         "window is published there, so your other programs find none. Make it yours alone (chmod 700 ",
         false},
        {"another user's",
         [](const std::filesystem::path& folder) {
             ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
             ASSERT_EQ(::chown(folder.c_str(), kUser, kGroup), 0);
         },
         " where windows are published to your other programs belongs to uid 4242: no window is published "
         "there, so your other programs find none. Remove it (sudo rm -r ",
         true},
        {"a file in its place", [](const std::filesystem::path& folder) { std::ofstream(folder) << "x"; },
         " where windows are published to your other programs is not a folder: no window is published there, "
         "so your other programs find none. Remove it (rm ",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootOnly && ::geteuid() != 0) continue;
        kdx::test::TempFolder runtime("runtime");
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        const std::filesystem::path folder = runtime / "kdx-windows";
        c.prepare(folder);
        ::testing::internal::CaptureStderr();
        {
            kdx::WindowBinding first(std::make_shared<kdx::RecordingMessageSink>());
            kdx::WindowBinding second(std::make_shared<kdx::RecordingMessageSink>());
            kdx::TopLevelWindow one(first.Hwnd(), "First");
            kdx::TopLevelWindow two(second.Hwnd(), "Second");
            EXPECT_FALSE(one.Published());
            EXPECT_FALSE(two.Published());
            EXPECT_EQ(FindWindowA(nullptr, "Elsewhere"), 0u);
        }
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, "KDX: the folder " + folder.string() + c.told + folder.string() + "), then start again.\n");
    }
}

}  // namespace
