/*
 * Runs the "Export TRVA data" dialog: it lists cameras or viewer windows, lets the user pick
 * sources, sheet type and frame range, and has the chosen recording write the file. User input
 * goes into selection_, sources_, sheetType_ and digitalMode_, and EnableControls redraws the
 * controls from these. OnInitDialog must run first, with cameraMode already set, because the
 * handlers do nothing useful before initialised_ is true. OnExport holds busy_ from the file
 * prompt to the result message, which blocks closing and a second export.
 */
#include "viewer/analog/export_trva_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_data_from_file.h"
#include "viewer/analog/export_dlg_frame.h"
#include "viewer/analog/export_host.h"
#include "viewer/analog/export_trva_dlg_logic.h"
#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/analog/trva_download_dlg_logic.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Ties a check box to its bit in the sources_ mask.
struct SourceBox {
    int id;
    const char* text;
    int bit;
};
// Order matters: it sets the grid rows, which puts Digital in row 4 and IRIG in row 5, beside the
// two digital mode radios placed at those rows by number.
constexpr SourceBox kSourceBoxes[] = {
    {CKDXExportTrvaDlg::IDC_ANALOG_A, "Analog Ach", kTrvaSourceAnalogA},
    {CKDXExportTrvaDlg::IDC_ANALOG_B, "Analog Bch", kTrvaSourceAnalogB},
    {CKDXExportTrvaDlg::IDC_ANALOG_C, "Analog Cch", kTrvaSourceAnalogC},
    {CKDXExportTrvaDlg::IDC_ANALOG_D, "Analog Dch", kTrvaSourceAnalogD},
    {CKDXExportTrvaDlg::IDC_DIGITAL, "Digital", kTrvaSourceDigital},
    {CKDXExportTrvaDlg::IDC_IRIG, "IRIG time code", kTrvaSourceIrig},
};

const char kIsoFilter[] = "ISO File (*.iso, *.ISO)|*.iso;*.ISO|";
const char kCsvFilter[] = "CSV File (*.csv, *.CSV)|*.csv;*.CSV|";
const char kCaption[] = "KDX";

// A camera extended command that answers a value: whether it succeeded.
bool CameraValue(CZvcDataFromCamera& camera, uint32_t code, int& value) {
    // Cleared first, so a command that fails without writing an answer leaves 0 and not the
    // caller's earlier value.
    value = 0;
    return camera.ExtraCommand(code, reinterpret_cast<uintptr_t>(&value)) == 1;
}

// Sets a radio button's mark without the group clearing the others.
void Mark(QRadioButton* radio, bool on) {
    // Qt refuses to uncheck the checked button of an exclusive group, so exclusiveness is lifted
    // for the change and restored afterwards.
    radio->setAutoExclusive(false);
    radio->setChecked(on);
    radio->setAutoExclusive(true);
}

}  // namespace

CKDXExportTrvaDlg::CKDXExportTrvaDlg(QWidget* parent, AnalogExportHost& host, MessageBoxService& boxes,
                                     ExportFileChooser chooseFile)
    : QDialog(parent), host_(host), boxes_(boxes), chooseFile_(std::move(chooseFile)) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("Export TRVA data"));
    const ExportDlgFrame frame = BuildExportDlgFrame(
        *this, {IDC_LIST_LABEL, IDC_LIST, IDC_TYPE_A, IDC_TYPE_B, IDC_TYPE_ISO, IDC_EXPORT}, "Camera List",
        kTrvaSheetIso, [this] { OnSelChange(); }, [this] { EnableControls(); },
        [this](int type) { SetSheetType(type); }, [this] { OnExport(); }, [this] { return busy_; });
    QGridLayout* layout = frame.layout;
    rangeBar_ = frame.rangeBar;
    timer_ = frame.timer;

    auto* source = new QGroupBox(QStringLiteral("Select source"), this);
    auto* sourceLayout = new QGridLayout(source);
    int row = 0;
    // The handler follows user clicks only; EnableControls can set the marks without coming back
    // through OnSourceToggled.
    for (const SourceBox& box : kSourceBoxes) {
        auto* check = SetControlId(new QCheckBox(QString::fromLatin1(box.text), source), box.id);
        sourceLayout->addWidget(check, row++, 0);
        connect(check, &QCheckBox::clicked, this, [this, bit = box.bit](bool on) { OnSourceToggled(bit, on); });
    }
    auto* oneBit = SetControlId(new QRadioButton(QStringLiteral("1Bit separate"), source), IDC_ONE_BIT);
    auto* sixBit = SetControlId(new QRadioButton(QStringLiteral("6Bit value"), source), IDC_SIX_BIT);
    sourceLayout->addWidget(oneBit, 4, 1);
    sourceLayout->addWidget(sixBit, 5, 1);
    // The mode is only stored: no other control depends on it, and OnExport reads it when it works
    // out the sheet code.
    connect(oneBit, &QRadioButton::clicked, this, [this] { digitalMode_ = 1; });
    connect(sixBit, &QRadioButton::clicked, this, [this] { digitalMode_ = 0; });
    layout->addWidget(source, 2, 1);
}

