// The user's locale in the system's numbering (a locale id), read from the
// environment the way the C library chooses the message language.
#pragma once

#include "platform/win_types.h"

#include "platform/platform_api.h"

KDX_PLATFORM_API_BEGIN

using LCID = DWORD;

constexpr LCID kLocaleEnglishUs = 1033;

// LC_ALL, else LC_MESSAGES, else LANG (the first one set and not empty):
// fr_FR 1036, fr_BE 2060, fr_CA 3084, fr_CH 4108, fr_LU 5132; any other
// locale, or none, 1033 (English, United States).
LCID GetUserDefaultLCID();

// True for the five French locale ids above.
bool IsFrenchLocale(LCID lcid);

KDX_PLATFORM_API_END
