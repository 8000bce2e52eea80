// The README's Ethernet recipe run as a user runs it: a shell starts one
// kdx-simcam per camera in the background, with a trap that ends them when
// the shell ends, and the viewer in the foreground over both cameras. A
// logout's SIGTERM to the viewer and Ctrl+C (SIGINT to the terminal's whole
// process group) both end the viewer as File > Exit does, while its cameras
// still answer: the servers are ended afterwards by the trap's SIGTERM, and
// the settings of the cameras are saved. Before, Ctrl+C ended the servers
// at once, and the viewer spent its exit waiting on cameras that were gone.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/shell/tests/published_main_window.h"

namespace {

std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The recipe's shell, as the README gives it (the servers' output appended
// to one log, which the trap's end waits for).
std::string RecipeScript(const std::filesystem::path& bin) {
    const std::string simcam = (bin / "kdx-simcam").string();
    return simcam + " --camera 127.0.0.2,version=1,kind=20,color=true,moving_live=true >> servers.log & camera1=$!\n" +
           simcam + " --camera 127.0.0.3,version=1.1,kind=23,moving_live=true >> servers.log & camera2=$!\n" +
           "trap \"kill $camera1 $camera2 2>/dev/null; wait\" EXIT; trap exit INT TERM HUP\n"
           "until [ \"$(grep -cs ready servers.log)\" = 2 ]; do\n"
           "    kill -0 $camera1 $camera2 || exit 1; sleep 0.2; done\n" +
           (bin / "KDX").string() + " 2> viewer.err\n";
}

// The viewer's process: the one named KDX in the recipe's process group.
std::optional<pid_t> ViewerIn(pid_t group) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (::getpgid(pid) == group && ReadFile(entry.path() / "comm") == "KDX\n") return pid;
    }
    return std::nullopt;
}

struct EndingCase {
    const char* name;
    int signal;
    bool toTheGroup;  // Ctrl+C: every program of the terminal's foreground group
};

TEST(KdxRecipe, EndingSignalsEndTheViewerBeforeItsCameraServers) {
    const EndingCase cases[] = {
        {"SIGTERM to the viewer", SIGTERM, false},
        {"Ctrl+C: SIGINT to the process group", SIGINT, true},
    };
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        kdx::test::TempFolder folder("kdx-recipe");
        std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::create_directories(folder / "registry");
        std::ofstream(folder / "registry" / "HKEY_CURRENT_USER.reg", std::ios::binary)
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
               "\"CameraDevice\"=dword:00000010\n";
        std::ofstream(folder / "UseIpAddressList.dat", std::ios::binary)
            << "AutoDetectIpAddress\t-1\t3000\t7F000000\nUseIpAddressList\t2\n127. 000. 000. 002\n127. 000. 000. 003\n";
        const std::string script = RecipeScript(BinFolder());
        const std::string dir = folder.Path().string();
        const std::string registry = (folder / "registry").string();

        // The shell leads a process group of its own, as a terminal's job.
        const pid_t shell = ::fork();
        ASSERT_GE(shell, 0);
        if (shell == 0) {
            ::setpgid(0, 0);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("KDX_ANSWER_MESSAGE_BOXES", "1", 1);
            ::setenv("KDX_REGISTRY_DIR", registry.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            ::unsetenv("KDX_HARDWARE");
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(shell, shell);
        int status = 0;
        auto ended = [&] { return ::waitpid(shell, &status, WNOHANG) == shell; };
        struct Reaper {
            pid_t group;
            ~Reaper() {
                ::kill(-group, SIGKILL);
                ::waitpid(group, nullptr, 0);
            }
        } reaper{shell};

        ASSERT_TRUE(WaitFor([&] { return kdx::viewer::test::MainWindowPublished(folder.Path()); },
                            std::chrono::seconds(90)))
            << ReadFile(folder / "servers.log") << ReadFile(folder / "viewer.err");
        const std::optional<pid_t> viewer = ViewerIn(shell);
        ASSERT_TRUE(viewer);
        ASSERT_EQ(::kill(c.toTheGroup ? -shell : *viewer, c.signal), 0);

        ASSERT_TRUE(WaitFor(ended, std::chrono::seconds(90))) << "the recipe still runs";
        const std::string servers = ReadFile(folder / "servers.log");
        EXPECT_EQ(Count(servers, "kdx-simcam: stopped by SIGTERM"), 2u)
            << "the trap ends both servers, after the viewer\n" << servers;
        EXPECT_EQ(Count(servers, "stopped by SIGINT"), 0u) << servers;
        // The viewer ended as File > Exit ends it: the cameras' settings are
        // saved.
        EXPECT_NE(ReadFile(folder / "registry" / "HKEY_CURRENT_USER.reg").find("\"GammaR1\"=dword:0000000a"),
                  std::string::npos)
            << ReadFile(folder / "viewer.err");
    }
}

}  // namespace
