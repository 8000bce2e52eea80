// A scripted camera module file: DriverProc and the load hooks hand over to
// the scripted camera library. Built once per module file name.
#include "driver_api/driver_proc.h"
#include "platform/module_hooks.h"
#include "scripted_camera_module.h"

#ifndef SCRIPTED_MODULE_NAME
#error "SCRIPTED_MODULE_NAME names the module file"
#endif

KDX_MODULE_ON_LOAD(OnLoad) { scripted::ModuleLoaded(SCRIPTED_MODULE_NAME); }
KDX_MODULE_ON_UNLOAD(OnUnload) { scripted::ModuleUnloaded(SCRIPTED_MODULE_NAME); }

KDX_DRIVER_EXPORT int DriverProc(int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    return scripted::ModuleDriverProc(SCRIPTED_MODULE_NAME, msg, device, a, b, c);
}
