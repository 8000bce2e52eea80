// Where the caption's letters come from: the font metrics the caption
// layout needs and the drawing of one text into the caption's 8-bit block.
// The library's own source rasterises DejaVu fonts with FreeType; tests
// use a source with fixed metrics.
#pragma once

#include <memory>
#include <string_view>

#include "platform/win_types.h"

struct CaptionFontMetrics {
    int height = 0;        // character height: ascent + descent, pixels
    int aveCharWidth = 0;  // advance of "x", pixels
    int ascent = 0;        // baseline below the top of a line
};

// An 8-bit block, rows top first, `stride` bytes apart.
struct CaptionBlockView {
    BYTE* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

class CaptionGlyphSource {
public:
    virtual ~CaptionGlyphSource() = default;
    virtual CaptionFontMetrics Metrics() const = 0;
    // Advance width of a text (Windows-1252 bytes) in pixels.
    virtual int TextWidth(std::string_view text) const = 0;
    // Draws a text with the top of its line at (x, y), in grey `level`,
    // blended by the letters' coverage, clipped to the rectangle
    // [left, right) x [top, bottom) and to the block.
    virtual void Draw(std::string_view text, int x, int y, BYTE level, int left, int top,
                      int right, int bottom, CaptionBlockView block) const = 0;
};

// The library's font source for a LOGFONT: DejaVu Sans (Sans Mono for
// fixed pitch, Bold from weight 600, Oblique when italic) from
// $KDX_FONT_DIR, else the system's DejaVu folder; a negative height is the
// character height in pixels, a positive one the cell height. Null when
// the font cannot be loaded.
std::unique_ptr<CaptionGlyphSource> MakeFontGlyphSource(const LOGFONTA& font);
