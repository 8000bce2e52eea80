// The device driver modules the camera-control library knows, and the
// process-wide table of loaded modules that every CCameraControl shares.
#pragma once

#include <array>

#include "driver_api/driver_proc.h"
#include "camera_control/zvclib_api.h"
#include "platform/module_loader.h"

namespace kdx::zvc {

// One module file and how the loader treats it.
struct ModuleRow {
    int interfaceType;
    const char* fileName;
    bool probed;             // DP_OPEN / DP_GET_DEVICE_COUNT asked when bound
    bool closeBeforeUnload;  // DP_CLOSE (device 0) before unloading after a failed explicit probe
    bool explicitSelection;  // may be chosen by InterfaceType
};

inline constexpr int kModuleCount = 10;

// The module rows, in InterfaceType order.
const std::array<ModuleRow, kModuleCount>& ModuleRows();

// The probed rows in the order auto-detection tries them.
const std::array<int, 8>& AutoDetectionOrder();

// Index of the row for an InterfaceType, or -1.
int ModuleRowIndex(int interfaceType);

// The state of one module in this process.
struct ModuleEntry {
    HMODULE handle = nullptr;  // null while not loaded
    int loadCount = 0;         // CCameraControl objects bound to it
    int opened = 0;            // DP_OPEN answered 1 in a probe; never cleared
};

// The process-wide table, one entry per row (exported, so programs that
// drive the library can reset the process state). Objects are made and destroyed
// on the user-interface thread, so the table has no lock.
ZVCLIB_API std::array<ModuleEntry, kModuleCount>& ModuleTable();

// Unloads every module still loaded and zeroes the load counts (library
// teardown). The opened flags stay.
ZVCLIB_API void FreeAllModules();

}  // namespace kdx::zvc
