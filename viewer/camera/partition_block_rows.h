// The partition rows of a camera's recording memory (template 211): one row
// per partition, built at run time (at most 128) in a scrolled area, each
// with a radio button (the partition number), a bar with the partition's
// share of the memory and its length in frames, an edit with its memory
// blocks and a spin button. The hosting page is told of every change with
// WM_KDX_PARTITION_CHANGED sent to its window id.
#pragma once

#include <vector>

#include <QScrollArea>

#include "platform/win_types.h"
#include "viewer/camera/partition_block_rows_logic.h"

class QRadioButton;

namespace kdx::viewer {

constexpr UINT WM_KDX_PARTITION_CHANGED = 1126;

class ApplyEdit;
class UpDownControl;

class CKDXPartitionBlockDlg : public QScrollArea {
public:
    static constexpr int kTemplateId = 211;
    // Every row's controls share these ids.
    static constexpr int kRadioId = 100000;
    static constexpr int kBarId = 102000;
    static constexpr int kEditId = 103000;
    static constexpr int kSpinId = 104000;

    // `parentWindow`: the window id the change messages go to.
    explicit CKDXPartitionBlockDlg(HWND parentWindow, QWidget* parent = nullptr);

    // Read-only, frames per block, total blocks and the selected partition,
    // set by the hosting page before SetBlocks.
    PartitionBlockRowsLogic& Logic() { return logic_; }
    const PartitionBlockRowsLogic& Logic() const { return logic_; }

    void SetBlocks(const int* blocks, int count);
    int GetBlocks(int* out) const { return logic_.GetBlocks(out); }

    // Row controls, for the hosting page's tests and focus handling.
    int RowCount() const { return static_cast<int>(rows_.size()); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QRadioButton* radio;
        QWidget* bar;
        ApplyEdit* edit;
        UpDownControl* spin;
    };
    void DestroyRows();
    void BuildRows();
    void ApplyRow(int row, int typed);
    void SetScrollSteps();
    void Changed();

    HWND parentWindow_;
    PartitionBlockRowsLogic logic_;
    QWidget* rowsArea_;
    std::vector<Row> rows_;
};

}  // namespace kdx::viewer
