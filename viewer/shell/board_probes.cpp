#include "viewer/shell/board_probes.h"

#include "platform/module_loader.h"
#include "viewer/setup/da781_functions.h"

namespace kdx::viewer {

namespace {

bool Loads(const char* name) {
    HMODULE module = LoadLibraryA(name);
    if (!module) return false;
    FreeLibrary(module);
    return true;
}

}  // namespace

int32_t ProbeAnalogBoards() {
    int32_t bits = 0;
    if (Loads("caio.dll")) bits |= kGraphSourceContecBoard;
    if (Loads("fbiad.dll")) bits |= kGraphSourceInterfaceBoard;
    return bits;
}

int32_t ProbeDaBoard() {
    HMODULE module = LoadLibraryA("H781_2K.dll");
    if (!module) return 0;
    int32_t present = 0;
    // Called with the arguments the board expects; an open board is closed
    // again so that the piezo bar can open it.
    if (auto open = reinterpret_cast<DA781_Open_DASysFn>(GetProcAddress(module, "DA781_Open_DASys"))) {
        uint32_t fifoSize = 0;
        present = open(nullptr, 1, &fifoSize) == 0 ? 1 : 0;
        auto close = reinterpret_cast<DA781_Close_DASysFn>(GetProcAddress(module, "DA781_Close_DASys"));
        if (present && close) close();
    }
    FreeLibrary(module);
    return present;
}

}  // namespace kdx::viewer
