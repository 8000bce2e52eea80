// The viewer started as main() starts it, offscreen, over the README's
// network recipes' two cameras served by kdx-simcam in processes of their
// own (Gigabit Ethernet: one server for both; Ethernet: one per camera).
// Once both cameras show live, their servers are killed and the main
// window's close box is used: the viewer's end (the live pictures stopped,
// the windows gone, the cameras closed, the settings saved) is over within
// three seconds, and the settings file is written.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/ui_services.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bound on the viewer's end; the close and the end are timed on this
// thread with a steady clock, so nothing is added by the measurement.
constexpr auto kExitBound = std::chrono::milliseconds(3000);

int g_argc = 1;
char g_name[] = "KDX";
char* g_argv[] = {g_name, nullptr};

std::filesystem::path BinFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A camera server in a process of its own, its output in `log`; killed by
// its id at the end.
class Server {
public:
    Server(const std::filesystem::path& log, std::vector<std::string> argv) {
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const std::string output = log.string();
        std::cout.flush();
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (!std::freopen(output.c_str(), "w", stdout) || ::dup2(::fileno(stdout), 2) < 0) ::_exit(126);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Server() { Kill(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool Started() const { return pid_ > 0; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

struct Recipe {
    const char* name;
    int cameraDevice;
    std::vector<std::vector<std::string>> servers;
};

TEST(KdxAppExit, TheCloseBoxEndsTheViewerWithinThreeSecondsWhenItsCameraServersAreGone) {
    const std::string simcam = (BinFolder() / "kdx-simcam").string();
    const std::filesystem::path examples = std::filesystem::path(KDX_SOURCE_DIR) / "simulated/hardware/examples";
    const Recipe recipes[] = {
        {"Gigabit Ethernet", IT_GIGABIT_ETHERNET, {{simcam, "--hardware", (examples / "gige.json").string()}}},
        {"Ethernet",
         IT_ETHERNET,
         {{simcam, "--camera", "127.0.0.2,version=1,kind=20,color=true,moving_live=true"},
          {simcam, "--camera", "127.0.0.3,version=1.1,kind=23,moving_live=true"}}},
    };
    for (const Recipe& recipe : recipes) {
        SCOPED_TRACE(recipe.name);
        kdx::test::AppEnvironment env;
        const std::filesystem::path settings = env / "registry" / "HKEY_CURRENT_USER.reg";
        char device[16];
        std::snprintf(device, sizeof device, "%08x", recipe.cameraDevice);
        env.Write("registry/HKEY_CURRENT_USER.reg",
                  std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Talvern\\KDX\\General\\Default]\n"
                              "\"CameraDevice\"=dword:") +
                      device + "\n");
        env.Write("UseIpAddressList.dat",
                  "AutoDetectIpAddress\t-1\t3000\t7F000000\nUseIpAddressList\t2\n127. 000. 000. 002\n"
                  "127. 000. 000. 003\n");
        std::vector<std::unique_ptr<Server>> servers;
        for (size_t i = 0; i < recipe.servers.size(); ++i) {
            const std::filesystem::path log = env / ("server" + std::to_string(i) + ".log");
            servers.push_back(std::make_unique<Server>(log, recipe.servers[i]));
            ASSERT_TRUE(servers.back()->Started());
            ASSERT_TRUE(kdx::test::ProcessEventsUntil(
                [&] { return ReadFile(log).find("ready") != std::string::npos; }, std::chrono::seconds(60)))
                << ReadFile(log);
        }

        CKDXApp app(g_argc, g_argv);
        auto boxes = std::make_shared<kdx::viewer::ScriptedMessageBox>();
        app.SetMessageBoxes(boxes);
        ASSERT_TRUE(app.Start());
        ASSERT_EQ(app.GetCameraCount(), 2);
        CMainFrame* main = app.GetMainFrame();
        ASSERT_TRUE(kdx::test::ProcessEventsUntil([main] { return main->GetCameraFrame() != nullptr; },
                                                  std::chrono::seconds(60)));
        kdx::viewer::CKDXCameraFrame* frame = main->GetCameraFrame();
        auto* first = dynamic_cast<kdx::viewer::CKDXZoomView*>(frame->GetPane(0, 0));
        auto* second = dynamic_cast<kdx::viewer::CKDXZoomView*>(frame->GetPane(0, 1));
        ASSERT_TRUE(first && second);
        ASSERT_TRUE(kdx::test::ProcessEventsUntil(
            [&] { return !first->Image().isNull() && !second->Image().isNull(); }, std::chrono::seconds(60)))
            << "both cameras live";
        ASSERT_EQ(ReadFile(settings).find("\"GammaR1\""), std::string::npos)
            << "the settings are saved at exit, not before";

        for (auto& server : servers) server->Kill();
        const auto closed = Clock::now();
        EXPECT_TRUE(main->close());
        app.ExitInstance();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed);
        std::cout << "[ measured ] " << recipe.name << ": the close box ended the viewer in " << took.count()
                  << " ms\n";
        EXPECT_LE(took, kExitBound);
        EXPECT_EQ(app.GetCameraCount(), 0);
        EXPECT_NE(ReadFile(settings).find("\"GammaR1\"=dword:0000000a"), std::string::npos) << ReadFile(settings);
    }
}

}  // namespace
