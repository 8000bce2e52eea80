// What the application tests share: an environment of their own (registry,
// lock-file folder, hardware file, working directory) in a temporary
// folder, restored afterwards, and a way to let the event queue run until
// a condition holds.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QImage>

#include "platform/clock.h"
#include "tests/support/temp_folder.h"
#include "viewer/shell/tests/scoped_env.h"

namespace kdx::test {

// A temporary folder that is the registry, the lock-file folder and the
// working directory (the application directory) for the length of a test.
class AppEnvironment {
public:
    AppEnvironment()
        : folder_("kdx-app"),
          registry_("KDX_REGISTRY_DIR", (folder_ / "registry").string()),
          runtime_("XDG_RUNTIME_DIR", folder_.Path().string()),
          oldDirectory_(std::filesystem::current_path()) {
        std::filesystem::create_directories(folder_ / "registry");
        std::filesystem::current_path(folder_.Path());
    }
    ~AppEnvironment() { std::filesystem::current_path(oldDirectory_); }

    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

private:
    TempFolder folder_;
    ScopedEnv registry_;
    ScopedEnv runtime_;
    std::filesystem::path oldDirectory_;
};

// Handles events until `done` holds or `limit` of real time has passed;
// whether it held. The limit only keeps a broken run from hanging: a window
// that opens over a board's start-up can take many seconds under the
// run-time checks on a loaded machine.
inline bool ProcessEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop with virtual time moving (the simulated cameras'
// threads and the windows' timers go on) until `done` holds; whether it
// held. The real-time bound only keeps a broken run from hanging.
inline bool RunVirtualTimeUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        Clock::Instance().AdvanceMs(40);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
    }
    return false;
}

// Runs virtual time until the picture `shown` gives has changed `count`
// times (each picture compared with the one before it); whether it did.
inline bool RunVirtualTimeUntilPictureChanges(const std::function<QImage()>& shown, int count,
                                              std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    QImage last = shown();
    int changes = 0;
    return RunVirtualTimeUntil(
        [&] {
            const QImage now = shown();
            if (now != last) {
                ++changes;
                last = now;
            }
            return changes >= count;
        },
        limit);
}

}  // namespace kdx::test
