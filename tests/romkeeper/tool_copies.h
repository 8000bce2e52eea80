// What the EEPROM service tool's stand-in prints for each frame copy it is
// sent, and how a test points the tool's window search at its own folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kdx::test {

// "copy <device> <size> <hash>", the hash being FNV-1a of the copy's bytes.
inline std::string ToolCopyLine(unsigned long long device, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    char line[96];
    std::snprintf(line, sizeof line, "copy %llu %zu %08x", device, size, hash);
    return line;
}

// How many copies the tool printed in all.
inline size_t ToolCopyCount(const std::string& output) {
    size_t copies = 0;
    for (size_t at = output.find("copy "); at != std::string::npos; at = output.find("copy ", at + 1)) ++copies;
    return copies;
}

// Top-level windows are published in the runtime folder: while this lives,
// the tool's window is looked for among one test's windows only.
class ToolWindowFolder {
public:
    explicit ToolWindowFolder(const std::string& folder) { setenv("XDG_RUNTIME_DIR", folder.c_str(), 1); }
    ~ToolWindowFolder() { unsetenv("XDG_RUNTIME_DIR"); }
    ToolWindowFolder(const ToolWindowFolder&) = delete;
    ToolWindowFolder& operator=(const ToolWindowFolder&) = delete;
};

}  // namespace kdx::test
