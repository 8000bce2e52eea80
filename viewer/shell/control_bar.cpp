/*
 * Runs a dockable bar with a property sheet, play buttons, a rate selector, frame boxes and a
 * timeline, and turns their input into numbered commands. mode_ decides who receives them: the
 * camera window, the active viewer or graph, or nobody. Frames are held in timeline_ in inner
 * numbering; BarDisplayFrames converts them for the boxes and BarInnerFrame converts typed numbers
 * back. InitControls has to run before the bar enables, draws or reacts to the mouse, as those
 * paths return while initialised_ is unset. updatingEdit_ keeps the bar's own writes from being
 * taken as user input.
 */
#include "viewer/shell/control_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "recording_container/display_frame_numbers.h"
#include "recording_container/zvc_data.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/control_bar_frames.h"
#include "viewer/shell/control_bar_timeline_view.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/prop_sheet.h"
#include "viewer/shell/ui_labels.h"

using kdx::viewer::ControlBarTimeline;
using kdx::viewer::SetControlId;
using kdx::viewer::TimelineCommand;

// A control of the bar itself by id; the sheet's pages are templates of
// their own whose ids overlap the bar's.
template <class T>
T* CKDXControlBar::OwnControl(int id) const {
    for (T* w : findChildren<T*>(QString::number(id)))
        if (!sheet_ || !sheet_->isAncestorOf(w)) return w;
    // Also null when a widget with this id exists but is not a T, so the template argument has to
    // fit the control.
    return nullptr;
}

namespace {

// The tool tips are English; the French ones come from the viewer's
// catalogue like every other text of the bar.
struct ButtonSpec {
    int id;
    const char* caption;
    int icon;
    // May be null, in which case InitControls sets no tool tip.
    const char* tip;
};

// The buttons in the order they sit on the bar.
const ButtonSpec kButtons[] = {
    {CKDXControlBar::kGoStart, "|<", 157, "Jump to first frame"},
    {CKDXControlBar::kReversePlay, "<", 153, "Reverse play"},
    {CKDXControlBar::kStepBackward, "< |", 155, "Step backward"},
    {CKDXControlBar::kStop, "[]", 158, "Stop"},
    {CKDXControlBar::kStepForward, "| >", 154, "Step foward"},
    {CKDXControlBar::kPlay, ">", 152, "Play"},
    {CKDXControlBar::kGoEnd, ">|", 156, "Jump to last frame"},
    {CKDXControlBar::kGoTrigger, "TP", CKDXControlBar::kIconTrigger, "Jump to trigger frame"},
    {CKDXControlBar::kSetKey, "SK", 170, "Set trigger point at current frame"},
    {CKDXControlBar::kGoEvent, "EV", 277, nullptr},
};

struct TipSpec {
    int id;
    const char* tip;
};
const TipSpec kOtherTips[] = {
    {CKDXControlBar::kAdjustTrigger, "Adjust trigger point On/Off"},
    {CKDXControlBar::kRateSlider, "Play speed control bar"},
    {CKDXControlBar::kRateList, "Play speed select box"},
    {CKDXControlBar::kCurrentFrameBox, "Current frame input box"},
    {CKDXControlBar::kFirstFrameBox, "First frame ( Frame range input box )"},
    {CKDXControlBar::kLastFrameBox, "Last frame ( Frame range input box )"},
};

// The play command of each button.
unsigned CommandOf(int id) {
    // These numbers are what DispatchPlayCommand receives, and they do not follow the order of the
    // buttons. Other methods send the codes in between: 8 for a typed current frame, 11 for the
    // trigger switch, 12 for a new rate, 13 and 14 for the first and last frame of the area.
    switch (id) {
    case CKDXControlBar::kPlay: return 0;
    case CKDXControlBar::kReversePlay: return 1;
    case CKDXControlBar::kStop: return 2;
    case CKDXControlBar::kStepForward: return 3;
    case CKDXControlBar::kStepBackward: return 4;
    case CKDXControlBar::kGoStart: return 5;
    case CKDXControlBar::kGoEnd: return 6;
    case CKDXControlBar::kGoTrigger: return 7;
    case CKDXControlBar::kGoEvent: return 9;
    case CKDXControlBar::kSetKey: return 10;
    default: return 16;
    }
}

// The button pictures: drawn shapes, one per icon id.
QIcon BarIcon(int icon) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // x0 is the upright edge and x1 the tip, so the order gives the direction: (4, 12) points
    // right and (12, 4) points left.
    auto triangle = [&p](int x0, int x1) { p.drawPolygon(QPolygon({QPoint(x0, 3), QPoint(x1, 8), QPoint(x0, 13)})); };
    switch (icon) {
    case 152: triangle(4, 12); break;
    case 153: triangle(12, 4); break;
    case 154: p.drawRect(3, 3, 2, 10); triangle(7, 13); break;
    case 155: triangle(9, 3); p.drawRect(11, 3, 2, 10); break;
    case 156: triangle(3, 10); p.drawRect(11, 3, 2, 10); break;
    case 157: p.drawRect(3, 3, 2, 10); triangle(13, 6); break;
    case 158: p.drawRect(4, 4, 8, 8); break;
    case 167: p.setBrush(QColor(0, 255, 255)); p.drawEllipse(3, 3, 10, 10); break;
    case 170: p.setBrush(QColor(0, 160, 160)); p.drawRect(3, 6, 10, 4); break;
    case 172: p.setBrush(QColor(255, 255, 0)); p.drawEllipse(3, 3, 10, 10); break;
    case 176: p.setBrush(QColor(150, 150, 150)); p.drawEllipse(4, 4, 8, 8); break;
    case 277: p.setBrush(QColor(0, 160, 100)); p.drawPolygon(QPolygon({QPoint(8, 2), QPoint(14, 8), QPoint(8, 14), QPoint(2, 8)})); break;
    // An unknown id gives a fully transparent picture.
    default: break;
    }
    return QIcon(pixmap);
}

