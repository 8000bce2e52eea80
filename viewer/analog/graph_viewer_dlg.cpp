/*
 * Builds the Graph Viewer's controls in Qt and passes their signals to GraphViewerLogic, which
 * answers through the GraphViewerView overrides here. The host class at the top turns the logic's
 * requests into calls on the main frame. The constructor loads no data: the first show event runs
 * OnInitDialog, which reads the recording, sets the controls and calls back to create the panel.
 * During that step filling_ keeps the resulting signals from reaching the logic as user input.
 */
#include "viewer/analog/graph_viewer_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer {

// ---- Main window ----

CZvcDataFromCamera* MainFrameGraphViewerHost::GetCamera(int n) { return frame_.GetCamera(n); }

// False leaves *recording untouched. True says only that the window exists; the logic tests the
// pointer itself for null.
bool MainFrameGraphViewerHost::GetViewerRecording(int n, CZvcData** recording) {
    if (n < 1 || n > frame_.GetViewerCount()) return false;
    CKDXViewerFrame* viewer = frame_.GetViewerFrame(n);
    if (!viewer) return false;
    *recording = viewer->GetRecording();
    return true;
}

int MainFrameGraphViewerHost::GetControlBarMode() const { return frame_.GetControlBarMode(); }

// Does nothing while no camera window is open, so the logic can send without checking.
void MainFrameGraphViewerHost::DispatchToCameraFrame(int code, int a, int b, int c) {
    if (CKDXCameraFrame* camera = frame_.GetCameraFrame()) camera->DispatchPlayCommand(static_cast<unsigned>(code), a, b, c);
}

void MainFrameGraphViewerHost::DispatchToActiveViewer(int code, int a, int b, int c) {
    if (CKDXViewerFrame* viewer = frame_.GetActiveViewerFrame()) viewer->DispatchPlayCommand(code, a, b, c);
}

void MainFrameGraphViewerHost::CloseGraphViewer(int n) { frame_.CloseGraphViewer(n); }

void MainFrameGraphViewerHost::SelectCurrentPage() { frame_.WindowProc(WM_KDX_SELECT_PAGE, 3, 0); }

// ---- The window ----

namespace {

constexpr int kPanelX = 10;
// The group boxes end at y = 90 (5 + 85), so the panel starts just below them.
constexpr int kPanelY = 100;

}  // namespace

