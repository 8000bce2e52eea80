// The built program: it starts offscreen and stays up; a second start
// while it runs shows its refusal (answered by the test switch, written to
// the standard error) and ends with exit code 0. An ending signal during
// its start-up ends it cleanly once started; settings it cannot write at
// exit are told in its message box with their cause, and a settings file
// it cannot read whole in a box at start that names the copy kept; a run as
// root leaves the user's settings the user's, and a settings lock that is
// never let go holds its exit for one bounded wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

#include "platform/folder_lock.h"
#include "tests/support/program_as_user.h"
#include "tests/support/temp_folder.h"
#include "tests/support/told_command.h"
#include "viewer/shell/tests/published_main_window.h"

extern char** environ;

namespace {

std::filesystem::path ProgramPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "KDX";
}

// Exit code of a child that could not get a mount namespace or tmpfs of
// its own.
constexpr int kNoPrivateDisk = 77;

// A user and group of no account on the machine that a run takes (the
// test, run as root, drops to them in the child).
struct RunAs {
    uid_t uid = 4242;
    gid_t gid = 4343;
};

// Why the program cannot be run as `user`; empty when it can.
std::string UserCannotRunProgram(const RunAs& user = RunAs()) {
    return kdx::test::ProgramAsUser(ProgramPath(), user.uid, user.gid).Reason();
}

