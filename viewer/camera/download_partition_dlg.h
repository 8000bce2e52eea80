// The "Download Partition" dialog (template 260): the partitions of one
// camera, or of every camera the window shows, in two lists ("Partition
// List", not chosen, and "Download List", chosen), rows moved between them,
// and "Update Frames" reading the ranges not yet known. The caller's flag
// arrays follow the moves; OK gives the highest chosen partition.
#pragma once

#include <array>

#include <QDialog>

#include "viewer/camera/download_partition_logic.h"

namespace kdx::viewer {

class DataListView;

class CKDXDownloadPartitionDlg : public QDialog {
public:
    static constexpr int kTemplateId = 260;

    explicit CKDXDownloadPartitionDlg(QWidget* parent = nullptr);

    // Before the dialog is shown; then Initialise fills the lists.
    void Setup(DownloadPartitionSource& source, int cameraNo, int* result, int** flags);
    void Initialise();

    int OpenCount() const { return openCount_; }
    void UpdateFrames();

    void accept() override;

private:
    DataListView* List(int id) const;
    void AddRow(DataListView* list, const DownloadPartitionCamera& camera, int partition);
    void MoveSelected(int fromId, int toId, int flag);
    void MoveAll(int fromId, int toId, int flag);
    void MoveRow(DataListView* from, int row, DataListView* to, int flag);
    void Sort(int listId, int column);
    void RefreshButtons();

    DownloadPartitionLogic logic_;
    int openCount_ = 0;
    // Per list, per column: true while the next sort is ascending.
    std::array<std::array<bool, 5>, 2> ascending_{};
};

}  // namespace kdx::viewer
