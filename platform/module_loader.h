// Loading plug-in modules by file name, as the camera code loads its device
// driver modules: LoadLibraryA / GetProcAddress / FreeLibrary over the
// dynamic loader.
//
// A Windows-style name ("Qlox1394.dll", or "Qlox1394" with no extension)
// names the shared object "Qlox1394.so". A bare name is looked for, in this
// order, in each folder of $KDX_MODULE_PATH (colon-separated), in the folder
// of the running program, and in the folder of the library that calls
// LoadLibraryA; within a folder an exact match is preferred, else the name is
// matched without regard to case, as on Windows. A name with a '/' is loaded
// from that path as it stands (after the extension mapping).
// $KDX_MODULE_PATH_ONLY set (and not "0") limits the search to
// $KDX_MODULE_PATH, so a test can make sure a module is absent even when the
// program's folder holds a real one.
//
// Loading the same module twice gives the same handle and counts up; each
// FreeLibrary counts down, and the last one unloads the module, running its
// unload hooks (module_hooks.h).
#pragma once

#include <string>

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

struct KdxModule;                 // opaque
using HMODULE = KdxModule*;
using FARPROC = void (*)();

// Loads a module (RTLD_NOW | RTLD_LOCAL); null when no file is found or the
// file cannot be loaded (the reason is kept for KdxModuleLoadError).
HMODULE LoadLibraryA(const char* name);

// Address of an exported function, or null.
FARPROC GetProcAddress(HMODULE module, const char* name);

// Gives back one load of the module. FALSE for a null handle or when the
// loader refuses.
BOOL FreeLibrary(HMODULE module);

namespace kdx {

// The shared-object file name a Windows module name stands for
// ("Qlox1394.dll" -> "Qlox1394.so", "Qlox1394" -> "Qlox1394.so").
std::string ModuleFileName(const std::string& name);

// The reason the last LoadLibraryA on this thread failed (empty after a
// success).
std::string ModuleLoadError();

}  // namespace kdx

KDX_PLATFORM_API_END
