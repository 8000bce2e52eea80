// The built program: it starts offscreen and stays up; a second start
// while it runs shows its refusal (answered by the test switch, written to
// the standard error) and ends with exit code 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

std::filesystem::path ProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "KDX";
}

// One run of the program with its standard error in a file; killed (by its
// own id) if the test leaves it running.
class Process {
public:
    Process(const std::vector<std::string>& env, const std::filesystem::path& errFile) {
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& s : environment) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = ProgramPath().string();
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }
    // The exit status once it ended within `limit`, else nothing.
    std::optional<int> WaitExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            else if (std::chrono::steady_clock::now() > end) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }
    bool Running() { return !WaitExit(std::chrono::milliseconds(0)); }
    void Terminate() {
        if (pid_ > 0 && !status_) kill(pid_, SIGTERM);
        WaitExit(std::chrono::seconds(10));
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(KdxProgram, StartsOffscreenStaysUpAndRefusesASecondCopy) {
    kdx::test::TempFolder folder("kdx-process");
    std::filesystem::create_directories(folder / "registry");
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const std::vector<std::string> env = {
        "QT_QPA_PLATFORM=offscreen",
        "KDX_ANSWER_MESSAGE_BOXES=1",
        "KDX_REGISTRY_DIR=" + (folder / "registry").string(),
        "XDG_RUNTIME_DIR=" + folder.Path().string(),
        "KDX_HARDWARE=",
    };

    Process first(env, folder / "first.err");
    ASSERT_TRUE(first.Started());
    // Its settings are read at start-up (the registry file is made then).
    ASSERT_TRUE(WaitForFile(folder / "registry" / "HKEY_CURRENT_USER.reg", std::chrono::seconds(20)));

    Process second(env, folder / "second.err");
    ASSERT_TRUE(second.Started());
    const std::optional<int> status = second.WaitExit(std::chrono::seconds(20));
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_NE(ReadFile(folder / "second.err").find("Error!!: Two or more cannot be started."), std::string::npos);

    // The first one is still running after the second came and went.
    EXPECT_TRUE(first.Running()) << ReadFile(folder / "first.err");
    first.Terminate();
}

}  // namespace
