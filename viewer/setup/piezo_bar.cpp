/*
 * Builds the piezo dock and the stage option dialog, and connects the bar's rules to the main
 * window. A user action goes from a control into logic_, which changes its display state, and
 * Refresh then copies that state back into the controls. Values typed but not yet applied reach
 * the logic through ReadControls, which must run before the logic judges them. The logic in turn
 * reaches cameras, message boxes, timers and settings through the host at the end, whose timers
 * also refresh the bar after each tick.
 */
#include "viewer/setup/piezo_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/setup/frame_cameras.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"

using namespace kdx::viewer;

namespace {

// Registers the control in the map Refresh walks to enable and disable, under the same id that
// PiezoBarLogic::Enabled switches on. A control left out keeps its enabled state whatever the
// logic says.
template <class T>
T* Named(std::map<int, QWidget*>& controls, T* control, int id) {
    controls[id] = SetControlId(control, id);
    return control;
}

// The numeric edits, with the value each shows.
constexpr int kEditIds[] = {kIdPiezoSlice,    kIdPiezoRepeat,   kIdPiezoStroke,
                            kIdPiezoInterval, kIdPiezoTimelapseRepeat, kIdPiezoTimePerCapture};

int32_t Shown(const PiezoDisplay& d, int id) {
    switch (id) {
    case kIdPiezoSlice: return d.slice;
    case kIdPiezoRepeat: return d.repeat;
    case kIdPiezoStroke: return d.stroke;
    case kIdPiezoInterval: return d.timelapseInterval;
    case kIdPiezoTimelapseRepeat: return d.timelapseRepeat;
    default: return d.timePerCapture;
    }
}

}  // namespace

