/*
 * Joins a graph document's widgets, its sample container and the main window. Init hands the
 * frame's window handle to the container; only then can LoadWaveDataFile fill it and bind the form
 * view to its header and samples. User input goes from the Qt signals to the form view's logic,
 * and a jump requested there comes back through GoToFrame as a play command. Frame messages arrive
 * in DefWindowProc, which moves the form view and, for the active document alone, the control bar
 * that the documents share.
 */
#include "viewer/analog/graph_document.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <cstdio>

#include "recording_container/zvc_messages.h"
#include "viewer/playback/recording_play_commands.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_window_binding.h"

namespace kdx::viewer {

namespace {

using L = GraphFormViewLogic;

constexpr int kCurrentBox = 1069;
constexpr int kAreaStartBox = 1076;
constexpr int kAreaEndBox = 1077;
constexpr int kKeySet = 10;
constexpr int kGroupTop = 105;
// One readout row ends at 38 + 18 = 56 pixels below the group's top, and four rows end at 38 + 3 *
// 24 + 18 = 128, so the heights of 60 and 140 just enclose them.
constexpr int kShortGroupHeight = 60;
constexpr int kTallGroupHeight = 140;

}  // namespace

// ---- Form view ----

CKDXGraphFormView::CKDXGraphFormView(GraphFormViewHost& host, ModalRunner& modal, QWidget* parent)
    : QWidget(parent), panel_(this, modal), logic_(*this, host, panel_.Logic()) {
    setObjectName(QString::number(kTemplateId));
    auto* mode = new QGroupBox(QStringLiteral("Display Mode"), this);
    mode->setGeometry(10, 5, 130, 95);
    auto* multi = SetControlId(new QRadioButton(QStringLiteral("Multi"), mode), L::IDC_MULTI);
    auto* separate = SetControlId(new QRadioButton(QStringLiteral("Separate"), mode), L::IDC_SEPARATE);
    multi->setGeometry(10, 25, 110, 22);
    separate->setGeometry(10, 55, 110, 22);
    // The handlers test filling_ so that values the logic writes into the controls are not taken
    // for user input.
    connect(multi, &QRadioButton::clicked, this, [this] { if (!filling_) logic_.OnMultiClicked(); });
    connect(separate, &QRadioButton::clicked, this, [this] { if (!filling_) logic_.OnSeparateClicked(); });

    auto* vScale = new QGroupBox(QStringLiteral("V scale"), this);
    vScale->setGeometry(150, 5, 170, 95);
    auto* vCombo = SetControlId(new QComboBox(vScale), L::IDC_V_SCALE);
    // The items go in before the signal is connected, because adding the first item to an empty
    // combo already changes its current index.
    vCombo->addItems({"-10.0 to +10.0 [v]", "-5.0 to +5.0 [v]", "-2.5 to +2.5 [v]", "-1.25 to +1.25 [v]",
                      "-1.0 to +1.0 [v]"});
    vCombo->setGeometry(10, 35, 150, 24);
    connect(vCombo, &QComboBox::currentIndexChanged, this, [this](int i) { if (!filling_) logic_.OnVScaleChanged(i); });

    auto* hScale = new QGroupBox(QStringLiteral("H Scale"), this);
    hScale->setGeometry(330, 5, 300, 95);
    auto* all = SetControlId(new QCheckBox(QStringLiteral("All"), hScale), L::IDC_ALL);
    all->setGeometry(10, 25, 60, 22);
    slider_ = SetControlId(new QSlider(Qt::Horizontal, hScale), L::IDC_SLIDER);
    slider_->setGeometry(10, 55, 190, 22);
    // controls_ was constructed with a null slider because the slider did not exist yet; it is
    // replaced now that there is one.
    controls_ = QtGraphFormControls(this, slider_);
    auto* hUnit = SetControlId(new QComboBox(hScale), L::IDC_H_UNIT);
    hUnit->addItems({"sec", "msec", "sample", "frame"});
    hUnit->setGeometry(210, 53, 80, 24);
    connect(all, &QCheckBox::clicked, this, [this](bool on) { if (!filling_) logic_.OnAllClicked(on); });
    connect(slider_, &QSlider::valueChanged, this, [this] { if (!filling_) logic_.OnSlider(); });
    connect(hUnit, &QComboBox::currentIndexChanged, this, [this](int i) { if (!filling_) logic_.OnHUnitChanged(i); });

    // The readouts: the short group shows channels 1-8, the tall one all 32.
    auto* shortGroup = SetControlId(new QGroupBox(QStringLiteral("Current Value"), this), L::IDC_GROUP_SHORT);
    shortGroup->setGeometry(10, kGroupTop, 860, kShortGroupHeight);
    auto* tallGroup = SetControlId(new QGroupBox(QStringLiteral("Current Value"), this), L::IDC_GROUP_TALL);
    tallGroup->setGeometry(10, kGroupTop, 860, kTallGroupHeight);
    // Both groups share the same top left corner, so only one of them may be visible at a time.
    tallGroup->hide();
    SetControlId(new QLabel(QStringLiteral("Sample : 12345678"), this), L::IDC_SAMPLE)
        ->setGeometry(20, kGroupTop + 18, 220, 18);
    auto* readoutAll = SetControlId(new QCheckBox(QStringLiteral("All"), this), L::IDC_READOUT_ALL);
    readoutAll->setGeometry(250, kGroupTop + 16, 60, 22);
    connect(readoutAll, &QCheckBox::clicked, this, [this] { if (!filling_) logic_.OnReadoutAllClicked(); });
    for (int i = 1; i <= L::kReadouts; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d : 000.000", i);
        auto* label = SetControlId(new QLabel(QString::fromLatin1(text), this), L::ReadoutId(i));
        // Eight readouts to a row: channel 10 lands in column 1 of row 1, at x = 20 + 105 = 125
        // and y = 105 + 38 + 24 = 167.
        label->setGeometry(20 + ((i - 1) % 8) * 105, kGroupTop + 38 + ((i - 1) / 8) * 24, 100, 18);
        if (i > 8) label->hide();
    }
    // The readouts are children of the view, not of a group box, so one set serves both groups.
    // Raising them keeps the boxes from covering them.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != &panel_ && child != tallGroup && child != shortGroup) child->raise();
    // The panel stays hidden until the logic has data to show and calls CreatePanel.
    panel_.hide();
}

// panel_ is a member as well as a Qt child. Members are destroyed before the QWidget base, so it
// has left the child list by the time the base deletes the remaining children.
CKDXGraphFormView::~CKDXGraphFormView() { panel_.Destroy(); }

void CKDXGraphFormView::BindData(CZvcDataFromFile& data) {
    // Setting a combo or the slider emits its change signal even when code does it. On a second
    // load the logic is already bound, so without this flag OnSlider would recompute the range
    // that BindData is setting.
    filling_ = true;
    logic_.BindData(data.GetWaveDataInfo(), data.GetWaveDataBuff());
    filling_ = false;
}

void CKDXGraphFormView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    logic_.OnSize();
}

