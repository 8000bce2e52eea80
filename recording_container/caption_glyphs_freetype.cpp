// The caption's font source over FreeType and the DejaVu fonts. Texts are
// Windows-1252 bytes (the caption labels' French texts are), mapped to
// Unicode before the glyph lookup; anti-aliased coverage gives the levels
// between background and ink.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "recording_container/caption_glyphs.h"

namespace {

constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";

// Unicode of a Windows-1252 byte (0x80-0x9F differ from Latin-1).
char32_t FromWindows1252(unsigned char c) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Byte 0x80 picks entry 0, U+20AC. A byte outside this range, such as 0xE9, is already its own
    // Unicode value.
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
    return c;
}

// The DejaVu file a LOGFONT asks for.
std::string FontFileName(const LOGFONTA& font) {
    // The pitch sits in the two lowest bits. The higher bits hold the font family and must be
    // masked off before the compare.
    const bool mono = (font.lfPitchAndFamily & 0x3) == 1;  // fixed pitch
    const bool bold = font.lfWeight >= 600;
    const bool oblique = font.lfItalic != 0;
    std::string name = mono ? "DejaVuSansMono" : "DejaVuSans";
    if (bold && oblique) name += "-BoldOblique";
    else if (bold) name += "-Bold";
    else if (oblique) name += "-Oblique";
    return name + ".ttf";
}

// Owns one FreeType library and one face. TextWidth and Draw are const, yet each glyph they load
// overwrites the face's single glyph slot, so one source must not be used from two threads at
// once.
class FreeTypeGlyphSource final : public CaptionGlyphSource {
public:
    ~FreeTypeGlyphSource() override {
        // The face belongs to the library, so it goes first. The null tests cover an Open that
        // stopped half way.
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }

    // Call once, on a fresh object. On false, whatever was already opened stays in the members for
    // the destructor to release.
    bool Open(const LOGFONTA& font) {
        if (FT_Init_FreeType(&library_)) return false;
        const char* dir = std::getenv("KDX_FONT_DIR");
        const std::filesystem::path path =
            std::filesystem::path(dir && *dir ? dir : kSystemFontDir) / FontFileName(font);
        if (FT_New_Face(library_, path.c_str(), 0, &face_)) {
            face_ = nullptr;
            return false;
        }
        // Negative: the character height; positive: the cell height
        // (ascent + descent); 0: a default size.
        int32_t height = font.lfHeight;
        unsigned pixels = 16;
        if (height < 0) {
            // Widened to 64 bits first, because the smallest int32_t has no positive counterpart
            // in 32 bits.
            pixels = static_cast<unsigned>(-static_cast<int64_t>(height));
        } else if (height > 0) {
            const double cell = face_->ascender - face_->descender;
            // The descender is negative, so the subtraction above adds both parts. With 2000 units
            // per em, ascender 1900 and descender -500, the cell is 2400 units and a cell height
            // of 24 gives 24 * 2000 / 2400 = 20 pixels.
            pixels = cell > 0 ? static_cast<unsigned>(std::lround(height * face_->units_per_EM / cell))
                              : static_cast<unsigned>(height);
        }
        pixels = std::clamp(pixels, 1u, 1024u);
        if (FT_Set_Pixel_Sizes(face_, 0, pixels)) return false;
        // FreeType gives these in 1/64 pixel, and adding 63 rounds up so that no part of a line is
        // lost: 1190 (18.6 pixels) becomes 19.
        metrics_.ascent = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
        const int descent = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
        metrics_.height = metrics_.ascent + descent;
        // Must follow FT_Set_Pixel_Sizes, since the advance depends on the size set.
        metrics_.aveCharWidth = Advance('x');
        return true;
    }

    CaptionFontMetrics Metrics() const override { return metrics_; }

    int TextWidth(std::string_view text) const override {
        int width = 0;
        for (unsigned char c : text) width += Advance(c);
        return width;
    }

    void Draw(std::string_view text, int x, int y, BYTE level, int left, int top, int right,
              int bottom, CaptionBlockView block) const override {
        // After this the rectangle lies inside the block, so the tests on `by` and `bx` below are
        // enough to keep each write within it.
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, block.width);
        bottom = std::min(bottom, block.height);
        int pen = x;
        const int baseline = y + metrics_.ascent;
        for (unsigned char c : text) {
            if (pen >= right) break;
            // A character that does not load is left out and takes no width, as in Advance.
            if (FT_Load_Char(face_, FromWindows1252(c), FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot g = face_->glyph;
            const FT_Bitmap& bm = g->bitmap;
            // bitmap_left counts from the pen to the bitmap's first column, bitmap_top from the
            // baseline up to its first row. With the baseline at 20 and bitmap_top 12, drawing
            // starts in row 8.
            const int gx = pen + g->bitmap_left;
            const int gy = baseline - g->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int by = gy + static_cast<int>(r);
                if (by < top || by >= bottom) continue;
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                BYTE* row = block.pixels + static_cast<size_t>(by) * static_cast<size_t>(block.stride);
                for (unsigned col = 0; col < bm.width; ++col) {
                    const int bx = gx + static_cast<int>(col);
                    if (bx < left || bx >= right) continue;
                    const int coverage = src[col];
                    if (!coverage) continue;
                    const int old = row[bx];
                    // Moves the old grey towards `level` by coverage/255: old 63, level 255 and
                    // coverage 128 give 63 + 96 = 159. Full coverage gives exactly `level`, and
                    // the result stays between the two, so it fits a BYTE.
                    row[bx] = static_cast<BYTE>(old + (level - old) * coverage / 255);
                }
            }
            pen += static_cast<int>(g->advance.x >> 6);
        }
    }

private:
    int Advance(unsigned char c) const {
        if (FT_Load_Char(face_, FromWindows1252(c), FT_LOAD_DEFAULT)) return 0;
        // Adding 32, half a pixel, rounds to the nearest: 613/64 (9.6) becomes 10.
        return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    }

    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    CaptionFontMetrics metrics_;
};

}  // namespace

std::unique_ptr<CaptionGlyphSource> MakeFontGlyphSource(const LOGFONTA& font) {
    auto source = std::make_unique<FreeTypeGlyphSource>();
    if (!source->Open(font)) return nullptr;
    return source;
}
