// The caption block and its merge with a picture: texts drawn with their
// shadow, the logo, and the rules by which block and picture make the
// output picture of a caption layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "recording_container/caption_glyphs.h"

// Grey levels of the caption block.
inline constexpr BYTE kCaptionShadowLevel = 63;
inline constexpr BYTE kCaptionTextLevel = 255;

// Draws a text twice, its shadow one pixel right of and below (x, y) in
// grey 63 and the text at (x, y) in white; both clipped to the rectangle
// from their own position to (right, bottom). With `ellipsis` a text wider
// than its rectangle is cut and ends in "...". shadowX/shadowY move the
// shadow's position (the camera name's shadow is placed apart).
void DrawCaptionText(const CaptionGlyphSource& glyphs, CaptionBlockView block,
                     std::string_view text, int x, int y, int right, int bottom, bool ellipsis);
void DrawCaptionTextAt(const CaptionGlyphSource& glyphs, CaptionBlockView block,
                       std::string_view text, int x, int y, int shadowX, int shadowY, int right,
                       int bottom, bool ellipsis);

// The logo: 82 x 20 pixels in rows of 84 bytes, light lettering (252) with
// a grey shadow (132) on a near-black ground (0 and 4).
inline constexpr int kCaptionLogoWidth = 82;
inline constexpr int kCaptionLogoRowBytes = 84;
inline constexpr int kCaptionLogoHeight = 20;
const BYTE* CaptionLogoPixels();  // top row first

// Copies the logo into the block from column 4: into the 20 rows above the
// bottom row (single-column layouts) or the top 20 rows (multi-column);
// what falls outside the block is left out.
void PlaceCaptionLogo(CaptionBlockView block, bool multiColumn);

// One picture of a merge: bottom-up rows `stride` elements apart,
// `channels` elements a pixel.
template <class T>
struct CaptionPicture {
    T* pixels = nullptr;
    int width = 0;
    int height = 0;
    size_t stride = 0;
};

// Merges block (rows top first) and image into the output by caption mode
// and position (0 outside, 1 inside); `white` is the text value (255 or
// 0xFFFF). Every position is clipped to the pictures.
template <class T>
void MergeCaptionBlock(CaptionPicture<const T> image, CaptionPicture<T> output, int channels,
                       const BYTE* block, int blockWidth, int blockHeight, int mode, int position,
                       T white);

extern template void MergeCaptionBlock<BYTE>(CaptionPicture<const BYTE>, CaptionPicture<BYTE>,
                                             int, const BYTE*, int, int, int, int, BYTE);
extern template void MergeCaptionBlock<uint16_t>(CaptionPicture<const uint16_t>,
                                                 CaptionPicture<uint16_t>, int, const BYTE*, int,
                                                 int, int, int, uint16_t);
