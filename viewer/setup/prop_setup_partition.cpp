/*
 * Edits a partition layout held in layout_ and sends it to the camera only from OnApply. Init
 * loads the layout from the camera parameters; after that the number box, Equalize and the
 * partition rows each change layout_ and set the modified and changed marks. The number box and
 * Equalize push their result to the rows through ShowLayout, while an edit in the rows comes the
 * other way, as a window message answered by OnPartitionChanged. spinPending_ and updating_ keep
 * the spin and the number box from setting each other off. The hardware increment box stands apart
 * and is applied on the click.
 */
#include "viewer/setup/prop_setup_partition.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/partition_block_rows.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_num_edit.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/qt_window_binding.h"

namespace kdx::viewer {

namespace {

constexpr int kParamPartition = 24;
constexpr int kParamPartitionBlocks = 25;
constexpr int kParamHardwareIncrement = 46;
constexpr uint32_t kReadHardwareIncrement = 62;

}  // namespace

CKDXPropCameraSetupPartition::CKDXPropCameraSetupPartition(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent),
      binding_(std::make_unique<QtWindowBinding>([this](UINT msg, WPARAM, LPARAM) -> LRESULT {
          if (msg == WM_KDX_PARTITION_CHANGED) OnPartitionChanged();
          return 0;
      })) {
    // The rows are given the binding's window handle to report to, so binding_ has to be made in
    // the initializer list, before this body runs.
    view_ = new CKDXPartitionBlockDlg(binding_->Hwnd(), this);
    view_->setMinimumSize(320, 200);
    used_ = SetControlId(new QLabel(this), kUsedBlocks);
    frames_ = SetControlId(new QLabel(this), kFramesPerBlock);
    count_ = SetControlId(new CKDXNumEdit(this), kCount);
    count_->setMaximumWidth(60);
    count_->installEventFilter(this);
    spin_ = SetControlId(new UpDownControl(this), kSpin);
    equalize_ = SetControlId(new QPushButton(tr("Equalize"), this), kEqualize);
    hardwareIncrement_ =
        SetControlId(new QCheckBox(tr("Hardware Partition Increment mode(KDX can't control)"), this), kHardwareIncrement);
    autoIncrement_ = SetControlId(new QCheckBox(tr("Auto Increment after record"), this), kAutoIncrement);
    autoIncrement_->hide();
    autoIncrement_->setEnabled(false);

    auto* heads = new QHBoxLayout();
    for (const QString& head : {tr("No."), tr("Frames"), tr("Blocks")}) heads->addWidget(new QLabel(head, this));
    auto* number = new QHBoxLayout();
    number->addWidget(new QLabel(tr("Number"), this));
    number->addWidget(count_);
    number->addWidget(spin_);
    number->addWidget(equalize_);
    number->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heads);
    layout->addWidget(view_, 1);
    layout->addWidget(used_);
    layout->addWidget(frames_);
    layout->addLayout(number);
    layout->addWidget(hardwareIncrement_);
    layout->addWidget(autoIncrement_);

    connect(count_, &CKDXNumEdit::entered, this, [this] { OnCountChange(); });
    connect(count_, &CKDXNumEdit::focusLost, this, [this] { OnCountChange(); });
    // Typing alone changes nothing here, because spinPending_ is 0; the count is then taken on
    // Enter or loss of focus. A spin step sets the mark first, so the text change it causes is
    // applied at once and clears the mark.
    connect(count_, &QLineEdit::textChanged, this, [this] {
        if (updating_ || !spinPending_) return;
        spinPending_ = 0;
        OnCountChange();
    });
    connect(spin_, &QSpinBox::valueChanged, this, [this](int value) {
        if (updating_) return;
        // The spin moves the number box, whose change then applies.
        spinPending_ = 1;
        count_->SetInt(value);
    });
    connect(equalize_, &QPushButton::clicked, this, [this] { OnEqualize(); });
    connect(hardwareIncrement_, &QCheckBox::clicked, this,
            [this](bool ticked) { ApplyParam(kParamHardwareIncrement, ticked ? 1 : 0); });
}

CKDXPropCameraSetupPartition::~CKDXPropCameraSetupPartition() {
    // No change report may reach the page while it goes.
    binding_->Unbind();
}

