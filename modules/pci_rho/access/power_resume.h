// The power-resume hook: when the machine resumes from suspend, the
// boards are set up again before the program sees the resume broadcast.
// Module start-up installs the hook procedure as a window-procedure hook
// of the loading thread; it sees each message sent to a window of that
// thread, and the module tells it how to re-initialise a board and how many
// boards are in use.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/power_broadcast.h"
#include "platform/win_types.h"
#include "platform/window_hooks.h"

namespace qlox_pci {

struct PowerResumeTarget {
    std::function<void(int board)> resumeBoard;
    std::function<int()> boardCount;
};

// Installs PowerResumeHookProc for the calling thread unless it is installed
// already, and sets what it re-initialises.
void InstallPowerResumeHook(PowerResumeTarget target);
// Removes the hook (if installed), forgets the target and frees what the
// hook kept; called from the module's unload hook, also while the process
// exits with the module loaded.
void RemovePowerResumeHook();
// Whether the hook is installed.
bool PowerResumeHookInstalled();

// The hook procedure: on a resume broadcast calls resumeBoard for boards
// 1 .. the board count in turn; always passes the call on and answers what
// the next hook answers.
LRESULT PowerResumeHookProc(int code, WPARAM wParam, LPARAM lParam);

}  // namespace qlox_pci
