/*
 * Builds the camera page's controls and passes what the user does to a CameraPageLogic, which
 * answers through the view methods further down. Controls are kept in controls_ under their ids;
 * the view methods find them there and ignore an id that is not present. The constructor makes the
 * controls, but the logic exists only after Bind, which also hands over dialogs and saver set
 * earlier. While the page itself writes the scene name, filling_ keeps that change from being
 * reported as the user's.
 */
#include "viewer/camera/camera_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/qt_ui_services.h"

using namespace kdx::viewer;
using namespace kdx::viewer::page_id;

namespace {

// A null tip means no tooltip. The automatic-download boxes use the same struct.
struct ButtonSpec {
    int id;
    const char* caption;
    const char* tip;
};

// The setup group's buttons, in rows of two.
constexpr ButtonSpec kSetupButtons[] = {
    {kFrameRate, "Frame Rate", "Selectable Frame rate list"},
    {kShutter, "Shutter", "Selectable Shutter speed list"},
    {kResolution, "Resolution", "Selectable Resolution list"},
    {kTriggerMode, "Trigger Mode", "Selectable Trigger mode list"},
    {kSensitivity, "Sensitivity", "Selectable Sensitivity( Gain ) list"},
    {kGamma, "Gamma", "Selectable Gamma correction list"},
    {kPartition, "Partition", nullptr},
    {kMore, "More...", "Show more detailed setup dialog"},
    {kOption, "Option", "Show \"Camera Setup File\" dialog"},
    {kUpdate, "Update", "Update all camera parameters from device"},
    {kSetupAll, "Setup all cameras", nullptr},
    {kRecOption, "Rec Option", nullptr},
};

POINT CursorPoint() {
    const QPoint at = QCursor::pos();
    return POINT{at.x(), at.y()};
}

// The packed colour holds red in its lowest byte, while QColor takes red, green, blue in that
// order: 0x0000FF becomes (255, 0, 0).
QColor ColourOf(uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

}  // namespace

CKDXPropCamera::CKDXPropCamera(QWidget* parent) : PropertyPage(parent) {
    SetControlId(this, kTemplateId);
    BuildControls();
}

CKDXPropCamera::~CKDXPropCamera() = default;

// The page and its layouts own the widgets; controls_ only points to them. A widget that the logic
// is to reach by id needs an entry there, which is why the plain headings have none.
void CKDXPropCamera::BuildControls() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(3);

