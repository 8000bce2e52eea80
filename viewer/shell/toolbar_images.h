// The main toolbar's image strip: our own drawings (SVG, in the program's
// resources), numbered as the toolbar's buttons use them. The LUT Plane
// button shows image 13 + plane (16 for plane 4: all planes).
#pragma once

#include <QIcon>

namespace kdx::viewer {

constexpr int kToolbarImageCount = 19;

// Image `index` of the strip; a null icon for an index outside it.
QIcon ToolbarImage(int index);

// Whether every image of the strip can be drawn (the resources and the
// image reader are there).
bool ToolbarImagesLoad();

}  // namespace kdx::viewer
