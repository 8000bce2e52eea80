#include "viewer/camera/camera_page_dialogs.h"

#include <QPointer>
#include <QWidget>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/ae_dialog.h"
#include "viewer/camera/ae_frame_apply_path.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_popup_kit.h"
#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/camera_setup_file_dlg.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/camera/random_trigger_dlg.h"
#include "viewer/camera/recording_option_dlg.h"
#include "viewer/camera/shutter_speed_dlg.h"
#include "viewer/camera/trigger_position_dlg.h"
#include "viewer/camera/trigger_wait_animation.h"
#include "viewer/camera/variable_setting_dlg.h"
#include "viewer/camera/camera_window.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

namespace {

class QtCameraPopupDialogs : public CameraPopupDialogs {
public:
    explicit QtCameraPopupDialogs(CameraPopupDialogServices services) : s_(std::move(services)) {}
    ~QtCameraPopupDialogs() override {
        // Not inside a popup's own event here: what is still there goes now.
        for (const QPointer<QWidget>& going : retiring_) delete going.data();
        manual_.dlg.reset();
        position_.dlg.reset();
        random_.dlg.reset();
        shutter_.dlg.reset();
    }

    int RunCameraWait(const std::string& caption, const std::string& text, CZvcDataFromCamera* camera,
                      int cameraNo) override {
        CKDXCameraWaitDlg dlg(s_.owner, s_.timers);
        dlg.SetCaption(caption);
        dlg.SetText(text);
        dlg.SetCamera(camera, cameraNo);
        dlg.OnInitDialog();
        return Modal(dlg);
    }

    void ShowTriggerWaiting(int zoomRate) override {
        HideTriggerWaiting();
        CKDXAnimationDlg::Services services;
        services.getSettings = [this] { return s_.host->GetSettings(); };
        services.setSettings = [this](const KdxSettings& k) { s_.host->SetSettings(k); };
        services.mainWindowRect = s_.mainWindowRect;
        animation_ = std::make_unique<CKDXAnimationDlg>(services);
        animation_->SetZoomRate(zoomRate);
        animation_->OnInitDialog();
    }
    int RestartTriggerWaiting() override { return animation_ ? animation_->RestartIfStopped() : 0; }
    void HideTriggerWaiting() override {
        if (!animation_) return;
        animation_->DestroyWindow();
        animation_->SavePosition();
        animation_.reset();
    }

    void ShowManualTriggerPosDlg(const RECT& button, POINT cursor) override { Float(manual_, button, cursor); }
    void ShowTriggerPositionDlg(const RECT& button, POINT cursor) override { Float(position_, button, cursor); }
    void ShowRandomTriggerDlg(const RECT& button, POINT cursor) override { Float(random_, button, cursor); }
    void ShowShutterSpeedDlg(const RECT& button, POINT cursor) override {
        Float(shutter_, button, cursor, s_.timers);
    }
    void OnMainWindowActivated() override {
        RetireIfLeft(manual_);
        RetireIfLeft(position_);
        RetireIfLeft(random_);
        RetireIfLeft(shutter_);
    }
    void OnMainWindowDeactivated() override { ++mainDeactivations_; }

