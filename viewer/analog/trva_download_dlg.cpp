#include "viewer/analog/trva_download_dlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/graph_panels/frame_range_bar.h"
#include "viewer/analog/trva_download_dlg_logic.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

struct SourceBox {
    int id;
    const char* text;
    int bit;
};
constexpr SourceBox kSourceBoxes[] = {
    {CKDXTrvaDownloadDlg::IDC_ANALOG_A, "Analog Ach", kTrvaSourceAnalogA},
    {CKDXTrvaDownloadDlg::IDC_ANALOG_B, "Analog Bch", kTrvaSourceAnalogB},
    {CKDXTrvaDownloadDlg::IDC_ANALOG_C, "Analog Cch", kTrvaSourceAnalogC},
    {CKDXTrvaDownloadDlg::IDC_ANALOG_D, "Analog Dch", kTrvaSourceAnalogD},
    {CKDXTrvaDownloadDlg::IDC_DIGITAL, "Digital", kTrvaSourceDigital},
};

// A button the user cannot change: the download always fetches all TRVA data.
void ShowOnly(QAbstractButton* button) {
    button->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setFocusPolicy(Qt::NoFocus);
}

bool TrvaCapable(CZvcDataFromCamera* camera) { return camera && camera->GetCameraParamsEx().HaveTRVA != 0; }

}  // namespace

CKDXTrvaDownloadDlg::CKDXTrvaDownloadDlg(QWidget* parent, TrvaDownloadCameras cameras)
    : QDialog(parent), cameras_(std::move(cameras)), sources_(kTrvaDownloadSources) {
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(QStringLiteral("TRVA Download"));
    auto* layout = new QVBoxLayout(this);

    auto* mode = new QGroupBox(QStringLiteral("Display Mode"), this);
    auto* modeLayout = new QGridLayout(mode);
    modeLayout->addWidget(SetControlId(new QRadioButton(QStringLiteral("Multi"), mode), IDC_MULTI), 0, 0);
    modeLayout->addWidget(SetControlId(new QRadioButton(QStringLiteral("Separate"), mode), IDC_SEPARATE), 0, 1);
    // The display mode and the sources are fixed: the dialog only shows them.
    for (QAbstractButton* shown : mode->findChildren<QAbstractButton*>()) ShowOnly(shown);
    layout->addWidget(mode);

    auto* range = new QGroupBox(QStringLiteral("Select frame range"), this);
    auto* rangeLayout = new QVBoxLayout(range);
    rangeBar_ = new CKDXFrameRangeBar(range);
    rangeBar_->enableControls = [this] { EnableControls(); };
    rangeLayout->addWidget(rangeBar_);
    layout->addWidget(range);

    auto* source = new QGroupBox(QStringLiteral("Select source"), this);
    auto* sourceLayout = new QGridLayout(source);
    int column = 0;
    for (const SourceBox& box : kSourceBoxes) {
        auto* check = SetControlId(new QCheckBox(QString::fromLatin1(box.text), source), box.id);
        ShowOnly(check);
        sourceLayout->addWidget(check, 0, column++);
    }
    sourceLayout->addWidget(SetControlId(new QComboBox(source), IDC_CAMERA), 1, 0, 1, 3);
    sourceLayout->addWidget(SetControlId(new QPushButton(QStringLiteral("Download"), source), IDC_DOWNLOAD), 1, 3,
                            1, 2);
    layout->addWidget(source);

    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), 1);
    ok->setDefault(true);
    auto* cancel = SetControlId(new QPushButton(QStringLiteral("Cancel"), this), 2);
    auto* buttons = new QGridLayout();
    buttons->addWidget(ok, 0, 0);
    buttons->addWidget(cancel, 0, 1);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CKDXTrvaDownloadDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKDXTrvaDownloadDlg::reject);
    connect(FindControl<QComboBox>(this, IDC_CAMERA), &QComboBox::currentIndexChanged, this,
            [this] { OnCameraSelected(); });

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { rangeBar_->OnTimer(); });
}

CKDXTrvaDownloadDlg::CKDXTrvaDownloadDlg(QWidget* parent, CKDXApp& app)
    : CKDXTrvaDownloadDlg(parent, TrvaDownloadCameras{[&app] { return app.GetCameraCount(); },
                                                      [&app](int n) { return app.GetCamera(n); }}) {}

CKDXTrvaDownloadDlg::~CKDXTrvaDownloadDlg() = default;

FRAME_PARAMS CKDXTrvaDownloadDlg::DisplayToInnerFrames(const FRAME_PARAMS& display) {
    return TrvaDisplayToInnerFrames(display);
}

int CKDXTrvaDownloadDlg::ReferenceCamera() const {
    std::vector<int32_t> counts;
    for (int n = 1; n <= cameras_.count(); ++n) {
        CZvcDataFromCamera* camera = cameras_.get(n);
        if (!camera) return 0;
        counts.push_back(camera->GetInnerFrame().Total);
    }
    return FewestFramesCamera(counts);
}

