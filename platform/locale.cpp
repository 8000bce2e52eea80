/*
 * Matches the environment's locale name against a small table of French territories, which also
 * answers whether an id is French.
 */
#include "platform/locale.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

struct LocaleName {
    const char* name;  // language_TERRITORY
    LCID id;
};

constexpr LocaleName kFrench[] = {
    {"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132},
};

const char* ChosenLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return value;
    }
    return "";
}

}  // namespace

LCID GetUserDefaultLCID() {
    // "fr_CA.UTF-8", "fr_BE@euro": the part before the code set or modifier.
    std::string_view locale = ChosenLocale();
    // Without either mark, find_first_of gives npos and the whole name stays. The match is then
    // exact, so a bare "fr" falls through to English.
    locale = locale.substr(0, locale.find_first_of(".@"));
    for (const LocaleName& entry : kFrench) {
        if (locale == entry.name) return entry.id;
    }
    return kLocaleEnglishUs;
}

bool IsFrenchLocale(LCID lcid) {
    for (const LocaleName& entry : kFrench) {
        if (entry.id == lcid) return true;
    }
    return false;
}
