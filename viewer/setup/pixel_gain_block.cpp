/*
 * Turns clicks on four controls into commands for the one camera its setup page works on. Init
 * sets the controls, and each handler then asks the page for its camera and context, so the page
 * must have been given its camera first. Calibration collects frames in capture_, averages them
 * into table_ and hands that to the camera; saving and loading move the same table_ between camera
 * and file. Tables and frames travel under short camera locks, while the switch goes through
 * ExtraCommand.
 */
#include "viewer/setup/pixel_gain_block.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"
#include "viewer/setup/pixel_gain_table.h"
#include "viewer/setup/prop_camera_setup.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/setup_progress_dlg.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Codes for ExtraCommand, whose second argument is the new value when setting and the address of
// an int to fill when reading.
constexpr uint32_t kSetPixelGain = 89;
constexpr uint32_t kReadPixelGain = 90;

FileDialogRequest GainFileRequest(bool save) {
    FileDialogRequest request;
    request.save = save;
    request.defaultExtension = "gdf";
    request.initialName = "gaindata.gdf";
    request.filter = "Gain Data File (*.gdf, *.GDF)|*.gdf;*.GDF|";
    return request;
}

// A failed read yields 0, the same as a switch that is off; pass ok to tell the two apart.
int ReadSwitch(CZvcDataFromCamera* camera, bool* ok = nullptr) {
    int value = 0;
    const bool read = camera->ExtraCommand(kReadPixelGain, reinterpret_cast<uintptr_t>(&value)) != 0;
    if (ok) *ok = read;
    return read ? value : 0;
}

}  // namespace

// table_ gets its full 1,048,576 words here because ReadGainFile takes the number of bytes to read
// from the table's size.
PixelGainBlock::PixelGainBlock(CKDXPropCameraSetup& page, QWidget* parent)
    : QWidget(parent), page_(page), table_(kPixelGainWords) {
    auto* group = new QGroupBox(tr("Pixel Gain"), this);
    auto* grid = new QGridLayout(group);
    enable_ = SetControlId(new QCheckBox(tr("Enable"), group), kEnable);
    calibration_ = SetControlId(new QPushButton(tr("Calibration"), group), kCalibration);
    save_ = SetControlId(new QPushButton(tr("Data Save"), group), kDataSave);
    load_ = SetControlId(new QPushButton(tr("Data Load"), group), kDataLoad);
    grid->addWidget(enable_, 0, 0);
    grid->addWidget(calibration_, 0, 1);
    grid->addWidget(save_, 1, 0);
    grid->addWidget(load_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    connect(enable_, &QCheckBox::clicked, this, [this](bool ticked) { OnEnable(ticked); });
    connect(calibration_, &QPushButton::clicked, this, [this] { OnCalibration(); });
    connect(save_, &QPushButton::clicked, this, [this] { OnDataSave(); });
    connect(load_, &QPushButton::clicked, this, [this] { OnDataLoad(); });
}

PixelGainBlock::~PixelGainBlock() = default;

// With cameraNo 0 the four controls are disabled and nothing is read, since these actions are for
// a single camera. Otherwise the checkbox ends up enabled only if the switch could be read.
void PixelGainBlock::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!camera) return;
    const bool one = cameraNo != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{enable_, calibration_, save_, load_}) w->setEnabled(one);
    if (!one) return;
    bool read = false;
    const int on = ReadSwitch(camera, &read);
    enable_->setChecked(on != 0);
    enable_->setEnabled(read);
}

void PixelGainBlock::OnEnable(bool ticked) {
    if (CZvcDataFromCamera* camera = page_.CameraData()) camera->ExtraCommand(kSetPixelGain, ticked ? 1 : 0);
}

