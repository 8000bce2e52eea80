/*
 * Draws caption text and a small logo as grey levels into a byte block, then combines such a block
 * with a picture into a larger output. Text and logo both consist of a shadow with brighter
 * lettering drawn over it. The merge turns levels above 200 into white and lower ones into black
 * or, when overlaying, leaves the picture visible at levels up to 10. The logo's levels fit these
 * limits: its ground of 0 and 4 vanishes in an overlay, its shadow of 132 turns black and its
 * lettering of 252 white.
 */
#include "recording_container/caption_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

void DrawCaptionTextAt(const CaptionGlyphSource& glyphs, CaptionBlockView block,
                       std::string_view text, int x, int y, int shadowX, int shadowY, int right,
                       int bottom, bool ellipsis) {
    std::string shown(text);
    // Characters are dropped from the end until the rest fits together with the dots. If nothing
    // fits, the three dots remain, even when they are wider than the space.
    if (ellipsis && glyphs.TextWidth(shown) > right - x) {
        // The longest start of the text that fits with the ellipsis.
        size_t keep = shown.size();
        while (keep > 0 && glyphs.TextWidth(shown.substr(0, keep) + "...") > right - x) --keep;
        shown = shown.substr(0, keep) + "...";
    }
    // The shadow has to be drawn first so that the lettering covers it where the two overlap.
    glyphs.Draw(shown, shadowX, shadowY, kCaptionShadowLevel, shadowX, shadowY, right, bottom,
                block);
    glyphs.Draw(shown, x, y, kCaptionTextLevel, x, y, right, bottom, block);
}

void DrawCaptionText(const CaptionGlyphSource& glyphs, CaptionBlockView block,
                     std::string_view text, int x, int y, int right, int bottom, bool ellipsis) {
    DrawCaptionTextAt(glyphs, block, text, x, y, x + 1, y + 1, right, bottom, ellipsis);
}

namespace {

// Letters of the logo, 5 x 7 each, one bit a pixel (bit 4 leftmost).
constexpr std::array<std::array<BYTE, 7>, 3> kLetters = {{
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
}};

std::array<BYTE, kCaptionLogoRowBytes * kCaptionLogoHeight> MakeLogo() {
    std::array<BYTE, kCaptionLogoRowBytes * kCaptionLogoHeight> logo{};
    // Near-black ground: levels 0 and 4 in a fine checker.
    for (int y = 0; y < kCaptionLogoHeight; ++y)
        for (int x = 0; x < kCaptionLogoWidth; ++x)
            logo[static_cast<size_t>(y * kCaptionLogoRowBytes + x)] = ((x + y) & 1) ? 4 : 0;
    // Letters twice their size: shadow one pixel right and down, then the
    // lettering over it.
    auto put = [&](int dx, int dy, BYTE level) {
        for (size_t l = 0; l < kLetters.size(); ++l)
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 5; ++c) {
                    // Column 0 tests bit 4: the row 0x11 sets columns 0 and 4.
                    if (!(kLetters[l][static_cast<size_t>(r)] & (0x10 >> c))) continue;
                    for (int sy = 0; sy < 2; ++sy)
                        for (int sx = 0; sx < 2; ++sx) {
                            // A doubled letter is 10 pixels wide and the step is 14, leaving a gap
                            // of 4. With the shadow the lettering reaches column 60 and row 17, so
                            // the logo's dimensions must hold both.
                            const int x = 22 + static_cast<int>(l) * 14 + c * 2 + sx + dx;
                            const int y = 3 + r * 2 + sy + dy;
                            logo[static_cast<size_t>(y * kCaptionLogoRowBytes + x)] = level;
                        }
                }
    };
    put(1, 1, 132);
    put(0, 0, 252);
    return logo;
}

}  // namespace

const BYTE* CaptionLogoPixels() {
    // Built on the first call and kept until the program ends; callers share the buffer and must
    // not free it.
    static const auto logo = MakeLogo();
    return logo.data();
}