void CKDXGraphFormView::CreatePanel() {
    panel_.Create();
    panel_.show();
}

void CKDXGraphFormView::LayoutPanel(int groupId) {
    QWidget* group = FindControl<QWidget>(this, groupId);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: the short group ends at
    // 105 + 60 = 165 and the panel starts at 175.
    const int bottom = group ? group->geometry().bottom() + 1 : kGroupTop;
    const int groupHeight = group ? group->height() : 0;
    // The lower bound of 1 keeps the size positive when the window is smaller than the controls
    // above the panel.
    panel_.setGeometry(10, bottom + 10, std::max(1, width() - 15), std::max(1, height() - groupHeight - 64));
    panel_.show();
}

// ---- Frame ----

CKDXGraphFrameWnd::CKDXGraphFrameWnd(CMainFrame& main) : main_(main) {
    binding_ = std::make_unique<QtWindowBinding>(
        [this](UINT msg, WPARAM w, LPARAM l) { return DefWindowProc(msg, w, l); }, this);
    formView_ = new CKDXGraphFormView(*this, main_.Modal(), this);
    // Every graph frame hears of each activation, with null when no window is active. A frame
    // reacts only when it gains the activation or had it before.
    connect(main_.MdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (closing_) return;
        const bool mine = window && window == SubWindow();
        if (mine || active_) OnMDIActivate(mine);
    });
    resize(900, 700);
}