void PixelGainBlock::OnCalibration() {
    const SetupContext& ctx = page_.Context();
    if (!ctx.host) return;
    MessageBoxService& boxes = ctx.host->MessageBoxes();
    if (boxes.Show("O.K.?", "", MB_OKCANCEL) != IDOK || page_.GetCameraNo() == 0) return;
    CZvcDataFromCamera* camera = page_.CameraData();
    // This lock is a temporary that ends with the test; it only shows that the camera can be
    // locked before any setting is touched.
    if (!camera || !camera->LockCamera()) return;
    // Each frame transfer holds the camera record lock for itself only (the
    // live picture taken before it takes the image lock first, as the live
    // paths do); live display is stopped meanwhile, so no live thread waits
    // on the lock.

    CKDXSetupProgressDlg progress;
    progress.caption = QStringLiteral("Auto Pixel Gain");
    progress.stopEnabled = 0;
    progress.Create(&page_);
    progress.SetRange(0, kPixelGainFrames);
    const int viewMode = ctx.frame ? ctx.frame->GetViewMode() : 0;
    if (ctx.frame) ctx.frame->SetViewMode(0);
    const int previous = ReadSwitch(camera);
    // Off before the first frame, so that the new table is averaged from frames taken without
    // pixel gain. The earlier setting goes back below, whether or not ten frames were taken.
    camera->ExtraCommand(kSetPixelGain, 0);

    // Room for ten tables in a row, 10,485,760 words or 20 MiB. Frame k starts at word k *
    // 1,048,576, so frame 3 starts at 3,145,728; AverageGainFrames relies on this layout.
    capture_.resize(kPixelGainWords * kPixelGainFrames);
    int captured = 0;
    for (int k = 0; k < kPixelGainFrames && !progress.CancelRequested(); ++k) {
        camera->UpdateLiveImage();
        if (CZvcDataFromCamera::LockedCamera control = camera->LockCamera())
            control->TransferFrameUseGain(capture_.data() + static_cast<size_t>(k) * kPixelGainWords);
        progress.SetPos(k);
        ++captured;
    }
    // A calibration stopped before its ten frames were taken is dropped:
    // the slots not refilled would be averaged in.
    if (captured == kPixelGainFrames) {
        AverageGainFrames(capture_, table_);
        if (CZvcDataFromCamera::LockedCamera locked = camera->LockCamera()) locked->CreatePixelGain(table_.data());
    }
    camera->ExtraCommand(kSetPixelGain, static_cast<uint32_t>(previous));
    progress.DestroyWindow();
    boxes.Show("Finish", "", MB_OK);
    if (ctx.frame) ctx.frame->SetViewMode(viewMode);
}

void PixelGainBlock::OnDataSave() {
    const SetupContext& ctx = page_.Context();
    CZvcDataFromCamera* camera = page_.CameraData();
    // The lock is tried and let go at once, so it is not held while the file dialog is open; the
    // transfer below takes it anew.
    if (!ctx.files || !camera || !camera->LockCamera()) return;
    const std::optional<std::string> path = ctx.files->Choose(GainFileRequest(true));
    if (!path) return;
    // A table the camera did not give, or a file not written whole, is
    // said so: the user would otherwise take the file for a calibration.
    bool read = false;
    if (CZvcDataFromCamera::LockedCamera control = camera->LockCamera())
        read = control->GetPixelGainParam(table_.data()) == ZVC_SUCCESS;
    const bool saved = read && WriteGainFile(*path, table_);
    if (!saved && ctx.host) ctx.host->MessageBoxes().Show("File save error !", "", MB_OK | MB_ICONEXCLAMATION);
}

// The whole file is in table_ before the camera is locked for writing, so a cancelled dialog or an
// unreadable file leaves the camera's table alone.
void PixelGainBlock::OnDataLoad() {
    const SetupContext& ctx = page_.Context();
    CZvcDataFromCamera* camera = page_.CameraData();
    if (!ctx.files || !camera || !camera->LockCamera()) return;
    const std::optional<std::string> path = ctx.files->Choose(GainFileRequest(false));
    if (!path) return;
    switch (ReadGainFile(*path, table_)) {
        case GainFileRead::NotOpened: return;
        case GainFileRead::Short:
            // Part of a table is no table: nothing goes to the camera.
            if (ctx.host) ctx.host->MessageBoxes().Show("Data Read Error!.", "", MB_OK | MB_ICONEXCLAMATION);
            return;
        case GainFileRead::Read: break;
    }
    if (CZvcDataFromCamera::LockedCamera control = camera->LockCamera()) control->SetPixelGainParam(table_.data());
}

}  // namespace kdx::viewer