void SetIcon(QAbstractButton* button, int icon) {
    if (!button) return;
    button->setIcon(BarIcon(icon));
    // The number is kept as a property because a QIcon cannot tell which picture it was made from.
    button->setProperty("iconId", icon);
}

}  // namespace

CKDXControlBar::CKDXControlBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("119"));
    setWindowTitle(QStringLiteral("Control Tab"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Sets the size of the label font; the texts and pictures of the controls wait for
    // InitControls.
    labelFont_.SetHeight(10);
    labelFont_.SetWidth(6);
    BuildControls();
}

CKDXControlBar::~CKDXControlBar() = default;

void CKDXControlBar::SetTargets(std::unique_ptr<kdx::viewer::ControlBarTargets> targets) {
    // The bar owns the targets, and setting new ones destroys the old. Null is allowed: commands
    // are then dropped.
    targets_ = std::move(targets);
}

void CKDXControlBar::BuildControls() {
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);

    // The control sheet and its pages: camera 0, data save 1, file viewer 2;
    // the detail page is made but never added.
    sheet_ = new CKDXPropSheet(QStringLiteral("Control"), body, 0);
    cameraPage_ = new CKDXPropCamera;
    detailPage_ = std::make_unique<CKDXPropDetail>();
    fileOpenPage_ = new CKDXPropFileOpen;
    fileSavePage_ = new CKDXPropFileSave;
    sheet_->AddPage(cameraPage_, QStringLiteral("Camera"));
    sheet_->AddPage(fileSavePage_, QStringLiteral("Data Save"));
    sheet_->AddPage(fileOpenPage_, QStringLiteral("File Viewer"));
    // Activates each page once and then the first again, so the sheet ends on the camera page.
    for (int page : {0, 1, 2, 0}) sheet_->SetActivePage(page);
    column->addWidget(sheet_);

    auto* lower = SetControlId(new QFrame(body), kLowerFrame);
    lower->setFrameShape(QFrame::StyledPanel);
    auto* rows = new QVBoxLayout(lower);
    auto* buttons = new QHBoxLayout;
    for (const ButtonSpec& spec : kButtons) {
        auto* button = SetControlId(new QPushButton(QString::fromUtf8(spec.caption), lower), spec.id);
        // The buttons share the row's width: the bar stays as narrow as its
        // other rows, leaving the client area to the windows.
        button->setMinimumWidth(0);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const int id = spec.id;
        // playPeriod_ is read at the click, so the two play commands carry the latest rate; the
        // other buttons send 0.
        connect(button, &QPushButton::clicked, this, [this, id] {
            SendCommand(CommandOf(id), (id == kPlay || id == kReversePlay) ? playPeriod_ : 0);
        });
        buttons->addWidget(button);
    }
    auto* adjust = SetControlId(new QCheckBox(lower), kAdjustTrigger);
    // clicked is raised by the user and not by setChecked, so ShowUseKeyFrame can set the box
    // without sending command 11 again.
    connect(adjust, &QCheckBox::clicked, this, [this](bool on) { OnAdjustTrigger(on); });
    buttons->addWidget(adjust);
    rows->addLayout(buttons);

    auto* rate = new QHBoxLayout;
    slider_ = SetControlId(new kdx::viewer::ScrollSlider(Qt::Horizontal, lower), kRateSlider);
    // Slider positions start at 1, so position p stands for table entry p - 1.
    slider_->setRange(1, static_cast<int>(kdx::viewer::kPlayRateTable.size()));
    slider_->SetOnScroll([this](int code, int pos) { OnRateScroll(code, pos); });
    rateList_ = SetControlId(new kdx::viewer::DataComboBox(lower), kRateList);
    // Editable with a read-only line: ShowRate can display a rate that is not in the list, yet the
    // user cannot type one.
    rateList_->setEditable(true);
    rateList_->lineEdit()->setReadOnly(true);
    connect(rateList_, &QComboBox::activated, this, [this](int index) { OnRateChosen(index); });
    rate->addWidget(slider_);
    rate->addWidget(rateList_);
    rows->addLayout(rate);

    auto* boxes = new QHBoxLayout;
    for (int id : {kCurrentFrameBox, kFirstFrameBox, kLastFrameBox}) {
        auto* box = SetControlId(new CKDXNumEdit(lower), id);
        // The number is applied on Enter and also when the box loses focus, so a typed value is
        // not lost by clicking elsewhere.
        connect(box, &CKDXNumEdit::entered, this, [this, id] {
            ApplyBox(id);
            spinChanged_ = 0;
        });
        connect(box, &CKDXNumEdit::focusLost, this, [this, id] { ApplyBox(id); });
        boxes->addWidget(box);
        // The current frame has no up-down control; the two area boxes each get one.
        if (id == kCurrentFrameBox) continue;
        const int spinId = id == kFirstFrameBox ? kFirstFrameSpin : kLastFrameSpin;
        auto* spin = SetControlId(new kdx::viewer::UpDownControl(lower), spinId);
        spin->setMaximumWidth(18);
        // The handler passes the id of the box and not of the spin, because OnSpin and ApplyBox
        // work on the box.
        connect(spin, &QSpinBox::valueChanged, this, [this, id](int value) { OnSpin(id, value); });
        boxes->addWidget(spin);
    }
    rows->addLayout(boxes);

    timelineView_ = SetControlId(new ControlBarTimelineView(*this, lower), kTimeline);
    timelineView_->setFixedHeight(44);
    timelineView_->setMinimumWidth(200);
    rows->addWidget(timelineView_);
    column->addWidget(lower);
    setWidget(body);

    timer_ = new QTimer(this);
    // One tick a second. The timer is started in InitControls, when the pictures, rates and layout
    // are in place.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    EnableControls();
}

