/*
 * Shows the image-intensifier toolbar and connects it to the cameras of the main window. User
 * actions go from the widgets to logic_, which reaches the application through the IIBarHost it
 * was given; Refresh then copies the state of logic_ back into the widgets. The second half
 * implements that host over the main frame and the application, plus a second host for the options
 * sheet, which RunOptions runs modally. Both hosts look up the camera frame on each use and cope
 * with its absence.
 */
#include "viewer/setup/ii_control_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWidget>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_pane.h"
#include "viewer/setup/frame_cameras.h"
#include "viewer/setup/ii_options_dlg.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/folder_dialog_form.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/main_frame.h"

using namespace kdx::viewer;

namespace {

// Gives the control its id and records it under that id in the map, from which Refresh enables or
// disables it. The concrete type is returned so that the caller can keep a typed pointer. Ids must
// be unique, since a second control with the same id would replace the first in the map.
template <class T>
T* Named(std::map<int, QWidget*>& controls, T* control, int id) {
    controls[id] = SetControlId(control, id);
    return control;
}

}  // namespace

// The host must not be null, because logic_ is bound to *host_ here. Members are initialised in
// declaration order, so host_ has to be declared before logic_.
CKDXIIControlBar::CKDXIIControlBar(std::unique_ptr<IIBarHost> host, QWidget* parent)
    : QDockWidget(parent), host_(std::move(host)), logic_(*host_) {
    // QMainWindow identifies a dock by its object name when it saves and restores a layout, so the
    // name has to stay stable.
    setObjectName(QStringLiteral("32865"));
    setWindowTitle(QStringLiteral("I.I. Toolbar"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->addWidget(new QLabel("I.I. POWER", body));
    power_ = Named(controls_, new QPushButton(body), kIdIIPower);
    power_->setCheckable(false);
    row->addWidget(power_);
    row->addWidget(new QLabel("GATE MODE", body));
    gateMode_ = Named(controls_, new QComboBox(body), kIdIIGateMode);
    // The item index goes to OnGateMode and comes back from GateIndex, so the order matters. It is
    // not the order of the config file's gate modes: EXTERNAL is item 4 here but mode 3 there.
    gateMode_->addItems({"OFF", "CONTINUOUS", "GATING", "DELAY", "EXTERNAL"});
    row->addWidget(gateMode_);
    row->addWidget(new QLabel("GAIN", body));
    gain_ = Named(controls_, new ApplyEdit(body), kIdIIGain);
    gainSpin_ = Named(controls_, new UpDownControl(body), kIdIIGainSpin);
    gainSpin_->SetRange32(0, kIIGainMax);
    row->addWidget(gain_);
    row->addWidget(gainSpin_);
    row->addWidget(new QLabel("V", body));
    row->addWidget(new QLabel("WIDTH", body));
    auto* width = new ApplyEdit(body);
    width->SetDigitsOnly(true);
    width_ = Named(controls_, width, kIdIIWidth);
    widthSpin_ = Named(controls_, new UpDownControl(body), kIdIIWidthSpin);
    unit_ = Named(controls_, new QComboBox(body), kIdIIWidthUnit);
    // OnUnit and Unit work with this index too: 0 is ns, 1 is us and 2 is ms.
    unit_->addItems({"ns", "us", "ms"});
    row->addWidget(width_);
    row->addWidget(widthSpin_);
    row->addWidget(unit_);
    row->addWidget(Named(controls_, new QPushButton("APPLY", body), kIdIIApply));
    row->addWidget(Named(controls_, new QPushButton("OPTION", body), kIdIIOption));
    focusState_ = Named(controls_, new QLabel(body), kIdIIFocusState);
    focusCount_ = Named(controls_, new QLabel(body), kIdIIFocusCount);
    row->addWidget(focusState_);
    row->addWidget(focusCount_);
    setWidget(body);

    connect(power_, &QPushButton::clicked, this, [this] {
        logic_.OnPower();
        Refresh();
    });
    connect(gateMode_, &QComboBox::activated, this, [this](int index) {
        logic_.OnGateMode(index);
        Refresh();
    });
    connect(unit_, &QComboBox::activated, this, [this](int index) {
        logic_.OnUnit(index);
        Refresh();
    });
    connect(static_cast<QPushButton*>(controls_[kIdIIApply]), &QPushButton::clicked, this, [this] {
        // The width in the edit is handed over first, so that OnApply works with what the user
        // sees. toUInt gives 0 for an empty or unreadable text.
        logic_.SetWidthDisplay(width_->text().toUInt());
        logic_.OnApply();
        Refresh();
    });
    connect(static_cast<QPushButton*>(controls_[kIdIIOption]), &QPushButton::clicked, this, [this] {
        logic_.OnOption();
        Refresh();
    });
    // Typed text is taken as it comes; a gain outside 0..4.6 V is refused
    // with a message and the edit shows the last good value.
    connect(gain_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An empty edit is let through without a message, so the user can clear it before typing a
        // new gain. The setText below does not emit textEdited, so restoring the old value does
        // not start this handler again.
        if (!logic_.Initialised() || text.isEmpty()) return;
        if (!logic_.SetGainText(text.toStdString())) gain_->setText(QString::number(logic_.GainDisplay()));
    });
    connect(width_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (logic_.Initialised()) logic_.SetWidthDisplay(text.toUInt());
    });
    connect(static_cast<ApplyEdit*>(gain_), &ApplyEdit::applied, this, [this](const QString&) {
        logic_.GainFocusLost();
        Refresh();
    });
    connect(width, &ApplyEdit::applied, this, [this](const QString& text) {
        logic_.SetWidthDisplay(text.toUInt());
        logic_.WidthFocusLost();
        Refresh();
    });
    // The arrows step the camera value by one hundredth of a volt; the
    // spin's own step is not taken.
    gainSpin_->SetOnDeltaPos([this](int32_t, int32_t delta) {
        // Refresh moves the spin to the resulting gain.
        logic_.GainDelta(delta);
        Refresh();
        return true;
    });
    // Unlike the signals of the edits, valueChanged is also emitted when code changes the value,
    // which is why Refresh blocks it.
    connect(widthSpin_, &QSpinBox::valueChanged, this, [this](int value) {
        logic_.SetWidthDisplay(static_cast<uint32_t>(value));
        Refresh();
    });
    // The bar starts hidden; showing it is left to its user.
    hide();
}

