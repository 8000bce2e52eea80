// The image-intensifier safety area of a camera: kept in the settings as a
// rectangle of the image (AreaRect) and the sensor position of its corner
// (AreaOffset). When the camera's image window moves on the sensor or the
// image is turned, the stored area follows.
#pragma once

#include "platform/win_types.h"

struct KdxSettings;

namespace kdx::viewer {

// Refits camera n's stored area (1 <= n <= 64) to a new image window of
// width x height at sensor position (sx, sy): an area that still overlaps
// the window keeps its place on the sensor, clamped to the image; one
// outside it becomes the whole image with the camera's Area switch off.
// False (nothing changed) for a camera number outside 1..64.
bool FitSafetyAreaToSensor(KdxSettings& settings, int camera, int width, int height, int sx, int sy);

// Maps a rectangle of an image turned by `oldMode` (image width x height)
// into the same sensor pixels of the image turned by `newMode`. Codes 0 and
// 26 are no turn; a code outside the orientation table leaves the rectangle
// as it is. False when the rectangle is left unchanged.
bool RotateSafetyRect(RECT& rect, int width, int height, int oldMode, int newMode);

// The area picked with the safety-area tools: normalised, clamped to the
// image, and never empty (widened by one pixel).
RECT NormaliseSafetyPick(int x1, int y1, int x2, int y2, int width, int height);

}  // namespace kdx::viewer