void CKDXControlBar::InitControls() {
    // Looks each button up by id, so BuildControls must have made them all: the result is used
    // without a null check for the tool tip.
    for (const ButtonSpec& spec : kButtons) {
        QAbstractButton* button = Button(spec.id);
        SetIcon(button, spec.icon);
        if (spec.tip) button->setToolTip(QString::fromUtf8(spec.tip));
    }
    SetIcon(Button(kAdjustTrigger), 176);
    for (const TipSpec& tip : kOtherTips)
        if (QWidget* w = OwnControl<QWidget>(tip.id))
            w->setToolTip(QString::fromUtf8(tip.tip));

    rateList_->ResetContent();
    for (const kdx::viewer::PlayRateEntry& entry : kdx::viewer::kPlayRateTable)
        rateList_->AddString(QString::asprintf(" %d %s", entry.shownRate, UiLabel(UI_FPS)), entry.periodMs);
    ShowRate(kdx::viewer::PlayRatePosition(playPeriod_));
    ShowUseKeyFrame();

    timelineView_->ensurePolished();
    // The timeline needs its size before the first drawing; later sizes arrive through
    // OnTimelineResized.
    timeline_.Layout(timelineView_->width(), timelineView_->height(), 0, 0);
    // Must be set before the two calls below, since EnableControls and DrawTimeline return at once
    // without it.
    initialised_ = true;
    timer_->start();
    EnableControls();
    DrawTimeline(-1);
}

