/*
 * Fills two pages from extra values read from the camera and handles the choice of another head. A
 * head click sends nothing to the camera here: OnHead records the wanted head and the exit and
 * restart requests in members, which the getters hand out later. Init clears these requests, so
 * they describe clicks made since the last Init. Heads count from 1 in the camera's values and
 * from 0 in the arrays and headChoice_. The edge enhancement, by contrast, is applied as soon as
 * an item is picked.
 */
#include "viewer/setup/prop_setup_j8_extra.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "camera_control/camera/camera_control.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_window.h"
#include "viewer/setup/j8_setup_logic.h"
#include "viewer/setup/pixel_gain_block.h"
#include "viewer/setup/setup_combo.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

constexpr uint32_t kReadHeadCount = 63;
constexpr uint32_t kReadCurrentHead = 64;
constexpr uint32_t kReadEdge = 92;
constexpr int kParamEdge = 61;

}  // namespace

CKDXPropCameraSetupJ8G2::CKDXPropCameraSetupJ8G2(const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(kTemplateId, ctx, parent), headGroup_(new QButtonGroup(this)) {
    auto* group = new QGroupBox(tr("Head Information"), this);
    auto* grid = new QGridLayout(group);
    for (int k = 0; k < kHeadCount; ++k) {
        heads_[k] = SetControlId(new QRadioButton(tr("Head %1 :").arg(k + 1), group), kHeadIds[k]);
        names_[k] = SetControlId(new QLineEdit(group), kHeadNameIds[k]);
        names_[k]->setReadOnly(true);
        names_[k]->setMaxLength(kHeadNameLength);
        // The button id equals the array index, 0 for head 1.
        headGroup_->addButton(heads_[k], k);
        grid->addWidget(heads_[k], k, 0);
        grid->addWidget(names_[k], k, 1);
        // ShowHeadChoice changes the ticks by setChecked, which does not emit clicked, so it
        // cannot call OnHead again.
        connect(heads_[k], &QAbstractButton::clicked, this, [this, k] { OnHead(k); });
    }
    gain_ = new PixelGainBlock(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(gain_);
    layout->addStretch(1);
}

int CKDXPropCameraSetupJ8G2::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    int enabledHeads = 0;
    if (cameraNo != 0) {
        int count = 0;
        ReadExtra(kReadHeadCount, &count);
        // This handle lives to the end of the block, so the current head below is read while it is
        // still held.
        CZvcDataFromCamera::LockedCamera control = camera->LockCamera();
        // A count outside 1 to 3 is taken as 0, which keeps the loop inside names_: 3 names three
        // heads, 4 names none.
        const int named = count >= 1 && count <= kHeadCount ? count : 0;
        for (int head = 1; head <= named && control; ++head) {
            char name[kHeadNameLength] = {};
            control->GetHeadName(name, head);
            // The last byte is forced to zero so that fromLatin1 stops inside the buffer; a name
            // shows at most 63 characters.
            name[kHeadNameLength - 1] = '\0';
            names_[head - 1]->setText(QString::fromLatin1(name));
        }
        // One head leaves nothing to choose.
        enabledHeads = named >= 2 ? named : 0;
        int head = 0;
        // An unreadable or unknown head leaves headChoice_ as it was; its starting value of -1
        // ticks no button.
        if (ReadExtra(kReadCurrentHead, &head) && HeadChoiceOf(head) >= 0) headChoice_ = HeadChoiceOf(head);
    }
    for (int k = 0; k < kHeadCount; ++k) heads_[k]->setEnabled(k < enabledHeads);
    gain_->Init(camera, cameraNo);
    ShowHeadChoice();
    SetModified(false);
    SetChanged(0);
    exitRequested_ = restartRequested_ = newHead_ = 0;
    return 1;
}

// An exclusive group refuses to untick its checked button, so exclusivity is lifted while the
// ticks are set. Without this a choice of -1 could not clear a ticked head.
void CKDXPropCameraSetupJ8G2::ShowHeadChoice() {
    headGroup_->setExclusive(false);
    for (int k = 0; k < kHeadCount; ++k) heads_[k]->setChecked(k == headChoice_);
    headGroup_->setExclusive(true);
}

void CKDXPropCameraSetupJ8G2::OnHead(int k) {
    const int previous = headChoice_;
    headChoice_ = k;
    int head = 0;
    ReadExtra(kReadCurrentHead, &head);
    // Clicking the head already in use withdraws an earlier request. With the camera on head 2, k
    // = 1 gives newHead_ = 2 and both flags 0.
    if (head - 1 == k) {
        newHead_ = head;
        exitRequested_ = restartRequested_ = 0;
        return;
    }
    if (!Context().host) return;
    MessageBoxService& boxes = Context().host->MessageBoxes();
    if (boxes.Show("When this processing was performed and 'OK' is pushed,\r          application is forced to "
                   "terminate.\r             Does it perform?",
                   "", MB_OKCANCEL) != IDOK) {
        // Cancel restores only the tick. A change accepted earlier stays requested: head 2
        // accepted and head 3 then cancelled leaves newHead_ at 2.
        headChoice_ = previous;
        ShowHeadChoice();
        return;
    }
    newHead_ = k + 1;
    restartRequested_ = 1;
    if (k < 2) boxes.Show("If it ends, it will restart 1 minute after.", "", MB_OK);
    exitRequested_ = 1;
}

CKDXPropCameraSetupJ83KG2::CKDXPropCameraSetupJ83KG2(int templateId, const SetupContext& ctx, QWidget* parent)
    : CKDXPropCameraSetup(templateId, ctx, parent) {
    auto* group = new QGroupBox(tr("Edge Enhancement"), this);
    auto* box = new QVBoxLayout(group);
    edge_ = MakeDataCombo(group, kEdge, {{"Off", 0}, {"Mode1", 1}, {"Mode2", 2}, {"Mode3", 3}});
    box->addWidget(edge_);
    gain_ = new PixelGainBlock(*this, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(gain_);
    layout->addStretch(1);
    connect(edge_, &QComboBox::activated, this, [this] { ApplySelected(*this, edge_, kParamEdge); });
}

int CKDXPropCameraSetupJ83KG2::Init(CZvcDataFromCamera* camera, int cameraNo) {
    if (!BeginInit(camera, cameraNo)) return 0;
    int value = 0;
    const bool read = ReadExtra(kReadEdge, &value);
    // Without a readable value the combo is disabled and its selection is left alone.
    edge_->setEnabled(read);
    if (read) SelectOrFirst(edge_, value);
    gain_->Init(camera, cameraNo);
    SetModified(false);
    SetChanged(0);
    return 1;
}

}  // namespace kdx::viewer
