// The status bar's pixel readout: where the cross-hair stands in the image
// and the red, green and blue bytes of the pixel there.
#pragma once

#include <string>

namespace kdx::viewer {

// "X:0012  Y:0034  R:056  G:078  B:090".
std::string PixelReadoutText(int x, int y, int red, int green, int blue);

}  // namespace kdx::viewer