    int RunRecordingOption(int cameraNo) override {
        CKDXRecordingOptionDlg dlg([this] { return Path(); }, s_.owner);
        dlg.Prepare(cameraNo);
        return Modal(dlg);
    }
    int RunVariableRate(int cameraNo) override {
        RateDlg().SetCameraNo(cameraNo);
        return RunVariable(RateDlg());
    }
    int RunVariableResolution(int cameraNo) override {
        ResolutionDlg().SetCameraNo(cameraNo);
        return RunVariable(ResolutionDlg());
    }
    int RunVariableRateFromArea(const RECT& area) override {
        RateDlg().SetAreaFromRect(area);
        return RunVariable(RateDlg());
    }
    int RunVariableResolutionFromArea(const RECT& area) override {
        ResolutionDlg().SetAreaFromRect(area);
        return RunVariable(ResolutionDlg());
    }
    int GetVariableMaxHeight(int width, int* maxWidth) override { return RateDlg().GetMaxHeight(width, maxWidth); }
    int GetVariableMaxWidth(int height, int* maxHeight) override { return RateDlg().GetMaxWidth(height, maxHeight); }
    bool IsVariableOpticalCentred(int mode) override {
        if (mode == 11) return RateDlg().Logic().OpticalCentred();
        if (mode == 12) return ResolutionDlg().Logic().OpticalCentred();
        return false;
    }
    bool GetActiveVariableArea(RECT* area) override {
        for (CKDXVariableSettingDlg* dlg : {static_cast<CKDXVariableSettingDlg*>(rate_.get()),
                                            static_cast<CKDXVariableSettingDlg*>(resolution_.get())}) {
            if (!dlg || !dlg->Logic().Active()) continue;
            const auto& a = dlg->Logic().GetArea();
            if (area) *area = RECT{a.x, a.y, a.x + a.width, a.y + a.height};
            return true;
        }
        return false;
    }
    int RunCameraSetupFile() override {
        CKDXCameraSetupFileDlg dlg(s_.owner);
        Modal(dlg);
        return dlg.Choice();
    }

    int RunAutoExposure(int cameraNo) override {
        CKDXAutoExposureDlg* dlg = AeDlg();
        if (!dlg) return IDCANCEL;
        dlg->SetCameraNo(cameraNo);
        return RunAe(*dlg);
    }
    int RunAutoExposureFromArea(const RECT& area) override {
        CKDXAutoExposureDlg* dlg = AeDlg();
        if (!dlg) return IDCANCEL;
        dlg->SetAreaFromRect(area);
        return RunAe(*dlg);
    }

    int RunAutoDownloadCheck() override { return s_.runAutoDownloadCheck ? s_.runAutoDownloadCheck() : IDOK; }
    int RunCaptionEditor(std::vector<std::string>& names) override {
        return s_.runCaptionEditor ? s_.runCaptionEditor(names) : IDCANCEL;
    }
    int RunComment() override { return s_.runComment ? s_.runComment() : IDCANCEL; }
    int RunSelectDevice(int sources, int& source) override {
        return s_.runSelectDevice ? s_.runSelectDevice(sources, source) : IDCANCEL;
    }
    int RunTrvaDownload(int& camera) override { return s_.runTrvaDownload ? s_.runTrvaDownload(camera) : IDCANCEL; }

private:
    CameraPopupPath Path() const { return CameraPopupPath(s_.frame ? s_.frame() : nullptr, *s_.host); }
    int Modal(QDialog& dlg) {
        if (s_.modal) return s_.modal->RunModal(dlg);
        QtModalRunner runner;
        return runner.RunModal(dlg);
    }
    // A floating popup, the count of the main window's deactivations when
    // it was shown, and whether it has been the active window since.
    template <class Dlg>
    struct Floating {
        std::unique_ptr<Dlg> dlg;
        int shownAt = 0;
        std::shared_ptr<bool> wasActive;
    };

