/*
 * Formats position and colour as one line; the widths are minimums, so 12345 prints in full.
 */
#include "viewer/shell/pixel_readout.h"

#include <cstdio>

namespace kdx::viewer {

std::string PixelReadoutText(int x, int y, int red, int green, int blue) {
    char text[96];
    std::snprintf(text, sizeof text, "X:%04d  Y:%04d  R:%03d  G:%03d  B:%03d", x, y, red, green, blue);
    return text;
}

}  // namespace kdx::viewer
