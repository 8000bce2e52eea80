#include "viewer/shell/ui_labels.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::array<const char*, UI_LABEL_COUNT> kEnglish = {
    "fps", "frame", "frames", " default", "Start", "Center", "End", "Manual", "Random", "Random Reset",
    "Random Center", "Random Manual", "TwoStage", "TwoStage none", "TwoStage 1/2", "TwoStage 1/4",
    "TwoStage 1/8", "Total Frame", "Viewer Infomation", "Viewer No.%03d Information", "Memory Info.", "Apply",
    "Cancel", "Save", "Event", "Partition", "IRIG", "Supported", "Analog A", "Analog B", "Analog C",
    "Analog D", "Digital", "Select", "index", "On", "Off", "Device", "Channel", "Line Style", "Sloap",
    "Intercept", "Y-Unit", "Y-Current", "Y-Min", "Y-Max", "T-Min", "T-Max", "Camera", "File", "Color",
    "Width", "Style", "Red", "Blue", "Green", "Cyan", "Magenta", "Parple", "Yellow", "Dark Red",
    "Dark Green", "Black", "More Color", "SOLID", "DASH", "DOT", "DASH-DOT", "DASH-DOUBLE-DOT", "sec",
    "msec", "micro_sec", "Window No.", "Graph", "Setup"};

constexpr int kFrenchCount = 24;
constexpr std::array<const char*, kFrenchCount> kFrench = {
    "i/s", "image", "images", " Par Défaut", "Début", "Milieu", "Fin", "Manuel", "Rafale",
    "Rafale Avec Reset", "Rafale Centre", "Rafale Manuel", "Double Vitesse", "Double Vitesse none",
    "Double Vitesse 1/2", "Double Vitesse 1/4", "Double Vitesse 1/8", "Nombre Total d'Image",
    "Information Séquence", "Information Séquence No.%03d", "Mémoire Info.", "Appliquer", "Annuler",
    "Sauver"};

}  // namespace

std::array<const char*, UI_LABEL_COUNT> UiLabelTable = kEnglish;

void SetUiLabelsEnglish() { UiLabelTable = kEnglish; }

void SetUiLabelsFrench() {
    for (int i = 0; i < kFrenchCount; ++i) UiLabelTable[static_cast<size_t>(i)] = kFrench[static_cast<size_t>(i)];
}

namespace kdx::viewer {

uint32_t LocaleIdFromName(const char* name) {
    if (!name) return 1033;
    // "language_TERRITORY" before any ".codeset" or "@modifier".
    std::string locale(name, std::strcspn(name, ".@"));
    static const struct {
        const char* name;
        uint32_t lcid;
    } kFrenchLocales[] = {{"fr_FR", 1036}, {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_LU", 5132}};
    for (const auto& french : kFrenchLocales)
        if (locale == french.name) return french.lcid;
    return 1033;
}

uint32_t KdxLocaleId() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return LocaleIdFromName(value);
    }
    return 1033;
}

bool IsFrenchLocale(uint32_t lcid) {
    return lcid == 1036 || lcid == 2060 || lcid == 3084 || lcid == 4108 || lcid == 5132;
}

void FillUiLabelTable(uint32_t lcid) {
    SetUiLabelsEnglish();
    if (IsFrenchLocale(lcid)) SetUiLabelsFrench();
}

}  // namespace kdx::viewer
