// The numbered picture files of a recording saved as an image sequence, as
// its .cih header names them: "<title><number>.<extension>", the number as
// "%06d" writes it, counted up from the header's first number with 0
// skipped after -1.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "camera_control/files/cih.h"

// Frames from the header's start frame to its correct trigger (key) frame.
// Both count from 1 at the trigger unless the save counted from 0, which a
// 0 in either shows; the one-based shift is taken out of the count.
inline int64_t CihStartToKeyFrames(const CAMERAINFOHEADER& h) {
    const int64_t start = h.startFrame;
    const int64_t key = h.correctTriggerFrame;
    int64_t d = key - start;
    if (start != 0 && key != 0) d += (start >= 1 ? 1 : 0) - (key >= 1 ? 1 : 0);
    return d;
}

// The extension (without the dot) of the header's picture files; null for
// an AVI and for a format that names no pictures.
inline const char* CihPictureExtension(const CAMERAINFOHEADER& h) {
    switch (h.fileFormat) {
        case CIH_FORMAT_BMP: return "bmp";
        case CIH_FORMAT_TIFF: return "tif";
        case CIH_FORMAT_JPEG: return "jpg";
        case CIH_FORMAT_RAW: return "raw";
        case CIH_FORMAT_PNM: return h.colorBit == 1 ? "pbm" : h.colorBit == 8 ? "pgm" : "ppm";
        case CIH_FORMAT_RAWW: return "raww";
        case CIH_FORMAT_PNG: return "png";
        case CIH_FORMAT_QTIF: return "qtif";
        default: return nullptr;
    }
}

// The number the header's first picture file carries; false when the
// header gives no usable numbering.
inline bool CihFirstPictureNumber(const CAMERAINFOHEADER& h, int* first) {
    const int start = h.startFrame;
    const int step = h.saveStep;
    if (step < 1) return false;  // no numbering divides by such a step
    if (!h.saveFileNamesDisplayed) {
        *first = 1;
        return true;
    }
    const int adjust = h.adjustTriggerPoint;
    if (adjust == 2) return false;
    int64_t n;
    if (adjust != 1) {
        // Rounded away from zero when inexact.
        n = start / step;
        if (start % step) n += start < 0 ? -1 : 1;
    } else {
        // Counted from the key frame as the save named the files:
        // ..., -2, -1, 1, 2, ... save steps away from it.
        const int64_t d = -CihStartToKeyFrames(h);
        const int64_t q = d / step;
        n = d > 0 ? q + 1 : d == 0 ? 1 : (d % step ? q - 1 : q);
    }
    if (n < INT_MIN + 1 || n > INT_MAX - int64_t{h.totalFrame < 0 ? 0 : h.totalFrame}) return false;
    *first = n == 0 && adjust == 1 ? 1 : static_cast<int>(n);
    return true;
}

// Index in the sequence of the picture numbered `number`, when the
// pictures are numbered from `first` on with 0 skipped after -1; -1 when
// no picture carries that number.
inline int64_t PictureIndexOfNumber(int64_t number, int first) {
    if (number < first) return -1;
    if (first < 0 && number == 0) return -1;
    return number - first - (first < 0 && number > 0 ? 1 : 0);
}

// The number of the file `name` when it is `prefix`, a number as "%06d"
// writes an int, and `suffix`; false for any other name.
inline bool PictureNumberOf(std::string_view name, std::string_view prefix, std::string_view suffix,
                            int64_t* number) {
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return false;
    const std::string digits(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    // "%06d" of an int takes at most 11 characters ("-2147483648").
    if (digits.size() > 11) return false;
    char* stop = nullptr;
    const long long n = std::strtoll(digits.c_str(), &stop, 10);
    if (*stop != '\0' || n < INT_MIN || n > INT_MAX) return false;
    char canonical[24];
    std::snprintf(canonical, sizeof canonical, "%06lld", n);
    if (digits != canonical) return false;
    *number = n;
    return true;
}
