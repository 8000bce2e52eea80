// The Qt font of a LOGFONT description (face, pixel height, weight, italic,
// underline, strike-out).
#pragma once

#include <QFont>

#include "platform/win_types.h"

namespace kdx::viewer {

QFont FontFromLogFont(const LOGFONTA& font);

}  // namespace kdx::viewer
