// The login manager's sleep signal reaches the process's top-level windows:
// a message bus of the test's own (dbus-daemon) carries it from a stand-in
// login manager that hands out sleep-delay locks as pipes, so the test sees
// when the watch gives its lock back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "platform/power_broadcast.h"
#include "platform/power_watch.h"
#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// A message bus daemon of the test's own, stopped with the object.
class PrivateBus {
public:
    PrivateBus() {
        const std::string config = (folder_ / "bus.conf").string();
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <listen>unix:path="
                              << (folder_ / "bus").string()
                              << "</listen>\n"
                                 "  <auth>EXTERNAL</auth>\n"
                                 "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        daemon_ = std::make_unique<kdx::test::ChildProgram>(
            kDaemon, std::vector<std::string>{"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        // The daemon prints its address once it listens.
        address_ = daemon_->NextLine();
    }
    const std::string& Address() const { return address_; }

private:
    kdx::test::TempFolder folder_{"bus"};
    std::unique_ptr<kdx::test::ChildProgram> daemon_;
    std::string address_;
};

// The login manager as far as the watch uses it: the name, Inhibit (a
// pipe's write end as the lock), and the PrepareForSleep signal. Served
// on the test's thread whenever it waits for the watch's calls.
class FakeLoginManager {
public:
    explicit FakeLoginManager(const std::string& address) {
        if (sd_bus_new(&bus_) < 0) return;
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("Inhibit", "ssss", "h", &FakeLoginManager::Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
            SD_BUS_VTABLE_END};
        ready_ = sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                          vtable, this) >= 0 &&
                 sd_bus_request_name(bus_, "org.freedesktop.login1", 0) >= 0;
    }
    ~FakeLoginManager() {
        for (int fd : locks_) close(fd);
        sd_bus_flush_close_unref(bus_);
    }
    bool Ready() const { return ready_; }

    // Handles the bus until `count` locks were asked for.
    bool ServeUntilLocks(size_t count) {
        while (locks_.size() < count) {
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0) return false;
            if (r == 0 && sd_bus_wait(bus_, 10'000'000) < 0) return false;  // 10 s without a call: failed
        }
        return true;
    }
    void Emit(bool sleeping) {
        sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                           "b", sleeping ? 1 : 0);
        sd_bus_flush(bus_);
    }
    // Whether lock n (from 0) has been given back, waiting up to timeoutMs.
    bool Released(size_t n, int timeoutMs) const {
        pollfd p{locks_.at(n), POLLIN, 0};
        return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLHUP);
    }

private:
    static int Inhibit(sd_bus_message* call, void* self, sd_bus_error*) {
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
        auto* fake = static_cast<FakeLoginManager*>(self);
        fake->requests_.push_back(std::string(what) + " " + mode);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return -errno;
        fake->locks_.push_back(fds[0]);
        const int r = sd_bus_reply_method_return(call, "h", fds[1]);  // the bus sends a copy
        close(fds[1]);
        return r;
    }

    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::vector<int> locks_;

public:
    std::vector<std::string> requests_;
};

// A top-level window that records the power notices it gets and whether
// the sleep lock was still held when the suspend notice came.
struct PowerWindow {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<WPARAM> events;
    bool lockHeldAtSuspend = false;
};

TEST(SystemPowerWatch, PrepareForSleepOnTheSystemBusReachesTheWindowsUnderASleepLock) {
    if (access(kDaemon, X_OK) != 0) GTEST_SKIP() << "no message bus daemon on this machine";
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.Address().c_str(), 1);
    FakeLoginManager login(bus.Address());
    ASSERT_TRUE(login.Ready());

    PowerWindow seen;
    auto sink = std::make_shared<kdx::RecordingMessageSink>();
    sink->SetSendHandler([&](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg != WM_POWERBROADCAST) return 0;
        std::lock_guard<std::mutex> lock(seen.mutex);
        if (wParam == PBT_APMSUSPEND) seen.lockHeldAtSuspend = !login.Released(0, 0);
        seen.events.push_back(wParam);
        seen.changed.notify_all();
        return 1;
    });
    kdx::WindowBinding window(sink);
    kdx::TopLevelWindow top(window.Hwnd(), "KDX");
    {
        kdx::SystemPowerWatch watch;
        ASSERT_TRUE(watch.Watching());
        ASSERT_TRUE(login.ServeUntilLocks(1));
        EXPECT_EQ(login.requests_, std::vector<std::string>{"sleep delay"});

        login.Emit(true);
        // The lock goes back once the window has handled the suspend.
        EXPECT_TRUE(login.Released(0, 10000));
        {
            std::lock_guard<std::mutex> lock(seen.mutex);
            EXPECT_EQ(seen.events, std::vector<WPARAM>{PBT_APMSUSPEND});
            EXPECT_TRUE(seen.lockHeldAtSuspend);
        }
        // On waking up the watch takes a new lock, then tells the windows.
        login.Emit(false);
        ASSERT_TRUE(login.ServeUntilLocks(2));
        std::unique_lock<std::mutex> lock(seen.mutex);
        EXPECT_TRUE(seen.changed.wait_for(lock, std::chrono::seconds(10), [&] { return seen.events.size() == 2; }));
        EXPECT_EQ(seen.events, (std::vector<WPARAM>{PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}));
    }
    // The watch gives its lock back when it ends.
    EXPECT_TRUE(login.Released(1, 10000));
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(SystemPowerWatch, WithoutASystemBusNothingIsWatched) {
    kdx::test::TempFolder folder("nobus");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (folder / "none").string()).c_str(), 1);
    kdx::SystemPowerWatch watch;
    EXPECT_FALSE(watch.Watching());
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
