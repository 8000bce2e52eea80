// The README's network recipes with their camera servers gone: the viewer
// runs offscreen over the example's two cameras (Gigabit Ethernet: one
// kdx-simcam serving gige.json; Ethernet: one kdx-simcam per camera), the
// servers are killed while the cameras are live, and the viewer is then
// ended as a closed terminal ends it (SIGHUP to the terminal's process
// group, the servers' and the viewer's) or as a logout does (SIGTERM). The
// viewer's process ends within three seconds of the signal, with its
// settings saved. Before, the Gigabit-Ethernet viewer waited out its
// camera's reply time-outs and resends for most of a minute.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/shell/tests/live_viewer.h"
#include "viewer/shell/tests/published_main_window.h"

namespace {

using kdx::viewer::test::NetCounter;
using kdx::viewer::test::WaitsForEvents;
using Clock = std::chrono::steady_clock;

// The bound, and what the measurement adds to the viewer's own end: the
// kernel's ending and reaping of a process with a few dozen threads and
// mapped modules takes some tens of milliseconds on a loaded machine.
constexpr auto kExitBound = std::chrono::milliseconds(3000);
constexpr auto kMeasureTolerance = std::chrono::milliseconds(100);

std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::filesystem::path ExampleFolder() { return std::filesystem::path(KDX_SOURCE_DIR) / "simulated/hardware/examples"; }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Blocks until the child `pid` ends (a poll on its process descriptor),
// at most `limit`; true with its status once it ended and was reaped.
// Where the system gives no such descriptor, it is looked for every 2 ms.
bool AwaitExit(pid_t pid, int& status, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd ended{fd, POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0 || ::poll(&ended, 1, static_cast<int>(left.count())) >= 0 || errno != EINTR)
                break;
        }
        ::close(fd);
        return ::waitpid(pid, &status, WNOHANG) == pid;
    }
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A child in process group `group` (0: a group of its own), in `dir`, with
// its output in `out`, running `argv`.
pid_t Spawn(pid_t group, const std::filesystem::path& dir, const std::filesystem::path& out,
            const std::vector<std::string>& env, std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const std::string folder = dir.string();
    const std::string output = out.string();
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) {
        if (pid > 0) ::setpgid(pid, group == 0 ? pid : group);
        return pid;
    }
    ::setpgid(0, group);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (!std::freopen(output.c_str(), "w", stdout) || ::dup2(::fileno(stdout), 2) < 0) ::_exit(126);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    ::unsetenv("KDX_HARDWARE");
    ::execv(args[0], args.data());
    ::_exit(127);
}

struct Recipe {
    const char* name;
    const char* cameraDevice;                     // the registry's dword
    std::vector<std::vector<std::string>> servers;  // kdx-simcam's arguments, one server each
    const char* protocol;                         // what the live pictures come in
    const char* counter;
};

struct Ending {
    const char* name;
    int signal;
    bool toTheGroup;  // a closed terminal: every program of its process group
};

