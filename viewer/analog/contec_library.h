// caio bound at run time: the library loaded by name and its functions
// resolved by name. The library stays loaded while the object lives.
#pragma once

#include <type_traits>

#include "viewer/analog/caio_functions.h"
#include "viewer/analog/runtime_library.h"

struct ContecLibrary {
#define KDX_CAIO_POINTER(name, signature) std::add_pointer_t<signature> name = nullptr;
    KDX_CAIO_FUNCTIONS(KDX_CAIO_POINTER)
#undef KDX_CAIO_POINTER

    // Loads "caio.dll"; false when it cannot be loaded.
    bool Load() { return library_.Load(); }
    // Resolves every function (missing ones stay null).
    void Resolve();
    void Unload();
    bool IsLoaded() const { return library_.IsLoaded(); }
    // Every function resolved.
    bool Complete() const;

private:
    RuntimeLibrary library_{"caio.dll"};
};