CKDXExportTrvaDlg::~CKDXExportTrvaDlg() = default;

// Resets the choices, fills the list, binds the first entry and only then lets the handlers act.
void CKDXExportTrvaDlg::OnInitDialog() {
    sheetType_ = 0;
    digitalMode_ = 0;
    busy_ = false;
    selection_ = 1;
    sources_ = kTrvaExportDefaultSources;
    auto* list = FindControl<QListWidget>(this, IDC_LIST);
    // Slot 0 is a filler, so that both flag lists can be indexed by the 1-based camera or viewer
    // number.
    trvaAvailable_.assign(1, false);
    irigAvailable_.assign(1, false);
    {
        // Clearing the list and setting its row would emit currentRowChanged. On a repeated call
        // initialised_ is still true, and OnSelChange would then bind an entry while the lists are
        // half filled.
        const QSignalBlocker quiet(list);
        list->clear();
        const int count = std::min(cameraMode ? host_.GetCameraCount() : host_.GetViewerCount(), kTrvaExportListMax);
        for (int n = 1; n <= count; ++n) {
            bool trva = false, irig = false;
            std::string text;
            if (cameraMode) {
                // This default stands only when there is no camera object for n. TRVA stays false
                // in that case, so Bind still reports no data.
                irig = true;
                text = TrvaCameraEntry(n, false, 0, false);
                if (CZvcDataFromCamera* camera = host_.GetCamera(n)) {
                    int id = 0, on = 0;
                    const bool hasId = CameraValue(*camera, 29, id);
                    trva = CameraValue(*camera, 18, on) && on != 0;
                    // Reusing "on" is sound because CameraValue zeroes it before each command.
                    irig = CameraValue(*camera, 20, on) && on != 0;
                    text = TrvaCameraEntry(n, hasId, id, trva);
                }
            } else {
                const CZvcDataFromFile* recording = host_.GetViewerRecording(n);
                trva = recording && recording->GetEnableTRVA() != 0;
                irig = recording && recording->GetEnableIRIG() != 0;
                text = TrvaViewerEntry(n, trva);
            }
            trvaAvailable_.push_back(trva);
            irigAvailable_.push_back(irig);
            list->addItem(QString::fromStdString(text));
        }
        if (list->count() > 0) list->setCurrentRow(0);
    }
    // With nothing to list, the range bar is told there is no data, which keeps Export disabled.
    if (list->count() == 0) {
        rangeBar_->SetDataAvailable(false);
        FindControl<QWidget>(this, IDC_LIST_LABEL)->setEnabled(false);
        list->setEnabled(false);
    } else {
        // Called directly because the blocked signal did not reach OnSelChange.
        Bind(1);
    }
    // Has to precede EnableControls, which returns at once while this is false.
    initialised_ = true;
    EnableControls();
    timer_->start();
}