void CKDXControlBar::SetActivePage(int page) {
    if (page >= 0 && page <= 2)
        sheet_->SetActivePage(page);
    else if (page == 3)
        sheet_->SetActivePage(sheet_->GetActiveIndex());
}

int CKDXControlBar::GetActivePage() const { return sheet_->GetActiveIndex(); }

void CKDXControlBar::UpdateDialogControls() {
    if (cameraPage_) cameraPage_->UpdateDialogControls();
}

QAbstractButton* CKDXControlBar::Button(int id) const { return OwnControl<QAbstractButton>(id); }

CKDXNumEdit* CKDXControlBar::Box(int id) const {
    // Lets just the three frame boxes through, so the public edit methods do nothing for any other
    // id.
    if (id != kCurrentFrameBox && id != kFirstFrameBox && id != kLastFrameBox) return nullptr;
    return OwnControl<CKDXNumEdit>(id);
}

kdx::viewer::UpDownControl* CKDXControlBar::SpinOf(int id) const {
    if (id == kFirstFrameBox) return OwnControl<kdx::viewer::UpDownControl>(kFirstFrameSpin);
    if (id == kLastFrameBox) return OwnControl<kdx::viewer::UpDownControl>(kLastFrameSpin);
    return nullptr;
}

void CKDXControlBar::ShowRate(int position) {
    const int last = static_cast<int>(kdx::viewer::kPlayRateTable.size());
    // A position beyond the table stands for a rate that is not listed: the slider rests at its
    // end, the list selection stays, and only the text shows the rate.
    slider_->setValue(std::min(position, last));
    if (position <= last) rateList_->SetCurSel(position - 1);
    // Comes after SetCurSel, because selecting a row replaces the text of an editable combo.
    rateList_->setEditText(QString::asprintf(" %d %s", kdx::viewer::PlayRateShown(position), UiLabel(UI_FPS)));
}

// Brings everything that depends on useKeyFrame_ into line: the check box, the set-key button, the
// picture of the trigger button and the timeline. Call it after each change of that field.
void CKDXControlBar::ShowUseKeyFrame() {
    if (auto* check = Button(kAdjustTrigger)) check->setChecked(useKeyFrame_ != 0);
    if (auto* setKey = Button(kSetKey)) setKey->setVisible(useKeyFrame_ != 0);
    SetIcon(Button(kGoTrigger), useKeyFrame_ ? kIconKey : kIconTrigger);
    timeline_.SetUseKeyFrame(useKeyFrame_);
}