void PlaceCaptionLogo(CaptionBlockView block, bool multiColumn) {
    const BYTE* logo = CaptionLogoPixels();
    // Allows for the inset of 4 pixels: a block 50 wide takes at most 46 columns, so the copy ends
    // at its right edge.
    const int columns = std::min(kCaptionLogoRowBytes, block.width - 4);
    if (columns <= 0) return;
    for (int r = 0; r < kCaptionLogoHeight; ++r) {
        // The logo goes to the top rows, or else starts 21 rows above the block's end; in a lower
        // block the rows that would fall outside are skipped.
        const int row = multiColumn ? r : block.height - 21 + r;
        if (row < 0 || row >= block.height) continue;
        std::memcpy(block.pixels + static_cast<size_t>(row) * static_cast<size_t>(block.stride) + 4,
                    logo + static_cast<size_t>(r * kCaptionLogoRowBytes), static_cast<size_t>(columns));
    }
}

// Places the picture and the block by mode, clips both to the output and writes it row by row.
// Strides count elements of T, not bytes.
template <class T>
void MergeCaptionBlock(CaptionPicture<const T> image, CaptionPicture<T> output, int channels,
                       const BYTE* block, int blockWidth, int blockHeight, int mode, int position,
                       T white) {
    const int W = output.width, H = output.height, w = image.width, h = image.height;
    const int cw = blockWidth, ch = blockHeight;
    // These defaults put the picture at the lower left and the block near the upper left; the
    // modes override what differs. A picture wider than the output can get a negative left edge:
    // at -20, copying starts at its column 20.
    int imageLeft = 0, imageTop = H - h, x0 = 1, y0 = 1;
    switch (mode) {
        case 1: imageLeft = (W - w) / 2; imageTop = H - h; x0 = W / 2 - cw / 2 + 1; break;
        case 2: imageLeft = W - w; imageTop = (H - h) / 2; break;
        case 3: imageLeft = 0; imageTop = (H - h) / 2; x0 = W - cw + 1; break;
        case 4: imageLeft = (W - w) / 2; imageTop = 0; x0 = W / 2 - cw / 2; y0 = H - ch + 1; break;
        default: break;
    }
    const size_t p = static_cast<size_t>(channels);
    // The image's columns that land inside the output.
    const int imageFrom = std::max(0, imageLeft), imageTo = std::min(W, imageLeft + w);
    // The block's shown part: columns 1 .. cw - 1, rows 0 .. ch - 2.
    const int blockFrom = std::max(0, x0 + 1), blockTo = std::min(W, x0 + cw);
    for (int Y = 0; Y < H; ++Y) {
        // Y runs against the stored order, so Y = 0 is the last stored row, the top line of a
        // bottom-up bitmap. The block is read in its stored order.
        T* out = output.pixels + static_cast<size_t>(H - 1 - Y) * output.stride;
        std::fill(out, out + static_cast<size_t>(W) * p, T{0});
        const int imageRow = Y - imageTop;
        const bool imageHere = imageRow >= 0 && imageRow < h && imageFrom < imageTo;
        if (imageHere) {
            const T* in = image.pixels + static_cast<size_t>(h - 1 - imageRow) * image.stride;
            std::copy(in + static_cast<size_t>(imageFrom - imageLeft) * p,
                      in + static_cast<size_t>(imageTo - imageLeft) * p,
                      out + static_cast<size_t>(imageFrom) * p);
        }
        const int i = Y - y0;
        // Without a block the picture is still copied, since this test comes after the copy.
        if (i < 0 || i > ch - 2 || !block) continue;
        const BYTE* values = block + static_cast<size_t>(i) * static_cast<size_t>(cw);
        for (int X = blockFrom; X < blockTo; ++X) {
            const BYTE v = values[X - x0];
            T* px = out + static_cast<size_t>(X) * p;
            if (position == 1) {
                // Position 1 draws over the picture as well; other positions fill only pixels the
                // picture does not cover.
                if (v > 10) std::fill(px, px + p, v > 200 ? white : T{0});
            } else if (!(imageHere && X >= imageFrom && X < imageTo)) {
                std::fill(px, px + p, v > 200 ? white : T{0});
            }
        }
    }
}

// The template's body is in this file, so each sample type used elsewhere needs its own
// instantiation here to link.
template void MergeCaptionBlock<BYTE>(CaptionPicture<const BYTE>, CaptionPicture<BYTE>, int,
                                      const BYTE*, int, int, int, int, BYTE);
template void MergeCaptionBlock<uint16_t>(CaptionPicture<const uint16_t>, CaptionPicture<uint16_t>,
                                          int, const BYTE*, int, int, int, int, uint16_t);