int CKDXPropCameraSetupPartition::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    layout_.Load(ex);
    ShowLayout();
    updating_ = 1;
    spin_->SetRange32(1, layout_.maxPartitions);
    // The spin's range starts at 1, so a loaded count of 0 stands as 1 in the spin while the
    // number box shows 0.
    spin_->SetPos32(std::max(layout_.count, 1));
    count_->SetInt(layout_.count);
    updating_ = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{used_, frames_, equalize_}) w->setVisible(!layout_.noBlocks);
    frames_->setText(QString::fromStdString(layout_.FramesText()));
    if (ex.HavePartitionIncrement) {
        int on = 0;
        ReadExtra(kReadHardwareIncrement, &on);
        hardwareIncrement_->setChecked(on != 0);
        hardwareIncrement_->show();
    } else {
        hardwareIncrement_->hide();
    }
    autoIncrement_->setChecked(false);
    autoIncrement_->setEnabled(false);
    SetModified(false);
    SetChanged(0);
    return 1;
}

// Hands the rows their limits and the selected partition before the block counts, then renews the
// used-blocks text. It marks nothing as changed, so Init can use it for a freshly loaded layout;
// OnCountChange and OnEqualize set the marks themselves.
void CKDXPropCameraSetupPartition::ShowLayout() {
    PartitionBlockRowsLogic& rows = view_->Logic();
    rows.readOnly = layout_.noBlocks;
    rows.totalBlocks = layout_.totalBlocks;
    rows.framesPerBlock = layout_.framesPerBlock;
    rows.selectedPartition = layout_.current;
    view_->SetBlocks(layout_.blocks.data(), layout_.count);
    used_->setText(QString::fromStdString(layout_.UsedText()));
}

// Text that is not a whole number, or a count that ChangeCount refuses, leaves the rows and the
// marks as they are. An accepted count is written back from layout_ to both the box and the spin
// under updating_, so that neither starts another round.
void CKDXPropCameraSetupPartition::OnCountChange() {
    if (!IsShown() || updating_) return;
    bool ok = false;
    const int typed = count_->text().trimmed().toInt(&ok);
    if (!ok || !layout_.ChangeCount(typed)) return;
    ShowLayout();
    updating_ = 1;
    count_->SetInt(layout_.count);
    spin_->SetPos32(layout_.count);
    updating_ = 0;
    SetModified(true);
    SetChanged(1);
}

void CKDXPropCameraSetupPartition::OnEqualize() {
    if (!layout_.Equalize()) return;
    ShowLayout();
    SetModified(true);
    SetChanged(1);
}

// The edit was made in the rows, so only layout_ and the used-blocks text have to follow; the
// blocks are not pushed back into the view.
void CKDXPropCameraSetupPartition::OnPartitionChanged() {
    std::array<int, PartitionLayout::kMaxPartitions> list{};
    const int n = view_->GetBlocks(list.data());
    layout_.TakeBlocks(list.data(), n, view_->Logic().selectedPartition);
    used_->setText(QString::fromStdString(layout_.UsedText()));
    SetModified(true);
    SetChanged(1);
}

// The rows are read once more, so that what is sent matches what they hold at this moment. Unless
// the changed mark is 1 no layout is written, but the base class still gets its OnApply call.
bool CKDXPropCameraSetupPartition::OnApply() {
    if (IsChanged() == 1) {
        std::array<int, PartitionLayout::kMaxPartitions> list{};
        const int n = view_->GetBlocks(list.data());
        layout_.TakeBlocks(list.data(), n, view_->Logic().selectedPartition);
        ApplyParam(kParamPartitionBlocks, layout_.count, layout_.blocks.data());
        ApplyParam(kParamPartition, layout_.current);
    }
    return CKDXPropCameraSetup::OnApply();
}

bool CKDXPropCameraSetupPartition::eventFilter(QObject* watched, QEvent* event) {
    if (watched == count_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the number box applies it and keeps the sheet open.
            OnCountChange();
            spinPending_ = 0;
            return true;
        }
    }
    return CKDXPropCameraSetup::eventFilter(watched, event);
}

}  // namespace kdx::viewer