// One run of the program with its standard error in a file; killed (by its
// own id) if the test leaves it running. Its environment is the test's with
// the variables of `env` given ("NAME=value") or taken away ("NAME"). With a
// disk folder it runs in a mount namespace of its own, with a 1 MB tmpfs
// mounted on that folder; with a user, as that user.
class Process {
public:
    Process(const std::vector<std::string>& env, const std::filesystem::path& errFile,
            const std::filesystem::path& privateDisk = {}, std::optional<RunAs> user = std::nullopt) {
        const auto nameOf = [](const std::string& variable) { return variable.substr(0, variable.find('=')); };
        std::vector<std::string> environment;
        for (const std::string& given : env)
            if (given.find('=') != std::string::npos) environment.push_back(given);
        for (char** e = environ; *e; ++e) {
            const std::string name = nameOf(*e);
            if (std::none_of(env.begin(), env.end(), [&](const std::string& g) { return nameOf(g) == name; }))
                environment.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& s : environment) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = ProgramPath().string();
        if (user) {
            asUser_.emplace(ProgramPath(), user->uid, user->gid);
            if (!asUser_->Usable()) return;
            program = asUser_->Path();
        }
        char* argv[] = {program.data(), nullptr};
        if (!privateDisk.empty() || user) {
            // Everything the child uses is made before the fork.
            const std::string disk = privateDisk.string();
            const std::string err = errFile.string();
            // Emptied before the start returns, as a spawn's is: a wait for
            // what the run writes never reads an earlier run's.
            const int emptied = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (emptied >= 0) ::close(emptied);
            pid_ = ::fork();
            if (pid_ == 0) {
                if (!disk.empty() &&
                    (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                     ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0))
                    ::_exit(kNoPrivateDisk);
                const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
                if (fd < 0 || null < 0 || ::dup2(fd, 2) < 0 || ::dup2(null, 1) < 0) ::_exit(126);
                if (asUser_ && !asUser_->BecomeUser()) ::_exit(126);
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
    // The program as the user reaches it, for as long as the run lasts.
    std::optional<kdx::test::ProgramAsUser> asUser_;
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
    EXPECT_NE(err.find("KDX: Settings save error !\nNo space left on device.\n"), std::string::npos) << err;
}

// How often `part` stands in `text`.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// How StartAndEnd runs the viewer.
struct RunHow {
    // Run as this user, with a home and runtime folder of the user's own
    // ("<folder>/home-<uid>").
    std::optional<RunAs> user;
    // Run as root with that user's home and runtime folder (sudo -E).
    std::optional<RunAs> rootFor;
    // More of the environment, given ("NAME=value") or taken away ("NAME").
    std::vector<std::string> changes;
    // Set when given: whether the run published its main window in its
    // runtime folder.
    bool* published = nullptr;
};

// The home and runtime folder of `user` in the test's folder: made, the
// user's own, and the test's folder one the user may pass through.
std::filesystem::path HomeOf(const kdx::test::TempFolder& folder, const RunAs& user) {
    std::filesystem::permissions(folder.Path(),
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    const std::filesystem::path home = folder / ("home-" + std::to_string(user.uid));
    if (!std::filesystem::exists(home)) {
        std::filesystem::create_directories(home);
        std::filesystem::permissions(home, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        if (::chown(home.c_str(), user.uid, user.gid) != 0) ADD_FAILURE() << std::strerror(errno);
    }
    return home;
}

// One start and end of the viewer, as a user's: the viewer runs until it
// has told what its start-up could not do (no camera here, after any
// settings it could not read), then a logout (SIGTERM) ends it. Its
// standard error, with the boxes it showed; empty text and a failure
// when it did not end with exit code 0.
std::string StartAndEnd(const kdx::test::TempFolder& folder, const RunHow& run) {
    std::vector<std::string> env = RunEnvironment(folder, "");
    std::filesystem::path runtime = folder.Path();
    std::vector<std::string> changes;
    if (const std::optional<RunAs> owner = run.user ? run.user : run.rootFor) {
        runtime = HomeOf(folder, *owner);
        changes = {"HOME=" + runtime.string(), "XDG_RUNTIME_DIR=" + runtime.string()};
    }
    changes.insert(changes.end(), run.changes.begin(), run.changes.end());
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
        env.push_back(change);
    }
    Process viewer(env, folder / "viewer.err", {}, run.user);
    if (!viewer.Started()) {
        ADD_FAILURE() << "not started";
        return {};
    }
    const bool told = WaitFor(
        [&] { return ReadFile(folder / "viewer.err").find("KDX: No camera was found.") != std::string::npos || !viewer.Running(); },
        std::chrono::seconds(60), std::chrono::milliseconds(20));
    if (run.published)
        *run.published = WaitFor([&] { return kdx::viewer::test::MainWindowPublished(runtime) || !viewer.Running(); },
                                 std::chrono::seconds(60), std::chrono::milliseconds(20)) &&
                         kdx::viewer::test::MainWindowPublished(runtime);
    viewer.Signal(SIGTERM);
    const std::optional<int> status = viewer.WaitExit(std::chrono::seconds(60));
    const std::string err = ReadFile(folder / "viewer.err");
    EXPECT_TRUE(told) << err;
    if (!(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)) {
        ADD_FAILURE() << Ending(status) << "\n" << err;
        return {};
    }
    return err;
}

std::string StartAndEnd(const kdx::test::TempFolder& folder, std::optional<RunAs> user = std::nullopt) {
    return StartAndEnd(folder, RunHow{user, std::nullopt, {}, nullptr});
}

// The settings file as users keep it, and what the viewer tells of it. A
// link into a dotfiles folder is written through and kept, without a box;
// a settings file the viewer cannot write (read-only, a folder in its
// place, a link into a folder that is not there) is left as it was and
// told once at exit, "Settings save error !" with the cause on a second
// line; one it cannot read whole (random bytes, UTF-16, good lines then
// garbage) is told in one box at start that names the copy kept, and the
// viewer starts from what it could read. A link to a named pipe is told as
// no regular file at start and at exit, never waited on: the viewer starts
// and ends on SIGTERM as always.
TEST(KdxProgram, SettingsFileProblemsAreToldInItsBoxes) {
    namespace fs = std::filesystem;
    const std::string savePath = "[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
                                 "\"SavePath\"=\"/data/kept\"\n";
    const std::string good = "REGEDIT4\n\n" + savePath;
    std::string utf16 = "\xff\xfe";
    for (const char c : good) utf16 += std::string{c, '\0'};
    struct Case {
        const char* what;
        // Makes the settings file's place in the registry folder.
        std::function<void(const fs::path& registry)> prepare;
        const char* startCause;  // the cause the box at start names; null: no such box
        const char* saveCause;   // the second line of the save error at exit; null: no such box
        // What the file must hold afterwards (the file a link names), or
        // null when it must be as it was.
        const char* afterHolds;
    };
    const auto writeFile = [](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const Case cases[] = {
        {"a link into a dotfiles folder",
         [&](const fs::path& registry) {
             writeFile(registry.parent_path() / "dotfiles" / "kdx.reg", good);
             fs::create_symlink("../dotfiles/kdx.reg", registry / "HKEY_CURRENT_USER.reg");
         },
         nullptr, nullptr, "\"FileFormat\"=dword:"},
        {"a read-only file",
         [&](const fs::path& registry) {
             writeFile(registry / "HKEY_CURRENT_USER.reg", good);
             fs::permissions(registry / "HKEY_CURRENT_USER.reg", fs::perms::owner_read | fs::perms::group_read,
                             fs::perm_options::replace);
         },
         nullptr, "The settings file is read-only.", nullptr},
        {"a folder in the file's place",
         [&](const fs::path& registry) { fs::create_directories(registry / "HKEY_CURRENT_USER.reg"); },
         "a folder stands in the settings file's place", "A folder stands in the settings file's place.", nullptr},
        {"a link into a folder that is not there",
         [&](const fs::path& registry) {
             fs::create_symlink("../gone/kdx.reg", registry / "HKEY_CURRENT_USER.reg");
         },
         nullptr, "The settings file's link leads into a folder that is not there.", nullptr},
        {"a link to a named pipe",
         [&](const fs::path& registry) {
             fs::create_directories(registry.parent_path() / "dotfiles");
             ASSERT_EQ(::mkfifo((registry.parent_path() / "dotfiles" / "kdx.reg").c_str(), 0600), 0);
             fs::create_symlink("../dotfiles/kdx.reg", registry / "HKEY_CURRENT_USER.reg");
         },
         "the settings file is not a regular file", "The settings file is not a regular file.", nullptr},
        {"random bytes",
         [&](const fs::path& registry) {
             writeFile(registry / "HKEY_CURRENT_USER.reg", std::string("\x8f\x00\xd3\x11garbage\xfe\n\x01", 14));
         },
         "the settings file does not begin with REGEDIT4", nullptr, "REGEDIT4"},
        {"UTF-16",
         [&](const fs::path& registry) { writeFile(registry / "HKEY_CURRENT_USER.reg", utf16); },
         "the settings file does not begin with REGEDIT4", nullptr, "REGEDIT4"},
        {"good lines then garbage",
         [&](const fs::path& registry) {
             writeFile(registry / "HKEY_CURRENT_USER.reg", good + "\x8f\xd3\x11garbage\n[HKEY_CURRENT_USER\\So\n");
         },
         "2 lines of the settings file cannot be read", nullptr, "\"SavePath\"=\"/data/kept\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("kdx-process");
        PrepareFolder(folder);
        const fs::path registry = folder / "registry";
        c.prepare(registry);
        const fs::path file = registry / "HKEY_CURRENT_USER.reg";
        // The file a link names, and what stands there before the run.
        const fs::path target = fs::is_symlink(file) ? registry / fs::read_symlink(file) : file;
        const fs::file_type kind = fs::status(target).type();
        const bool wasFile = kind == fs::file_type::regular;
        const std::string bytes = wasFile ? ReadFile(target) : std::string();
        const fs::perms mode = fs::exists(target) ? fs::status(target).permissions() : fs::perms::none;

        const std::string err = StartAndEnd(folder);
        if (err.empty()) continue;
        EXPECT_EQ(Count(err, "KDX: The settings could not be read: "), c.startCause ? 1u : 0u) << err;
        if (c.startCause) {
            const fs::path copy = registry / "HKEY_CURRENT_USER.reg.bad";
            EXPECT_NE(err.find("KDX: The settings could not be read: " + std::string(c.startCause) +
                               ".\nKDX starts from what it could read.\n"),
                      std::string::npos)
                << err;
            if (wasFile) {
                EXPECT_NE(err.find("kept as " + copy.string() + ".\n"), std::string::npos) << err;
                EXPECT_EQ(ReadFile(copy), bytes) << "the copy holds the file as it was";
            } else {
                EXPECT_NE(err.find("The settings file is left as it is: " + file.string() + ".\n"), std::string::npos)
                    << err;
            }
        }
        EXPECT_EQ(Count(err, "KDX: Settings save error !"), c.saveCause ? 1u : 0u) << err;
        if (c.saveCause) {
            EXPECT_NE(err.find("KDX: Settings save error !\n" + std::string(c.saveCause) + "\n"), std::string::npos)
                << err;
        }
        if (c.afterHolds) {
            EXPECT_NE(ReadFile(target).find(c.afterHolds), std::string::npos) << ReadFile(target);
        } else {
            EXPECT_EQ(fs::status(target).type(), kind) << "left as it was";
            if (wasFile) {
                EXPECT_EQ(ReadFile(target), bytes) << "left as it was";
                EXPECT_EQ(fs::status(target).permissions(), mode);
            }
        }
        EXPECT_EQ(fs::is_symlink(file), target != file) << "a link stays a link";
        EXPECT_FALSE(fs::exists(registry.parent_path() / "gone")) << "no folder made for a link";
    }
}

// A settings file kept read-only once it holds what the viewer writes is
// read, left alone and not complained of: a run that changes nothing has
// nothing refused to tell.
TEST(KdxProgram, AReadOnlySettingsFileThatHoldsTheSettingsIsReadWithoutABox) {
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    const std::filesystem::path file = folder / "registry" / "HKEY_CURRENT_USER.reg";
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\"
                                             "Default]\n\"SavePath\"=\"/data/kept\"\n";
    const std::string first = StartAndEnd(folder);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(Count(first, "KDX: Settings save error !"), 0u) << first;
    const std::string bytes = ReadFile(file);
    ASSERT_NE(bytes.find("\"SavePath\"=\"/data/kept\""), std::string::npos) << bytes;
    std::filesystem::permissions(file, std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);

    const std::string err = StartAndEnd(folder);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(Count(err, "KDX: Settings save error !"), 0u) << err;
    EXPECT_EQ(Count(err, "KDX: The settings could not be read"), 0u) << err;
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read);
}

// Gives `path` and everything below it to `user`.
void GiveTo(const std::filesystem::path& path, const RunAs& user) {
    ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user.uid, user.gid), 0) << entry.path();
    }
}

// What below `folder` is not `user`'s.
std::vector<std::string> NotOf(const std::filesystem::path& folder, const RunAs& user) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) != 0 || st.st_uid != user.uid || st.st_gid != user.gid)
            found.push_back(entry.path().string());
    }
    return found;
}

