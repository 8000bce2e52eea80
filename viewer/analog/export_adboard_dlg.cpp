/*
 * Lets the user export the sampled analog channels of one board, taken either from the camera side
 * or from the recordings of the open viewers, as CSV or as an ISO set. OnInitDialog must run after
 * construction: it builds the board entries and sets initialised_, without which the handlers
 * return at once. A board selection sets number_ and selection_, refills the channel list and then
 * binds the matching recording to the range bar. The export takes its channels, frame range and
 * sheet type from that shared state, and busy_ locks the dialog meanwhile.
 */
#include "viewer/analog/export_adboard_dlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/analog_board.h"
#include "viewer/analog/export_dlg_frame.h"
#include "viewer/analog/export_host.h"
#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Marks the ISO choice beside the sheet types 0 and 1. ISO goes through ExportIsoSet, which takes
// no sheet type.
constexpr int kSheetTypeIso = 4;
// Each filter is a description and its patterns, separated by a bar and closed by one.
const char kIsoFilter[] = "ISO File (*.iso, *.ISO)|*.iso;*.ISO|";
const char kCsvFilter[] = "CSV File (*.csv, *.CSV)|*.csv;*.CSV|";

}  // namespace

// Only builds the widgets; the lists stay empty and the timer idle until OnInitDialog. Later code
// finds the controls by id, so each one needs its id set here.
CKDXExportAdBoardDlg::CKDXExportAdBoardDlg(QWidget* parent, AnalogExportHost& host, MessageBoxService& boxes,
                                           ExportFileChooser chooseFile)
    : QDialog(parent), host_(host), boxes_(boxes), chooseFile_(std::move(chooseFile)) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Export ADBoard"));
    const ExportDlgFrame frame = BuildExportDlgFrame(
        *this, {IDC_BOARD_LABEL, IDC_BOARD_LIST, IDC_TYPE_A, IDC_TYPE_B, IDC_TYPE_ISO, IDC_EXPORT}, "ADBoard List",
        kSheetTypeIso, [this] { OnSelChangeBoardList(); }, [this] { EnableControls(); },
        [this](int type) { SetSheetType(type); }, [this] { OnExport(); }, [this] { return busy_; });
    QGridLayout* layout = frame.layout;
    rangeBar_ = frame.rangeBar;
    timer_ = frame.timer;

    layout->addWidget(SetControlId(new QLabel(QStringLiteral("Channel List"), this), IDC_CHANNEL_LABEL), 2, 1);
    auto* channels = SetControlId(new DataListView(this), IDC_CHANNEL_LIST);
    channels->InsertColumn(QString::fromLatin1(UiLabel(UI_CHANNEL)), 150);
    channels->InsertColumn(QString::fromLatin1(UiLabel(UI_DEVICE)), 100);
    channels->setRootIsDecorated(false);
    layout->addWidget(channels, 3, 1);
}

CKDXExportAdBoardDlg::~CKDXExportAdBoardDlg() = default;

// Reads fromCamera, so that has to be set beforehand. Leaving early without a main window or
// camera keeps initialised_ false and the timer stopped, whereas NoData completes the
// initialisation with the controls disabled.
void CKDXExportAdBoardDlg::OnInitDialog() {
    busy_ = false;
    sheetType_ = 0;
    selection_ = 0;
    number_ = 1;
    if (!host_.HasMainWindow()) return;
    auto* boards = FindControl<QListWidget>(this, IDC_BOARD_LIST);
    if (fromCamera) {
        ::CKDXAnalogBoard* board = host_.GetAnalogBoard();
        if (!board || board->GetBoardCount() <= 0) {
            NoData();
            return;
        }
        number_ = host_.GetCameraWindowCamera();
        if (number_ <= 0 || !host_.GetCamera(number_)) return;
        entries_ = CameraBoardEntries(*board);
    } else {
        if (host_.GetViewerCount() <= 0) {
            NoData();
            return;
        }
        entries_ = ViewerBoardEntries(host_);
        // In viewer mode number_ is a viewer number decoded from the entry; in camera mode it is
        // the camera number and stays the same for every row.
        if (!entries_.empty()) number_ = EntryViewer(entries_[0].itemData);
    }
    {
        // Keeps addItem and setCurrentRow from signalling a selection change; the steps below do
        // that work once, after the list is complete.
        const QSignalBlocker quiet(boards);
        for (const AdBoardEntry& e : entries_) boards->addItem(QString::fromStdString(e.text));
        boards->setCurrentRow(0);
    }
    // Has to precede Bind: filling the list can clear the entry's hasData, and EntryHasData must
    // see the corrected flag.
    FillChannelList();
    Bind(EntryHasData());
    initialised_ = true;
    EnableControls();
    timer_->start();
}

void CKDXExportAdBoardDlg::NoData() {
    rangeBar_->SetDataAvailable(false);
    for (int id : {IDC_CHANNEL_LABEL, IDC_CHANNEL_LIST, IDC_BOARD_LIST, IDC_BOARD_LABEL})
        FindControl<QWidget>(this, id)->setEnabled(false);
    // Set before EnableControls, which would otherwise return without touching the controls.
    initialised_ = true;
    EnableControls();
    timer_->start();
}