// Binds a recording and rebuilds the rate, the timeline and the boxes from it. Set the mode first,
// because mode_ decides where the frames come from and SetMode does not rebuild them. The pointer
// is stored without taking ownership, so pass null before the recording goes away.
int CKDXControlBar::SetData(CZvcData* data, int flag) {
    data_ = data;
    dataFlag_ = flag;
    if (!data) {
        SetMode(0);
        return 1;
    }
    movie_ = data->GetMovieParams();
    // The period the bound recording plays at.
    if (movie_.PlayRate > 0) playPeriod_ = movie_.PlayRate;
    ShowRate(kdx::viewer::PlayRatePosition(playPeriod_));
    useKeyFrame_ = data->GetUseKeyFrame();
    ShowUseKeyFrame();
    FRAME_PARAMS f = data->GetInnerFrame();
    const CAMERAINFOHEADER header = data->GetCameraInfoHeader();
    auto* camera = dynamic_cast<CZvcDataFromCamera*>(data);
    // A camera the camera window knows not to answer is not asked: the bar
    // shows what its recording holds, as for a saved recording.
    kdx::viewer::CameraWindowArea* window = targets_ ? targets_->CameraWindow() : nullptr;
    // Dropping the pointer is enough: the code below asks the camera only through it and otherwise
    // uses the recording's header and frames.
    if (camera && window && !window->RecordingAnswers(data)) camera = nullptr;
    // In mode 3 the trigger mode comes from the header even when the recording belongs to a
    // camera.
    const int triggerMode = (mode_ != 3 && camera) ? camera->GetTriggerMode() : header.triggerMode;
    if (mode_ == 2 && camera) {
        // The camera's whole memory at its present settings.
        f.Start = 0;
        // With 1000 frames of memory the range is 0 to 999. With none, End becomes -1, which the
        // clamps below have to cope with.
        f.Total = std::max(camera->GetMaxFrame(), 0);
        f.End = f.Total - 1;
        f.Current = 1;
        f.Trigger = camera->TriggerFrameOf(triggerMode, f.Total);
    }
    // Kept before the next line overwrites it, as the timeline is given both values.
    const int unadjustedTrigger = f.Trigger;
    f.Trigger = zvc::SkipAdjustedTrigger(f.Trigger, movie_.SkipRate);

    ControlBarTimeline::Recording recording;
    recording.triggerModeCode = triggerMode;
    recording.unadjustedTrigger = unadjustedTrigger;
    recording.twoStageLowToHigh = header.twoStageLtoH;
    recording.twoStageHighToLow = header.twoStageHtoL;
    recording.twoStageDelay = header.twoStageDelay;
    recording.saveStep = header.saveStep;
    recording.recordRate = movie_.RecordRate;
    recording.eventCount = header.eventMarkerCount;
    // Copies all slots whatever the count; eventCount tells how many were marked.
    for (int i = 0; i < ControlBarTimeline::kMaxEvents; ++i)
        recording.eventFrames[static_cast<size_t>(i)] = header.eventFrames[i];

    if (mode_ == 2) {
        // The download area kept by the camera window.
        int start = storedArea_[0], end = storedArea_[1], current = storedArea_[2];
        if (targets_ && targets_->CameraWindow()) targets_->CameraWindow()->GetControlBarArea(&start, &end, &current);
        // std::clamp needs a low bound not above the high one, and the inner std::max ensures that
        // even when End is -1.
        f.AreaStart = std::clamp(start, f.Start, std::max(f.Start, f.End));
        f.AreaEnd = std::clamp(end, f.AreaStart, std::max(f.AreaStart, f.End));
        f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
        // An area that reached beyond the memory is handed back shortened: with frames 0 to 999, a
        // kept area of 0 to 1999 becomes 0 to 999. The -1 passes no current frame.
        if (end > f.End && targets_ && targets_->CameraWindow())
            targets_->CameraWindow()->SetControlBarArea(f.AreaStart, f.AreaEnd, -1);
    }
    timeline_.SetData(f, recording);
    // Has to follow timeline_.SetData, whose frames it reads. In mode 2 the current frame box is
    // left untouched.
    WriteBoxes(mode_ != 2);
    EnableControls();
    DrawTimeline(-1);
    return 1;
}

void CKDXControlBar::WriteBox(int id, int value) {
    CKDXNumEdit* box = Box(id);
    if (!box) return;
    // A counter and not a flag, so nested writes work. While it is above zero, OnSpin and ApplyBox
    // ignore what the change sets off.
    ++updatingEdit_;
    box->SetInt(value);
    if (kdx::viewer::UpDownControl* spin = SpinOf(id)) {
        // Moving the spin would raise valueChanged and come back through OnSpin as if the user had
        // clicked.
        const QSignalBlocker block(spin);
        spin->SetPos32(value);
    }
    --updatingEdit_;
}

