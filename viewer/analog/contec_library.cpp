// Binding the CONTEC analog I/O library by name.
#include "viewer/analog/contec_library.h"

// One function list, KDX_CAIO_FUNCTIONS, is expanded three times here: to look up each pointer by
// its own name, to test that none is null, and to null them before the library goes.
void ContecLibrary::Resolve() {
#define KDX_CAIO_RESOLVE(name, signature) name = library_.Function<std::add_pointer_t<signature>>(#name);
    KDX_CAIO_FUNCTIONS(KDX_CAIO_RESOLVE)
#undef KDX_CAIO_RESOLVE
}

bool ContecLibrary::Complete() const {
    bool all = true;
#define KDX_CAIO_PRESENT(name, signature) all = all && name != nullptr;
    KDX_CAIO_FUNCTIONS(KDX_CAIO_PRESENT)
#undef KDX_CAIO_PRESENT
    return all;
}

void ContecLibrary::Unload() {
#define KDX_CAIO_CLEAR(name, signature) name = nullptr;
    KDX_CAIO_FUNCTIONS(KDX_CAIO_CLEAR)
#undef KDX_CAIO_CLEAR
    library_.Unload();
}
