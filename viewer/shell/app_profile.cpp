#include "viewer/shell/app_profile.h"

namespace kdx::viewer {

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
    return key && key.SetDword(entry, static_cast<uint32_t>(value));
}

bool AppProfile::WriteString(std::string_view section, std::string_view entry, std::string_view value) {
    RegKey& key = Section(section);
    return key && key.SetString(entry, value);
}

}  // namespace kdx::viewer