// Kills what a failed case leaves running, by its own ids.
struct Reaper {
    std::vector<pid_t> pids;
    ~Reaper() {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST(KdxExit, TheViewerEndsWithinThreeSecondsOfAnEndingSignalWhenItsCameraServersAreGone) {
    const std::string simcam = (BinFolder() / "kdx-simcam").string();
    const Recipe recipes[] = {
        {"Gigabit Ethernet",
         "000000a0",
         {{simcam, "--hardware", (ExampleFolder() / "gige.json").string()}},
         "Udp",
         "InDatagrams"},
        {"Ethernet",
         "00000010",
         {{simcam, "--camera", "127.0.0.2,version=1,kind=20,color=true,moving_live=true"},
          {simcam, "--camera", "127.0.0.3,version=1.1,kind=23,moving_live=true"}},
         "Tcp",
         "InSegs"},
    };
    const Ending endings[] = {
        {"a closed terminal: SIGHUP to the process group", SIGHUP, true},
        {"a logout: SIGTERM to the viewer", SIGTERM, false},
    };
    for (const Recipe& recipe : recipes) {
        for (const Ending& ending : endings) {
            SCOPED_TRACE(std::string(recipe.name) + ", " + ending.name);
            kdx::test::TempFolder folder("kdx-exit");
            std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            kdx::viewer::test::WriteNetworkViewerSettings(folder / "registry", folder.Path(), recipe.cameraDevice);
            const std::filesystem::path settings = folder / "registry" / "HKEY_CURRENT_USER.reg";
            const std::vector<std::string> env = {
                "QT_QPA_PLATFORM=offscreen",
                "KDX_ANSWER_MESSAGE_BOXES=1",
                "KDX_REGISTRY_DIR=" + (folder / "registry").string(),
                "XDG_RUNTIME_DIR=" + folder.Path().string(),
            };

            // The terminal's job: the servers and the viewer in one group,
            // led by the first server.
            Reaper reaper;
            std::vector<pid_t> servers;
            pid_t group = 0;
            for (size_t i = 0; i < recipe.servers.size(); ++i) {
                const std::filesystem::path log = folder / ("server" + std::to_string(i) + ".log");
                const pid_t server = Spawn(group, folder.Path(), log, env, recipe.servers[i]);
                ASSERT_GT(server, 0);
                reaper.pids.push_back(server);
                servers.push_back(server);
                if (group == 0) group = server;
                ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("ready") != std::string::npos; },
                                    std::chrono::seconds(60)))
                    << ReadFile(log);
            }
            const pid_t viewer =
                Spawn(group, folder.Path(), folder / "viewer.err", env, {(BinFolder() / "KDX").string()});
            ASSERT_GT(viewer, 0);
            reaper.pids.push_back(viewer);
            int status = 0;
            ASSERT_TRUE(WaitFor(
                [&] {
                    return kdx::viewer::test::MainWindowPublished(folder.Path()) ||
                           ::waitpid(viewer, &status, WNOHANG) == viewer;
                },
                std::chrono::seconds(120)))
                << ReadFile(folder / "viewer.err");
            ASSERT_EQ(::kill(viewer, 0), 0) << "the viewer ended by itself\n" << ReadFile(folder / "viewer.err");
            // The start-up is over and both cameras are live: the viewer's
            // main thread waits for events once their pictures have been
            // streaming in for a while (datagrams or segments on the
            // namespace's loopback, counted from an earlier such wait).
            ASSERT_GE(NetCounter(recipe.protocol, recipe.counter), 0) << "no /proc/net/snmp";
            long long before = -1;
            ASSERT_TRUE(WaitFor(
                [&] {
                    if (!WaitsForEvents(viewer)) return false;
                    const long long now = NetCounter(recipe.protocol, recipe.counter);
                    if (before < 0) before = now;
                    return now - before >= 300;
                },
                std::chrono::seconds(120)))
                << "no live pictures\n" << ReadFile(folder / "viewer.err");
            ASSERT_EQ(ReadFile(settings).find("\"GammaR1\""), std::string::npos)
                << "the settings are saved at exit, not before";

            // The cameras go while they are live.
            for (const pid_t server : servers) {
                ASSERT_EQ(::kill(server, SIGKILL), 0);
                ASSERT_EQ(::waitpid(server, nullptr, 0), server);
            }
            const auto signalled = Clock::now();
            ASSERT_EQ(::kill(ending.toTheGroup ? -group : viewer, ending.signal), 0);
            const bool ended = AwaitExit(viewer, status, std::chrono::seconds(90));
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
            ASSERT_TRUE(ended) << "still running 90 s after the signal\n" << ReadFile(folder / "viewer.err");
            reaper.pids.clear();
            std::cout << "[ measured ] " << recipe.name << ", " << ending.name << ": ended " << took.count()
                      << " ms after the signal\n";
            EXPECT_LE(took, kExitBound + kMeasureTolerance) << ReadFile(folder / "viewer.err");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            // The viewer ended as File > Exit ends it: its settings and its
            // cameras' are saved.
            EXPECT_NE(ReadFile(settings).find("\"GammaR1\"=dword:0000000a"), std::string::npos)
                << ReadFile(settings) << ReadFile(folder / "viewer.err");
        }
    }
}

}  // namespace
