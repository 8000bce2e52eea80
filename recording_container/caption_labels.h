// The caption label table: the texts the burnt-in caption uses for units,
// labels and trigger-mode names. One process-wide table of 75 entries,
// filled in English by every recording's constructor and, for a French
// user locale, with its first 24 entries replaced by French texts
// (Windows-1252 bytes).
#pragma once

#include <atomic>

// Entries the caption reads.
enum CaptionLabel : int {
    kCaptionFps = 0,
    kCaptionFrame = 1,
    kCaptionStart = 2,
    kCaptionCenter = 3,
    kCaptionEnd = 4,
    kCaptionManual = 5,
    kCaptionRandom = 6,
    kCaptionRandomReset = 7,
    kCaptionRandomCenter = 8,
    kCaptionRandomManual = 9,
    kCaptionTwoStageNone = 10,
    kCaptionTwoStageHalf = 11,
    kCaptionTwoStageQuarter = 12,
    kCaptionTwoStageEighth = 13,
    // 14-23: further translated texts; 24 on: English only.
    kCaptionPartition = 24,
    kCaptionEvent = 25,
};

inline constexpr int kCaptionLabelCount = 75;
inline constexpr int kCaptionFrenchCount = 24;

// The table; each entry is a static text (never null once filled).
extern std::atomic<const char*> CaptionLabelTable[kCaptionLabelCount];

void SetCaptionTextsEnglish();
void SetCaptionTextsFrench();
// One entry ("" for an index outside the table).
const char* CaptionLabelText(int index);
