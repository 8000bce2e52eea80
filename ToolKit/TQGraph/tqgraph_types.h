// Small types shared by the graph toolkit: colours as 0x00BBGGRR values and
// the toolkit's result codes.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

using COLORREF = uint32_t;

constexpr COLORREF TQGraphRgb(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr int TQGraphRed(COLORREF c) { return static_cast<int>(c & 0xFFu); }
constexpr int TQGraphGreen(COLORREF c) { return static_cast<int>((c >> 8) & 0xFFu); }
constexpr int TQGraphBlue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFFu); }

// Every toolkit operation answers one of these.
constexpr int TQGRAPH_OK = 0;
constexpr int TQGRAPH_FAILED = 1;

// TRVA data has 10 samples a frame; a TRVA index is frame x 10 + sample.
constexpr int TQGRAPH_SAMPLES_PER_FRAME = 10;

// Plot kinds a data source asks for.
constexpr int TQGRAPH_LINE_PLOT = 1;
constexpr int TQGRAPH_STEP_PLOT = 2;