void CKDXTrvaDownloadDlg::OnInitDialog() {
    const int count = cameras_.count();
    const int number = cameraNumber == 0 ? ReferenceCamera() : cameraNumber;
    camera_ = number > 0 ? cameras_.get(number) : nullptr;
    if (!camera_) return;

    auto* combo = FindControl<QComboBox>(this, IDC_CAMERA);
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        // With all cameras chosen, an entry of its own stands for them.
        if (cameraNumber == 0 && count > 1) combo->addItem(QStringLiteral(" All Cameras"), 0);
        for (int n = 1; n <= count; ++n)
            combo->addItem(QStringLiteral(" Camera No. %1").arg(n, 3, 10, QLatin1Char('0')), n);
        if (combo->count() == 0) {
            combo->addItem(QStringLiteral(" No Camera"), 0);
            combo->setEnabled(false);
        } else {
            combo->setCurrentIndex(std::max(0, combo->findData(cameraNumber)));
            combo->setEnabled(true);
        }
    }

    fourAnalogChannels_ = HasFourAnalogChannels(camera_->GetDeviceType());
    initialised_ = true;
    Bind(camera_);
    timer_->start();
}

void CKDXTrvaDownloadDlg::Bind(CZvcDataFromCamera* camera) {
    const bool available = TrvaCapable(camera);
    rangeBar_->SetDataAvailable(available);
    if (!available) return;
    frames_ = camera->GetInnerFrame();
    rangeBar_->BindRecording(&frames_, camera->GetMovieParams(), camera->GetUseKeyFrame());
}

void CKDXTrvaDownloadDlg::OnCameraSelected() {
    if (!initialised_) return;
    auto* combo = FindControl<QComboBox>(this, IDC_CAMERA);
    cameraNumber = combo->currentData().toInt();
    const int number = cameraNumber == 0 ? ReferenceCamera() : cameraNumber;
    CZvcDataFromCamera* camera = number > 0 ? cameras_.get(number) : nullptr;
    if (!camera) return;
    camera_ = camera;
    fourAnalogChannels_ = HasFourAnalogChannels(camera_->GetDeviceType());
    Bind(camera_);
    EnableControls();
}

void CKDXTrvaDownloadDlg::EnableControls() {
    if (!initialised_) return;
    const bool on = rangeBar_->Logic().DataAvailable() && !busy_;
    for (int id : {CKDXFrameRangeBar::IDC_START_EDIT, CKDXFrameRangeBar::IDC_END_EDIT,
                   CKDXFrameRangeBar::IDC_START_SPIN, CKDXFrameRangeBar::IDC_END_SPIN})
        if (auto* control = FindControl<QWidget>(rangeBar_, id)) control->setEnabled(on);
    FindControl<QPushButton>(this, 1)->setEnabled(on);
    for (const SourceBox& box : kSourceBoxes) {
        const bool cd = box.bit == kTrvaSourceAnalogC || box.bit == kTrvaSourceAnalogD;
        const bool boxOn = on && (!cd || fourAnalogChannels_);
        auto* check = FindControl<QCheckBox>(this, box.id);
        check->setEnabled(boxOn);
        check->setChecked(boxOn && (sources_ & box.bit));
    }
    auto* multi = FindControl<QRadioButton>(this, IDC_MULTI);
    auto* separate = FindControl<QRadioButton>(this, IDC_SEPARATE);
    multi->setEnabled(on);
    separate->setEnabled(on);
    // Radio buttons of one group exclude each other; both are cleared when off.
    multi->setAutoExclusive(false);
    separate->setAutoExclusive(false);
    multi->setChecked(on && !separate_);
    separate->setChecked(on && separate_);
    multi->setAutoExclusive(true);
    separate->setAutoExclusive(true);
}

int CKDXTrvaDownloadDlg::TypedFrame(int editId) const {
    return FindControl<QLineEdit>(rangeBar_, editId)->text().toInt();
}

void CKDXTrvaDownloadDlg::accept() {
    // Nothing to fetch without TRVA data (OK is disabled then; this also
    // covers the default button).
    if (!initialised_ || busy_ || !rangeBar_->Logic().DataAvailable()) return;
    busy_ = true;
    EnableControls();
    const int count = cameras_.count();
    if (count > 1 && cameraNumber == 0) {
        const int first = TypedFrame(CKDXFrameRangeBar::IDC_START_EDIT);
        const int last = TypedFrame(CKDXFrameRangeBar::IDC_END_EDIT);
        for (int n = 1; n <= count; ++n) {
            CZvcDataFromCamera* camera = cameras_.get(n);
            if (!camera) return;  // left open and busy; Cancel still ends it
            const auto [start, end] = ClippedInnerRange(camera->GetInnerFrame(), camera->GetUseKeyFrame(), first, last);
            camera->DownloadTrvaIrigData(start, end);
        }
    } else {
        CZvcDataFromCamera* camera = cameras_.get(count == 1 ? 1 : cameraNumber);
        if (!camera) return;
        const FRAME_PARAMS& area = rangeBar_->Logic().Frames();
        camera->DownloadTrvaIrigData(area.AreaStart, area.AreaEnd);
    }
    busy_ = false;
    EnableControls();
    timer_->stop();
    QDialog::accept();
}

void CKDXTrvaDownloadDlg::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

int RunTrvaDownloadDlg(QWidget* parent, CKDXApp& app, ModalRunner& modal, int& camera) {
    CKDXTrvaDownloadDlg dlg(parent, app);
    dlg.cameraNumber = camera;
    dlg.OnInitDialog();
    const int result = modal.RunModal(dlg);
    if (result == IDOK) camera = dlg.cameraNumber;
    return result;
}

}  // namespace kdx::viewer
