// The Option button of the save pages: the option dialog of a save format,
// run over a set of save options.
#pragma once

#include <functional>

#include "viewer/shell/save_defaults.h"

class QDialog;
class QWidget;

namespace kdx::viewer {

struct SaveOptionTargets {
    // The format options (TIFF, JPEG, PNG, RAWW and the AVI compression).
    KdxSaveDefaults* options = nullptr;
    // Where the OpenDML AVI codec, quality and state live.
    KdxSaveDefaults* openDml = nullptr;
    // TIFF and JPEG values are kept only when the dialog ends with OK.
    bool keepOnOkOnly = false;
};

// Runs the dialog of `format` (TIFF, JPEG, PNG, RAWW, AVI; others do
// nothing): AVI shows the compression options with AVI divide on, else the
// OpenDML option dialog.
void RunSaveFormatOptions(QWidget* parent, int format, bool aviDivide, const SaveOptionTargets& targets,
                          const std::function<int(QDialog&)>& runModal);

}  // namespace kdx::viewer
