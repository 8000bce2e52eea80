/*
 * Builds and runs the Detailed Setup dialog and wraps it for the camera window. BuildPages must
 * come first, since DoModal does nothing without the camera it stores. DoModal then initialises
 * every page, takes the snapshot, runs the dialog, and on the way out either restores the snapshot
 * or passes the master's settings on, depending on the result. The factory at the end holds the
 * context and creates one wrapped dialog per request.
 */
#include "viewer/setup/more_setup_dlg.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/setup/prop_camera_setup.h"
#include "viewer/setup/prop_setup_brenta.h"
#include "viewer/setup/prop_setup_colortemp.h"
#include "viewer/setup/prop_setup_geometric.h"
#include "viewer/setup/prop_setup_j8_adjust.h"
#include "viewer/setup/prop_setup_j8_extra.h"
#include "viewer/setup/prop_setup_j8_general.h"
#include "viewer/setup/prop_setup_j8_io.h"
#include "viewer/setup/prop_setup_partition.h"
#include "viewer/setup/prop_setup_pci2_general.h"
#include "viewer/setup/prop_setup_pci_general.h"
#include "viewer/setup/prop_setup_rho_adjust.h"
#include "viewer/setup/prop_setup_sigpci.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/window_title_width.h"

namespace kdx::viewer {

namespace {

// A new page object of its kind.
CKDXPropCameraSetup* MakePage(SetupPage kind, const SetupContext& ctx) {
    // There is no default case; a kind outside the list falls through to null, which BuildPages
    // skips. A new SetupPage value needs a case here before its page can appear.
    switch (kind) {
        case SetupPage::kColortemp: return new CKDXPropCameraSetupColortemp(ctx);
        case SetupPage::kGeometric: return new CKDXPropCameraSetupGeometric(ctx);
        case SetupPage::kJ8G1: return new CKDXPropCameraSetupJ8G1(ctx);
        case SetupPage::kLYNG1: return new CKDXPropCameraSetupLYNG1(ctx);
        case SetupPage::kJ8G2: return new CKDXPropCameraSetupJ8G2(ctx);
        case SetupPage::kJ83KG2: return new CKDXPropCameraSetupJ83KG2(ctx);
        case SetupPage::kJ8IO: return new CKDXPropCameraSetupJ8IO(ctx);
        case SetupPage::kJ83KIO: return new CKDXPropCameraSetupJ83KIO(ctx);
        case SetupPage::kJ8Lut: return new CKDXPropCameraSetupJ8Lut(ctx);
        case SetupPage::kSigPCIG1: return new CKDXPropCameraSetupSigPCIG1(ctx);
        case SetupPage::kSigPCIG2: return new CKDXPropCameraSetupSigPCIG2(ctx);
        case SetupPage::kTauPCI: return new CKDXPropCameraSetupTauPCI(ctx);
        case SetupPage::kRhoPCI: return new CKDXPropCameraSetupRhoPCI(ctx);
        case SetupPage::kRhoPCILut: return new CKDXPropCameraSetupRhoPCILut(ctx);
        case SetupPage::kPCI: return new CKDXPropCameraSetupPCI(ctx);
        case SetupPage::kPCI2: return new CKDXPropCameraSetupPCI2(ctx);
        case SetupPage::kB1024: return new CKDXPropCameraSetupB1024(ctx);
        case SetupPage::kBSE: return new CKDXPropCameraSetupBSE(ctx);
        case SetupPage::kPartition: return new CKDXPropCameraSetupPartition(ctx);
    }
    return nullptr;
}

}  // namespace

// The context is copied, but the modal runner is held by reference and must outlive the dialog.
// The sheet and buttons are Qt children of the dialog, which deletes them. OK goes through OnOk
// because the pages may refuse to apply, while Cancel closes directly and leaves the undo to
// DoModal.
CKDXMoreSetupDlg::CKDXMoreSetupDlg(const SetupContext& ctx, ModalRunner& modal, QWidget* parent)
    : QDialog(parent), ctx_(ctx), modal_(modal), sheet_(new PropertySheet(true, this)) {
    setObjectName(QStringLiteral("DetailedSetup"));
    ok_ = SetControlId(new QPushButton(tr("OK"), this), IDOK);
    cancel_ = SetControlId(new QPushButton(tr("Cancel"), this), IDCANCEL);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sheet_, 1);
    layout->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

CKDXMoreSetupDlg::~CKDXMoreSetupDlg() = default;

int CKDXMoreSetupDlg::BuildPages(CZvcDataFromCamera* camera, int cameraNo) {
    camera_ = camera;
    cameraNo_ = cameraNo;
    // A null camera is stored as well, which makes a later DoModal return IDCANCEL at once.
    if (!camera) return 0;
    kinds_.clear();
    for (SetupPage kind : PageSetOf(static_cast<uint32_t>(camera->GetDeviceType()))) {
        CKDXPropCameraSetup* page = MakePage(kind, ctx_);
        if (!page) continue;
        pages_.push_back(page);
        // FindPage looks a kind up here and returns the page at the same index, so a kind is
        // recorded only when its page was created.
        kinds_.push_back(kind);
    }
    // Clearing the camera makes DoModal treat a type without pages like a missing camera, instead
    // of opening an empty sheet.
    if (pages_.empty()) {
        camera_ = nullptr;
        return 0;
    }
    for (size_t i = 0; i < pages_.size(); ++i)
        sheet_->AddPage(pages_[i], tr(PageInfoOf(kinds_[i]).title));
    return GetPageCount();
}

CKDXPropCameraSetup* CKDXMoreSetupDlg::GetSetupPage(int index) const {
    return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

CKDXPropCameraSetup* CKDXMoreSetupDlg::FindPage(SetupPage kind) const {
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i] == kind) return pages_[i];
    return nullptr;
}