// A viewer the user starts as root over the user's settings (sudo -E, for a
// board that needs root) writes them as the user's: the settings file, or
// the file its link names in a dotfiles folder, keeps its owner, group and
// mode, and the user's next run reads and writes them with no box.
TEST(KdxProgram, SettingsARunAsRootWritesStayTheUsers) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the viewer as another user than the settings' owner";
    if (const std::string why = UserCannotRunProgram(); !why.empty()) GTEST_SKIP() << why;
    const RunAs user;
    const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
                             "\"SavePath\"=\"/data/kept\"\n";
    const fs::perms rw_r = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    struct Case {
        const char* what;
        bool linked;  // the settings file is a link into a dotfiles folder
    };
    for (const Case& c : {Case{"the user's file", false}, Case{"a link into the user's dotfiles folder", true}}) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("kdx-process");
        PrepareFolder(folder);
        const fs::path registry = folder / "registry";
        const fs::path target = c.linked ? folder / "dotfiles" / "kdx.reg" : registry / "HKEY_CURRENT_USER.reg";
        fs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << good;
        fs::permissions(target, rw_r, fs::perm_options::replace);
        if (c.linked) fs::create_symlink("../dotfiles/kdx.reg", registry / "HKEY_CURRENT_USER.reg");
        GiveTo(registry, user);
        if (c.linked) GiveTo(folder / "dotfiles", user);

        const std::string asRoot = StartAndEnd(folder);
        ASSERT_FALSE(asRoot.empty());
        EXPECT_EQ(Count(asRoot, "KDX: Settings save error !"), 0u) << asRoot;
        EXPECT_NE(ReadFile(target).find("\"FileFormat\"=dword:"), std::string::npos) << "written as root";
        EXPECT_EQ(NotOf(registry, user), std::vector<std::string>{});
        if (c.linked) {
            EXPECT_EQ(NotOf(folder / "dotfiles", user), std::vector<std::string>{});
        }
        EXPECT_EQ(fs::status(target).permissions(), rw_r);

        const std::string asUser = StartAndEnd(folder, user);
        ASSERT_FALSE(asUser.empty());
        EXPECT_EQ(Count(asUser, "KDX: Settings save error !"), 0u) << asUser;
        EXPECT_EQ(Count(asUser, "KDX: The settings could not be read"), 0u) << asUser;
        EXPECT_NE(ReadFile(target).find("\"SavePath\"=\"/data/kept\""), std::string::npos) << ReadFile(target);
        EXPECT_EQ(NotOf(registry, user), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_symlink(registry / "HKEY_CURRENT_USER.reg") == c.linked);
    }
}

