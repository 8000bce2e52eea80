#include "modules/pci_rho/access/power_resume.h"

#include <mutex>

namespace qlox_pci {

namespace {

std::mutex g_mutex;
PowerResumeTarget g_target;

}  // namespace

void SetPowerResumeTarget(PowerResumeTarget target) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_target = std::move(target);
}

LRESULT PowerResumeHookProc(int code, WPARAM, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= HC_ACTION && call && call->message == WM_POWERBROADCAST && call->wParam == PBT_APMRESUMESUSPEND) {
        PowerResumeTarget target;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            target = g_target;
        }
        if (target.resumeBoard && target.boardCount) {
            const int count = target.boardCount();
            for (int board = 1; board <= count; ++board) target.resumeBoard(board);
        }
    }
    return 0;  // CallNextHookEx: no further hook
}

}  // namespace qlox_pci
