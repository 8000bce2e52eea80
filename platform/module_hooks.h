// Load and unload hooks of a plug-in module: the process attach and detach
// of a Windows module. The dynamic loader runs a module's load hooks each
// time the module is mapped into the process and its unload hooks each time
// it is unmapped. Modules are built with hidden visibility and
// -fno-gnu-unique (kdx_add_driver_module), so the last FreeLibrary really
// unmaps them and a later LoadLibraryA runs the load hooks again.
//
// Usage, at file scope in one source of the module:
//
//     KDX_MODULE_ON_LOAD(OpenAllCameras)   { ... }
//     KDX_MODULE_ON_UNLOAD(SaveAllCameras) { ... }
//
// The hook names are local to the file and are not exported.
#pragma once

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

#define KDX_MODULE_ON_LOAD(name) \
    __attribute__((constructor)) static void name()

#define KDX_MODULE_ON_UNLOAD(name) \
    __attribute__((destructor)) static void name()

// A module whose load hook can fail exports this function (extern "C",
// default visibility); LoadLibraryA calls it after the load hooks have run
// and, when it answers 0, unloads the module again (running its unload
// hooks) and fails.
#define KDX_MODULE_ATTACH_RESULT "KdxModuleAttachResult"

KDX_PLATFORM_API_END
