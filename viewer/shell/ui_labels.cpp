/*
 * Keeps one changeable table of pointers to string literals, which the whole process shares
 * without a lock. Filling it resets every entry to English and then lays the shorter French list
 * over the start, so the order of the two steps matters.
 */
#include "viewer/shell/ui_labels.h"

#include "platform/locale.h"

namespace {

// Entries follow the order of UiLabelId. The text with %03d is a printf format that needs one int:
// 7 gives "Viewer No.007 Information". A translation has to keep that placeholder.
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

// Covers UI_FPS to UI_SAVE; UI_EVENT, with value 24, is the first entry without a French text.
constexpr int kFrenchCount = 24;
constexpr std::array<const char*, kFrenchCount> kFrench = {
    "i/s", "image", "images", " Par Défaut", "Début", "Milieu", "Fin", "Manuel", "Rafale",
    "Rafale Avec Reset", "Rafale Centre", "Rafale Manuel", "Double Vitesse", "Double Vitesse none",
    "Double Vitesse 1/2", "Double Vitesse 1/4", "Double Vitesse 1/8", "Nombre Total d'Image",
    "Information Séquence", "Information Séquence No.%03d", "Mémoire Info.", "Appliquer", "Annuler",
    "Sauver"};

}  // namespace

// Starts out in English, so a lookup before the table is filled still finds a text.
std::array<const char*, UI_LABEL_COUNT> UiLabelTable = kEnglish;

void SetUiLabelsEnglish() { UiLabelTable = kEnglish; }

void SetUiLabelsFrench() {
    for (int i = 0; i < kFrenchCount; ++i) UiLabelTable[static_cast<size_t>(i)] = kFrench[static_cast<size_t>(i)];
}

namespace kdx::viewer {

uint32_t KdxLocaleId() { return GetUserDefaultLCID(); }

void FillUiLabelTable(uint32_t lcid) {
    // The full reset also lets a later call switch from French back to English.
    SetUiLabelsEnglish();
    if (::IsFrenchLocale(lcid)) SetUiLabelsFrench();
}

}  // namespace kdx::viewer