CKDXIIControlBar::~CKDXIIControlBar() = default;

// Like the forwarding methods below, this changes logic_ first and then calls Refresh, without
// which the widgets would keep showing the old state.
void CKDXIIControlBar::Initialize() {
    logic_.Initialize();
    Refresh();
}

void CKDXIIControlBar::EnableIIControls(bool enable) {
    logic_.EnableIIControls(enable);
    Refresh();
}

void CKDXIIControlBar::UpdateFromCamera() {
    logic_.UpdateFromCamera();
    Refresh();
}

void CKDXIIControlBar::LoadIIParams() {
    logic_.LoadIIParams();
    Refresh();
}

void CKDXIIControlBar::ShowOptions() {
    logic_.ShowOptions();
    Refresh();
}

void CKDXIIControlBar::UpdateFocusModeTimer(int state) {
    logic_.UpdateFocusModeTimer(state);
    Refresh();
}

void CKDXIIControlBar::ApplyFocusModeSetting() {
    logic_.ApplyFocusModeSetting();
    Refresh();
}

// Redraws the whole bar from logic_ and sends nothing to it, so it can be called after any change,
// even one that altered nothing.
void CKDXIIControlBar::Refresh() {
    for (auto& [id, widget] : controls_) widget->setEnabled(logic_.Enabled(id));
    // The power button's picture: lit while the I.I. is powered.
    power_->setText(logic_.PowerOn() ? "ON" : "OFF");
    power_->setStyleSheet(logic_.PowerOn() ? "background-color: rgb(255, 160, 0);" : "");
    // Held until the function ends. Without the blocker on widthSpin_, setting its range or
    // position could emit valueChanged, whose handler would write the width back into logic_ and
    // call Refresh again.
    const QSignalBlocker a(gateMode_), b(unit_), c(widthSpin_), d(gainSpin_);
    gateMode_->setCurrentIndex(logic_.GateIndex());
    unit_->setCurrentIndex(logic_.Unit());
    // An edit that has the focus is left alone so that typing is not overwritten. Otherwise the
    // gain is shown with two decimals, 1.5 as "1.50".
    if (!gain_->hasFocus()) gain_->setText(QString::number(logic_.GainDisplay(), 'f', 2));
    // The range is set before the position, because a spin box clamps its value to the range in
    // force at that moment.
    gainSpin_->SetRange32(logic_.GainMinimum(), kIIGainMax);
    gainSpin_->SetPos32(IIControlBarLogic::GainValue(logic_.GainDisplay()));
    if (!width_->hasFocus()) width_->setText(QString::number(logic_.WidthDisplay()));
    // The widths are unsigned 32-bit but the spin takes signed values, so they are capped first:
    // 3000000000 becomes 2147483647, where a plain cast would turn negative.
    widthSpin_->SetRange32(static_cast<int32_t>(std::min<uint32_t>(logic_.WidthDisplayMinimum(), INT32_MAX)),
                           static_cast<int32_t>(std::min<uint32_t>(logic_.WidthDisplayMaximum(), INT32_MAX)));
    widthSpin_->SetPos32(static_cast<int32_t>(std::min<uint32_t>(logic_.WidthDisplay(), INT32_MAX)));
    focusState_->setText(QString::fromStdString(logic_.FocusStateText()));
    focusCount_->setText(QString::fromStdString(logic_.FocusCountText()));
    focusCount_->setStyleSheet(logic_.FocusCountRed() ? "color: rgb(255, 0, 0);" : "");
}

