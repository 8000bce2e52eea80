// The README's network recipes run as a user runs them: the shell text is
// read from README.md and given to sh -c in a folder laid out as the
// README's build/demo (../bin with kdx-simcam and KDX, ../../simulated), its
// output going to one file, the terminal. The shell starts the camera
// servers in the background with a trap that ends them when the shell ends,
// and the viewer in the foreground over the example's two cameras.
//
// While the cameras still answer, a logout's SIGTERM to the viewer and
// Ctrl+C (SIGINT to the terminal's whole process group) end the viewer as
// File > Exit does: the servers are ended afterwards by the trap's SIGTERM,
// and the cameras' settings are saved. With the servers killed first (as a
// crashed server ends), the viewer's end, by SIGTERM or by a closed
// terminal's SIGHUP to the group, still saves the settings, and the trap's
// kill of servers that are gone says nothing. In every case the terminal
// shows only what the README says to expect. Before, Ctrl+C ended the
// Ethernet servers at once and the viewer spent its exit waiting on cameras
// that were gone, and the Gigabit-Ethernet clean-up printed "kill: No such
// process" when its server had gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"
#include "viewer/shell/tests/live_viewer.h"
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

// The shell texts of the README's `scripts/netns-run sh -c '...'` recipes
// that contain `mark`, as the shell receives them.
std::vector<std::string> ReadmeRecipes(const std::string& mark) {
    const std::string readme = ReadFile(std::filesystem::path(KDX_SOURCE_DIR) / "README.md");
    const std::string opening = "scripts/netns-run sh -c '";
    std::vector<std::string> found;
    for (size_t at = readme.find(opening); at != std::string::npos; at = readme.find(opening, at)) {
        at += opening.size();
        const size_t close = readme.find('\'', at);
        if (close == std::string::npos) break;
        const std::string script = readme.substr(at, close - at);
        if (script.find(mark) != std::string::npos) found.push_back(script);
        at = close + 1;
    }
    return found;
}

// The processes of process group `group`, as (pid, name, state) read from
// /proc/<pid>/stat.
struct Member {
    pid_t pid;
    std::string name;
    char state;
};
std::vector<Member> MembersOf(pid_t group) {
    std::vector<Member> members;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = ReadFile(entry.path() / "stat");
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long parent = 0, processGroup = 0;
        if (rest >> state >> parent >> processGroup && processGroup == group)
            members.push_back({std::stoi(name), stat.substr(open + 1, close - open - 1), state});
    }
    return members;
}

std::vector<pid_t> ProgramsIn(pid_t group, const std::string& program) {
    std::vector<pid_t> pids;
    for (const Member& m : MembersOf(group))
        if (m.name == program && m.state != 'Z') pids.push_back(m.pid);
    return pids;
}

// Whether every program of the group has ended (a server the trap ended
// may wait, as a zombie, for the process that adopted it).
bool GroupEnded(pid_t group) {
    for (const Member& m : MembersOf(group))
        if (m.state != 'Z') return false;
    return true;
}

bool Gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

struct Recipe {
    const char* name;
    const char* mark;          // a text of its shell text and no other recipe's
    const char* cameraDevice;  // the registry's dword
    std::vector<const char*> serverLogs;
    // All the README says the terminal shows.
    const char* terminal;
    const char* protocol;  // what the live pictures come in
    const char* counter;
};

const Recipe kGigE{"GigabitEthernet", "gige.json", "000000a0", {"simcam.log"}, "", "Udp", "InDatagrams"};
const Recipe kEthernet{"Ethernet",
                       "--camera",
                       "00000010",
                       {"camera1.log", "camera2.log"},
                       "camera servers: camera 1 is [0-9]+, camera 2 is [0-9]+\n",
                       "Tcp",
                       "InSegs"};

struct Ending {
    const char* name;
    int signal;
    bool toTheGroup;  // every program of the terminal's foreground group
};

const Ending kLogout{"SIGTERMToTheViewer", SIGTERM, false};
const Ending kCtrlC{"CtrlC", SIGINT, true};
const Ending kClosedTerminal{"ClosedTerminal", SIGHUP, true};

struct RecipeCase {
    const Recipe* recipe;
    bool serversKilledFirst;
    Ending ending;
};

std::string CaseName(const RecipeCase& c) {
    return std::string(c.recipe->name) + (c.serversKilledFirst ? "_ServersKilledFirst_" : "_ServersRunning_") +
           c.ending.name;
}

void PrintTo(const RecipeCase& c, std::ostream* os) { *os << CaseName(c); }

class KdxRecipe : public ::testing::TestWithParam<RecipeCase> {};