CKDXGraphFrameWnd::~CKDXGraphFrameWnd() {
    // closing_ comes first so that an activation during teardown is ignored. The binding is
    // released before Exit because the container was given this window's handle.
    closing_ = true;
    binding_->Unbind();
    waveData_.Exit();
}

std::function<std::unique_ptr<CKDXGraphFrame>()> CKDXGraphFrameWnd::Factory(CMainFrame& main) {
    // The main window is captured by reference, so the factory must not be used after that window
    // is gone.
    return [&main]() -> std::unique_ptr<CKDXGraphFrame> { return std::make_unique<CKDXGraphFrameWnd>(main); };
}

HWND CKDXGraphFrameWnd::Hwnd() const { return binding_->Hwnd(); }

QMdiSubWindow* CKDXGraphFrameWnd::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

void CKDXGraphFrameWnd::Init(int number) {
    graphNumber_ = number;
    // The main window renumbers its graph documents through Init: a frame
    // already registered keeps its container and the data it holds.
    if (!ready_) {
        waveData_.Exit();
        waveData_.Init(Hwnd(), Hwnd());
        waveData_.SetAreaPlay(1);
        waveData_.SetRepeatPlay(1);
        waveData_.SetUseOnMemory(0);
        waveData_.SetUseSyncPlay(0);
        waveData_.SetPlayRateMode(1);
        // This setter is static, so unlike the calls above it is not confined to this document's
        // container.
        CZvcData::SetSyncPlayRateMode(1);
        ready_ = true;
    }
    // Outside the block above, because a renumbered frame needs its new title too.
    RewriteTitle();
}

void CKDXGraphFrameWnd::RewriteTitle() {
    char title[600];
    if (waveFile_.empty())
        std::snprintf(title, sizeof title, " %s No.%2d", "GRAPH", graphNumber_);
    else
        std::snprintf(title, sizeof title, " %s No.%2d ( %s )", "GRAPH", graphNumber_, waveFile_.c_str());
    setWindowTitle(QString::fromLocal8Bit(title));
    // The MDI child window carries a title of its own. There is none to update while the frame has
    // no such parent.
    if (QMdiSubWindow* window = SubWindow()) window->setWindowTitle(windowTitle());
}

void CKDXGraphFrameWnd::SetUseSyncPlay(int on) {
    // Kept here as well as in the container, because DispatchPlayCommand passes it on to the
    // command runner.
    syncPlay_ = on;
    waveData_.SetUseSyncPlay(on);
}

void CKDXGraphFrameWnd::BindControlBar() {
    CKDXControlBar* bar = main_.GetControlBar();
    if (!bar) return;
    const int has = waveData_.IsData() ? 1 : 0;
    bar->SetMode(has ? 3 : 0);
    bar->SetData(&waveData_, has);
    // Queued, so the bar handles the message after the current event has finished. With the bar as
    // context object, the call is dropped if the bar is destroyed first.
    QMetaObject::invokeMethod(bar, [bar] { bar->WindowProc(WM_KDX_VIEWER_ACTIVATED, 0, 0); }, Qt::QueuedConnection);
}

