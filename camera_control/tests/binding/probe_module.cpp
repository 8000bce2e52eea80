// A probe test module: answers DriverProc as the probe script says for this
// module's name and reports its load and unload hooks. Built once per module
// file name; PROBE_NO_ENTRY builds a variant without the entry point.
#include "driver_api/driver_proc.h"
#include "platform/module_hooks.h"
#include "probe_script.h"

#ifndef PROBE_MODULE_NAME
#error "PROBE_MODULE_NAME names the module file this build imitates"
#endif

KDX_MODULE_ON_LOAD(OnLoad) { probe::ModuleLoaded(PROBE_MODULE_NAME); }
KDX_MODULE_ON_UNLOAD(OnUnload) { probe::ModuleUnloaded(PROBE_MODULE_NAME); }

#ifndef PROBE_NO_ENTRY
KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return probe::DriverProc(PROBE_MODULE_NAME, msg, device, a, b, c);
}
#endif