TEST_P(KdxRecipe, EndingTheViewerEndsItsServersAndTheTerminalShowsOnlyWhatTheReadmeSays) {
    const RecipeCase& c = GetParam();
    const Recipe& recipe = *c.recipe;
    const std::vector<std::string> scripts = ReadmeRecipes(recipe.mark);
    ASSERT_EQ(scripts.size(), 1u) << "the README's recipe with " << recipe.mark;
    const std::string& script = scripts.front();

    // The README's folders: the recipe runs in build/demo, beside the
    // programs' folder and under the example hardware files' tree. The
    // viewer's standard error, which under test carries the offscreen
    // platform's notices and the message boxes answered in its place, goes
    // to a file of its own; the rest of the terminal is the recipe's.
    kdx::test::TempFolder folder("kdx-recipe");
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const std::filesystem::path demo = folder / "build" / "demo";
    const std::filesystem::path bin = folder / "build" / "bin";
    std::filesystem::create_directories(demo);
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(BinFolder() / "kdx-simcam", bin / "kdx-simcam");
    std::filesystem::create_symlink(std::filesystem::path(KDX_SOURCE_DIR) / "simulated", folder / "simulated");
    std::ofstream(bin / "KDX", std::ios::binary)
        << "#!/bin/sh\nexec '" << (BinFolder() / "KDX").string() << "' \"$@\" 2>> viewer.err\n";
    std::filesystem::permissions(bin / "KDX", std::filesystem::perms::owner_all);
    kdx::viewer::test::WriteNetworkViewerSettings(folder / "registry", demo, recipe.cameraDevice);
    const std::filesystem::path settings = folder / "registry" / "HKEY_CURRENT_USER.reg";
    const std::string dir = demo.string();
    const std::string terminal = (folder / "terminal").string();
    const std::string registry = (folder / "registry").string();
    const std::string runtime = folder.Path().string();
    auto logs = [&] {
        std::string text = "terminal:\n" + ReadFile(terminal);
        for (const char* log : recipe.serverLogs) text += std::string(log) + ":\n" + ReadFile(demo / log);
        return text + "viewer.err:\n" + ReadFile(demo / "viewer.err");
    };

    // The shell leads a process group of its own, as a terminal's job.
    const pid_t shell = ::fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        ::setpgid(0, 0);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int out = ::open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(126);
        ::close(out);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("KDX_ANSWER_MESSAGE_BOXES", "1", 1);
        ::setenv("KDX_REGISTRY_DIR", registry.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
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

    ASSERT_TRUE(
        WaitFor([&] { return kdx::viewer::test::MainWindowPublished(folder.Path()); }, std::chrono::seconds(90)))
        << logs();
    const std::vector<pid_t> viewer = ProgramsIn(shell, "KDX");
    ASSERT_EQ(viewer.size(), 1u);
    const std::vector<pid_t> servers = ProgramsIn(shell, "kdx-simcam");
    ASSERT_EQ(servers.size(), recipe.serverLogs.size()) << logs();
    // Both cameras are live: the viewer's main thread waits for events once
    // their pictures have been streaming in for a while (counted on the
    // namespace's loopback from an earlier such wait).
    ASSERT_GE(kdx::viewer::test::NetCounter(recipe.protocol, recipe.counter), 0) << "no /proc/net/snmp";
    long long before = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!kdx::viewer::test::WaitsForEvents(viewer.front())) return false;
            const long long now = kdx::viewer::test::NetCounter(recipe.protocol, recipe.counter);
            if (before < 0) before = now;
            return now - before >= 300;
        },
        std::chrono::seconds(90)))
        << "no live pictures\n" << logs();

    if (c.serversKilledFirst) {
        // The servers end as a crashed server does, and the shell has
        // collected them: their numbers name no process when the trap
        // sends its kill.
        for (const pid_t server : servers) ASSERT_EQ(::kill(server, SIGKILL), 0);
        ASSERT_TRUE(
            WaitFor([&] { return std::all_of(servers.begin(), servers.end(), Gone); }, std::chrono::seconds(60)))
            << "the shell has not collected its killed servers";
    }
    ASSERT_EQ(::kill(c.ending.toTheGroup ? -shell : viewer.front(), c.ending.signal), 0);

    ASSERT_TRUE(WaitFor(ended, std::chrono::seconds(90))) << "the recipe still runs\n" << logs();
    ASSERT_TRUE(WaitFor([&] { return GroupEnded(shell); }, std::chrono::seconds(60)))
        << "the trap left a server running\n" << logs();
    EXPECT_TRUE(std::regex_match(ReadFile(terminal), std::regex(recipe.terminal))) << logs();
    if (!c.serversKilledFirst) {
        for (const char* log : recipe.serverLogs) {
            const std::string text = ReadFile(demo / log);
            EXPECT_EQ(Count(text, "kdx-simcam: stopped by SIGTERM"), 1u)
                << "the trap ends the server, after the viewer\n" << logs();
            EXPECT_EQ(Count(text, "stopped by SIGINT"), 0u) << logs();
        }
    }
    // The viewer ended as File > Exit ends it: the cameras' settings are
    // saved.
    EXPECT_NE(ReadFile(settings).find("\"GammaR1\"=dword:0000000a"), std::string::npos) << logs();
}

INSTANTIATE_TEST_SUITE_P(Recipes, KdxRecipe,
                         ::testing::Values(RecipeCase{&kGigE, false, kLogout},
                                           RecipeCase{&kGigE, false, kCtrlC},
                                           RecipeCase{&kEthernet, false, kLogout},
                                           RecipeCase{&kEthernet, false, kCtrlC},
                                           RecipeCase{&kGigE, true, kLogout},
                                           RecipeCase{&kGigE, true, kClosedTerminal},
                                           RecipeCase{&kEthernet, true, kLogout},
                                           RecipeCase{&kEthernet, true, kClosedTerminal}),
                         [](const ::testing::TestParamInfo<RecipeCase>& info) { return CaseName(info.param); });

}  // namespace
