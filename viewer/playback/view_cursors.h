// The tool cursors of the image views: move (open and active), zoom in and
// out, linear zoom (vertical, open and active) and the three LUT tools
// (gamma, contrast, brightness, open and active), drawn once per view.
#pragma once

#include <QCursor>

namespace kdx::viewer {

enum class ViewCursor {
    Arrow,
    Cross,
    Move,
    MoveActive,
    ZoomIn,
    ZoomOut,
    Vertical,
    VerticalActive,
    Gamma,
    GammaActive,
    Contrast,
    ContrastActive,
    Brightness,
    BrightnessActive,
};

QCursor MakeViewCursor(ViewCursor kind);

}  // namespace kdx::viewer