namespace kdx::viewer {

namespace {

// Answers the toolbar logic from the main window and the application. It holds references, so both
// must outlive it.
class MainFrameIIBarHost : public IIBarHost {
public:
    MainFrameIIBarHost(CMainFrame& frame, CKDXApp& app) : frame_(frame), app_(app) {}

    bool HasCameraFrame() const override { return frame_.GetCameraFrame() != nullptr; }
    bool MultiDisplay() const override { return FrameMultiDisplay(frame_); }
    // The qualified name is needed: inside the class, a bare FrameCameraNo would find this member
    // and not the free function.
    int FrameCameraNo() const override { return kdx::viewer::FrameCameraNo(frame_); }
    bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) override {
        return kdx::viewer::ReadCameraParamsEx(app_, camera, ex);
    }
    bool RecordArmed(int camera) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        // A camera that does not exist counts as not armed.
        return c && (c->IsRecordReady() || c->IsRecord());
    }
    bool IIWidthRange(int camera, uint32_t& minimum, uint32_t& maximum) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        // A missing camera and a failed lock both end as an empty control. The caller then gets
        // false, and its minimum and maximum stay as they were.
        CZvcDataFromCamera::LockedCamera control = c ? c->LockCamera() : CZvcDataFromCamera::LockedCamera();
        if (!control) return false;
        control->GetIIWidthRange(&minimum, &maximum);
        return true;
    }
    void Apply(bool all, int camera, int id, int value) override {
        CKDXCameraFrame* f = frame_.GetCameraFrame();
        if (!f) return;
        // With all set, the camera number is ignored.
        if (all)
            f->ApplyCameraParameterAll(id, value, nullptr, 0);
        else
            f->ApplyCameraParameter(camera, id, value, nullptr, 0);
    }
    KdxSettings Settings() const override { return app_.GetSettings(); }
    FocusModeTimeOut FocusMode() const override { return app_.StoredValues().focusModeTimeOut; }
    MessageBoxService& Boxes() override { return frame_.MessageBoxes(); }
    TimerService& Timers() override { return frame_.Timers(); }
    int RunOptions(IIControlBarLogic& bar, int camera, int& page) override;

private:
    CMainFrame& frame_;
    CKDXApp& app_;
};

// What the options sheet needs, over the same main window and application.
class MainFrameIIOptionsHost : public IIOptionsHost {
public:
    // Borrows the bar's host for the questions both share. RunOptions creates this object for a
    // single run of the sheet.
    MainFrameIIOptionsHost(CMainFrame& frame, CKDXApp& app, IIBarHost& bar)
        : frame_(frame), app_(app), bar_(bar), ownFiles_(frame.MessageBoxes(), &frame) {}

