// The library as an outside program uses it: loaded with dlopen, every
// function found by name. The function types come from the library's
// header (only as types: the program does not link the library).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "driver_api/driver_proc.h"
#include "vb_interface/zvc4vb.h"

namespace vbtest {

class LoadedZvc4VB {
public:
    LoadedZvc4VB() : handle_(dlopen(ZVC4VB_FILE, RTLD_NOW | RTLD_LOCAL)) {
        EXPECT_NE(handle_, nullptr) << dlerror();
    }
    ~LoadedZvc4VB() { Unload(); }
    LoadedZvc4VB(const LoadedZvc4VB&) = delete;
    LoadedZvc4VB& operator=(const LoadedZvc4VB&) = delete;

    void Unload() {
        if (handle_ != nullptr) dlclose(handle_);
        handle_ = nullptr;
    }
    bool Loaded() const { return handle_ != nullptr; }
    void* Handle() const { return handle_; }

    // The export of that name; a test fails when it is missing.
    template <class F>
    F* Fn(const char* name) const {
        void* p = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
        if (p == nullptr) ADD_FAILURE() << "no export " << name;
        return reinterpret_cast<F*>(p);
    }

private:
    void* handle_;
};

}  // namespace vbtest

// The export `name` of a LoadedZvc4VB, typed as the header declares it.
#define VB(lib, name) (lib).Fn<decltype(::name)>(#name)
