// The parts both export dialogs share: the list of sources on the left
// under its label, the output frame range group, the CSV sheet-type radios,
// the Export and Close buttons, and the range bar's one-second timer.
#pragma once

#include <functional>

class QDialog;
class QGridLayout;
class QListWidget;
class QTimer;

namespace kdx::viewer {

class CKDXFrameRangeBar;

struct ExportDlgFrameIds {
    int listLabel, list, typeA, typeB, typeIso, exportButton;
};

struct ExportDlgFrame {
    QGridLayout* layout;  // column 1 row 2 and beyond left for the dialog's own groups
    QListWidget* list;
    CKDXFrameRangeBar* rangeBar;
    QTimer* timer;
};

// Builds the shared parts into `dialog`. The sheet radios call
// onSheetType(0 for Type A, 1 for Type B, isoType for the ISO set); Close
// accepts unless busy() says an export is running.
ExportDlgFrame BuildExportDlgFrame(QDialog& dialog, const ExportDlgFrameIds& ids, const char* listLabel, int isoType,
                                   std::function<void()> onSelChange, std::function<void()> enableControls,
                                   std::function<void(int)> onSheetType, std::function<void()> onExport,
                                   std::function<bool()> busy);

}  // namespace kdx::viewer
