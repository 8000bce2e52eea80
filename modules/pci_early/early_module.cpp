#include "modules/pci_early/early_module.h"

#include "platform/clock.h"

namespace early {

EarlyModule& Module() {
    static EarlyModule module;
    return module;
}

bool BoardReady(int b) {
    const EarlyModule& m = Module();
    return b >= 0 && b < kBoardsSetUp && b < m.boardCount && m.windows[b + 1] != 0 &&
           m.boards[b].HardWareType != -1 && !m.image.memory.empty();
}

PropertyLock::PropertyLock(bool propertyCall) {
    EarlyModule& m = Module();
    if (propertyCall) {
        if (m.propertyLock.exchange(true)) {
            ++m.propertyWaiting;
            while (m.propertyLock.exchange(true)) Sleep(1);
            --m.propertyWaiting;
        }
        return;
    }
    while (m.propertyLock.exchange(true)) Sleep(1);
}

PropertyLock::~PropertyLock() { Module().propertyLock = false; }

}  // namespace early
