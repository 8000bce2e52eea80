// The system's sleep notices for the process's windows: the login
// manager's PrepareForSleep signal on the system message bus, delivered as
// WM_POWERBROADCAST (power_broadcast.h). While it watches, the watch holds
// a sleep-delay lock of the login manager, so the machine waits until the
// windows have handled the suspend notice (and at most the login manager's
// own delay limit); the lock is given back once they have and taken again
// after the wake-up.
//
// The watch is optional: without a system bus (or without the login
// manager on it) it does nothing, and the program runs as before.
#pragma once

#include <memory>

namespace kdx {

class SystemPowerWatch {
public:
    // Starts watching when a system bus can be reached.
    SystemPowerWatch();
    ~SystemPowerWatch();
    SystemPowerWatch(const SystemPowerWatch&) = delete;
    SystemPowerWatch& operator=(const SystemPowerWatch&) = delete;

    // Whether the signal is subscribed.
    bool Watching() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kdx
