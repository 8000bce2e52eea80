// A plug-in for the module loader tests: counts its load and unload hooks
// and answers DriverProc with its variant number, so a test can tell which
// of two same-named files was loaded.
#include <string>

#include "driver_api/driver_proc.h"
#include "platform/module_hooks.h"
#include "platform/tests/module_loader/hook_counter.h"

#ifndef HOOK_MODULE_VARIANT
#define HOOK_MODULE_VARIANT 1
#endif

namespace {
// Internal state with a non-trivial type, to show it stays hidden.
std::string g_name = "hook module";
int Helper() { return static_cast<int>(g_name.size()) > 0 ? HOOK_MODULE_VARIANT : -1; }
}  // namespace

KDX_MODULE_ON_LOAD(OnLoad) { HookCounterLoaded(HOOK_MODULE_VARIANT); }
KDX_MODULE_ON_UNLOAD(OnUnload) { HookCounterUnloaded(HOOK_MODULE_VARIANT); }

// A function with external linkage that must not leave the module.
int HookModuleInternal() { return Helper(); }

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return HookModuleInternal();
}