// Guards the lookup at both ends: with two entries the flags have size 3, so selections 1 and 2
// are looked up while 0 and 3 give false.
bool CKDXExportTrvaDlg::Available(const std::vector<bool>& flags) const {
    return selection_ >= 1 && static_cast<size_t>(selection_) < flags.size() && flags[static_cast<size_t>(selection_)];
}

// Both sources come back as the common base type, so Bind and OnExport need no mode check of their
// own. Null passes through, and both callers test for it.
CZvcData* CKDXExportTrvaDlg::Recording(int n) {
    if (cameraMode) return host_.GetCamera(n);
    return host_.GetViewerRecording(n);
}

// Shows recording n in the range bar, or marks the bar as without data. The availability test uses
// selection_ and not n, so callers set selection_ to n beforehand.
void CKDXExportTrvaDlg::Bind(int n) {
    CZvcData* recording = Available(trvaAvailable_) ? Recording(n) : nullptr;
    if (!recording) {
        rangeBar_->SetDataAvailable(false);
        return;
    }
    // frames_ is a member, so the address given to the bar stays valid while the dialog exists.
    frames_ = recording->GetInnerFrame();
    rangeBar_->SetDataAvailable(true);
    rangeBar_->BindRecording(&frames_, recording->GetMovieParams(), recording->GetUseKeyFrame());
}

void CKDXExportTrvaDlg::OnSelChange() {
    if (!initialised_) return;
    const int row = FindControl<QListWidget>(this, IDC_LIST)->currentRow();
    // The row is -1 when no item is current; the previous selection is then kept.
    if (row < 0) return;
    selection_ = row + 1;
    Bind(selection_);
    EnableControls();
}

void CKDXExportTrvaDlg::OnSourceToggled(int bit, bool on) {
    if (on)
        sources_ |= bit;
    else
        sources_ &= ~bit;
    // Among the sources only Digital governs other controls, the 1Bit and 6Bit radios.
    if (bit == kTrvaSourceDigital) EnableControls();
}

void CKDXExportTrvaDlg::SetSheetType(int type) {
    sheetType_ = type;
    EnableControls();
}

void CKDXExportTrvaDlg::SetBusy(bool busy) {
    // Set before EnableControls, which reads it.
    busy_ = busy;
    EnableControls();
    rangeBar_->SetDataAvailable(!busy);
}

// Derives the enabled states and marks from the dialog's state, so it can be called after any
// change. Marks are rewritten only while exporting is possible; otherwise the controls are greyed
// with the marks they had.
void CKDXExportTrvaDlg::EnableControls() {
    if (!initialised_) return;
    const bool on = rangeBar_->Logic().DataAvailable() && !busy_;
    for (int id : {CKDXFrameRangeBar::IDC_START_EDIT, CKDXFrameRangeBar::IDC_END_EDIT,
                   CKDXFrameRangeBar::IDC_START_SPIN, CKDXFrameRangeBar::IDC_END_SPIN})
        if (auto* control = FindControl<QWidget>(rangeBar_, id)) control->setEnabled(on);
    FindControl<QPushButton>(this, IDC_EXPORT)->setEnabled(on);
    const std::pair<int, int> sheets[] = {{IDC_TYPE_A, 0}, {IDC_TYPE_B, 1}, {IDC_TYPE_ISO, kTrvaSheetIso}};
    for (const auto& [id, type] : sheets) {
        auto* radio = FindControl<QRadioButton>(this, id);
        radio->setEnabled(on);
        if (on) Mark(radio, sheetType_ == type);
    }
    for (const SourceBox& box : kSourceBoxes) {
        auto* check = FindControl<QCheckBox>(this, box.id);
        // IRIG needs more than the others: a source that offers it and a sheet type other than
        // ISO.
        const bool boxOn =
            box.bit == kTrvaSourceIrig ? on && Available(irigAvailable_) && sheetType_ != kTrvaSheetIso : on;
        check->setEnabled(boxOn);
        if (on) check->setChecked((sources_ & box.bit) != 0);
    }
    // The bit layout choice applies only to digital data on a CSV sheet.
    const bool modes = on && (sources_ & kTrvaSourceDigital) && sheetType_ != kTrvaSheetIso;
    for (const auto& [id, mode] : {std::pair{IDC_ONE_BIT, 1}, std::pair{IDC_SIX_BIT, 0}}) {
        auto* radio = FindControl<QRadioButton>(this, id);
        radio->setEnabled(modes);
        if (on) Mark(radio, digitalMode_ == mode);
    }
    // Does not depend on data being available: an entry without TRVA data must leave the list
    // usable so that another can be picked.
    FindControl<QWidget>(this, IDC_LIST)->setEnabled(!busy_ && FindControl<QListWidget>(this, IDC_LIST)->count() > 0);
    FindControl<QPushButton>(this, 1)->setEnabled(!busy_);
}