// logic_ keeps references to host_ and panel_. Both are declared before it in the class, so they
// are built first and destroyed after it.
GraphViewerDlg::GraphViewerDlg(std::unique_ptr<GraphViewerHost> host, ModalRunner& modal)
    : host_(std::move(host)), panel_(this, modal), logic_(*this, *host_, panel_.Logic()) {
    using L = GraphViewerLogic;
    setObjectName(QString::number(L::kTemplateId));
    setWindowTitle(QStringLiteral("Graph Viewer"));
    setSizeGripEnabled(true);
    resize(700, 600);

    auto* mode = new QGroupBox(QStringLiteral("Display Mode"), this);
    mode->setGeometry(10, 5, 150, 85);
    auto* multi = SetControlId(new QRadioButton(QStringLiteral("Multi"), mode), L::IDC_MULTI);
    auto* separate = SetControlId(new QRadioButton(QStringLiteral("Separate"), mode), L::IDC_SEPARATE);
    multi->setGeometry(10, 25, 130, 22);
    separate->setGeometry(10, 52, 130, 22);
    connect(multi, &QRadioButton::clicked, this, [this] { if (!filling_) logic_.OnMultiClicked(); });
    connect(separate, &QRadioButton::clicked, this, [this] { if (!filling_) logic_.OnSeparateClicked(); });

    auto* hScale = new QGroupBox(QStringLiteral("H Scale"), this);
    hScale->setGeometry(170, 5, 230, 85);
    auto* all = SetControlId(new QCheckBox(QStringLiteral("All"), hScale), L::IDC_ALL);
    all->setGeometry(10, 25, 60, 22);
    slider_ = SetControlId(new QSlider(Qt::Horizontal, hScale), L::IDC_SLIDER);
    slider_->setGeometry(10, 52, 140, 22);
    // Until here controls_ had no slider; it has to be replaced before the logic sets or reads the
    // slider through it.
    controls_ = QtGraphFormControls(this, slider_);
    auto* hUnit = SetControlId(new QComboBox(hScale), L::IDC_H_UNIT);
    hUnit->addItems({"sec", "msec", "frame"});
    hUnit->setGeometry(155, 50, 70, 24);
    connect(all, &QCheckBox::clicked, this, [this](bool on) { if (!filling_) logic_.OnAllClicked(on); });
    // valueChanged also fires when code moves the slider, which is why the two slider setters
    // below block signals as well.
    connect(slider_, &QSlider::valueChanged, this, [this] { if (!filling_) logic_.OnSlider(); });
    // Connected after addItems: adding the first item changes the current index from -1 to 0, and
    // the logic must not take that for a choice.
    connect(hUnit, &QComboBox::currentIndexChanged, this, [this](int i) { if (!filling_) logic_.OnHUnitChanged(i); });

    auto* vScale = new QGroupBox(QStringLiteral("V scale"), this);
    vScale->setGeometry(410, 5, 150, 85);
    auto* vCombo = SetControlId(new QComboBox(vScale), L::IDC_V_SCALE);
    vCombo->addItems({"-1 to +1 [v]", "-5 to +5 [v]", "-10 to +10 [v]", "-50 to +50 [v]", "-100 to +100 [v]",
                      "-500 to +500 [v]", "-1000 to +1000 [v]"});
    vCombo->setGeometry(10, 35, 130, 24);
    connect(vCombo, &QComboBox::currentIndexChanged, this, [this](int i) { if (!filling_) logic_.OnVScaleChanged(i); });

    auto* values = new QGroupBox(QStringLiteral("Current Value"), this);
    values->setGeometry(570, 5, 360, 85);
    struct Readout {
        int id;
        const char* text;
        int x, y;
    };
    const Readout readouts[] = {
        {L::IDC_POSITION, "Position :", 10, 20},   {L::IDC_VALUE_A, "A :", 10, 40},
        {L::IDC_VALUE_B, "B :", 100, 40},          {L::IDC_VALUE_C, "C :", 10, 60},
        {L::IDC_VALUE_D, "D :", 100, 60},          {L::IDC_DIGITAL, "Digital :", 190, 40},
    };
    for (const Readout& r : readouts)
        SetControlId(new QLabel(QString::fromLatin1(r.text), values), r.id)->setGeometry(r.x, r.y, 170, 18);

    // A Qt child for display, but owned as a member: it is destroyed before the QDialog base and
    // so leaves the child list before Qt deletes the children.
    panel_.setParent(this);
    panel_.hide();
}

// The panel's window goes first, while the logic it calls back into still exists; OnDestroy then
// drops the pointers into the recording.
GraphViewerDlg::~GraphViewerDlg() {
    panel_.Destroy();
    logic_.OnDestroy();
}

// The returned function keeps a reference to the main frame, which must outlive it and the windows
// it makes.
std::function<std::unique_ptr<CKDXGraphViewerDlg>()> GraphViewerDlg::Factory(CMainFrame& frame) {
    return [&frame]() -> std::unique_ptr<CKDXGraphViewerDlg> {
        return std::make_unique<GraphViewerDlg>(std::make_unique<MainFrameGraphViewerHost>(frame), frame.Modal());
    };
}

void GraphViewerDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show initialises, so hiding and showing again keeps the chosen scales. The
    // source must therefore be set before that first show.
    if (initDone_) return;
    initDone_ = true;
    filling_ = true;
    logic_.OnInitDialog();
    filling_ = false;
}

void GraphViewerDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // May run before the panel exists; the logic ignores it until then.
    logic_.OnSize();
}

void GraphViewerDlg::closeEvent(QCloseEvent* event) {
    logic_.OnClose();
    event->accept();
}

void GraphViewerDlg::SetTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

// A new range can move the slider's position to fit. Unblocked, that would run OnSlider and
// replace the visible range the logic has just chosen.
void GraphViewerDlg::SetSliderRange(int low, int high) {
    const QSignalBlocker quiet(slider_);
    controls_.SetSliderRange(low, high);
}

void GraphViewerDlg::SetSliderPos(int position) {
    const QSignalBlocker quiet(slider_);
    controls_.SetSliderPos(position);
}

void GraphViewerDlg::CreatePanel() {
    panel_.Create();
    PlacePanel();
    panel_.raise();
    panel_.show();
}

// At 700 x 600 the panel gets 685 x 500. A window 80 pixels high would give -20, so both sizes are
// held at 1 or more.
void GraphViewerDlg::PlacePanel() {
    panel_.setGeometry(kPanelX, kPanelY, std::max(1, width() - 15), std::max(1, height() - kPanelY));
}

}  // namespace kdx::viewer
