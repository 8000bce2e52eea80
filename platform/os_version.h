// The version of the operating system the modules run on, as the version
// query reports it: the Windows 9x family or the NT family with its major
// version. Board modules choose their driver by it. This machine reports
// the family named by $KDX_WINDOWS_VERSION ("9x", "nt4" or "nt5"; 9x when
// unset), so each driver path can be taken.
#pragma once

#include <cstdint>

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

namespace kdx {

struct OsVersion {
    bool ntFamily = false;
    uint32_t major = 4;
};

OsVersion GetOsVersion();

}  // namespace kdx

KDX_PLATFORM_API_END
