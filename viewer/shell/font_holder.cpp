/*
 * Edits a LOGFONT in place: the setters share one helper that swaps a field and advances the
 * change count.
 */
#include "viewer/shell/font_holder.h"

#include <cstring>

CKDXFontHolder::CKDXFontHolder(const char* faceName) {
    font_.lfHeight = 16;
    font_.lfWeight = 400;
    // The zero-filled font_ keeps its last byte 0, so a longer name is cut but still terminated.
    if (faceName) std::strncpy(font_.lfFaceName, faceName, LF_FACESIZE - 1);
}

namespace {

template <class T>
T Exchange(T& field, T value, unsigned& generation) {
    T old = field;
    field = value;
    // Counts even when the value equals the old one.
    ++generation;
    return old;
}

}  // namespace

int CKDXFontHolder::SetHeight(int height) { return Exchange<LONG>(font_.lfHeight, height, generation_); }
int CKDXFontHolder::SetWidth(int width) { return Exchange<LONG>(font_.lfWidth, width, generation_); }
int CKDXFontHolder::SetWeight(int weight) { return Exchange<LONG>(font_.lfWeight, weight, generation_); }
BYTE CKDXFontHolder::SetItalic(BYTE italic) { return Exchange<BYTE>(font_.lfItalic, italic, generation_); }
BYTE CKDXFontHolder::SetUnderline(BYTE underline) { return Exchange<BYTE>(font_.lfUnderline, underline, generation_); }

BOOL CKDXFontHolder::SetBold(BOOL bold) {
    // On a new holder, SetBold(TRUE) stores 700 and returns FALSE, since 400 is below 500.
    return SetWeight(bold ? 700 : 400) >= 500 ? TRUE : FALSE;
}
