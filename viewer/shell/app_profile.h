// The application's profile: integer and text values in sections under one
// per-user key (HKEY_CURRENT_USER\Software\<company>\<application>). A
// section key is created when first used, by reads too. An integer is read
// only from a 4-byte REG_DWORD and a text only from REG_SZ; any other value
// counts as missing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kdx::viewer {

class AppProfile {
public:
    explicit AppProfile(std::string rootKey) : root_(std::move(rootKey)) {}

    int32_t GetInt(std::string_view section, std::string_view entry, int32_t defaultValue);
    std::string GetString(std::string_view section, std::string_view entry, std::string_view defaultValue);
    bool WriteInt(std::string_view section, std::string_view entry, int32_t value);
    bool WriteString(std::string_view section, std::string_view entry, std::string_view value);

    // The open section key (created when missing); not open when it cannot
    // be created.
    RegKey& Section(std::string_view section);

private:
    std::string root_;
    std::map<std::string, RegKey> sections_;
};

}  // namespace kdx::viewer
