#include "modules/pci_early/early_module.h"

#include "platform/held_flag.h"
#include "platform/module_state.h"

namespace early {

namespace {

// Made at load, freed by the unload hook: a process that exits with the
// module loaded runs that hook after its statics are gone.
constinit kdx::ModuleState<EarlyModule> g_module;

}  // namespace

EarlyModule& Module() { return g_module.Get(); }

void ReleaseModule() { g_module.Reset(); }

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
            kdx::TakeFlag(m.propertyLock);
            --m.propertyWaiting;
        }
        return;
    }
    kdx::TakeFlag(m.propertyLock);
}

PropertyLock::~PropertyLock() { Module().propertyLock = false; }

}  // namespace early