// The settings file a link to the user's own writable file in a dotfiles
// folder the user keeps read-only: nothing is written, and the box at exit
// names that folder as what refuses. Run as a user, as root may write any
// folder.
TEST(KdxProgram, AFolderThatRefusesTheSettingsIsNamedAtExit) {
    namespace fs = std::filesystem;
    const std::optional<RunAs> user = ::geteuid() == 0 ? std::optional<RunAs>(RunAs()) : std::nullopt;
    if (user)
        if (const std::string why = UserCannotRunProgram(); !why.empty()) GTEST_SKIP() << why;
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    const fs::path dotfiles = folder / "dotfiles";
    fs::create_directories(dotfiles);
    const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
                             "\"SavePath\"=\"/data/kept\"\n";
    std::ofstream(dotfiles / "kdx.reg", std::ios::binary) << good;
    fs::create_symlink("../dotfiles/kdx.reg", folder / "registry" / "HKEY_CURRENT_USER.reg");
    if (user) {
        GiveTo(folder / "registry", *user);
        GiveTo(dotfiles, *user);
    }
    fs::permissions(dotfiles,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);

    const std::string err = StartAndEnd(folder, user);
    fs::permissions(dotfiles, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(Count(err, "KDX: Settings save error !"), 1u) << err;
    const std::string shown = fs::canonical(dotfiles).string();
    EXPECT_NE(err.find("KDX: Settings save error !\nThe folder " + shown +
                       " that holds the settings file cannot be written (Permission denied): its mode is 555; give "
                       "yourself read, write and entry (chmod u+rwx " +
                       shown + ").\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(Count(err, "KDX: The settings could not be read"), 0u) << err;
    EXPECT_EQ(Count(err, "that holds the settings file cannot be written"), 2u)
        << "told once on standard error, as in the box\n" << err;
    EXPECT_EQ(ReadFile(dotfiles / "kdx.reg"), good) << "left as it was";
}

// A viewer a new user starts as root (sudo -E keeps HOME and
// XDG_RUNTIME_DIR) where the settings folder is not there yet makes every
// folder on the way to it, ~/.config included, and the settings file, the
// user's, and publishes its window in a folder of its own, not in the
// user's runtime folder: nothing in the user's home is left that the user
// cannot use. The user's next run reads and writes its settings with no
// box and publishes its main window in its runtime folder.
TEST(KdxProgram, ARunAsRootForANewUserLeavesNothingTheUserCannotUse) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the viewer for another user";
    if (const std::string why = UserCannotRunProgram(); !why.empty()) GTEST_SKIP() << why;
    const RunAs user;
    struct Case {
        const char* what;
        std::function<void(const fs::path& home)> prepare;
        // Of the environment, with the home folder's path for "~".
        std::vector<std::string> changes;
        const char* file;  // the settings file, in the home folder
    };
    const Case cases[] = {
        {"no ~/.config", [](const fs::path&) {}, {"KDX_REGISTRY_DIR", "XDG_CONFIG_HOME"},
         ".config/kdx/registry/HKEY_CURRENT_USER.reg"},
        {"~/.config without the viewer's folders",
         [&](const fs::path& home) {
             fs::create_directories(home / ".config");
             GiveTo(home / ".config", user);
         },
         {"KDX_REGISTRY_DIR", "XDG_CONFIG_HOME"}, ".config/kdx/registry/HKEY_CURRENT_USER.reg"},
        {"a KDX_REGISTRY_DIR not made yet", [](const fs::path&) {}, {"KDX_REGISTRY_DIR=~/settings/kdx"},
         "settings/kdx/HKEY_CURRENT_USER.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("kdx-process");
        PrepareFolder(folder);
        const fs::path home = HomeOf(folder, user);
        c.prepare(home);
        std::vector<std::string> changes;
        for (std::string change : c.changes) {
            if (const size_t at = change.find('~'); at != std::string::npos) change.replace(at, 1, home.string());
            changes.push_back(change);
        }

        const std::string asRoot = StartAndEnd(folder, RunHow{std::nullopt, user, changes, nullptr});
        ASSERT_FALSE(asRoot.empty());
        EXPECT_EQ(Count(asRoot, "KDX: Settings save error !"), 0u) << asRoot;
        EXPECT_NE(ReadFile(home / c.file).find("\"FileFormat\"=dword:"), std::string::npos) << "written as root";
        EXPECT_EQ(NotOf(home, user), std::vector<std::string>{}) << "nothing in the home folder is root's";
        EXPECT_FALSE(fs::exists(home / "kdx-windows")) << "no folder of windows made in the user's runtime folder";

        bool published = false;
        const std::string asUser = StartAndEnd(folder, RunHow{user, std::nullopt, changes, &published});
        ASSERT_FALSE(asUser.empty());
        EXPECT_EQ(Count(asUser, "KDX: Settings save error !"), 0u) << asUser;
        EXPECT_EQ(Count(asUser, "KDX: The settings could not be read"), 0u) << asUser;
        EXPECT_TRUE(published) << "the user's run publishes its main window\n" << asUser;
        EXPECT_EQ(NotOf(home, user), std::vector<std::string>{});
    }
}

// A settings file that an earlier run as root left root's is told at
// start and at exit with its owner and how to give it back; the viewer
// starts and ends as always.
TEST(KdxProgram, ASettingsFileOfRootIsToldWithItsOwner) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave a settings file of another user than the one who runs";
    if (const std::string why = UserCannotRunProgram(); !why.empty()) GTEST_SKIP() << why;
    const RunAs user;
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    const fs::path file = folder / "registry" / "HKEY_CURRENT_USER.reg";
    std::ofstream(file, std::ios::binary) << "REGEDIT4\n";
    GiveTo(folder / "registry", user);
    ASSERT_EQ(::chown(file.c_str(), 0, 0), 0);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

    const std::string err = StartAndEnd(folder, user);
    ASSERT_FALSE(err.empty());
    const std::string cause = "the settings file cannot be read (Permission denied): it belongs to root; give it "
                              "back to you (sudo chown 4242:4343 " +
                              file.string() + ")";
    EXPECT_NE(err.find("KDX: The settings could not be read: " + cause + ".\nKDX starts from what it could read.\n"
                       "The settings file is left as it is: " +
                       file.string() + "."),
              std::string::npos)
        << err;
    std::string saveCause = cause;
    saveCause[0] = 'T';
    EXPECT_NE(err.find("KDX: Settings save error !\n" + saveCause + ".\n"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(file), "REGEDIT4\n") << "left as it was";
}

// Settings an earlier run as root left root's: the viewer's folder in the
// user's ~/.config and everything below it (mode 755, the file 600; or the
// folder 700). The user's run names the owner and one command in its boxes,
// chown -R of that folder; followed once, the next run reads and writes
// with no box, the settings of the file kept and the run's written.
TEST(KdxProgram, SettingsOfRootInTheUsersConfigAreGivenBackByOneCommand) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to leave settings of another user than the one who runs";
    if (const std::string why = UserCannotRunProgram(); !why.empty()) GTEST_SKIP() << why;
    const RunAs user;
    struct Case {
        const char* what;
        fs::perms folders;  // of root's folders
    };
    for (const Case& c : {Case{"folders 755", fs::perms(0755)}, Case{"folders 700", fs::perms(0700)}}) {
        SCOPED_TRACE(c.what);
        kdx::test::TempFolder folder("kdx-process");
        PrepareFolder(folder);
        const fs::path home = HomeOf(folder, user);
        const fs::path config = home / ".config";
        const fs::path kdxFolder = config / "kdx";
        const fs::path file = kdxFolder / "registry" / "HKEY_CURRENT_USER.reg";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\"
                                                 "Default]\n\"SavePath\"=\"/data/kept\"\n";
        fs::permissions(file, fs::perms(0600), fs::perm_options::replace);
        fs::permissions(file.parent_path(), c.folders, fs::perm_options::replace);
        fs::permissions(kdxFolder, c.folders, fs::perm_options::replace);
        ASSERT_EQ(::chown(config.c_str(), user.uid, user.gid), 0);
        const std::vector<std::string> changes = {"KDX_REGISTRY_DIR", "XDG_CONFIG_HOME"};

        const std::string err = StartAndEnd(folder, RunHow{user, std::nullopt, changes, nullptr});
        ASSERT_FALSE(err.empty());
        const std::string command = "sudo chown -R 4242:4343 " + kdxFolder.string();
        EXPECT_EQ(Count(err, "KDX: The settings could not be read: "), 1u) << err;
        EXPECT_EQ(Count(err, "KDX: Settings save error !\n"), 1u) << err;
        EXPECT_EQ(Count(err, "(sudo chown "), Count(err, "(" + command + ")")) << "one command\n" << err;
        EXPECT_NE(err.find("KDX: Settings save error !\nThe settings file cannot be read (Permission denied): "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("belongs to root"), std::string::npos) << err;
        ASSERT_EQ(kdx::test::RunToldCommand(err, "sudo chown"), 0) << err;

        const std::string again = StartAndEnd(folder, RunHow{user, std::nullopt, changes, nullptr});
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(Count(again, "KDX: Settings save error !"), 0u) << again;
        EXPECT_EQ(Count(again, "KDX: The settings could not be read"), 0u) << again;
        const std::string written = ReadFile(file);
        EXPECT_NE(written.find("\"SavePath\"=\"/data/kept\""), std::string::npos) << written;
        EXPECT_NE(written.find("\"FileFormat\"=dword:"), std::string::npos) << "the run's settings written\n" << written;
        EXPECT_EQ(NotOf(home, user), std::vector<std::string>{});
    }
}

// Another process holds the settings folder's lock as the viewer starts
// and lets go while it runs: the start's write gives up after its wait,
// and the writes at exit put every setting in the file, so the viewer ends
// without a save error box; the refusal was told once on standard error.
TEST(KdxProgram, ASettingsLockLetGoBeforeTheExitLeavesNoSaveError) {
    namespace fs = std::filesystem;
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    const fs::path registry = folder / "registry";
    kdx::UniqueFd folderFd(::open(registry.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folderFd);
    kdx::FolderLock held;
    ASSERT_EQ(held.Take(folderFd.Get(), kdx::FolderLock::Mode::Exclusive), kdx::FolderLock::Result::Taken);

    Process viewer(RunEnvironment(folder, ""), folder / "viewer.err");
    ASSERT_TRUE(viewer.Started());
    // A generous watchdog: one wait for the lock is 5 seconds.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(folder / "viewer.err").find("stays locked") != std::string::npos ||
                                     !viewer.Running(); },
                        std::chrono::seconds(90), std::chrono::milliseconds(20)))
        << ReadFile(folder / "viewer.err");
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return ReadFile(folder / "viewer.err").find("KDX: No camera was found.") != std::string::npos ||
                                     !viewer.Running(); },
                        std::chrono::seconds(60), std::chrono::milliseconds(20)))
        << ReadFile(folder / "viewer.err");
    viewer.Signal(SIGTERM);
    const std::optional<int> status = viewer.WaitExit(std::chrono::seconds(90));
    const std::string err = ReadFile(folder / "viewer.err");
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Ending(status) << "\n" << err;
    EXPECT_EQ(Count(err, "KDX: Settings save error !"), 0u) << err;
    EXPECT_EQ(Count(err, "stays locked by another writer"), 1u) << "told once\n" << err;
    const std::string written = ReadFile(registry / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(written.find("\"FileFormat\"=dword:"), std::string::npos) << written;
}

