#include "modules/pci_rho/access/rom_keeper.h"

#include "platform/top_level_windows.h"
#include "platform/window_messages.h"

namespace qlox_pci {

HWND FindRomKeeper(const char* title) { return FindWindowA(nullptr, title); }

int SendToRomKeeper(HWND window, int device, const void* frame, uint32_t bytes) {
    if (!window || !frame) return 0;
    // The tool gets the device number as the caller gave it (device 0 stays 0).
    const COPYDATASTRUCT data{static_cast<uintptr_t>(static_cast<uint32_t>(device)), bytes, frame};
    SendMessage(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return 1;
}

}  // namespace qlox_pci