void CKDXControlBar::WriteBoxes(bool withCurrent) {
    const FRAME_PARAMS d = kdx::viewer::BarDisplayFrames(timeline_.Frames(), useKeyFrame_);
    if (withCurrent) WriteBox(kCurrentFrameBox, d.Current);
    for (int id : {kFirstFrameBox, kLastFrameBox}) {
        if (kdx::viewer::UpDownControl* spin = SpinOf(id)) {
            // A new range can move the spin's value and so raise valueChanged; the blocker holds
            // that back. Ranges are set before the values below, so that these are not cut to the
            // old limits.
            const QSignalBlocker block(spin);
            spin->SetRange32(d.Start, d.End);
        }
        if (CKDXNumEdit* box = Box(id)) box->SetRange(d.Start, d.End);
    }
    WriteBox(kFirstFrameBox, d.AreaStart);
    WriteBox(kLastFrameBox, d.AreaEnd);
}

void CKDXControlBar::SetMode(int mode) {
    mode_ = mode;
    // The timeline treats mode 4 like mode 1, while mode_ keeps the 4.
    timeline_.SetMode(mode == 4 ? 1 : mode);
    EnableControls();
    DrawTimeline(-1);
}

void CKDXControlBar::EnableControls() {
    if (!initialised_) return;
    // Mode 0 disables all the inputs and mode 2 leaves just the area boxes and their spins; the
    // other modes enable playback as well.
    const bool playing = mode_ != 0 && mode_ != 2;
    const bool area = mode_ != 0;
    for (const ButtonSpec& spec : kButtons) {
        bool on = playing;
        // Set key needs the adjustable trigger and the event button needs events, so call this
        // again when either changes.
        if (spec.id == kSetKey) on = on && useKeyFrame_;
        if (spec.id == kGoEvent) on = on && timeline_.HasEvents();
        Button(spec.id)->setEnabled(on);
    }
    Button(kAdjustTrigger)->setEnabled(playing);
    slider_->setEnabled(playing);
    rateList_->setEnabled(playing);
    Box(kCurrentFrameBox)->setEnabled(playing);
    for (int id : {kFirstFrameBox, kLastFrameBox}) {
        Box(id)->setEnabled(area);
        SpinOf(id)->setEnabled(area);
    }
    // The frame is the parent of these controls, and Qt disables children along with their parent,
    // so it has to stay enabled itself.
    OwnControl<QWidget>(kLowerFrame)->setEnabled(true);
    timelineView_->setEnabled(true);
}

void CKDXControlBar::DrawTimeline(int highlight) {
    if (!initialised_) return;
    // Callers pass -1 for a plain refresh, 0 during a drag or when the pointer is over no zone,
    // and the zone plus 1 while it hovers over one.
    timelineView_->SetHighlight(timeline_.ResolveHighlight(highlight));
    timelineView_->update();
}

void CKDXControlBar::SetCurrentFrame(int frame) {
    timeline_.SetCurrentFrame(frame);
    DrawTimeline(-1);
}

int CKDXControlBar::SetPlayArea(int start, int end, int current) {
    // The area is stored as given in whatever mode, so that SetData can start from it later. A
    // current of -1 keeps the stored current frame.
    storedArea_[0] = start;
    storedArea_[1] = end;
    if (current != -1) storedArea_[2] = current;
    // Returning 0 means that the area was stored but not shown.
    if (mode_ != 2) return 0;
    FRAME_PARAMS& f = timeline_.Frames();
    f.AreaStart = std::clamp(start, f.Start, std::max(f.Start, f.End));
    // The end cannot fall before the start. With frames 0 to 999, a call with 1200 and 300 gives
    // 999 for both and a total of 1.
    f.AreaEnd = std::clamp(std::max(end, f.AreaStart), f.AreaStart, std::max(f.AreaStart, f.End));
    f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
    timeline_.UpdatePositions();
    const FRAME_PARAMS d = kdx::viewer::BarDisplayFrames(f, useKeyFrame_);
    WriteBox(kFirstFrameBox, d.AreaStart);
    WriteBox(kLastFrameBox, d.AreaEnd);
    DrawTimeline(-1);
    return 1;
}

// Returns the values as SetPlayArea stored them, not the clamped area on show. Each pointer may be
// null.
void CKDXControlBar::GetPlayArea(int* start, int* end, int* current) const {
    if (start) *start = storedArea_[0];
    if (end) *end = storedArea_[1];
    if (current) *current = storedArea_[2];
}

void CKDXControlBar::SetEditNumber(int id, int value) { WriteBox(id, value); }

