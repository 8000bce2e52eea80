// Whether a viewer run with XDG_RUNTIME_DIR set to a test's folder has
// published its main window ("KDX") to the user's other programs, which it
// does once its start-up is over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace kdx::viewer::test {

// True once the window's entry is in the run's folder of windows: its name
// starts with the title's hash (FNV-1a of the lower-case title), as the
// window exchange names it.
inline bool MainWindowPublished(const std::filesystem::path& runtimeFolder) {
    uint32_t h = 2166136261u;
    for (const char c : std::string("kdx")) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08x-", h);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeFolder / "kdx-windows", ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

}  // namespace kdx::viewer::test
