// caio bound at run time: the library loaded by name and its functions
// resolved by name. The library stays loaded while the object lives.
#pragma once

#include <type_traits>

#include "platform/module_loader.h"
#include "viewer/analog/caio_functions.h"

struct ContecLibrary {
#define KDX_CAIO_POINTER(name, signature) std::add_pointer_t<signature> name = nullptr;
    KDX_CAIO_FUNCTIONS(KDX_CAIO_POINTER)
#undef KDX_CAIO_POINTER

    ContecLibrary() = default;
    ~ContecLibrary() { Unload(); }
    ContecLibrary(const ContecLibrary&) = delete;
    ContecLibrary& operator=(const ContecLibrary&) = delete;

    // Loads "caio.dll"; false when it cannot be loaded.
    bool Load();
    // Resolves every function (missing ones stay null).
    void Resolve();
    void Unload();
    bool IsLoaded() const { return module_ != nullptr; }
    // Every function resolved.
    bool Complete() const;

private:
    HMODULE module_ = nullptr;
};