// Until the pages are initialised the index is only remembered, unchecked; OnInitDialog passes it
// in again once they are ready. Then it is limited to the existing pages: with four pages, 9
// selects index 3.
void CKDXMoreSetupDlg::SetActivePageIndex(int index) {
    lastPageIndex_ = index;
    if (pagesReady_ != 1) return;
    lastPageIndex_ = std::clamp(index, 0, GetPageCount() - 1);
    sheet_->SetActivePage(lastPageIndex_);
}

// Returns 1 only when every page's Init succeeded. DoModal does not look at the result, so the
// dialog runs after a failure too, but without a snapshot and with pagesReady_ still 0.
int CKDXMoreSetupDlg::OnInitDialog() {
    if (!camera_) return 0;
    cancel_->setText(QString::fromUtf8(UiLabel(UI_CANCEL)));
    if (auto* apply = FindControl<QPushButton>(sheet_, kApplyButtonId)) apply->setText(QString::fromUtf8(UiLabel(UI_APPLY)));
    if (cameraNo_ == 0) {
        setWindowTitle(QStringLiteral("All cameras Detailed Setup"));
    } else {
        // The extra byte and the explicit terminator keep the string bounded even when the device
        // name fills all kDeviceNameLength characters.
        char name[kDeviceNameLength + 1] = {};
        camera_->GetDeviceName(name);
        name[kDeviceNameLength] = '\0';
        setWindowTitle(QString::asprintf("Camera No.%03d::%s Detailed Setup", cameraNo_, name));
    }
    bool all = true;
    // Each page is made the active one before its Init runs. The first failure ends the loop,
    // leaving the later pages uninitialised.
    for (int i = 0; i < GetPageCount() && all; ++i) {
        sheet_->SetActivePage(i);
        all = pages_[static_cast<size_t>(i)]->Init(camera_, cameraNo_) != 0;
    }
    if (all) {
        // The snapshot has to be taken after the pages have read the camera and before the user
        // can apply anything, so that it holds the state to return to. pagesReady_ must be set
        // before SetActivePageIndex, which otherwise would not touch the sheet.
        records_.TakeSnapshot(ctx_, camera_);
        pagesReady_ = 1;
        SetActivePageIndex(lastPageIndex_);
    }
    // The title names the camera by its device name: the sheet is made wide
    // enough to show it whole.
    ShowTitleWhole(*this);
    return pagesReady_;
}

void CKDXMoreSetupDlg::OnOk() {
    // When Apply reports failure the dialog stays open, so the user can correct the entry or
    // cancel.
    if (!sheet_->Apply()) return;
    accept();
}

// The page that offers white balance depends on the device type and can be of two unrelated kinds,
// so both casts are tried. A page missing from the set gives a null pointer, which fails both
// casts and yields false.
bool CKDXMoreSetupDlg::AutoWhiteBalanceRequested() const {
    SetupPage kind;
    if (!camera_ || !WhiteBalancePageOf(static_cast<uint32_t>(camera_->GetDeviceType()), &kind)) return false;
    if (auto* colour = dynamic_cast<CKDXPropCameraSetupColortemp*>(FindPage(kind)))
        return colour->IsAutoRequested() != 0;
    if (auto* adjust = dynamic_cast<LutAdjustPage*>(FindPage(kind))) return adjust->IsAutoRequested() != 0;
    return false;
}

void CKDXMoreSetupDlg::moveEvent(QMoveEvent* event) {
    // The active index may name no page; GetSetupPage then returns null, the cast gives null, and
    // nothing is moved.
    QDialog::moveEvent(event);
    // The tone-curve window of the active page follows the sheet.
    if (auto* adjust = dynamic_cast<LutAdjustPage*>(GetSetupPage(sheet_->GetActiveIndex())))
        adjust->PlaceCurveWindow();
}

