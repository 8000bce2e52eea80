/*
 * Reads the reported version from the environment at each call; unrecognised text counts as 9x,
 * major 4.
 */
#include "platform/os_version.h"

#include <cstdlib>
#include <cstring>

namespace kdx {

OsVersion GetOsVersion() {
    const char* v = std::getenv("KDX_WINDOWS_VERSION");
    if (v && std::strcmp(v, "nt4") == 0) return OsVersion{true, 4};
    if (v && std::strcmp(v, "nt5") == 0) return OsVersion{true, 5};
    return OsVersion{false, 4};
}

}  // namespace kdx
