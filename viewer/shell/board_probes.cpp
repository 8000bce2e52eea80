#include "viewer/shell/board_probes.h"

#include "platform/module_loader.h"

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
    using OpenFn = int (*)();
    if (auto open = reinterpret_cast<OpenFn>(GetProcAddress(module, "DA781_Open_DASys"))) {
        present = open() == 0 ? 1 : 0;
    }
    FreeLibrary(module);
    return present;
}

}  // namespace kdx::viewer
