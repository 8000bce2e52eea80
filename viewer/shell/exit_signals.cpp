/*
 * Carries termination signals into the Qt event loop through a pipe: the handler writes a byte,
 * the notifier sees the read end become ready, and the callback runs as ordinary code outside the
 * handler.
 */
#include "viewer/shell/exit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace kdx::viewer {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// The write end for the handler: a signal handler can reach nothing but a
// process-wide value, and may do no more than write a byte.
volatile sig_atomic_t g_writeFd = -1;

void OnSignal(int) {
    // write may change errno under the interrupted code.
    const int saved = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

ExitSignals::ExitSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    // One instance at a time owns the signals; a second one, or a failed pipe, leaves the handlers
    // as they were. Non-blocking ends keep a full pipe from stalling the handler and let the drain
    // loop finish.
    if (g_writeFd >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    g_writeFd = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(readFd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char bytes[16];
        while (::read(readFd_, bytes, sizeof bytes) > 0) {
        }
        if (onSignal_) onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
    installed_ = true;
}

ExitSignals::~ExitSignals() {
    // Handlers go back before the pipe closes, so later signals do not reach a closed descriptor.
    if (installed_)
        for (size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    if (readFd_ >= 0) {
        const int writeFd = g_writeFd;
        g_writeFd = -1;
        ::close(writeFd);
        ::close(readFd_);
    }
}

}  // namespace kdx::viewer
