/*
 * Lets the user pick memory partitions by moving rows between two list controls, and writes each
 * move at once to the caller's flag arrays through logic_. Setup has to run before Initialise,
 * which fills the lists from the cameras Setup collected. The row texts carry the state: a moved
 * or updated row is traced back to its camera and partition by parsing columns 0 and 1, and column
 * 2 tells whether its range is still unknown. openCount_ follows the rows of the download list
 * with an unknown range and decides whether Update Frames is enabled.
 */
#include "viewer/camera/download_partition_dlg.h"

#include <algorithm>
#include <vector>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_list_view.h"

namespace kdx::viewer {

namespace {

enum : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdPartitionList = 1298,
    kIdDownloadList = 1299,
    kIdAddAll = 1292,
    kIdRemoveAll = 1293,
    kIdRemove = 1301,
    kIdAdd = 1302,
    kIdUpdateFrames = 1304,
};

const char* const kDetailsNa = "Details NA";

// The text of column 2 is the list's only record that a range is unknown, so it has to match the
// constant exactly; MoveRow copies it along with the row.
bool IsOpen(const DataListView* list, int row) { return list->GetItemText(row, 2) == kDetailsNa; }

// Columns 2-4: "Details NA" first, the rest by number.
int CompareRange(const QString& a, const QString& b) {
    // Two unknown ranges compare equal, which keeps the ordering consistent for the sort. In
    // columns 3 and 4 an open row holds an empty text instead, which toInt reads as 0.
    const bool naA = a == kDetailsNa;
    const bool naB = b == kDetailsNa;
    if (naA || naB) return naA == naB ? 0 : (naA ? -1 : 1);
    const int x = a.toInt();
    const int y = b.toInt();
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

CKDXDownloadPartitionDlg::CKDXDownloadPartitionDlg(QWidget* parent) : QDialog(parent) {
    SetControlId(this, kTemplateId);
    setWindowTitle("Download Partition");
    // The header initialises these to false; true makes the first sort of each column ascending.
    for (auto& list : ascending_) list.fill(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Partition List", this), 0, 0);
    grid->addWidget(new QLabel("Download List", this), 0, 2);
    int listIndex = 0;
    for (int id : {kIdPartitionList, kIdDownloadList}) {
        auto* list = SetControlId(new DataListView(this), id);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->SetRowColours(Qt::white, QColor(235, 235, 235));
        const std::pair<const char*, int> columns[] = {
            {"Camera No", 60}, {"Partition No", 50}, {"Start Frame", 68}, {"End Frame", 60}, {"Total Frames", 60}};
        for (const auto& [title, width] : columns) list->InsertColumn(title, width);
        list->SetOnColumnClick([this, id](int column) { Sort(id, column); });
        const int other = id == kIdPartitionList ? kIdDownloadList : kIdPartitionList;
        const int flag = id == kIdPartitionList ? 1 : 0;
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this, id, other, flag] { MoveSelected(id, other, flag); });
        grid->addWidget(list, 1, listIndex == 0 ? 0 : 2, 5, 1);
        ++listIndex;
    }
    const std::pair<int, const char*> buttons[] = {
        {kIdAdd, "Add =>"}, {kIdRemove, "<= Remove"}, {kIdAddAll, "Add All ->"}, {kIdRemoveAll, "<- Remove All"}};
    int row = 1;
    for (const auto& [id, text] : buttons) {
        auto* button = SetControlId(new QPushButton(text, this), id);
        grid->addWidget(button, row++, 1);
    }
    connect(FindControl<QPushButton>(this, kIdAdd), &QPushButton::clicked, this,
            [this] { MoveSelected(kIdPartitionList, kIdDownloadList, 1); });
    connect(FindControl<QPushButton>(this, kIdRemove), &QPushButton::clicked, this,
            [this] { MoveSelected(kIdDownloadList, kIdPartitionList, 0); });
    connect(FindControl<QPushButton>(this, kIdAddAll), &QPushButton::clicked, this,
            [this] { MoveAll(kIdPartitionList, kIdDownloadList, 1); });
    connect(FindControl<QPushButton>(this, kIdRemoveAll), &QPushButton::clicked, this,
            [this] { MoveAll(kIdDownloadList, kIdPartitionList, 0); });
    auto* update = SetControlId(new QPushButton("Update Frames", this), kIdUpdateFrames);
    connect(update, &QPushButton::clicked, this, [this] { UpdateFrames(); });
    grid->addWidget(update, 6, 2);
    auto* ok = SetControlId(new QPushButton("OK", this), kIdOk);
    auto* cancel = SetControlId(new QPushButton("Cancel", this), kIdCancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(ok, 7, 0);
    grid->addWidget(cancel, 7, 2);
}

DataListView* CKDXDownloadPartitionDlg::List(int id) const { return FindControl<DataListView>(this, id); }

void CKDXDownloadPartitionDlg::Setup(DownloadPartitionSource& source, int cameraNo, int* result, int** flags) {
    logic_.Setup(source, cameraNo, result, flags);
}

void CKDXDownloadPartitionDlg::Initialise() {
    DataListView* partitions = List(kIdPartitionList);
    DataListView* downloads = List(kIdDownloadList);
    partitions->clear();
    downloads->clear();
    openCount_ = 0;
    for (DownloadPartitionCamera& c : logic_.Cameras()) {
        const int current = c.recording ? c.recording->GetPartition() : 0;
        for (int p = 1; p <= c.partitions; ++p) {
            if (p == current) {
                // The camera's current partition starts out chosen. Flags of the rows put in the
                // other list are not written here and keep the caller's values.
                logic_.SetFlag(c, p, 1);
                AddRow(downloads, c, p);
                if (IsOpen(downloads, downloads->GetItemCount() - 1)) ++openCount_;
            } else {
                AddRow(partitions, c, p);
            }
        }
    }
    // Each Sort call flips the direction stored for its column, so the next header click on column
    // 0 or 1 sorts the opposite way.
    for (int id : {kIdPartitionList, kIdDownloadList}) {
        Sort(id, 0);
        Sort(id, 1);
    }
    RefreshButtons();
}

void CKDXDownloadPartitionDlg::AddRow(DataListView* list, const DownloadPartitionCamera& camera, int partition) {
    const int row = list->InsertItem(list->GetItemCount(), QString::fromStdString(DownloadPartitionLogic::CameraText(camera.number)));
    list->SetItemText(row, 1, QString::fromStdString(DownloadPartitionLogic::PartitionText(partition)));
    const int start = camera.starts[partition - 1];
    const int end = camera.ends[partition - 1];
    if (end == kPartitionRangeUnknown) {
        list->SetItemText(row, 2, kDetailsNa);
        list->SetItemText(row, 3, QString());
        list->SetItemText(row, 4, QString());
    } else {
        list->SetItemText(row, 2, QString::number(start));
        list->SetItemText(row, 3, QString::number(end));
        list->SetItemText(row, 4, QString::number(PartitionTotalFrames(start, end)));
    }
}

// Copies the five texts to the end of the other list, then updates the count and the caller's
// flag. The source row goes last, since the earlier steps still read its texts.
void CKDXDownloadPartitionDlg::MoveRow(DataListView* from, int row, DataListView* to, int flag) {
    const int newRow = to->InsertItem(to->GetItemCount(), from->GetItemText(row, 0));
    for (int column = 1; column < 5; ++column) to->SetItemText(newRow, column, from->GetItemText(row, column));
    // Only open rows in the download list count: arriving there (flag 1) adds one, leaving takes
    // one off.
    if (IsOpen(from, row)) openCount_ += flag ? 1 : -1;
    if (DownloadPartitionCamera* c = logic_.CameraOfText(from->GetItemText(row, 0).toStdString()))
        logic_.SetFlag(*c, from->GetItemText(row, 1).trimmed().toInt(), flag);
    from->DeleteItem(row);
}

void CKDXDownloadPartitionDlg::MoveSelected(int fromId, int toId, int flag) {
    DataListView* from = List(fromId);
    DataListView* to = List(toId);
    // The moves below need these indices in ascending order. Each move deletes a row and shifts
    // the later ones up by one, hence the subtraction of i: selected rows 2, 5 and 7 are taken at
    // 2, 4 and 5.
    std::vector<int> rows = from->GetSelectedRows();
    // Rows keep their order at the end of the other list.
    for (size_t i = 0; i < rows.size(); ++i) MoveRow(from, rows[i] - static_cast<int>(i), to, flag);
    RefreshButtons();
}

void CKDXDownloadPartitionDlg::MoveAll(int fromId, int toId, int flag) {
    DataListView* from = List(fromId);
    DataListView* to = List(toId);
    while (from->GetItemCount() > 0) MoveRow(from, 0, to, flag);
    logic_.SetAllFlags(flag);
    if (!flag) openCount_ = 0;
    RefreshButtons();
}

// Has to run after a change to the download list or openCount_; OK needs at least one chosen row,
// Update Frames at least one open one.
void CKDXDownloadPartitionDlg::RefreshButtons() {
    FindControl<QPushButton>(this, kIdOk)->setEnabled(List(kIdDownloadList)->GetItemCount() > 0);
    FindControl<QPushButton>(this, kIdUpdateFrames)->setEnabled(openCount_ > 0);
}

void CKDXDownloadPartitionDlg::Sort(int listId, int column) {
    if (column < 0 || column >= 5) return;
    DataListView* list = List(listId);
    bool& ascending = ascending_[listId == kIdPartitionList ? 0 : 1][column];
    const int rows = list->GetItemCount();
    std::vector<QString> texts(rows);
    for (int row = 0; row < rows; ++row) {
        // The item data ties each item to its position before the sort, so the comparison can look
        // up texts, which stays fixed while the items move.
        list->SetItemData(row, row);
        texts[row] = list->GetItemText(row, column);
    }
    const bool up = ascending;
    list->SortItems([&](int64_t a, int64_t b) {
        const QString& x = texts[static_cast<size_t>(a)];
        const QString& y = texts[static_cast<size_t>(b)];
        int order = 0;
        if (column == 0)
            order = x.compare(y, Qt::CaseInsensitive);
        else if (column == 1)
            order = x.trimmed().toInt() - y.trimmed().toInt();
        else
            order = CompareRange(x, y);
        // Equal texts give false in both directions, as a sort predicate must; negating the
        // ascending test would break that.
        return up ? order < 0 : order > 0;
    });
    ascending = !ascending;
}

void CKDXDownloadPartitionDlg::UpdateFrames() {
    if (openCount_ <= 0) return;
    auto& cameras = logic_.Cameras();
    // The first camera's recording hosts the progress window for all cameras. Without it the loop
    // still runs, but shows no progress and cannot be cancelled.
    CZvcDataFromCamera* progress = cameras.empty() ? nullptr : cameras.front().recording;
    if (progress) {
        progress->ShowProgressDlg(1, openCount_ - 1, "Frame Updating");
        progress->SetCancelButtonProgressDlg();
    }
    DataListView* downloads = List(kIdDownloadList);
    int done = 0;
    for (int row = 0; row < downloads->GetItemCount(); ++row) {
        if (!IsOpen(downloads, row)) continue;
        DownloadPartitionCamera* c = logic_.CameraOfText(downloads->GetItemText(row, 0).toStdString());
        const int partition = downloads->GetItemText(row, 1).trimmed().toInt();
        // UpdateRange refreshes the ranges of the whole camera, yet only this row's texts are
        // rewritten. A later row of the same camera may still read as open although its range is
        // known; its own turn then fills it without another camera update. When the range stays
        // unknown, the row stays open and is still counted.
        if (c && logic_.UpdateRange(*c, partition)) {
            const int start = c->starts[partition - 1];
            const int end = c->ends[partition - 1];
            downloads->SetItemText(row, 2, QString::number(start));
            downloads->SetItemText(row, 3, QString::number(end));
            downloads->SetItemText(row, 4, QString::number(PartitionTotalFrames(start, end)));
            --openCount_;
            if (progress) progress->UpdateProgressDlg(++done);
        }
        if (progress) {
            // Stop or Cancel (also Escape and the close box) end the loop.
            const int click = progress->ClickCheckProgressDlg();
            if (click == 1 || click == 2) break;
        }
    }
    if (progress) progress->ShowProgressDlg(0, 1, nullptr);  // any range: the call closes
    RefreshButtons();
}

// The result is written before the base class closes the dialog, so the caller finds it on return.
// The flags need no step here because the moves have already set them.
void CKDXDownloadPartitionDlg::accept() {
    logic_.Ok();
    QDialog::accept();
}

}  // namespace kdx::viewer