// host_ is declared before logic_, so it exists when the logic's constructor asks it for the
// settings, and it is destroyed after the logic, whose destructor can still stop timers through
// it. Swapping the two members would break both.
CKDXPiezoBar::CKDXPiezoBar(std::unique_ptr<PiezoBarHost> host, QWidget* parent)
    : QDockWidget(parent), host_(std::move(host)), logic_(*host_) {
    setObjectName(QStringLiteral("32870"));
    setWindowTitle(QStringLiteral("Piezo"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    auto addEdit = [&](QWidget* parentWidget, QBoxLayout* layout, const char* label, int id, const char* unit) {
        layout->addWidget(new QLabel(label, parentWidget));
        auto* edit = Named(controls_, new ApplyEdit(parentWidget), id);
        edit->SetDigitsOnly(id != kIdPiezoTimePerCapture);
        edits_[id] = edit;
        layout->addWidget(edit);
        layout->addWidget(new QLabel(unit, parentWidget));
    };
    addEdit(body, row, "Slice", kIdPiezoSlice, "[pictures]");
    addEdit(body, row, "Repeat", kIdPiezoRepeat, "[times]");
    addEdit(body, row, "Z Stroke", kIdPiezoStroke, "[um]");
    addEdit(body, row, "Time/Capture", kIdPiezoTimePerCapture, "[ms]");
    // Calculated by the logic from slice, repeat and frame rate, so it is never typed.
    edits_[kIdPiezoTimePerCapture]->setReadOnly(true);

    auto* lapse = new QGroupBox("Timelaps", body);
    auto* lapseRow = new QHBoxLayout(lapse);
    timelapse_ = Named(controls_, new QCheckBox("On", lapse), kIdPiezoTimelapseOn);
    lapseRow->addWidget(timelapse_);
    addEdit(lapse, lapseRow, "Capture Interval", kIdPiezoInterval, "[s]");
    addEdit(lapse, lapseRow, "Repeat", kIdPiezoTimelapseRepeat, "[times]");
    row->addWidget(lapse);

    auto* state = new QGroupBox("Status", body);
    auto* stateRow = new QVBoxLayout(state);
    status_ = Named(controls_, new QLineEdit(state), kIdPiezoStatus);
    status_->setReadOnly(true);
    stateRow->addWidget(status_);
    row->addWidget(state);
    auto* onOff = Named(controls_, new QPushButton("On/Off", body), kIdPiezoOnOff);
    auto* option = Named(controls_, new QPushButton("Option", body), kIdPiezoOption);
    row->addWidget(onOff);
    row->addWidget(option);
    trigger_ = Named(controls_, new QLineEdit(body), kIdPiezoTrigger);
    trigger_->setReadOnly(true);
    row->addWidget(trigger_);
    adAuto_ = Named(controls_, new QCheckBox("AD Auto Setup", body), kIdPiezoAdAuto);
    row->addWidget(adAuto_);
    setWidget(body);

    // Tool tips of the controls that have one.
    onOff->setToolTip("Piezo Control On or Off");
    option->setToolTip("Show \"Pizeo Option\"");
    edits_[kIdPiezoSlice]->setToolTip("Slice input box");
    edits_[kIdPiezoRepeat]->setToolTip("Repeat input box");
    edits_[kIdPiezoStroke]->setToolTip("Piezo stroke input box");
    edits_[kIdPiezoInterval]->setToolTip("Interval input box");
    edits_[kIdPiezoTimelapseRepeat]->setToolTip("Interval times input box");
    timelapse_->setToolTip("Timelaps function On/Off");
    adAuto_->setToolTip("Select Auto setup Analog Board");

    // The edits are read first because OnOnOff calculates the lengths from the displayed slice and
    // repeat, and an edit may hold text that has not been applied.
    connect(onOff, &QPushButton::clicked, this, [this] {
        ReadControls();
        logic_.OnOnOff();
        Refresh();
    });
    connect(option, &QPushButton::clicked, this, [this] {
        logic_.OnOption();
        Refresh();
    });
    // clicked comes from the user, unlike toggled, so the setChecked in Refresh does not call back
    // into the logic.
    connect(timelapse_, &QCheckBox::clicked, this, [this](bool checked) {
        logic_.OnTimelapseCheck(checked);
        Refresh();
    });
    connect(adAuto_, &QCheckBox::clicked, this, [this](bool checked) {
        logic_.OnAdAutoCheck(checked);
        Refresh();
    });
    for (auto& [id, edit] : edits_) {
        if (id == kIdPiezoTimePerCapture) continue;
        connect(edit, &ApplyEdit::applied, this, [this, id = id](const QString& text) {
            logic_.EditFocusLost(id, text.toInt());
            Refresh();
        });
    }
    hide();
}

CKDXPiezoBar::~CKDXPiezoBar() = default;

void CKDXPiezoBar::Initialize() {
    logic_.Initialize();
    Refresh();
}

void CKDXPiezoBar::EnableControls(bool enable) {
    logic_.EnableControls(enable);
    Refresh();
}

void CKDXPiezoBar::SetState(int state) {
    logic_.SetState(state);
    Refresh();
}

void CKDXPiezoBar::SelectSettings(int partition) {
    // Kept as asked for, even when the logic finds the partition outside its slot table and stays
    // on the slot it had.
    selectedPartition_ = partition;
    logic_.SelectSettings(partition);
    Refresh();
}

void CKDXPiezoBar::SetParams(const std::array<int, kParamCount>& params) {
    // params_ keeps the recording's values as they came for GetParams; the logic gets its own
    // copy, taken position by position, so both arrays must use the same order.
    params_ = params;
    PiezoParams values{};
    for (size_t i = 0; i < values.size(); ++i) values[i] = params[i];
    logic_.SetParams(values);
    Refresh();
}

// Overwrites the display state with the controls' current content. The time per capture is left
// out, being a result and not an input, and so are the status and trigger texts. Text that does
// not parse counts as 0, which CheckSettings in the logic rejects for stroke and repeat; a slice
// of 0 fails there on the half wave length.
void CKDXPiezoBar::ReadControls() {
    PiezoDisplay& d = logic_.Display();
    d.slice = edits_[kIdPiezoSlice]->text().toInt();
    d.repeat = edits_[kIdPiezoRepeat]->text().toInt();
    d.stroke = edits_[kIdPiezoStroke]->text().toInt();
    d.timelapseInterval = edits_[kIdPiezoInterval]->text().toInt();
    d.timelapseRepeat = edits_[kIdPiezoTimelapseRepeat]->text().toInt();
    d.timelapseOn = timelapse_->isChecked();
    d.adAutoSetup = adAuto_->isChecked();
}

// Arms the board with what the controls show at this moment. The Refresh after a refusal brings a
// value the logic corrected into its edit, unless that edit has the focus.
BOOL CKDXPiezoBar::CheckSettings() {
    ReadControls();
    const bool armed = logic_.CheckSettings();
    Refresh();
    return armed ? TRUE : FALSE;
}

BOOL CKDXPiezoBar::ResetDaBoard() {
    // The logic waits for the running wave by sleeping on the calling thread, up to six times a
    // fifth of the capture time, so the window does not respond meanwhile. With 256 ms per capture
    // that is 6 x 51 = 306 ms.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = logic_.ResetDaBoard();
    QApplication::restoreOverrideCursor();
    Refresh();
    return done ? TRUE : FALSE;
}

void CKDXPiezoBar::StartTimelapseTimer() {
    logic_.StartTimelapseTimer();
    Refresh();
}

void CKDXPiezoBar::Refresh() {
    for (auto& [id, widget] : controls_) widget->setEnabled(logic_.Enabled(id));
    const PiezoDisplay& d = logic_.Display();
    for (auto& [id, edit] : edits_) {
        // An edit with the focus keeps its text, or the 50 ms status timer would wipe out what the
        // user is typing.
        if (!edit->hasFocus()) edit->setText(QString::number(Shown(d, id)));
        // The time edit is skipped, since readOnly turns false for live values and would open it
        // to typing.
        if (id != kIdPiezoTimePerCapture) edit->setReadOnly(d.readOnly);
    }
    status_->setText(QString::fromStdString(d.status));
    trigger_->setText(QString::fromStdString(d.trigger));
    timelapse_->setChecked(d.timelapseOn);
    adAuto_->setChecked(d.adAutoSetup);
}

// ---- "Piezo Option" ----

namespace {
constexpr int kIdModelFirst = 1413;
constexpr int kIdModelSecond = 1414;
constexpr int kIdMaxStroke = 1415;
constexpr int kIdVoltage = 1416;
// Both stage models have the same electrical limits.
constexpr int32_t kStageStroke = 100;
constexpr int32_t kStageVoltage = 10;
}  // namespace

// Any model number other than 1 selects the first model, which keeps model_ a valid index into
// models_.
CKDXPiezoOptionDlg::CKDXPiezoOptionDlg(int32_t model, int32_t maxStroke, int32_t voltage, QWidget* parent)
    : QDialog(parent), model_(model == 1 ? 1 : 0) {
    setObjectName(QStringLiteral("289"));
    setWindowTitle(QStringLiteral("Piezo Option"));
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox("Select Piezo Device", this);
    auto* groupRow = new QHBoxLayout(group);
    // Both buttons share the group box as parent, so Qt makes them exclusive and checking one
    // clears the other.
    models_[0] = SetControlId(new QRadioButton("MIPOS-100", group), kIdModelFirst);
    models_[1] = SetControlId(new QRadioButton("FL202-P", group), kIdModelSecond);
    groupRow->addWidget(models_[0]);
    groupRow->addWidget(models_[1]);
    column->addWidget(group);
    auto* strokeRow = new QHBoxLayout;
    strokeRow->addWidget(new QLabel("Max Stroke", this));
    maxStroke_ = SetControlId(new QLineEdit(this), kIdMaxStroke);
    strokeRow->addWidget(maxStroke_);
    strokeRow->addWidget(new QLabel("[um]", this));
    column->addLayout(strokeRow);
    auto* voltRow = new QHBoxLayout;
    voltRow->addWidget(new QLabel("Voltage at the Max Stroke", this));
    voltage_ = SetControlId(new QLineEdit(this), kIdVoltage);
    voltRow->addWidget(voltage_);
    voltRow->addWidget(new QLabel("[V]", this));
    column->addLayout(voltRow);
    auto* buttons = new QHBoxLayout;
    auto* ok = SetControlId(new QPushButton("OK", this), kdx::viewer::IDOK);
    auto* cancel = SetControlId(new QPushButton("CANCEL", this), kdx::viewer::IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (int32_t m : {0, 1})
        connect(models_[m], &QRadioButton::clicked, this, [this, m] { ChooseModel(m); });
    maxStroke_->setText(QString::number(maxStroke));
    voltage_->setText(QString::number(voltage));
    ChooseModel(model_);
}

// A click on a model puts its limits, 100 um and 10 V, into the fields; the user can still type
// other values before OK. The number is used as an index and must be 0 or 1.
void CKDXPiezoOptionDlg::ChooseModel(int32_t model) {
    model_ = model;
    models_[model]->setChecked(true);
    maxStroke_->setText(QString::number(kStageStroke));
    voltage_->setText(QString::number(kStageVoltage));
}

// Read from the field when asked. Empty or non-numeric text gives 0, and with a maximum stroke of
// 0 CheckSettings in the logic refuses every stroke.
int32_t CKDXPiezoOptionDlg::MaxStroke() const { return maxStroke_->text().toInt(); }
int32_t CKDXPiezoOptionDlg::Voltage() const { return voltage_->text().toInt(); }

// ---- the host over the main window ----

namespace kdx::viewer {

namespace {

// The bar's own window timers; each tick refreshes the bar.
class BarTimers : public TimerService {
public:
    void SetTimer(UINT id, UINT intervalMs, std::function<void()> onTimer) override {
        // Wraps the callback so that afterTick runs once the logic has finished its tick, and the
        // refresh shows the new state. The lambda captures this, so the object must stay where it
        // is while a timer runs.
        timers_.SetTimer(id, intervalMs, [this, onTimer = std::move(onTimer)] {
            onTimer();
            if (afterTick) afterTick();
        });
    }
    void KillTimer(UINT id) override { timers_.KillTimer(id); }
    bool IsTimerRunning(UINT id) const override { return timers_.IsTimerRunning(id); }
    std::function<void()> afterTick;

private:
    QtTimers timers_;
};

class MainFramePiezoBarHost : public PiezoBarHost {
public:
    MainFramePiezoBarHost(CMainFrame& frame, CKDXApp& app) : frame_(frame), app_(app) {
        // The bar is looked up at each tick, because the host is made before the bar that takes it
        // over; until the frame has one, the tick refreshes nothing.
        timers_.afterTick = [this] {
            if (CKDXPiezoBar* bar = frame_.GetPiezoBar()) bar->Refresh();
        };
    }

    bool HasCameraFrame() const override { return frame_.GetCameraFrame() != nullptr; }
    bool MultiDisplay() const override { return FrameMultiDisplay(frame_); }
    // The member function hides the free function of the same name, so the call needs its full
    // qualification; the same goes for the three below.
    int FrameCameraNo() const override { return kdx::viewer::FrameCameraNo(frame_); }
    std::vector<int> FrameCameras() const override { return kdx::viewer::FrameCameras(frame_, app_); }
    bool ReadCameraParams(int camera, CAMERA_PARAMS& params) override {
        return kdx::viewer::ReadCameraParams(app_, camera, params);
    }
    bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) override {
        return kdx::viewer::ReadCameraParamsEx(app_, camera, ex);
    }
    bool SetTriggerMode(int camera, int32_t mode) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        return c && c->SetTriggerMode(mode) != 0;
    }
    bool SetRandomTriggerNumber(int camera, int32_t frames) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        return c && c->SetRandomTriggerNumber(frames) != 0;
    }
    bool SetRecordRate(int camera, int32_t rate) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        return c && c->SetRecordRate(rate) != 0;
    }
    int32_t GetPartition(int camera) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        // Partition 1 is the answer when there is no camera, since partitions count from 1.
        return c ? c->GetPartition() : 1;
    }
    void StopRecording(int camera) override {
        if (CZvcDataFromCamera* c = app_.GetCamera(camera)) c->OnRecord(0);
    }
    void TriggerIn(int camera) override {
        if (CZvcDataFromCamera* c = app_.GetCamera(camera)) c->TriggerIn();
    }
    void RefreshCameraView(int) override {
        if (CKDXCameraFrame* f = frame_.GetCameraFrame()) f->UpdateControlBarRange(TRUE);
    }
    bool Apply(bool all, int camera, int id, int value) override {
        CKDXCameraFrame* f = frame_.GetCameraFrame();
        if (!f) return false;
        return (all ? f->ApplyCameraParameterAll(id, value) : f->ApplyCameraParameter(camera, id, value)) != 0;
    }
    // Gives 1 or 0 and never a negative number, so of the two refusals in CheckSettings only the
    // analog board one comes from this host.
    int OpenContecBoardAuto(int) override { return frame_.OpenContecBoardAuto() ? 1 : 0; }
    bool RunStageOptions(int32_t& model, int32_t& maxStroke, int32_t& voltage) override {
        CKDXPiezoOptionDlg dialog(model, maxStroke, voltage, &frame_);
        if (frame_.Modal().RunModal(dialog) != IDOK) return false;
        model = dialog.Model();
        maxStroke = dialog.MaxStroke();
        voltage = dialog.Voltage();
        return true;
    }
    KdxSettings Settings() const override { return app_.GetSettings(); }
    MessageBoxService& Boxes() override { return frame_.MessageBoxes(); }
    TimerService& Timers() override { return timers_; }

private:
    CMainFrame& frame_;
    CKDXApp& app_;
    BarTimers timers_;
};

}  // namespace

// The host keeps references to both arguments, so the frame and the application must outlive the
// bar that owns it.
std::unique_ptr<PiezoBarHost> MakeMainFramePiezoBarHost(CMainFrame& frame, CKDXApp& app) {
    return std::make_unique<MainFramePiezoBarHost>(frame, app);
}

}  // namespace kdx::viewer
