#include "viewer/shell/qt_font.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace kdx::viewer {

QFont FontFromLogFont(const LOGFONTA& font) {
    QFont qt(QString::fromLatin1(font.lfFaceName, static_cast<int>(strnlen(font.lfFaceName, LF_FACESIZE))));
    if (font.lfHeight != 0) qt.setPixelSize(std::abs(font.lfHeight));
    // Windows weights run 100..900 as Qt's do.
    if (font.lfWeight > 0) qt.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.lfWeight, 100, 900)));
    qt.setItalic(font.lfItalic != 0);
    qt.setUnderline(font.lfUnderline != 0);
    qt.setStrikeOut(font.lfStrikeOut != 0);
    return qt;
}

}  // namespace kdx::viewer