// Copies the scaling of a Graph Window showing the same TRVA source into the recording. Without a
// match it returns false and leaves the recording's factors untouched.
bool CKDXExportTrvaDlg::ApplyGraphConversionFactors(CZvcData& data) {
    GraphExportScaling s;
    if (!host_.HasMainWindow() || !host_.FindGraphScaling(cameraMode != 0, selection_, kGraphScalingTrva, s)) return false;
    data.SetExportTrvaConversionFactor(s.count, s.slopes.data(), s.intercepts.data(), s.unit);
    return true;
}

// Collects the settings, asks for a file name, runs the export and reports the outcome. Every
// return after SetBusy(true) has to undo it, or the dialog could no longer be closed.
void CKDXExportTrvaDlg::OnExport() {
    if (!initialised_ || busy_) return;
    const int sheet = TrvaCsvSheetCode(sheetType_, digitalMode_);
    int sources = 0;
    // The mask is built from the marks on the boxes, not from sources_.
    for (const SourceBox& box : kSourceBoxes)
        if (FindControl<QCheckBox>(this, box.id)->isChecked()) sources |= box.bit;
    // Nothing ticked means nothing to write; the dialog is not busy yet, so a plain return is
    // enough.
    if (sources == 0) return;
    const bool iso = FindControl<QRadioButton>(this, IDC_TYPE_ISO)->isChecked();
    FileDialogRequest request;
    request.save = true;
    request.overwritePrompt = true;
    request.initialName = TrvaExportName(cameraMode != 0, selection_, iso);
    request.defaultExtension = iso ? "ISO" : "csv";
    request.filter = iso ? kIsoFilter : kCsvFilter;
    // Set before the prompt, since events can still reach this dialog while the user chooses a
    // name.
    SetBusy(true);
    // A missing chooser counts as a cancelled prompt.
    const std::optional<std::string> path = chooseFile_ ? chooseFile_(request) : std::nullopt;
    // Null covers both a cancelled prompt and a source that has no recording, and both end without
    // a message.
    CZvcData* recording = path ? Recording(selection_) : nullptr;
    if (!recording) {
        SetBusy(false);
        return;
    }
    // Must come before the export call, so that the factors are in place when the data is written.
    // The result is ignored because scaling is optional.
    ApplyGraphConversionFactors(*recording);
    const FRAME_PARAMS& area = rangeBar_->Logic().Frames();
    const int result = iso ? recording->ExportTrvaIsoTypeData(path->c_str(), area.AreaStart, area.AreaEnd, sources)
                           : recording->ExportTrvaIrigData(path->c_str(), area.AreaStart, area.AreaEnd, sources, sheet);
    // 0 is a failure and 2 a cancellation; other values are reported as completed.
    if (result == 0)
        boxes_.Show("File save error !", kCaption, MB_OK | MB_ICONEXCLAMATION);
    else if (result == 2)
        boxes_.Show("File save was canceled.", kCaption, MB_OK | MB_ICONEXCLAMATION);
    else
        boxes_.Show("File save completed.   ", kCaption, MB_OK | MB_ICONINFORMATION);
    SetBusy(false);
}

// Covers closing the window itself; the Close button makes its own busy test.
void CKDXExportTrvaDlg::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kdx::viewer
