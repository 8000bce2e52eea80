// Qt forms of the dialogs the libraries describe: a dialog made from a
// template and driven by the library's logic, the compression options
// dialog of an AVI save, and a codec's configuration box. Each runs
// modally; controls carry their ids as object names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/modal_dialog.h"
#include "platform/win_types.h"

class QWidget;

namespace kdx::viewer {

// Ids of the compression options dialog's controls.
constexpr int kAviOptionsCodecId = 100;
constexpr int kAviOptionsQualityId = 101;
constexpr int kAviOptionsKeyFrameId = 102;
// Id of the configuration box's key-frame interval.
constexpr int kCodecIntervalId = 100;

// IDOK or IDCANCEL.
int RunTemplateDialog(QWidget* parent, const kdx::ModalDialogSetup& setup, kdx::DialogLogic& logic);
int RunAviCompressOptions(QWidget* parent, const std::vector<kdx::AviCodecChoice>& codecs,
                          AVICOMPRESSOPTIONS& options);
int RunCodecConfigure(QWidget* parent, const std::string& codecName, uint32_t& keyFrameInterval);

}  // namespace kdx::viewer
