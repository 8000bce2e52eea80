// The module side of the scripted camera: what the scripted module files
// call. Not for tests.
#pragma once

#include <cstdint>

namespace scripted {

int ModuleDriverProc(const char* module, int msg, int device, intptr_t a, intptr_t b, intptr_t c);
void ModuleLoaded(const char* module);
void ModuleUnloaded(const char* module);

}  // namespace scripted
