// A board maker's library loaded by name at run time: the module handle,
// held while the object lives, and lookup of its functions by name.
#pragma once

#include <string>

#include "platform/module_loader.h"

class RuntimeLibrary {
public:
    explicit RuntimeLibrary(std::string name) : name_(std::move(name)) {}
    ~RuntimeLibrary() { Unload(); }
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;

    // Loads the library once; false when it cannot be loaded.
    bool Load() {
        if (!module_) module_ = LoadLibraryA(name_.c_str());
        return module_ != nullptr;
    }
    void Unload() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
    }
    bool IsLoaded() const { return module_ != nullptr; }
    template <class F>
    F Function(const char* name) const {
        return module_ ? reinterpret_cast<F>(GetProcAddress(module_, name)) : nullptr;
    }

private:
    std::string name_;
    HMODULE module_ = nullptr;
};
