// The module files of the device driver modules and the process-wide table
// of loaded modules.
#include "camera_control/camera/module_table.h"

namespace kdx::zvc {

// Two tables describe the driver modules: a constant one with each module's file and loader rules,
// and a changing one with what the process has loaded. They run in parallel, so the index from
// ModuleRowIndex picks the entry for the same module in both. Each table is a function-local
// static, built on first use and handed out by reference, so callers share one copy.
const std::array<ModuleRow, kModuleCount>& ModuleRows() {
    // interface type, file, probed, DP_CLOSE before unloading, explicit
    static const std::array<ModuleRow, kModuleCount> rows = {{
        {IT_IEEE1394, "Qlox1394.dll", true, true, true},
        {IT_PCI, "QloxPci.dll", true, false, true},
        {IT_PCI_D, "QloxPciD.dll", true, false, true},
        {IT_PCI_2, "QloxPci2.dll", true, false, true},
        {IT_ETHERNET, "QloxEth.dll", false, false, true},
        {IT_OPTICAL, "QloxOpt.dll", true, true, true},
        {IT_PCI_B, "QloxPciB.dll", true, false, true},
        {IT_AUX, "QloxAux.dll", true, false, false},
        {IT_PCI_C, "QloxPciC.dll", true, false, true},
        {IT_GIGABIT_ETHERNET, "QloxGEth.dll", false, false, true},
    }};
    return rows;
}

// Holds interface types, not row indices. The two Ethernet types are absent because their rows are
// not probed.
const std::array<int, 8>& AutoDetectionOrder() {
    static const std::array<int, 8> order = {
        IT_IEEE1394, IT_OPTICAL, IT_PCI, IT_PCI_2, IT_PCI_D, IT_AUX, IT_PCI_B, IT_PCI_C,
    };
    return order;
}

int ModuleRowIndex(int interfaceType) {
    const auto& rows = ModuleRows();
    for (int i = 0; i < kModuleCount; ++i) {
        if (rows[static_cast<size_t>(i)].interfaceType == interfaceType) return i;
    }
    return -1;
}

std::array<ModuleEntry, kModuleCount>& ModuleTable() {
    static std::array<ModuleEntry, kModuleCount> table{};
    return table;
}

// Frees each handle once, whatever its load count, and nulls it, so a second call does nothing.
void FreeAllModules() {
    for (ModuleEntry& entry : ModuleTable()) {
        if (entry.handle != nullptr) FreeLibrary(entry.handle);
        entry.handle = nullptr;
        entry.loadCount = 0;
    }
}

}  // namespace kdx::zvc
