// The signals that end a desktop session's programs (SIGTERM at logout,
// SIGHUP when the terminal goes, SIGINT for Ctrl+C), turned into a call on
// the user-interface thread, so the viewer ends as File > Exit ends it and
// keeps its settings. The handlers are ours while the object lives; the
// earlier ones come back when it goes.
#pragma once

#include <signal.h>

#include <array>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace kdx::viewer {

class ExitSignals {
public:
    explicit ExitSignals(std::function<void()> onSignal);
    ~ExitSignals();
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

private:
    std::function<void()> onSignal_;
    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, 3> previous_{};
    bool installed_ = false;
};

}  // namespace kdx::viewer
