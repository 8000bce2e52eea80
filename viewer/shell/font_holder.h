// CKDXFontHolder: a font description that keeps its LOGFONT, so that one
// property can be changed at a time. Each setter stores the new value and
// returns the old one; the window code makes its font from LogFont() again.
#pragma once

#include "platform/win_types.h"

class CKDXFontHolder {
public:
    // Height 16, width 0, weight 400, no italic, underline or strike-out,
    // default character set, precisions, quality and pitch 0, and the face.
    explicit CKDXFontHolder(const char* faceName);

    int SetHeight(int height);
    int SetWidth(int width);
    int SetWeight(int weight);
    BYTE SetItalic(BYTE italic);
    BYTE SetUnderline(BYTE underline);
    // Weight 700 or 400; true when the old weight was 500 or more.
    BOOL SetBold(BOOL bold);
    int GetWidth() const { return font_.lfWidth; }

    const LOGFONTA& LogFont() const { return font_; }
    // Counts the changes, so that a holder of a drawn font knows when to
    // make it again.
    unsigned Generation() const { return generation_; }

private:
    LOGFONTA font_{};
    unsigned generation_ = 0;
};