BOOL CKDXGraphFrameWnd::LoadWaveDataFile(const std::string& path) {
    // Loading before Init, or a load that fails, returns 0 and leaves the title, the form view's
    // binding and the control bar as they were.
    if (!ready_) return 0;
    if (!waveData_.LoadWaveDataFile(path.c_str())) return 0;
    formView_->BindData(waveData_);
    waveFile_ = path;
    RewriteTitle();
    BindControlBar();
    return 1;
}

void CKDXGraphFrameWnd::OnMDIActivate(bool activate) {
    RewriteTitle();
    if (activate) BindControlBar();
    active_ = activate;
}

void CKDXGraphFrameWnd::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        // From here on activations are ignored, so the control bar is not bound again to the
        // closed container.
        closing_ = true;
        waveData_.Exit();
    }
    QWidget::closeEvent(event);
}

LRESULT CKDXGraphFrameWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_ZVC_PLAYPAUSED:
    case WM_ZVC_NEWFRAME: {
        // One snapshot serves both the bar and the form view, so they show the same frame even if
        // playback moves on meanwhile.
        const FRAME_PARAMS f = waveData_.GetInnerFrame();
        if (active_) {
            main_.OnCurrentFrame(wParam);
            if (CKDXControlBar* bar = main_.GetControlBar())
                bar->SetEditNumber(kCurrentBox, waveData_.GetDisplayCurrentFrame(f, 0));
        }
        // Done for inactive documents too, so that their plots follow when several play together.
        formView_->SetCurrentFrame(f.Current);
        return 1;
    }
    default:
        return 0;
    }
}

void CKDXGraphFrameWnd::ForEachGraphRecording(const std::function<void(CZvcData&)>& act) {
    // Frames are numbered from 1. A missing frame or recording is skipped.
    for (int n = 1; n <= main_.GetGraphFrameCount(); ++n)
        if (CKDXGraphFrame* frame = main_.GetGraphFrame(n))
            if (CZvcData* r = frame->GetRecording()) act(*r);
}

void CKDXGraphFrameWnd::RefreshBoxes(bool current, bool start, bool end) {
    CKDXControlBar* bar = main_.GetControlBar();
    if (!bar) return;
    const FRAME_PARAMS f = waveData_.GetInnerFrame();
    if (current) bar->SetEditNumber(kCurrentBox, waveData_.GetDisplayCurrentFrame(f, 0));
    if (start) bar->SetEditNumber(kAreaStartBox, waveData_.GetDisplayAreaStartFrame(f, 0));
    if (end) bar->SetEditNumber(kAreaEndBox, waveData_.GetDisplayAreaEndFrame(f, 0));
}

int CKDXGraphFrameWnd::DispatchPlayCommand(int code, int a, int b, int c) {
    PlayCommandPeers peers;
    peers.forEach = [this](const std::function<void(CZvcData&)>& act) { ForEachGraphRecording(act); };
    peers.afterKey = [this](int key) {
        if (CKDXControlBar* bar = main_.GetControlBar()) bar->SetData(&waveData_, waveData_.IsData());
        RefreshBoxes(true, true, true);
        // The trigger marker goes to the current frame when the key was just set, to the key frame
        // while one is in use, and otherwise to the recording's own trigger.
        if (key == kKeySet || waveData_.GetUseKeyFrame())
            formView_->SetTriggerFrame(key == kKeySet ? waveData_.GetInnerCurrentFrame() : waveData_.GetInnerKeyFrame());
        else
            formView_->SetTriggerFrame(waveData_.GetInnerTriggerFrame());
    };
    peers.afterArea = [this](bool start, bool end) { RefreshBoxes(false, start, end); };
    // Nothing to do here: the form view is moved by the frame messages in DefWindowProc.
    peers.redraw = [](CZvcData&) {};
    return RunRecordingPlayCommand(waveData_, syncPlay_ != 0, code, a, b, c, peers);
}

}  // namespace kdx::viewer
