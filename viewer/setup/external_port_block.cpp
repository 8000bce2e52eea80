/*
 * Builds the Qt controls for a camera's external outputs and sync input, and passes the user's
 * choices on through the page. The constructor creates and connects the controls; Init then loads
 * them from one camera and greys what that camera lacks. The connections use activated and
 * clicked, which Qt emits for user actions and not for values set in code, so Init can fill the
 * controls without sending anything back to the camera.
 */
#include "viewer/setup/external_port_block.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_window.h"
#include "viewer/setup/prop_camera_setup.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr int kParamExternalOut = 11;
constexpr int kParamSyncIn = 32;
// The output port travels in the value's second byte.
constexpr int kSecondPort = 0x100;

}  // namespace

ExternalPortBlock::ExternalPortBlock(CKDXPropCameraSetup& page, bool secondOutput, const QString& hint,
                                     QWidget* parent)
    : QWidget(parent), page_(page) {
    auto* ports = new QGroupBox(tr("External Signal I/O Port"), this);
    auto* grid = new QGridLayout(ports);
    out1_ = SetControlId(new DataComboBox(ports), kOut1);
    out1_->AddString(QStringLiteral("Signal out in Rec pos"), 2);
    out1_->AddString(QStringLiteral("Signal out in Rec neg"), 3);
    out1_->AddString(QStringLiteral("Rec pulse pos"), 4);
    out1_->AddString(QStringLiteral("Rec pulse neg"), 5);
    grid->addWidget(new QLabel(tr("Ext Out 1"), ports), 0, 0);
    grid->addWidget(out1_, 0, 1);
    if (secondOutput) {
        out2_ = SetControlId(new DataComboBox(ports), kOut2);
        out2_->AddString(QStringLiteral("V-Sync out posi"), 0);
        out2_->AddString(QStringLiteral("V-Sync out nega"), 1);
        grid->addWidget(new QLabel(tr("Ext Out 2"), ports), 1, 0);
        grid->addWidget(out2_, 1, 1);
        // The low byte carries the item's data and the second byte the port, so "V-Sync out nega"
        // is sent as 1 + 0x100 = 257.
        connect(out2_, &QComboBox::activated, this, [this](int item) {
            page_.ApplyParam(kParamExternalOut, static_cast<int>(out2_->GetItemData(item) & 0xFF) + kSecondPort);
        });
    }
    syncIn_ = SetControlId(new QCheckBox(tr("Enable"), ports), kSyncIn);
    hint_ = SetControlId(new QLabel(hint, ports), kHint);
    hint_->hide();
    grid->addWidget(new QLabel(tr("Ext Sync In"), ports), 2, 0);
    grid->addWidget(syncIn_, 2, 1);
    grid->addWidget(hint_, 3, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ports);

    connect(out1_, &QComboBox::activated, this, [this](int item) {
        page_.ApplyParam(kParamExternalOut, static_cast<int>(out1_->GetItemData(item) & 0xFF));
    });
    connect(syncIn_, &QCheckBox::clicked, this, [this](bool ticked) { OnSyncIn(ticked); });
}

void ExternalPortBlock::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!camera) return;
    const bool outputs = camera->HaveExternalOutput() == 1;
    out1_->setEnabled(outputs);
    // A camera without outputs is given mode 2, which the next line turns into the first item.
    const int first = outputs ? camera->GetExternalOutMode(0) : 2;
    // Modes 3, 4 and 5 are looked up by item data, so 4 selects "Rec pulse pos"; 2 and unknown
    // modes fall back to the first item.
    if (!(first == 3 || first == 4 || first == 5) || !out1_->SelectItemData(first)) out1_->SetCurSel(0);
    if (out2_) {
        out2_->setEnabled(outputs);
        out2_->SetCurSel(outputs && camera->GetExternalOutMode(1) == 1 ? 1 : 0);
    }
    const bool sync = camera->HaveExternalSyncMode() == 1;
    syncIn_->setChecked(sync && camera->GetExternalSyncMode() != 0);
    // Camera number 0 stands for the all-cameras page: the box stays disabled there and the hint
    // is shown.
    syncIn_->setEnabled(sync && cameraNo != 0);
    hint_->setVisible(cameraNo == 0);
}

void ExternalPortBlock::OnSyncIn(bool ticked) {
    if (ticked) {
        const SetupContext& ctx = page_.Context();
        // Without a host no question can be asked, and the answer counts as No.
        const int answer =
            ctx.host ? ctx.host->MessageBoxes().Show(
                           "Before setup, connection of\r a synchronous cable is checked.\rPlease make at least one "
                           "camera\r a master mode.\r\rDoes it continue?",
                           "Caution!", MB_YESNO | MB_ICONEXCLAMATION)
                     : IDNO;
        if (answer != IDYES) {
            // Qt has already ticked the box when clicked arrives, so a refusal must untick it
            // here. setChecked does not emit clicked, so this does not come back into the handler.
            syncIn_->setChecked(false);
            return;
        }
    }
    if (page_.GetCameraNo() != 0) page_.Context().Apply(page_.GetCameraNo(), kParamSyncIn, ticked ? 1 : 0);
    page_.SetModified(true);
    page_.SetChanged(1);
}

}  // namespace kdx::viewer