int CKDXControlBar::GetEditNumber(int id) const {
    CKDXNumEdit* box = Box(id);
    // Text that is not a number gives 0, the same as an id without a box.
    return box ? box->text().toInt() : 0;
}

void CKDXControlBar::SetEditRange(int id, int upper, int lower) {
    // The parameters come as upper, lower, but the box takes the lower limit first.
    if (CKDXNumEdit* box = Box(id)) box->SetRange(lower, upper);
}

LRESULT CKDXControlBar::WindowProc(UINT msg, WPARAM, LPARAM) {
    if (msg == WM_KDX_VIEWER_ACTIVATED) {
        // Refreshes the file page for the newly active viewer; 1 tells the sender that the message
        // was handled.
        fileOpenPage_->UpdateFileInfo();
        return 1;
    }
    return 0;
}

void CKDXControlBar::OnRateScroll(int code, int pos) {
    // The end of a scroll brings no new position, so it must not send the rate a second time.
    if (code == kdx::viewer::SB_ENDSCROLL) return;
    playPeriod_ = kdx::viewer::PlayRatePeriod(pos);
    ShowRate(pos);
    SendCommand(12, playPeriod_);
}

void CKDXControlBar::OnRateChosen(int index) {
    // List rows start at 0 and rate positions at 1, hence the + 1: the first row is position 1.
    playPeriod_ = kdx::viewer::PlayRatePeriod(index + 1);
    ShowRate(index + 1);
    SendCommand(12, playPeriod_);
}

void CKDXControlBar::OnAdjustTrigger(bool on) {
    useKeyFrame_ = on ? 1 : 0;
    ShowUseKeyFrame();
    // Needed because the set-key button is enabled only with useKeyFrame_ on.
    EnableControls();
    SendCommand(11, useKeyFrame_);
}

void CKDXControlBar::OnSpin(int id, int value) {
    if (updatingEdit_) return;
    spinChanged_ = 1;
    // ApplyBox reads its number from the box and not from an argument, so the spin's value has to
    // be written there first.
    if (CKDXNumEdit* box = Box(id)) box->SetInt(value);
    ApplyBox(id);
    spinChanged_ = 0;
}

void CKDXControlBar::ApplyBox(int id) {
    // Stops writes made by the bar itself, and input that comes before the set-up or without a
    // recording.
    if (updatingEdit_ || !initialised_ || !data_) return;
    CKDXNumEdit* box = Box(id);
    if (!box) return;
    FRAME_PARAMS& f = timeline_.Frames();
    const FRAME_PARAMS d = kdx::viewer::BarDisplayFrames(f, useKeyFrame_);
    int n = box->GetInt();
    if (id == kCurrentFrameBox) {
        if (mode_ != 1 && mode_ != 3 && mode_ != 4) return;
        // Leaving the box without a change must not send the player to the frame it already shows.
        if (n == d.Current) return;
        n = std::clamp(n, d.Start, std::max(d.Start, d.End));
        // The displayed numbering leaves out 0, so a typed 0 becomes 1.
        if (n == 0) n = 1;
        WriteBox(id, n);
        // f keeps inner numbers, so the typed number is converted before it is stored and sent.
        f.Current = kdx::viewer::BarInnerFrame(n, f, useKeyFrame_);
        timeline_.UpdatePositions();
        SendCommand(8, f.Current);
        DrawTimeline(-1);
        return;
    }
    if (mode_ == 0) return;
    TimelineCommand command;
    if (id == kFirstFrameBox) {
        // The first frame may not pass the last one of the area.
        n = std::clamp(n, d.Start, std::max(d.Start, d.AreaEnd));
        // Steps over 0 in the direction of travel, judged by the old value: going down from 1
        // gives -1, going up from -1 gives 1. The std::min keeps the result from passing the end
        // of the area.
        if (n == 0) n = std::min(d.AreaStart <= 0 ? 1 : -1, d.AreaEnd);
        WriteBox(id, n);
        f.AreaStart = kdx::viewer::BarInnerFrame(n, f, useKeyFrame_);
        command = {13, f.AreaStart, 0, 0};
    } else {
        n = std::clamp(n, d.AreaStart, std::max(d.AreaStart, d.End));
        // The same step over 0 for the last frame, with std::max keeping it from falling below the
        // first.
        if (n == 0) n = std::max(d.AreaEnd <= 0 ? 1 : -1, d.AreaStart);
        WriteBox(id, n);
        f.AreaEnd = kdx::viewer::BarInnerFrame(n, f, useKeyFrame_);
        command = {14, f.AreaEnd, 0, 0};
    }
    f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
    timeline_.UpdatePositions();
    // Must follow the update of f, because in mode 2 SendArea takes the area from the timeline and
    // not from the command.
    SendArea(command);
    DrawTimeline(-1);
}

