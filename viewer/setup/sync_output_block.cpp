/*
 * Presents external sync input, sync output, general output and random reset as one block for
 * several setup pages. Init reads the camera and decides which controls can be used; afterwards
 * each user choice goes straight out through the owning page. A sync input choice is read back
 * from the camera, and the mode found there decides whether random reset is available. Pages can
 * add their own follow-up through two optional callbacks.
 */
#include "viewer/setup/sync_output_block.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/setup/prop_camera_setup.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"

namespace kdx::viewer {

namespace {

constexpr int kParamExternalOut = 11;
constexpr int kParamRandomReset = 23;
constexpr int kParamSyncIn = 32;
constexpr int kParamSyncOut = 33;
constexpr uint32_t kReadRandomReset = 31;

// Sync-in modes that follow another device: no random reset with them.
bool FollowsOthers(int mode) { return mode == 3 || mode == 4; }

}  // namespace

SyncOutputBlock::SyncOutputBlock(CKDXPropCameraSetup& page, bool realTimeExpose, QWidget* parent)
    : QWidget(parent), page_(page) {
    auto* ports = new QGroupBox(tr("External Signal I/O Port"), this);
    auto* grid = new QGridLayout(ports);
    generalOut_ = SetControlId(new DataComboBox(ports), kGeneralOut);
    // The item data is the camera's mode number and does not follow the list order: the first
    // entry carries 6, the third 2.
    generalOut_->AddString(QStringLiteral("Expose pos"), 6);
    generalOut_->AddString(QStringLiteral("Expose neg"), 7);
    generalOut_->AddString(QStringLiteral("Rec pos"), 2);
    generalOut_->AddString(QStringLiteral("Rec neg"), 3);
    if (realTimeExpose) {
        generalOut_->AddString(QStringLiteral("RT Expose pos"), 4);
        generalOut_->AddString(QStringLiteral("RT Expose neg"), 5);
    }
    syncOut_ = SetControlId(new DataComboBox(ports), kSyncOut);
    syncOut_->AddString(QStringLiteral("V-Sync pos"), 0);
    syncOut_->AddString(QStringLiteral("V-Sync neg"), 1);
    syncIn_ = SetControlId(new DataComboBox(ports), kSyncIn);
    syncIn_->AddString(QStringLiteral("Disable"), 0);
    syncIn_->AddString(QStringLiteral("Cam Sync pos"), 1);
    syncIn_->AddString(QStringLiteral("Cam Sync neg"), 2);
    syncIn_->AddString(QStringLiteral("Others pos"), 3);
    syncIn_->AddString(QStringLiteral("Others neg"), 4);
    hint_ = SetControlId(new QLabel(tr("( Cannot choose in the simultaneous mode )"), ports), kHint);
    hint_->hide();
    grid->addWidget(new QLabel(tr("General Out"), ports), 0, 0);
    grid->addWidget(generalOut_, 0, 1);
    grid->addWidget(new QLabel(tr("Ext Sync Out"), ports), 1, 0);
    grid->addWidget(syncOut_, 1, 1);
    grid->addWidget(new QLabel(tr("Ext Sync In"), ports), 2, 0);
    grid->addWidget(syncIn_, 2, 1);
    grid->addWidget(hint_, 3, 0, 1, 2);

    auto* reset = new QGroupBox(tr("Random Reset Trigger"), this);
    auto* resetBox = new QVBoxLayout(reset);
    randomReset_ = SetControlId(new QCheckBox(tr("Enable"), reset), kRandomReset);
    resetBox->addWidget(randomReset_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ports);
    layout->addWidget(reset);

    connect(syncIn_, &QComboBox::activated, this, [this] { OnSyncIn(); });
    // The signal passes the list position, which is turned into item data before it is applied.
    connect(syncOut_, &QComboBox::activated, this, [this](int item) {
        page_.ApplyParam(kParamSyncOut, static_cast<int>(syncOut_->GetItemData(item)));
    });
    connect(generalOut_, &QComboBox::activated, this, [this](int item) {
        page_.ApplyParam(kParamExternalOut, static_cast<int>(generalOut_->GetItemData(item) & 0xFF));
    });
    connect(randomReset_, &QCheckBox::clicked, this, [this](bool ticked) {
        page_.ApplyParam(kParamRandomReset, ticked ? 1 : 0);
        // The callback must come after ApplyParam, since a page may read the new random reset
        // state from the camera in it. It is empty unless a page has set one.
        if (afterRandomReset_) afterRandomReset_();
    });
}

// A mode without an entry in the list falls back to "Disable".
void SyncOutputBlock::SelectSyncIn(int mode) {
    if (!syncIn_->SelectItemData(mode)) syncIn_->SetCurSel(0);
}

void SyncOutputBlock::Init(CZvcDataFromCamera* camera) {
    if (!camera) return;
    const bool syncIn = camera->HaveExternalSyncInMode() == 1;
    // Without a sync input the mode counts as 0, so the list shows "Disable" and random reset is
    // not held back by it.
    const int mode = syncIn ? camera->GetExternalSyncInMode() : 0;
    syncIn_->setEnabled(syncIn);
    SelectSyncIn(mode);
    const bool outputs = camera->HaveExternalOutput() == 1;
    syncOut_->setEnabled(outputs);
    generalOut_->setEnabled(outputs);
    // Position and mode number are the same in this list; a mode other than 1 shows "V-Sync pos".
    syncOut_->SetCurSel(outputs && camera->GetExternalOutMode(1) == 1 ? 1 : 0);
    // Mode 6 stands in when the camera has no outputs, and is the first entry anyway. A mode
    // missing from the list, such as 4 without the real-time expose entries, also ends at the
    // first entry.
    const int general = outputs ? camera->GetExternalOutMode(0) : 6;
    if (general == 6 || !generalOut_->SelectItemData(general)) generalOut_->SetCurSel(0);
    int randomReset = 0;
    const bool readable = camera->ExtraCommand(kReadRandomReset, reinterpret_cast<uintptr_t>(&randomReset)) != 0;
    randomReset_->setChecked(readable && randomReset != 0);
    // Random reset needs a camera that can report it and a sync input that does not follow another
    // device. With mode 3 the box is disabled but keeps its tick.
    randomReset_->setEnabled(readable && !FollowsOthers(mode));
}

void SyncOutputBlock::OnSyncIn() {
    const int chosen = static_cast<int>(syncIn_->GetItemData(syncIn_->GetCurSel()));
    page_.ApplyParam(kParamSyncIn, chosen);
    CZvcDataFromCamera* camera = page_.CameraData();
    // The camera may hold a mode other than the one chosen, so what it reports wins; without a
    // camera the choice itself is taken. If 3 is chosen and the camera reports 0, the list returns
    // to "Disable" and random reset becomes available.
    const int mode = camera ? camera->GetExternalSyncInMode() : chosen;
    if (mode != chosen) SelectSyncIn(mode);
    // Runs once the list shows the mode actually in force, so a page's refresh sees the settled
    // state.
    if (afterSyncIn_) afterSyncIn_();
    randomReset_->setEnabled(!FollowsOthers(mode));
}

}  // namespace kdx::viewer
