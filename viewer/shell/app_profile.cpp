/*
 * Serves profile reads and writes through registry keys that are opened once per section and kept
 * in a map. A failed write is remembered in a flag as well as returned, so Close can report on the
 * whole session by joining that flag with the result of closing each key.
 */
#include "viewer/shell/app_profile.h"

namespace kdx::viewer {

// A key that failed to open is kept too, so it is not tried again until Close empties the map.
// References stay valid while other sections are added.
RegKey& AppProfile::Section(std::string_view section) {
    std::string name(section);
    auto it = sections_.find(name);
    if (it == sections_.end())
        it = sections_.emplace(name, RegKey::Create(HKEY_CURRENT_USER, root_ + "\\" + name)).first;
    return it->second;
}

int32_t AppProfile::GetInt(std::string_view section, std::string_view entry, int32_t defaultValue) {
    RegKey& key = Section(section);
    if (!key) return defaultValue;
    auto value = key.GetDword(entry);
    return value ? static_cast<int32_t>(*value) : defaultValue;
}

std::string AppProfile::GetString(std::string_view section, std::string_view entry, std::string_view defaultValue) {
    RegKey& key = Section(section);
    if (!key || key.ValueType(entry) != REG_SZ) return std::string(defaultValue);
    auto value = key.GetString(entry);
    return value ? *value : std::string(defaultValue);
}

bool AppProfile::WriteInt(std::string_view section, std::string_view entry, int32_t value) {
    RegKey& key = Section(section);
    return Wrote(key, key && key.SetDword(entry, static_cast<uint32_t>(value)));
}

bool AppProfile::WriteString(std::string_view section, std::string_view entry, std::string_view value) {
    RegKey& key = Section(section);
    return Wrote(key, key && key.SetString(entry, value));
}

// Notes a write that failed for want of the file: a value the open key
// could not keep, or a section whose creation could not be written.
bool AppProfile::Wrote(const RegKey& key, bool stored) {
    if (!stored && (key || key.Status() == ERROR_CANTWRITE)) writeFailed_ = true;
    return stored;
}

bool AppProfile::Close() {
    bool written = !writeFailed_;
    // Close stands first so that every key is closed even after one has failed.
    for (auto& [name, key] : sections_) written = key.Close() && written;
    sections_.clear();
    writeFailed_ = false;
    return written;
}

}  // namespace kdx::viewer