void CKDXControlBar::SendCommand(unsigned code, int a, int b, int c) {
    if (!targets_) return;
    kdx::viewer::PlayCommandTarget* target = nullptr;
    // Modes 1 and 4 address the camera window. Mode 3 addresses the active viewer, or the active
    // graph when there is no viewer. With no target the command is dropped silently.
    switch (mode_) {
    case 1:
    case 4: target = targets_->CameraWindow(); break;
    case 3:
        target = targets_->ActiveViewer();
        if (!target) target = targets_->ActiveGraph();
        break;
    default: break;  // modes 0 and 2: nobody
    }
    if (target) target->DispatchPlayCommand(code, a, b, c);
}

void CKDXControlBar::SendArea(const TimelineCommand& command) {
    // A negative code means there is nothing to send.
    if (command.code < 0) return;
    if (mode_ == 2) {
        const FRAME_PARAMS& f = timeline_.Frames();
        // In mode 2 the area is kept by the camera window and no play command is sent; the
        // command's own values are not used.
        if (targets_ && targets_->CameraWindow())
            targets_->CameraWindow()->SetControlBarArea(f.AreaStart, f.AreaEnd, -1);
        return;
    }
    SendCommand(static_cast<unsigned>(command.code), command.a, command.b, command.c);
}

void CKDXControlBar::RunDragStep(int x) {
    // DragStep moves the timeline's frames and returns the command that tells the target about it.
    SendArea(timeline_.DragStep(x));
    DrawTimeline(0);
}

void CKDXControlBar::OnTimelineButtonDown(int x, int y) {
    if (!initialised_) return;
    // Remembered so that OnTimer can repeat the drag step without a new mouse event.
    lastMouseX_ = x;
    // The last argument is true for a press and false for hovering in OnTimelineMouseMove.
    const int state = timeline_.HitTest(x, y, true);
    if (state == ControlBarTimeline::kDragNone) return;
    timeline_.BeginDrag(state, x);
    DrawTimeline(0);
}

void CKDXControlBar::OnTimelineMouseMove(int x, int y) {
    if (!initialised_) return;
    lastMouseX_ = x;
    if (timeline_.DragState() != ControlBarTimeline::kDragNone) {
        RunDragStep(x);
        return;
    }
    const int zone = timeline_.HitTest(x, y, false);
    // Zones are shifted by 1 because highlight 0 is used for no zone.
    if (zone != ControlBarTimeline::kDragNone)
        DrawTimeline(zone + 1);
    else if (timelineView_->Highlight() != 0)
        DrawTimeline(0);
}

void CKDXControlBar::OnTimelineButtonUp(int x, int) {
    if (!initialised_ || timeline_.DragState() == ControlBarTimeline::kDragNone) return;
    lastMouseX_ = x;
    // One last step at the release point, run before EndDrag while the drag state is still set.
    RunDragStep(x);
    if (targets_)
        if (kdx::viewer::CameraWindowArea* camera = targets_->CameraWindow(); camera && camera->GetPlayOnMonitor())
            camera->DispatchPlayCommand(16, 0, 0, 0);
    timeline_.EndDrag();
    DrawTimeline(0);
}

void CKDXControlBar::OnTimelineResized(int width, int height) {
    // May come before InitControls: the layout is stored then, and DrawTimeline returns without
    // drawing.
    timeline_.Layout(width, height, 0, 0);
    DrawTimeline(-1);
}

void CKDXControlBar::OnTimer() {
    if (!initialised_) return;
    if (timeline_.DragState() != ControlBarTimeline::kDragNone)
        RunDragStep(lastMouseX_);
    else
        DrawTimeline(-1);
}