// Null when the set has no such page; the three queries below then fall back to their neutral
// values.
CKDXPropCameraSetupJ8G2* CKDXMoreSetupDlg::HeadPage() const {
    return dynamic_cast<CKDXPropCameraSetupJ8G2*>(FindPage(SetupPage::kJ8G2));
}

int CKDXMoreSetupDlg::IsExitRequired() const {
    const CKDXPropCameraSetupJ8G2* page = HeadPage();
    return page ? page->IsExitRequired() : 0;
}

int CKDXMoreSetupDlg::GetRestartSetting() const {
    const CKDXPropCameraSetupJ8G2* page = HeadPage();
    return page ? page->GetRestartSetting() : 99;
}

int CKDXMoreSetupDlg::IsRestartRequired() const {
    const CKDXPropCameraSetupJ8G2* page = HeadPage();
    return page ? page->IsRestartRequired() : 0;
}

// Initialisation is done here by a direct call, before the runner shows the dialog. Whatever
// follows RunModal reads the pages and the Apply button, which still exist because the dialog
// object outlives its closing.
int CKDXMoreSetupDlg::DoModal() {
    if (!camera_) return IDCANCEL;
    applyPending_ = 0;
    OnInitDialog();
    int result = modal_.RunModal(*this);
    // What the sheet window left behind as it went.
    const auto* apply = FindControl<QPushButton>(sheet_, kApplyButtonId);
    // An Apply button still enabled at closing counts as pending, and Cancel restores the snapshot
    // only in that case.
    applyPending_ = apply && apply->isEnabled() ? 1 : 0;
    for (int i = 0; i < GetPageCount(); ++i)
        if (pages_[static_cast<size_t>(i)]->GetLastActive()) {
            // Remembers the first page that reports itself as last active, so GetActivePageIndex
            // can give it to the caller. If none does, the earlier index stays.
            lastPageIndex_ = i;
            break;
        }
    // A requested automatic white balance outranks the button pressed: even after Cancel the
    // result is IDOK, and the restore, the copy to the slaves and the master check are all
    // skipped.
    if (AutoWhiteBalanceRequested()) return IDOK;
    // A restore and a copy exclude each other. The copy needs at least two cameras, while the
    // master check below runs after either outcome.
    if (result == IDCANCEL) {
        if (applyPending_) records_.RestoreSnapshot(ctx_, camera_, cameraNo_);
    } else if (ctx_.CameraCount() > 1) {
        CopyMasterToSlaves(ctx_);
    }
    CheckSynchronousMasters(ctx_);
    return result;
}

namespace {

// Adapts the dialog to the interface the camera window uses, turning its int flags into bool. The
// page count from BuildPages is dropped, because RunModal already answers IDCANCEL when no page
// was built.
class MoreSetupSheet : public DetailedSetupSheet {
public:
    MoreSetupSheet(const SetupContext& ctx, ModalRunner& modal, QWidget* parent)
        : dialog_(std::make_unique<CKDXMoreSetupDlg>(ctx, modal, parent)) {}
    void BuildPages(CZvcDataFromCamera* camera, int cameraNo) override { dialog_->BuildPages(camera, cameraNo); }
    void SetActivePageIndex(int index) override { dialog_->SetActivePageIndex(index); }
    int GetActivePageIndex() const override { return dialog_->GetActivePageIndex(); }
    int RunModal() override { return dialog_->DoModal(); }
    bool IsRestartRequired() const override { return dialog_->IsRestartRequired() != 0; }
    int GetRestartSetting() const override { return dialog_->GetRestartSetting(); }
    bool IsExitRequired() const override { return dialog_->IsExitRequired() != 0; }

private:
    // The wrapper owns the dialog even though it may also have a Qt parent, so the wrapper has to
    // be destroyed before that parent.
    std::unique_ptr<CKDXMoreSetupDlg> dialog_;
};

}  // namespace

// The wait function is added to the factory's own copy of the context, not to the caller's, and an
// existing one is kept. The lambda captures the runner by reference and is copied into each
// dialog's context, so the runner must outlive them all.
MoreSetupFactory::MoreSetupFactory(const SetupContext& ctx, ModalRunner& modal, QWidget* parent)
    : ctx_(ctx), modal_(modal), parent_(parent) {
    if (!ctx_.waitForCamera)
        ctx_.waitForCamera = [&modal](const std::string& title, const std::string& message, CZvcDataFromCamera* camera,
                                      int cameraNo) { RunCameraWait(modal, nullptr, title, message, camera, cameraNo); };
}

std::unique_ptr<DetailedSetupSheet> MoreSetupFactory::Create() {
    // If the parent widget has been destroyed meanwhile, the QPointer gives null and the dialog is
    // created without a parent.
    return std::make_unique<MoreSetupSheet>(ctx_, modal_, parent_.data());
}

}  // namespace kdx::viewer
