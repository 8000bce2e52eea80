/*
 * Builds the Image dialog and applies its rotation and mirror choices to viewer windows as they
 * are clicked. The constructor creates the controls, then OnInitDialog settles which viewer is
 * meant, stores the mode of each viewer in remembered_ and sets the controls, and only then are
 * the click handlers connected. OnConvert turns the controls into one mode and gives it to one
 * viewer or to all through Apply. OK has nothing left to do but close, while reject writes the
 * remembered modes back.
 */
#include "viewer/playback/image_convert_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "image_core/orientation.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/ui_labels.h"

namespace kdx::viewer {

namespace {

// Play command code that Apply sends to draw the current frame again.
constexpr int kShowCurrentFrame = 16;

}  // namespace

CKDXImageConvertDlg::CKDXImageConvertDlg(CMainFrame& main, CKDXViewerFrameWnd* frame, int applyAll)
    : QDialog(nullptr), main_(main), frame_(frame), applyAll_(applyAll) {
    setObjectName(QStringLiteral("301"));
    setWindowTitle(QStringLiteral("Image"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Geometric Conversion"), this);
    auto* groupLayout = new QVBoxLayout(group);
    normal_ = SetControlId(new QRadioButton(QStringLiteral("Normal"), group), kNormal);
    rotate90_ = SetControlId(new QRadioButton(QStringLiteral("Rotate 90"), group), kRotate90);
    rotate180_ = SetControlId(new QRadioButton(QStringLiteral("Rotate 180"), group), kRotate180);
    rotate270_ = SetControlId(new QRadioButton(QStringLiteral("Rotate 270"), group), kRotate270);
    horizontal_ = SetControlId(new QCheckBox(QStringLiteral("Horizontal Mirror"), group), kHorizontalMirror);
    vertical_ = SetControlId(new QCheckBox(QStringLiteral("Vertical Mirror"), group), kVerticalMirror);
    for (QWidget* w : std::initializer_list<QWidget*>{normal_, rotate90_, rotate180_, rotate270_, horizontal_, vertical_})
        groupLayout->addWidget(w);
    layout->addWidget(group);
    applyAllBox_ = SetControlId(new QCheckBox(QStringLiteral("Apply All View"), this), kApplyAll);
    layout->addWidget(applyAllBox_);
    auto* buttons = new QHBoxLayout;
    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), kOk);
    auto* cancel = SetControlId(new QPushButton(UiLabel(UI_CANCEL), this), kCancel);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // Needs all controls to exist, since it sets their checked and enabled states.
    OnInitDialog();

    // Connected to clicked, which Qt emits for user action but not for setChecked, so filling in
    // the controls does not convert anything.
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{normal_, rotate90_, rotate180_, rotate270_, horizontal_, vertical_})
        connect(b, &QAbstractButton::clicked, this, [this] { OnConvert(); });
    // Ticking the box only stores the flag. Other viewers change at the next click on a rotation
    // or mirror control.
    connect(applyAllBox_, &QAbstractButton::clicked, this,
            [this] { applyAll_ = applyAllBox_->isChecked() ? 1 : 0; });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CKDXImageConvertDlg::~CKDXImageConvertDlg() = default;

// `n` counts from 1. The result is null when that number has no window or one of another type, so
// callers check it.
CKDXViewerFrameWnd* CKDXImageConvertDlg::Viewer(int n) const {
    return dynamic_cast<CKDXViewerFrameWnd*>(main_.GetViewerFrame(n));
}

void CKDXImageConvertDlg::OnInitDialog() {
    if (!frame_) frame_ = dynamic_cast<CKDXViewerFrameWnd*>(main_.GetActiveViewerFrame());
    const int count = std::min(main_.GetViewerCount(), kMaxViewers);
    // Viewer n is kept in slot n - 1. This must happen before the first conversion, as these are
    // the modes Cancel restores; the cap of kMaxViewers keeps the index inside the array.
    for (int n = 1; n <= count; ++n)
        if (CKDXViewerFrameWnd* v = Viewer(n)) remembered_[static_cast<size_t>(n - 1)] = v->GetGeometricMode();
    const int mode = frame_ ? frame_->GetGeometricMode() : 0;
    windowNo_ = frame_ ? frame_->GetWindowNo() : 0;
    // Normal means that no rotation bit is set. The mirrors are independent of it, so a viewer
    // that is only mirrored shows Normal plus its mirror box.
    normal_->setChecked((mode & (ORIENT_ROTATE90 | ORIENT_ROTATE180 | ORIENT_ROTATE270)) == 0);
    rotate90_->setChecked((mode & ORIENT_ROTATE90) != 0);
    rotate180_->setChecked((mode & ORIENT_ROTATE180) != 0);
    rotate270_->setChecked((mode & ORIENT_ROTATE270) != 0);
    horizontal_->setChecked((mode & ORIENT_MIRROR_H) != 0);
    vertical_->setChecked((mode & ORIENT_MIRROR_V_ALT) != 0);
    applyAllBox_->setEnabled(main_.GetViewerCount() >= 2);
    applyAllBox_->setChecked(applyAll_ != 0);
    if (!frame_) setEnabled(false);
}

void CKDXImageConvertDlg::Apply(CKDXViewerFrameWnd& viewer, int mode) {
    viewer.SetGeometricMode(mode);
    if (!viewer.Recording().IsPlay()) viewer.DispatchPlayCommand(kShowCurrentFrame, 0, 0, 0);
}

void CKDXImageConvertDlg::OnConvert() {
    if (!frame_) return;
    // The radio buttons exclude each other, so at most one rotation is added, and Normal adds
    // nothing. Rotate 90 with Horizontal Mirror, for example, gives ORIENT_ROTATE90 +
    // ORIENT_MIRROR_H. The mode replaces the old one and is not added to it.
    const int mode = (rotate90_->isChecked() ? ORIENT_ROTATE90 : 0) + (rotate180_->isChecked() ? ORIENT_ROTATE180 : 0) +
                     (rotate270_->isChecked() ? ORIENT_ROTATE270 : 0) +
                     (horizontal_->isChecked() ? ORIENT_MIRROR_H : 0) +
                     (vertical_->isChecked() ? ORIENT_MIRROR_V_ALT : 0);
    if (!applyAll_) {
        Apply(*frame_, mode);
        return;
    }
    for (int n = 1; n <= kMaxViewers; ++n) {
        CKDXViewerFrameWnd* v = Viewer(n);
        // The loop runs without asking for the viewer count and ends at the first number that has
        // no viewer window.
        if (!v) break;
        Apply(*v, mode);
    }
}

// Qt also calls this for the Escape key. All remembered viewers are restored, whether or not Apply
// All View was on, and are found by number, not by pointer. applyAll_ is not reset, so GetApplyAll
// still gives the last tick.
void CKDXImageConvertDlg::reject() {
    const int count = std::min(main_.GetViewerCount(), kMaxViewers);
    for (int n = 1; n <= count; ++n)
        if (CKDXViewerFrameWnd* v = Viewer(n)) Apply(*v, remembered_[static_cast<size_t>(n - 1)]);
    QDialog::reject();
}

}  // namespace kdx::viewer