    bool FrameWithII() override {
        if (!bar_.HasCameraFrame()) return false;
        CAMERA_PARAMS_EX ex{};
        return bar_.ReadCameraParamsEx(ShownCamera(), ex) && ex.HaveII != 0;
    }
    bool MultiDisplay() const override { return bar_.MultiDisplay(); }
    // In multi display camera 1 stands for the whole frame, so its parameters also decide whether
    // FrameWithII answers true.
    int ShownCamera() const override { return bar_.MultiDisplay() ? 1 : bar_.FrameCameraNo(); }
    bool ReadCameraParams(int camera, CAMERA_PARAMS& params) override {
        return kdx::viewer::ReadCameraParams(app_, camera, params);
    }
    bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) override { return bar_.ReadCameraParamsEx(camera, ex); }
    // In multi display the value goes to all cameras and the number from ShownCamera has no
    // effect.
    void Apply(int id, int value) override { bar_.Apply(bar_.MultiDisplay(), ShownCamera(), id, value); }
    KdxSettings Settings() const override { return app_.GetSettings(); }
    // This returns a copy, so changing it does not reach the application; SetFocusModeEnable
    // writes the stored value.
    FocusModeTimeOut FocusMode() const override { return app_.StoredValues().focusModeTimeOut; }
    void SetFocusModeEnable(int32_t enable) override { app_.StoredValues().focusModeTimeOut.Enable = enable; }
    MessageBoxService& Boxes() override { return frame_.MessageBoxes(); }
    FileDialogService& Files() override {
        // A dialog service set in the application takes precedence over the host's own Qt dialogs.
        if (FileDialogService* set = app_.FileDialogs()) return *set;
        return ownFiles_;
    }
    void SetSettings(const KdxSettings& settings) override { app_.SetSettings(settings); }
    std::vector<int> FrameCameras() const override { return kdx::viewer::FrameCameras(frame_, app_); }
    uint32_t Resolution(int camera) override {
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        return c ? c->GetResolution() : 0;
    }
    void SensorPosition(int camera, uint32_t& x, uint32_t& y) override {
        // Both are cleared first, so a missing camera or a failed lock yields position 0, 0.
        x = y = 0;
        CZvcDataFromCamera* c = app_.GetCamera(camera);
        if (!c) return;
        if (CZvcDataFromCamera::LockedCamera control = c->LockCamera()) control->GetVSensorPosition(&x, &y);
    }
    void SetViewSafetyArea(int camera, const RECT& area, bool shown) override {
        CKDXCameraFrame* f = frame_.GetCameraFrame();
        if (!f) return;
        CameraPane* pane = nullptr;
        if (f->IsMultiDisplay()) {
            pane = f->GetCameraPane(camera);
        } else {
            int single = 0;
            pane = f->GetSinglePane(&single);
            // The single pane may be showing another camera, and the area must not be drawn over
            // that camera's picture.
            if (single != camera) pane = nullptr;
        }
        if (pane) pane->SetSafetyArea(area, shown);
    }
    void ApplySafetyArea(int left, int top, int right, int bottom) override {
        if (CKDXCameraFrame* f = frame_.GetCameraFrame()) f->ApplySafetyEdges(left, top, right, bottom);
    }
    void FitSafetyAreaToSensor(int camera, int width, int height, int sx, int sy) override {
        if (CKDXCameraFrame* f = frame_.GetCameraFrame()) f->FitSafetyAreaToSensor(camera, width, height, sx, sy);
    }

private:
    CMainFrame& frame_;
    CKDXApp& app_;
    IIBarHost& bar_;
    QtFileDialogs ownFiles_;
};

// Defined below both classes because it needs the complete options host. The sheet is declared
// after the host it uses and so is destroyed before it. page goes in as the page to open and comes
// back as the one to open next time, whatever the result.
int MainFrameIIBarHost::RunOptions(IIControlBarLogic& bar, int camera, int& page) {
    MainFrameIIOptionsHost host(frame_, app_, *this);
    CKDXIIOptionsDlg sheet(host, bar, &frame_);
    sheet.AddPages(camera);
    sheet.SetStartPage(page);
    sheet.InitDialog();
    const int result = frame_.Modal().RunModal(sheet);
    page = sheet.Logic().StartPage();
    // The SAFETY page closed the sheet for a pick on the live image; the
    // camera window reopens the sheet when the pick ends.
    if (CKDXCameraFrame* f = frame_.GetCameraFrame()) {
        // The frame is fetched after the modal run, not before, so a frame that went away
        // meanwhile is not used. A pending pick of 1 starts the area pick and 2 the line pick;
        // other values start nothing.
        if (sheet.Logic().PendingPick() == 1) f->BeginSafetyAreaPick(1);
        if (sheet.Logic().PendingPick() == 2) f->BeginSafetyLinePick(1);
    }
    // 1 means the sheet was closed with OK; other results, such as cancel, give 0.
    return result == IDOK ? 1 : 0;
}

}  // namespace

// The caller owns the host, and must destroy it before the frame and the application it refers to.
std::unique_ptr<IIBarHost> MakeMainFrameIIBarHost(CMainFrame& frame, CKDXApp& app) {
    return std::make_unique<MainFrameIIBarHost>(frame, app);
}

}  // namespace kdx::viewer
