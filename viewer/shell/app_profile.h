// The application's profile: integer and text values in sections under one
// per-user key (HKEY_CURRENT_USER\Software\<company>\<application>). A
// section key is created when first used, by reads too. An integer is read
// only from a 4-byte REG_DWORD and a text only from REG_SZ; any other value
// counts as missing.
//
// The section keys stay open until Close (or the profile goes): the values
// written meanwhile are pending and reach the registry file together.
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
    // True when the value was set (pending until Close); false when the
    // section cannot be created or the value was refused.
    bool WriteInt(std::string_view section, std::string_view entry, int32_t value);
    bool WriteString(std::string_view section, std::string_view entry, std::string_view value);

    // The open section key (created when missing); not open when it cannot
    // be created.
    RegKey& Section(std::string_view section);

    // Closes every section key, writing what is pending. True when every
    // value written through the profile reached the registry file; false
    // when a write failed (a section that cannot be created for want of
    // room counts as such; one the registry refuses does not).
    bool Close();

private:
    bool Wrote(const RegKey& key, bool stored);

    std::string root_;
    std::map<std::string, RegKey> sections_;
    bool writeFailed_ = false;
};

}  // namespace kdx::viewer