    // A floating popup is made anew for each request and placed beside its
    // button at its own size.
    template <class Dlg, class... Extra>
    void Float(Floating<Dlg>& popup, const RECT& button, POINT cursor, Extra... extra) {
        Retire(popup);
        popup.dlg = std::make_unique<Dlg>([this] { return Path(); }, extra...);
        popup.shownAt = mainDeactivations_;
        popup.wasActive = std::make_shared<bool>(false);
        Dlg& dlg = *popup.dlg;
        OnWindowActivated(dlg, [wasActive = popup.wasActive] { *wasActive = true; });
        dlg.OnInitDialog();
        PlaceBeside(dlg, button, cursor);
        dlg.show();
        dlg.raise();
    }
    // The main window is active again: a popup goes when the activation
    // left the main window since it was shown, to the popup itself or
    // elsewhere.
    template <class Dlg>
    void RetireIfLeft(Floating<Dlg>& popup) {
        if (popup.dlg && (*popup.wasActive || popup.shownAt < mainDeactivations_)) Retire(popup);
    }
    // A popup goes from the screen at once and is deleted once the event
    // that closes it is over: the activation change (or the request) that
    // closes it may be one the popup or its focused field is still being
    // told of, and a field that loses the focus then still applies what
    // was typed into it.
    template <class Dlg>
    void Retire(Floating<Dlg>& popup) {
        if (!popup.dlg) return;
        Dlg* going = popup.dlg.release();
        going->hide();
        going->deleteLater();
        std::erase_if(retiring_, [](const QPointer<QWidget>& p) { return p.isNull(); });
        retiring_.emplace_back(going);
    }

    // The variable-setting dialogs live as long as the page: their area,
    // rate and camera carry over from one run to the next.
    CKDXVariableRateDlg& RateDlg() {
        if (!rate_) rate_ = std::make_unique<CKDXVariableRateDlg>([this] { return Path(); }, s_.owner);
        return *rate_;
    }
    CKDXVariableResolutionDlg& ResolutionDlg() {
        if (!resolution_)
            resolution_ = std::make_unique<CKDXVariableResolutionDlg>([this] { return Path(); }, s_.owner);
        return *resolution_;
    }
    int RunVariable(CKDXVariableSettingDlg& dlg) {
        dlg.OnInitDialog();
        return Modal(dlg);
    }

    // The Auto Exposure dialog lives as long as the page, like the
    // variable-setting dialogs: a dragged area comes back to the same one.
    // Null without a camera window.
    CKDXAutoExposureDlg* AeDlg() {
        CKDXCameraFrame* frame = s_.frame ? s_.frame() : nullptr;
        if (!frame) return nullptr;
        if (aePath_) aePath_->SetFrame(*frame);
        else aePath_ = std::make_unique<CameraFrameAeApplyPath>(*frame);
        if (!ae_) {
            CKDXAutoExposureDlg::Services services;
            services.getCamera = [this](int n) -> CZvcDataFromCamera* {
                return s_.host ? s_.host->GetCamera(n) : nullptr;
            };
            services.applyPath = aePath_.get();
            ae_ = std::make_unique<CKDXAutoExposureDlg>(services, s_.owner);
        }
        return ae_.get();
    }
    int RunAe(CKDXAutoExposureDlg& dlg) {
        dlg.OnInitDialog();
        return Modal(dlg);
    }

    CameraPopupDialogServices s_;
    std::unique_ptr<CKDXAnimationDlg> animation_;
    Floating<CKDXManualTriggerPosDlg> manual_;
    Floating<CKDXTriggerPositionDlg> position_;
    Floating<CKDXRandomTriggerDlg> random_;
    Floating<CKDXShutterSpeedDlg> shutter_;
    // The main window's deactivations so far.
    int mainDeactivations_ = 0;
    // Popups that have gone from the screen and wait for their deletion.
    std::vector<QPointer<QWidget>> retiring_;
    std::unique_ptr<CKDXVariableRateDlg> rate_;
    std::unique_ptr<CKDXVariableResolutionDlg> resolution_;
    // The camera window the Auto Exposure dialog applies through, taken at
    // each run (the window may have been made anew).
    std::unique_ptr<CameraFrameAeApplyPath> aePath_;
    std::unique_ptr<CKDXAutoExposureDlg> ae_;
};

}  // namespace

std::unique_ptr<CameraPopupDialogs> MakeQtCameraPopupDialogs(CameraPopupDialogServices services) {
    return std::make_unique<QtCameraPopupDialogs>(std::move(services));
}

}  // namespace kdx::viewer
