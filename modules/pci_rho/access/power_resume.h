// The power-resume hook: when the machine resumes from suspend, the
// boards are set up again before the program sees the resume broadcast.
// The hook procedure looks at each message sent to a window of the loading
// thread; the module tells it how to re-initialise a board and how many
// boards are in use.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/win_types.h"

namespace qlox_pci {

constexpr UINT WM_POWERBROADCAST = 0x218;
constexpr WPARAM PBT_APMRESUMESUSPEND = 7;
constexpr int HC_ACTION = 0;

// The record a window-procedure hook receives through lParam.
struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

struct PowerResumeTarget {
    std::function<void(int board)> resumeBoard;
    std::function<int()> boardCount;
};

// Sets (or, with an empty target, clears) what the hook re-initialises.
void SetPowerResumeTarget(PowerResumeTarget target);

// The hook procedure: on a resume broadcast calls resumeBoard for boards
// 1 .. the board count in turn; always passes the call on (the next hook's
// answer; there is none here, so 0).
LRESULT PowerResumeHookProc(int code, WPARAM wParam, LPARAM lParam);

}  // namespace qlox_pci