// currentRow is -1 when nothing is selected, so the sign is tested before the cast to size_t.
bool CKDXExportAdBoardDlg::EntryHasData() const {
    const int row = FindControl<QListWidget>(this, IDC_BOARD_LIST)->currentRow();
    return row >= 0 && static_cast<size_t>(row) < entries_.size() && entries_[static_cast<size_t>(row)].hasData;
}

CZvcData* CKDXExportAdBoardDlg::EntryRecording() {
    if (fromCamera) return host_.GetCamera(number_);
    return host_.GetViewerRecording(number_);
}

// A recording that cannot be obtained is treated like an entry without data.
void CKDXExportAdBoardDlg::Bind(bool hasData) {
    CZvcData* recording = hasData ? EntryRecording() : nullptr;
    if (!recording) {
        rangeBar_->SetDataAvailable(false);
        return;
    }
    frames_ = recording->GetInnerFrame();
    rangeBar_->SetDataAvailable(true);
    // The bar receives the address of a member rather than of a local, so the pointer stays valid
    // after this method returns.
    rangeBar_->BindRecording(&frames_, recording->GetMovieParams(), recording->GetUseKeyFrame());
}

void CKDXExportAdBoardDlg::OnSelChangeBoardList() {
    if (!initialised_) return;
    const int row = FindControl<QListWidget>(this, IDC_BOARD_LIST)->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= entries_.size()) return;
    if (fromCamera) {
        // Camera entries are addressed by row: picking the third one gives selection_ 2. Viewer
        // entries carry viewer and board together in itemData.
        selection_ = row;
    } else {
        number_ = EntryViewer(entries_[static_cast<size_t>(row)].itemData);
        selection_ = EntryBoard(entries_[static_cast<size_t>(row)].itemData);
    }
    FillChannelList();
    Bind(EntryHasData());
    EnableControls();
}

// Rebuilds the rows from the selected board's sample record. Ticks made earlier are lost, as every
// channel starts checked.
void CKDXExportAdBoardDlg::FillChannelList() {
    auto* list = FindControl<DataListView>(this, IDC_CHANNEL_LIST);
    list->clear();
    const int row = FindControl<QListWidget>(this, IDC_BOARD_LIST)->currentRow();
    const bool hasData = EntryHasData();
    std::vector<AdChannelRow> rows;
    bool filled = false;
    if (fromCamera && hasData) {
        if (::CKDXAnalogBoard* board = host_.GetAnalogBoard()) {
            // The record is read from whichever board is selected, so the selection comes first.
            board->SelectBoard(selection_);
            AnalogSampleRecord r{};
            board->GetSampleRecord(r);
            rows = ChannelRows(r, 0);
            filled = true;
        }
    } else if (!fromCamera && hasData) {
        if (CKDXWaveDataFile* wave = host_.GetViewerWaveData(number_)) {
            wave->SelectBoard(selection_);
            AnalogSampleRecord r{};
            wave->GetSampleRecord(r);
            rows = ChannelRows(r, number_);
            filled = true;
        }
    }
    if (!filled) {
        list->InsertItem(0, QStringLiteral("No Data"));
        // The source did not deliver, so the entry is downgraded; Bind and EnableControls then
        // treat it as empty.
        if (row >= 0 && static_cast<size_t>(row) < entries_.size()) entries_[static_cast<size_t>(row)].hasData = false;
        return;
    }
    for (size_t k = 0; k < rows.size(); ++k) {
        const int at = list->InsertItem(static_cast<int>(k), QString::fromStdString(rows[k].text),
                                        static_cast<int64_t>(k));
        list->SetItemText(at, 1, QString::fromStdString(rows[k].device));
        list->topLevelItem(at)->setCheckState(0, Qt::Checked);
    }
}

void CKDXExportAdBoardDlg::EnableControls() {
    if (!initialised_) return;
    const bool on = rangeBar_->Logic().DataAvailable() && !busy_;
    for (int id : {CKDXFrameRangeBar::IDC_START_EDIT, CKDXFrameRangeBar::IDC_END_EDIT,
                   CKDXFrameRangeBar::IDC_START_SPIN, CKDXFrameRangeBar::IDC_END_SPIN})
        if (auto* control = FindControl<QWidget>(rangeBar_, id)) control->setEnabled(on);
    FindControl<QPushButton>(this, IDC_EXPORT)->setEnabled(on);
    const std::pair<int, int> radios[] = {{IDC_TYPE_A, 0}, {IDC_TYPE_B, 1}, {IDC_TYPE_ISO, kSheetTypeIso}};
    for (const auto& [id, type] : radios) {
        auto* radio = FindControl<QRadioButton>(this, id);
        radio->setEnabled(on);
        // Qt does not let the checked button of an exclusive group be unchecked directly. With
        // exclusivity off, all three can be cleared when there is no data; otherwise sheetType_ 4
        // checks ISO alone.
        radio->setAutoExclusive(false);
        radio->setChecked(rangeBar_->Logic().DataAvailable() && sheetType_ == type);
        radio->setAutoExclusive(true);
    }
    FindControl<QWidget>(this, IDC_CHANNEL_LIST)->setEnabled(EntryHasData());
    FindControl<QPushButton>(this, 1)->setEnabled(!busy_);
}

