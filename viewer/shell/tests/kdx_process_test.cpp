// The built program: it starts offscreen and stays up; a second start
// while it runs shows its refusal (answered by the test switch, written to
// the standard error) and ends with exit code 0. An ending signal during
// its start-up ends it cleanly once started; settings it cannot write at
// exit are told in its message box.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/shell/tests/published_main_window.h"

extern char** environ;

namespace {

std::filesystem::path ProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "KDX";
}

// Exit code of a child that could not get a mount namespace or tmpfs of
// its own.
constexpr int kNoPrivateDisk = 77;

// One run of the program with its standard error in a file; killed (by its
// own id) if the test leaves it running. With a disk folder it runs in a
// mount namespace of its own, with a 1 MB tmpfs mounted on that folder.
class Process {
public:
    Process(const std::vector<std::string>& env, const std::filesystem::path& errFile,
            const std::filesystem::path& privateDisk = {}) {
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& s : environment) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = ProgramPath().string();
        char* argv[] = {program.data(), nullptr};
        if (!privateDisk.empty()) {
            // Everything the child uses is made before the fork.
            const std::string disk = privateDisk.string();
            const std::string err = errFile.string();
            pid_ = ::fork();
            if (pid_ == 0) {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
                    ::_exit(kNoPrivateDisk);
                const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (fd < 0 || null < 0 || ::dup2(fd, 2) < 0 || ::dup2(null, 1) < 0) ::_exit(126);
                ::execve(program.c_str(), argv, envp.data());
                ::_exit(127);
            }
            return;
        }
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
    pid_t Pid() const { return pid_; }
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
    void Signal(int signal) {
        if (pid_ > 0 && !status_) kill(pid_, signal);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit, std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    return WaitFor([&] { return std::filesystem::exists(path); }, limit, std::chrono::milliseconds(20));
}

// How a run ended, for messages.
std::string Ending(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit code " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return "killed by signal " + std::to_string(WTERMSIG(*status));
    return "status " + std::to_string(*status);
}

// The environment of a run in `folder`: offscreen, message boxes answered
// and written to the standard error, its own registry and lock folder.
std::vector<std::string> RunEnvironment(const kdx::test::TempFolder& folder, const std::string& hardware) {
    return {
        "QT_QPA_PLATFORM=offscreen",
        "KDX_ANSWER_MESSAGE_BOXES=1",
        "KDX_REGISTRY_DIR=" + (folder / "registry").string(),
        "XDG_RUNTIME_DIR=" + folder.Path().string(),
        "KDX_HARDWARE=" + hardware,
    };
}

void PrepareFolder(const kdx::test::TempFolder& folder) {
    std::filesystem::create_directories(folder / "registry");
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

TEST(KdxProgram, StartsOffscreenStaysUpAndRefusesASecondCopy) {
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    const std::vector<std::string> env = RunEnvironment(folder, "");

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

// Whether any of `signals` is still pending for process `pid` (not yet
// handed to one of its threads).
bool SignalsPending(pid_t pid, std::initializer_list<int> signals) {
    const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("ShdPnd:");
    if (at == std::string::npos) return false;
    const unsigned long long pending = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    for (const int signal : signals)
        if (pending & (1ull << (signal - 1))) return true;
    return false;
}

// A logout (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C (SIGINT) while
// the viewer still looks for its cameras do not kill it: the start-up
// finishes, then the viewer ends as File > Exit does, with exit code 0 and
// the settings of the camera it found saved. The hardware file is a named
// pipe: the viewer's first look for devices, during the camera discovery,
// reads it and waits there until the test writes it, and the signals are
// handed to the viewer while it waits.
TEST(KdxProgram, EndingSignalsDuringCameraDiscoveryEndItCleanlyOnceStarted) {
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    // The RhoPCI module opens the cameras: camera device 64.
    std::ofstream(folder / "registry" / "HKEY_CURRENT_USER.reg", std::ios::binary)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
           "\"CameraDevice\"=dword:00000040\n";
    const std::filesystem::path hardware = folder / "hardware.json";
    ASSERT_EQ(::mkfifo(hardware.c_str(), 0600), 0) << std::strerror(errno);

    Process viewer(RunEnvironment(folder, hardware.string()), folder / "viewer.err");
    ASSERT_TRUE(viewer.Started());
    // A writer's open succeeds once the viewer has the pipe open for reading.
    int writer = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            writer = ::open(hardware.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0 || !viewer.Running();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(1)))
        << ReadFile(folder / "viewer.err");
    ASSERT_GE(writer, 0) << Ending(viewer.WaitExit(std::chrono::milliseconds(0))) << "\n"
                         << ReadFile(folder / "viewer.err");

    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) viewer.Signal(signal);
    // Handed over while the discovery still waits for the hardware file.
    const bool delivered = WaitFor(
        [&] { return !viewer.Running() || !SignalsPending(viewer.Pid(), {SIGHUP, SIGINT, SIGTERM}); },
        std::chrono::seconds(60), std::chrono::milliseconds(1));
    bool written = false;
    if (viewer.Running()) {
        // A viewer that ends meanwhile closes its end: the write then fails
        // instead of ending the test.
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        const std::string text = "{\"pci_rho\": [{\"device_id\": 0, \"color\": false}]}\n";
        written = ::write(writer, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::sigaction(SIGPIPE, &previous, nullptr);
    }
    ::close(writer);
    ASSERT_TRUE(delivered);
    ASSERT_TRUE(written) << "an ending signal during the start-up ended the viewer: "
                         << Ending(viewer.WaitExit(std::chrono::milliseconds(0))) << "\n"
                         << ReadFile(folder / "viewer.err");

    const std::optional<int> status = viewer.WaitExit(std::chrono::seconds(180));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << Ending(status) << "\n" << ReadFile(folder / "viewer.err");
    const std::string registry = ReadFile(folder / "registry" / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(registry.find("\"GammaR1\"=dword:0000000a"), std::string::npos)
        << "the settings of the camera are saved\n" << registry;
}

// Settings that cannot be written at exit (the registry's disk is full)
// are told in the viewer's message box; the viewer still ends with exit
// code 0.
TEST(KdxProgram, SettingsThatCannotBeWrittenAtExitAreTold) {
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    Process viewer(RunEnvironment(folder, ""), folder / "viewer.err", folder / "registry");
    ASSERT_TRUE(viewer.Started());
    // The viewer's own view of its registry folder, on its tmpfs.
    const std::filesystem::path disk =
        "/proc/" + std::to_string(viewer.Pid()) + "/root" + (folder / "registry").string();
    // The settings are read at start-up (the registry file is made then).
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(disk / "HKEY_CURRENT_USER.reg") || !viewer.Running(); },
                        std::chrono::seconds(20), std::chrono::milliseconds(20)));
    if (const std::optional<int> status = viewer.WaitExit(std::chrono::milliseconds(0)))
        if (WIFEXITED(*status) && WEXITSTATUS(*status) == kNoPrivateDisk)
            GTEST_SKIP() << "no private mount namespace or tmpfs";

    // The disk fills only once start-up is over (its main window is
    // published to the user's other programs): a write of start-up that
    // met the full disk would leave nothing for the exit to write.
    ASSERT_TRUE(WaitFor([&] { return kdx::viewer::test::MainWindowPublished(folder.Path()) || !viewer.Running(); },
                        std::chrono::seconds(60), std::chrono::milliseconds(20)))
        << ReadFile(folder / "viewer.err");
    ASSERT_TRUE(viewer.Running()) << ReadFile(folder / "viewer.err");
    {
        std::ofstream filler(disk / ".filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    viewer.Signal(SIGTERM);
    const std::optional<int> status = viewer.WaitExit(std::chrono::seconds(60));
    const std::string err = ReadFile(folder / "viewer.err");
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Ending(status) << "\n" << err;
    EXPECT_NE(err.find("KDX: Settings save error !"), std::string::npos) << err;
}

}  // namespace
