/*
 * Keeps the caption texts as atomic pointers to string literals. The English fill writes every
 * slot and the French one only the first 24, so French has to be set after English, and a later
 * English fill undoes it. Readers go through CaptionLabelText, which gives an empty text for a
 * slot not filled yet.
 */
#include "recording_container/caption_labels.h"

#include <array>

std::atomic<const char*> CaptionLabelTable[kCaptionLabelCount];

namespace {

// The English texts of the entries the library fills; the rest are empty.
constexpr std::array<const char*, 26> kEnglish = {
    "fps", "frame", "Start", "Center", "End", "Manual", "Random", "Random Reset",
    "Random Center", "Random Manual", "TwoStage none", "TwoStage 1/2", "TwoStage 1/4",
    "TwoStage 1/8", "frames", " default", "Total Frame", "Viewer No.%03d Information",
    "Red", "Green", "Blue", "Solid", "Dash", "Dot", "Partition", "Event",
};

// French texts of the first 24 entries, in Windows-1252.
constexpr std::array<const char*, kCaptionFrenchCount> kFrench = {
    "i/s", "image", "D\xE9" "but", "Milieu", "Fin", "Manuel", "Rafale", "Rafale Avec Reset",
    "Rafale Centre", "Rafale Manuel", "Double Vitesse none", "Double Vitesse 1/2",
    "Double Vitesse 1/4", "Double Vitesse 1/8", "images", " d\xE9" "faut", "Nombre Total d'Images",
    "Visualiseur No.%03d Information", "Rouge", "Vert", "Bleu", "Plein", "Tiret", "Point",
};

}  // namespace

void SetCaptionTextsEnglish() {
    for (int i = 0; i < kCaptionLabelCount; ++i)
        CaptionLabelTable[i].store(i < static_cast<int>(kEnglish.size()) ? kEnglish[i] : "",
                                   std::memory_order_relaxed);
}

void SetCaptionTextsFrench() {
    for (int i = 0; i < kCaptionFrenchCount; ++i)
        CaptionLabelTable[i].store(kFrench[i], std::memory_order_relaxed);
}

const char* CaptionLabelText(int index) {
    if (index < 0 || index >= kCaptionLabelCount) return "";
    // Relaxed order is enough because the literals never change and only the pointer has to arrive
    // whole. A reader during a language switch may see texts of both languages.
    const char* text = CaptionLabelTable[index].load(std::memory_order_relaxed);
    return text ? text : "";
}
