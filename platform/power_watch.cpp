/*
 * Carries the login manager's sleep signal to the windows from a thread of its own. Start
 * subscribes and launches Run, which processes bus messages and sleeps in poll; OnPrepareForSleep
 * is called from within that processing and delivers the notice. The delay lock is a descriptor
 * held in inhibitor_ while awake and closed once the suspend notice has been handled. An eventfd
 * wakes the thread when the watch is destroyed.
 */
#include "platform/power_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

#include <systemd/sd-bus.h>

#include "platform/power_broadcast.h"

namespace kdx {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

uint64_t MonotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace

// The bus connection lives on the watch's own thread from the first
// inhibitor on; the constructor only opens it and subscribes.
class SystemPowerWatch::Impl {
public:
    // Also cleans up after a Start that failed halfway. The thread must be joined first, since it
    // uses the bus and the inhibitor without a lock.
    ~Impl() {
        if (thread_.joinable()) {
            const uint64_t one = 1;
            (void)!::write(stopFd_, &one, sizeof one);
            thread_.join();
        }
        ReleaseInhibitor();
        if (stopFd_ >= 0) ::close(stopFd_);
        sd_bus_slot_unref(slot_);
        sd_bus_flush_close_unref(bus_);
    }

    bool Start() {
        if (sd_bus_open_system(&bus_) < 0) {
            bus_ = nullptr;
            return false;
        }
        if (sd_bus_match_signal(bus_, &slot_, kLogin, kLoginPath, kLoginManager, "PrepareForSleep",
                                &Impl::OnPrepareForSleep, this) < 0)
            return false;
        stopFd_ = ::eventfd(0, EFD_CLOEXEC);
        if (stopFd_ < 0) return false;
        // Started last, so every earlier failure returns with no thread to stop.
        thread_ = std::thread([this] { Run(); });
        return true;
    }

private:
    static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
        int sleeping = 0;
        if (sd_bus_message_read(message, "b", &sleeping) < 0) return 0;
        auto* impl = static_cast<Impl*>(self);
        if (sleeping) {
            DeliverPrepareForSleep(true);
            // The windows are done: the machine may sleep now.
            impl->ReleaseInhibitor();
        } else {
            // Taken before the windows hear of the wake-up, so a new sleep is already delayed
            // while they resume.
            impl->TakeInhibitor();
            DeliverPrepareForSleep(false);
        }
        return 0;
    }

    void TakeInhibitor() {
        if (inhibitor_ >= 0) return;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int fd = -1;
        // The copy must be made before the reply is unreferenced, which closes the original. The
        // minimum of 3 keeps the copy off the standard stream numbers. On failure inhibitor_ stays
        // -1 and the signal is still handled.
        if (sd_bus_call_method(bus_, kLogin, kLoginPath, kLoginManager, "Inhibit", &error, &reply, "ssss", "sleep",
                               "KDX", "Live display and recording stop before the system sleeps", "delay") >= 0 &&
            sd_bus_message_read(reply, "h", &fd) >= 0 && fd >= 0)
            inhibitor_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);  // the reply owns its descriptor
        sd_bus_message_unref(reply);
        sd_bus_error_free(&error);
    }

    void ReleaseInhibitor() {
        if (inhibitor_ >= 0) ::close(inhibitor_);
        // Marked as gone so that a second release cannot close a reused descriptor number.
        inhibitor_ = -1;
    }

    // Handles the bus until the watch stops; blocks in poll between messages.
    void Run() {
        TakeInhibitor();
        for (;;) {
            int r;
            // Drained before polling: messages the bus has already read into its queue would not
            // make the descriptor readable.
            while ((r = sd_bus_process(bus_, nullptr)) > 0) {
            }
            if (r < 0) return;  // the bus went away
            uint64_t until = 0;
            int timeoutMs = -1;
            if (sd_bus_get_timeout(bus_, &until) > 0 && until != UINT64_MAX) {
                const uint64_t now = MonotonicUs();
                // Rounded up so poll does not wake before the deadline: 1500 us gives 2 ms. The
                // cap of one minute only causes an extra turn of the loop.
                timeoutMs = until <= now ? 0 : static_cast<int>(std::min<uint64_t>((until - now + 999) / 1000, 60000));
            }
            pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                             {stopFd_, POLLIN, 0}};
            if (::poll(fds, 2, timeoutMs) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
        }
    }

    sd_bus* bus_ = nullptr;
    sd_bus_slot* slot_ = nullptr;
    int stopFd_ = -1;
    int inhibitor_ = -1;
    std::thread thread_;
};

SystemPowerWatch::SystemPowerWatch() : impl_(std::make_unique<Impl>()) {
    if (!impl_->Start()) impl_.reset();
}

SystemPowerWatch::~SystemPowerWatch() = default;

bool SystemPowerWatch::Watching() const { return impl_ != nullptr; }

}  // namespace kdx
