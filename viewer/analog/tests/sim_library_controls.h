// A simulated board library's test controls, reached through the loader as
// the board reaches the library itself; the library stays loaded while the
// controls live.
#pragma once

#include "platform/module_loader.h"

class SimLibraryControls {
public:
    explicit SimLibraryControls(const char* library) : module(LoadLibraryA(library)) {}
    ~SimLibraryControls() {
        if (module) FreeLibrary(module);
    }
    SimLibraryControls(const SimLibraryControls&) = delete;
    SimLibraryControls& operator=(const SimLibraryControls&) = delete;

    template <class F>
    F Get(const char* name) const {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }

    HMODULE module;
};