// Another process holds the settings folder's lock and never lets go (a
// stopped writer, flock -x on the folder): the viewer, ended by a logout
// (SIGTERM) with a camera's settings to write, waits for the lock once,
// then writes nothing more and ends, its exit code 0, telling the refusal
// once (a warning line and the box), with the folder and the holder. A wait
// per write would hold the exit for minutes.
TEST(KdxProgram, ASettingsLockNeverLetGoHoldsTheExitForOneWait) {
    namespace fs = std::filesystem;
    kdx::test::TempFolder folder("kdx-process");
    PrepareFolder(folder);
    const fs::path registry = folder / "registry";
    std::ofstream(registry / "HKEY_CURRENT_USER.reg", std::ios::binary)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
           "\"CameraDevice\"=dword:00000040\n";
    const fs::path hardware = folder / "hardware.json";
    std::ofstream(hardware) << "{\"pci_rho\": [{\"device_id\": 0, \"color\": false}]}\n";

    Process viewer(RunEnvironment(folder, hardware.string()), folder / "viewer.err");
    ASSERT_TRUE(viewer.Started());
    ASSERT_TRUE(WaitFor([&] { return kdx::viewer::test::MainWindowPublished(folder.Path()) || !viewer.Running(); },
                        std::chrono::seconds(60), std::chrono::milliseconds(20)))
        << ReadFile(folder / "viewer.err");
    ASSERT_TRUE(viewer.Running()) << ReadFile(folder / "viewer.err");
    kdx::UniqueFd folderFd(::open(registry.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folderFd);
    kdx::FolderLock held;
    ASSERT_EQ(held.Take(folderFd.Get(), kdx::FolderLock::Mode::Exclusive), kdx::FolderLock::Result::Taken);
    const std::string before = ReadFile(registry / "HKEY_CURRENT_USER.reg");

    viewer.Signal(SIGTERM);
    // A generous watchdog: one wait for the lock is 5 seconds.
    const std::optional<int> status = viewer.WaitExit(std::chrono::seconds(90));
    const std::string err = ReadFile(folder / "viewer.err");
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Ending(status) << "\n" << err;
    EXPECT_EQ(Count(err, "KDX: Settings save error !"), 1u) << err;
    EXPECT_NE(err.find("KDX: Settings save error !\nThe folder " + fs::canonical(registry).string() +
                       " that holds the settings file stays locked by another writer, process " +
                       std::to_string(::getpid()) + " ("),
              std::string::npos)
        << err;
    EXPECT_EQ(Count(err, "stays locked by another writer"), 2u) << "told once, and in the box\n" << err;
    EXPECT_EQ(ReadFile(registry / "HKEY_CURRENT_USER.reg"), before) << "nothing written";
}

}  // namespace