// sheetType_ holds the choice, and EnableControls makes the radio buttons follow it.
void CKDXExportAdBoardDlg::SetSheetType(int type) {
    sheetType_ = type;
    EnableControls();
}

void CKDXExportAdBoardDlg::SetBusy(bool busy) {
    busy_ = busy;
    EnableControls();
    rangeBar_->SetDataAvailable(!busy);
}

// Callers select the board first and pass one pointer, the other being null. If the host finds no
// graph scaling, the source's present scaling is left alone.
void CKDXExportAdBoardDlg::ApplyGraphScaling(::CKDXAnalogBoard* board, CKDXWaveDataFile* wave) {
    GraphExportScaling s;
    if (!host_.FindGraphScaling(fromCamera != 0, number_, selection_, s)) return;
    if (board) board->SetScaling(s.count, s.slopes.data(), s.intercepts.data(), s.unit);
    if (wave) wave->SetScaling(s.count, s.slopes.data(), s.intercepts.data(), s.unit);
}

void CKDXExportAdBoardDlg::OnExport() {
    if (!initialised_ || busy_ || !host_.HasMainWindow()) return;
    auto* list = FindControl<DataListView>(this, IDC_CHANNEL_LIST);
    std::vector<int> checked;
    // Collects row positions, not channel names: with rows 0 and 2 ticked, checked is {0, 2} and
    // count is 2. Collecting stops at kAnalogMaxChannels.
    for (int row = 0; row < list->GetItemCount() && checked.size() < kAnalogMaxChannels; ++row)
        if (list->topLevelItem(row)->checkState(0) == Qt::Checked) checked.push_back(row);
    const int count = static_cast<int>(checked.size());
    const bool iso = FindControl<QRadioButton>(this, IDC_TYPE_ISO)->isChecked();

    FileDialogRequest request;
    request.save = true;
    request.overwritePrompt = true;
    if (iso) {
        request.initialName = AdBoardIsoName(fromCamera != 0, number_);
        request.defaultExtension = "ISO";
        request.filter = kIsoFilter;
    } else {
        // Zeroed, so boardId is 0 in the suggested name if the source cannot be reached.
        AnalogSampleRecord r{};
        if (fromCamera) {
            if (::CKDXAnalogBoard* board = host_.GetAnalogBoard()) {
                board->SelectBoard(selection_);
                board->GetSampleRecord(r);
            }
        } else if (CKDXWaveDataFile* wave = host_.GetViewerWaveData(number_)) {
            wave->SelectBoard(selection_);
            wave->GetSampleRecord(r);
        }
        request.initialName = AdBoardCsvName(r.boardId);
        request.defaultExtension = "csv";
        request.filter = kCsvFilter;
    }
    // Set before the chooser opens, so that a second export or a close request is turned away
    // while it is showing.
    SetBusy(true);
    // A missing chooser counts as a cancelled one; calling an empty std::function would throw.
    const std::optional<std::string> path = chooseFile_ ? chooseFile_(request) : std::nullopt;
    if (!path) {
        SetBusy(false);
        return;
    }
    const FRAME_PARAMS& area = rangeBar_->Logic().Frames();
    std::optional<BOOL> written;
    if (fromCamera) {
        if (::CKDXAnalogBoard* board = host_.GetAnalogBoard()) {
            // The source is fetched and its board selected again, since either may have changed
            // while the chooser was open. Scaling follows the selection and precedes the write.
            board->SelectBoard(selection_);
            ApplyGraphScaling(board, nullptr);
            written = iso ? board->ExportIsoSet(*path, area.AreaStart, area.AreaEnd, checked.data(), count)
                          : board->ExportCsv(*path, area.AreaStart, area.AreaEnd, checked.data(), count, sheetType_);
        }
    } else if (CKDXWaveDataFile* wave = host_.GetViewerWaveData(number_)) {
        wave->SelectBoard(selection_);
        ApplyGraphScaling(nullptr, wave);
        written = iso ? wave->ExportIsoSet(*path, area.AreaStart, area.AreaEnd, checked.data(), count)
                      : wave->ExportCsv(*path, area.AreaStart, area.AreaEnd, checked.data(), count, sheetType_);
    }
    // The source gone in the meantime: nothing written, nothing said.
    if (written) {
        if (*written)
            boxes_.Show("File save completed.   ", "KDX", MB_OK | MB_ICONINFORMATION);
        else
            boxes_.Show("File save error !", "KDX", MB_OK | MB_ICONEXCLAMATION);
    }
    SetBusy(false);
}

// OnExport still uses this dialog's members after the chooser returns, so closing is refused until
// busy_ is cleared.
void CKDXExportAdBoardDlg::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kdx::viewer