    cameras_ = SetControlId(new DataComboBox(this), kCameraList);
    cameras_->setToolTip(QStringLiteral("Select cameras"));
    controls_[kCameraList] = cameras_;
    // Qt sends activated only for a choice by the user, so SelectCameraItem does not call back
    // into the logic.
    connect(cameras_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        Run([](CameraPageLogic& l) { l.OnCameraChoice(); });
    });
    column->addWidget(cameras_);

    column->addWidget(new QLabel(QStringLiteral("- Setup ---"), this));
    auto* grid = new QGridLayout;
    int index = 0;
    for (const ButtonSpec& spec : kSetupButtons) {
        auto* button = SetControlId(new QPushButton(QString::fromUtf8(spec.caption), this), spec.id);
        button->setMinimumWidth(0);
        // With no minimum width and an ignored size hint, the two columns can shrink with the page
        // instead of being held open by their captions.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        if (spec.tip) button->setToolTip(QString::fromUtf8(spec.tip));
        controls_[spec.id] = button;
        // Fills row by row: index 6, the Partition button, lands in row 3, column 0.
        grid->addWidget(button, index / 2, index % 2);
        ++index;
        const int id = spec.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            Run([this, id](CameraPageLogic& l) {
                switch (id) {
                    case kMore:
                    case kUpdate: l.OnMoreOrUpdate(id); break;
                    case kOption: l.OnOption(); break;
                    case kSetupAll: l.OnSetupAllCameras(id); break;
                    case kRecOption: l.OnRecOption(); break;
                    // The remaining buttons open a list, so the pointer position is read at the
                    // moment of the click and passed along.
                    default: l.OnParameterButton(id, CursorPoint()); break;
                }
            });
        });
    }
    column->addLayout(grid);

    auto* sceneRow = new QHBoxLayout;
    scene_ = SetControlId(new QLineEdit(this), kSceneName);
    scene_->setMaxLength(64);
    controls_[kSceneName] = scene_;
    connect(scene_, &QLineEdit::textChanged, this, [this] {
        // textChanged also comes from setText, so a name written by SetSceneText stops here.
        if (filling_) return;
        // The logic may write the name back while handling the change, and setText moves the
        // cursor to the end. Putting the position back lets the user go on typing in the middle of
        // the text.
        const int position = scene_->cursorPosition();
        Run([](CameraPageLogic& l) { l.OnSceneNameChanged(); });
        scene_->setCursorPosition(position);
    });
    sceneRow->addWidget(scene_, 1);
    auto* edit = SetControlId(new QPushButton(QStringLiteral("Edit"), this), kEditCaptions);
    controls_[kEditCaptions] = edit;
    connect(edit, &QPushButton::clicked, this, [this] { Run([](CameraPageLogic& l) { l.OnEditCaptions(); }); });
    sceneRow->addWidget(edit);
    column->addLayout(sceneRow);

    column->addWidget(new QLabel(QStringLiteral("- Display ---"), this));
    auto* modes = new QHBoxLayout;
    const std::pair<int, const char*> radios[] = {
        {kSnapshot, "Snap\nshot"}, {kLive, "Live"}, {kMemory, "Memory"}};
    const char* radioTips[] = {"Click to Snap shot", "Live image display mode", "Memory image display mode"};
    for (size_t i = 0; i < 3; ++i) {
        auto* radio = SetControlId(new QRadioButton(QString::fromUtf8(radios[i].second), this), radios[i].first);
        radio->setToolTip(QString::fromUtf8(radioTips[i]));
        // Qt would otherwise treat the three as a group and not let the last mark be cleared. The
        // logic sets each mark on its own through CheckControl.
        radio->setAutoExclusive(false);
        controls_[radios[i].first] = radio;
        const int id = radios[i].first;
        connect(radio, &QRadioButton::clicked, this, [this, id] {
            Run([id](CameraPageLogic& l) { l.OnDisplayButton(id); });
        });
        modes->addWidget(radio);
    }
    column->addLayout(modes);

    auto* info = SetControlId(new QCheckBox(QStringLiteral("Show Info."), this), kShowInfo);
    info->setToolTip(QStringLiteral("Show information on picture On/Off"));
    controls_[kShowInfo] = info;
    connect(info, &QCheckBox::clicked, this, [this] { Run([](CameraPageLogic& l) { l.OnShowInfo(); }); });
    column->addWidget(info);

    // The automatic-download group: always hidden, its marks follow the
    // camera window's flags.
    auto* label = SetControlId(new QLabel(QStringLiteral("- Auto Download ---"), this), kAutoDownloadLabel);
    controls_[kAutoDownloadLabel] = label;
    column->addWidget(label);
    const ButtonSpec boxes[] = {{kAutoDownloadOn, "On", "Auto download function On/Off"},
                                {kLoop, "Loop", "Auto restart recording On/Off"},
                                {kAlert, " Alert", nullptr}};
    for (const auto& [id, text, tip] : boxes) {
        auto* box = SetControlId(new QCheckBox(QString::fromUtf8(text), this), id);
        if (tip) box->setToolTip(QString::fromUtf8(tip));
        controls_[id] = box;
        // A plain copy for the handler, since a structured binding cannot be captured by a lambda
        // before C++20.
        const int boxId = id;
        connect(box, &QCheckBox::clicked, this, [this, boxId] {
            Run([boxId](CameraPageLogic& l) { l.OnAutoDownloadBox(boxId); });
        });
        column->addWidget(box);
    }

    auto* recordRow = new QHBoxLayout;
    auto* record = SetControlId(new StateTextButton(this), kRecord);
    // The same red as in SetCaption, so the text looks right before the logic first sets it.
    record->SetStateText(QStringLiteral("Record"), QColor(255, 0, 0));
    record->setToolTip(QStringLiteral("Record start / Trigger in"));
    auto* cancel = SetControlId(new StateTextButton(this), kCancel);
    cancel->setToolTip(QStringLiteral("Stop recording"));
    controls_[kRecord] = record;
    controls_[kCancel] = cancel;
    connect(record, &QPushButton::clicked, this, [this] { Run([](CameraPageLogic& l) { l.OnRecord(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { Run([](CameraPageLogic& l) { l.OnCancelRecord(); }); });
    recordRow->addWidget(record);
    recordRow->addWidget(cancel);
    column->addLayout(recordRow);

    auto* lower = new QHBoxLayout;
    const std::pair<int, const char*> more[] = {{kShowComment, "Show Comment"}, {kShowTrva, "Show TRVA"}};
    for (const auto& [id, text] : more) {
        auto* button = SetControlId(new QPushButton(QString::fromUtf8(text), this), id);
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        controls_[id] = button;
        const int buttonId = id;
        connect(button, &QPushButton::clicked, this, [this, buttonId] {
            Run([buttonId](CameraPageLogic& l) {
                if (buttonId == kShowComment) l.OnShowComment();
                else l.OnShowTrva();
            });
        });
        lower->addWidget(button);
    }
    column->addLayout(lower);
    column->addStretch(1);

    for (int id : {kAutoDownloadLabel, kAutoDownloadOn, kLoop, kAlert}) controls_[id]->hide();
    // Cancel starts greyed until the logic enables it.
    EnableControl(kCancel, false);
}

// Without a timer service the page makes its own and keeps it. The dialogs, the saver and the
// active state are given to the logic before OnInitDialog, so that its first fill already finds
// them.
void CKDXPropCamera::Bind(CameraPageHost& host, TimerService* timers) {
    if (!timers) {
        ownTimers_ = std::make_unique<QtTimers>();
        timers = ownTimers_.get();
    }
    logic_ = std::make_unique<CameraPageLogic>(host, *this, *timers);
    logic_->SetDialogs(dialogs_);
    logic_->SetDownloadSaver(saver_);
    // A page that is not in a sheet counts as inactive.
    logic_->SetActive(Sheet() && Sheet()->GetActivePage() == this);
    logic_->OnInitDialog();
}

// Stored as well as passed on, so it may be called before or after Bind: Bind reads the stored
// pointer. SetDownloadSaver works the same way.
void CKDXPropCamera::SetDialogs(CameraPopupDialogs* dialogs) {
    dialogs_ = dialogs;
    Run([dialogs](CameraPageLogic& l) { l.SetDialogs(dialogs); });
}

void CKDXPropCamera::SetDownloadSaver(DownloadSaver* saver) {
    saver_ = saver;
    Run([saver](CameraPageLogic& l) { l.SetDownloadSaver(saver); });
}

void CKDXPropCamera::UpdateDialogControls() {
    Run([](CameraPageLogic& l) { l.OnUpdateDisplayButtons(); });
}

// Like OnKillActive, this always returns true, so the page never refuses a change of page.
bool CKDXPropCamera::OnSetActive() {
    Run([](CameraPageLogic& l) { l.OnSetActive(); });
    return true;
}

bool CKDXPropCamera::OnKillActive() {
    Run([](CameraPageLogic& l) { l.OnKillActive(); });
    return true;
}

// Uses find, because operator[] would add a null entry for an unknown id. Callers have to expect
// null.
QWidget* CKDXPropCamera::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

// ---- CameraPageView ----

void CKDXPropCamera::SetCameraItems(const std::vector<CameraItem>& items) {
    // The old items are dropped and each new one carries its data value, which SelectedCameraData
    // later reads back.
    filling_ = true;
    cameras_->ResetContent();
    for (const CameraItem& item : items) cameras_->AddString(QString::fromStdString(item.text), item.data);
    filling_ = false;
}

void CKDXPropCamera::SelectCameraItem(int index) { cameras_->SetCurSel(index); }

// Returns the data of the chosen item, not its row, and -1 when nothing is selected.
int CKDXPropCamera::SelectedCameraData() const {
    const int index = cameras_->GetCurSel();
    return index < 0 ? -1 : static_cast<int>(cameras_->GetItemData(index));
}

void CKDXPropCamera::SetSceneText(const std::string& text) {
    const QString value = QString::fromStdString(text);
    // Writing the same text again would still move the cursor, so an unchanged name is left alone.
    if (scene_->text() == value) return;
    filling_ = true;
    scene_->setText(value);
    filling_ = false;
}

// The result is UTF-8, so the 64 characters the field allows can take more than 64 bytes.
std::string CKDXPropCamera::SceneText() const { return scene_->text().toStdString(); }

void CKDXPropCamera::EnableControl(int id, bool on) {
    if (QWidget* w = Control(id)) w->setEnabled(on);
}

bool CKDXPropCamera::IsControlEnabled(int id) const {
    QWidget* w = Control(id);
    return w && w->isEnabled();
}

void CKDXPropCamera::ShowControl(int id, bool show) {
    if (QWidget* w = Control(id)) w->setVisible(show);
}

// The cast gives null for an unknown id and for a control that is not a button, so both are
// ignored. setChecked does not send clicked, so no handler runs.
void CKDXPropCamera::CheckControl(int id, bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) b->setChecked(on);
}

bool CKDXPropCamera::IsControlChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(Control(id));
    return b && b->isChecked();
}

void CKDXPropCamera::SetCaption(int id, const std::string& text) {
    // StateTextButton must be tested first: it is a QPushButton too, and the general branch would
    // otherwise take it and set the ordinary caption.
    if (auto* b = qobject_cast<StateTextButton*>(Control(id))) {
        // The Record button's text is always red.
        b->SetStateText(QString::fromStdString(text), id == kRecord ? QColor(255, 0, 0) : palette().buttonText().color());
    } else if (auto* other = qobject_cast<QAbstractButton*>(Control(id))) {
        other->setText(QString::fromStdString(text));
    }
}

void CKDXPropCamera::DrawButtonText(int id, const std::string& text, uint32_t colour) {
    if (auto* b = qobject_cast<StateTextButton*>(Control(id))) b->SetStateText(QString::fromStdString(text), ColourOf(colour));
}

void CKDXPropCamera::SetButtonPressed(int id, bool pressed) {
    // Changes only the look; setting a button down sends no clicked signal.
    if (auto* b = qobject_cast<QPushButton*>(Control(id))) b->setDown(pressed);
}

void CKDXPropCamera::SetWaitCursor(bool wait) {
    // The state is a flag, not a counter: two calls with true are undone by a single false.
    if (wait == waitCursor_) return;
    waitCursor_ = wait;
    if (wait) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

// In screen coordinates, with right and bottom just past the control: left 100 and width 80 give
// right 180. An unknown id returns all zeros.
RECT CKDXPropCamera::ControlScreenRect(int id) const {
    RECT r{0, 0, 0, 0};
    if (QWidget* w = Control(id)) {
        const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
        r.left = topLeft.x();
        r.top = topLeft.y();
        r.right = topLeft.x() + w->width();
        r.bottom = topLeft.y() + w->height();
    }
    return r;
}

// ---- CameraPageService ----

void CKDXPropCamera::BindVariableRateDlg(int camera) {
    // The three Bind...Dlg calls pass the camera number straight to the logic, which shows the
    // dialog.
    Run([camera](CameraPageLogic& l) { l.ShowVariableRateDlg(camera); });
}
void CKDXPropCamera::BindVariableResolutionDlg(int camera) {
    Run([camera](CameraPageLogic& l) { l.ShowVariableResolutionDlg(camera); });
}
void CKDXPropCamera::BindAutoExposureDlg(int camera) {
    Run([camera](CameraPageLogic& l) { l.ShowAutoExposureDlg(camera); });
}

void CKDXPropCamera::OpenManualTriggerPosDlg() {
    // The pointer position is read inside the call, so it is the one at the time the dialog is
    // shown.
    Run([](CameraPageLogic& l) { l.ShowManualTriggerPosDlg(CursorPoint()); });
}
void CKDXPropCamera::OpenRandomTriggerDlg() {
    Run([](CameraPageLogic& l) { l.ShowRandomTriggerDlg(CursorPoint()); });
}
void CKDXPropCamera::OpenTriggerPositionDlg() {
    Run([](CameraPageLogic& l) { l.ShowTriggerPositionDlg(CursorPoint()); });
}
void CKDXPropCamera::SetVariableRateArea(const int* area) {
    // The three area setters share SetPickedArea and differ only in the kind they name. The
    // pointer is passed on as it comes.
    Run([area](CameraPageLogic& l) { l.SetPickedArea(CameraPageLogic::kRateArea, area); });
}
void CKDXPropCamera::SetVariableResolutionArea(const int* area) {
    Run([area](CameraPageLogic& l) { l.SetPickedArea(CameraPageLogic::kResolutionArea, area); });
}
void CKDXPropCamera::SetAeArea(const int* area) {
    Run([area](CameraPageLogic& l) { l.SetPickedArea(CameraPageLogic::kAeArea, area); });
}
