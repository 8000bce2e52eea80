#include "viewer/camera/camera_page_dialogs.h"

#include <QWidget>

#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_popup_kit.h"
#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/camera_wait_dlg.h"
#include "viewer/camera/random_trigger_dlg.h"
#include "viewer/camera/recording_option_dlg.h"
#include "viewer/camera/shutter_speed_dlg.h"
#include "viewer/camera/trigger_position_dlg.h"
#include "viewer/camera/trigger_wait_animation.h"
#include "viewer/camera/camera_window.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

namespace {

class QtCameraPageDialogs : public CameraPageDialogs {
public:
    explicit QtCameraPageDialogs(CameraPageDialogServices services) : s_(std::move(services)) {}
    ~QtCameraPageDialogs() override { OnMainWindowActivated(); }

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

    void ShowManualTriggerPosDlg(POINT at) override { Float(manual_, at); }
    void ShowTriggerPositionDlg(POINT at) override { Float(position_, at); }
    void ShowRandomTriggerDlg(POINT at) override { Float(random_, at); }
    void ShowShutterSpeedDlg(POINT at) override {
        shutter_ = std::make_unique<CKDXShutterSpeedDlg>([this] { return Path(); }, s_.timers);
        shutter_->OnInitDialog();
        PlaceNear(*shutter_, at);
        shutter_->show();
        shutter_->raise();
    }
    void OnMainWindowActivated() override {
        manual_.reset();
        position_.reset();
        random_.reset();
        shutter_.reset();
    }

    int RunRecordingOption(int cameraNo) override {
        CKDXRecordingOptionDlg dlg([this] { return Path(); }, s_.owner);
        dlg.Prepare(cameraNo);
        return Modal(dlg);
    }
    int RunVariableRate(int) override { return IDCANCEL; }
    int RunVariableResolution(int) override { return IDCANCEL; }
    int RunVariableRateFromArea(const RECT&) override { return IDCANCEL; }
    int RunVariableResolutionFromArea(const RECT&) override { return IDCANCEL; }
    int GetVariableMaxHeight(int, int* maxWidth) override {
        if (maxWidth) *maxWidth = 1024;
        return 1024;
    }
    int GetVariableMaxWidth(int, int* maxHeight) override {
        if (maxHeight) *maxHeight = 1024;
        return 1024;
    }
    bool IsVariableOpticalCentred(int) override { return false; }
    bool GetActiveVariableArea(RECT*) override { return false; }
    int RunCameraSetupFile() override { return 0; }

private:
    CameraPopupPath Path() const { return CameraPopupPath(s_.frame ? s_.frame() : nullptr, *s_.host); }
    int Modal(QDialog& dlg) {
        if (s_.modal) return s_.modal->RunModal(dlg);
        QtModalRunner runner;
        return runner.RunModal(dlg);
    }
    // A floating popup is made anew for each request.
    template <class Dlg>
    void Float(std::unique_ptr<Dlg>& dlg, POINT at) {
        dlg = std::make_unique<Dlg>([this] { return Path(); });
        dlg->OnInitDialog();
        PlaceNear(*dlg, at);
        dlg->show();
        dlg->raise();
    }

    CameraPageDialogServices s_;
    std::unique_ptr<CKDXAnimationDlg> animation_;
    std::unique_ptr<CKDXManualTriggerPosDlg> manual_;
    std::unique_ptr<CKDXTriggerPositionDlg> position_;
    std::unique_ptr<CKDXRandomTriggerDlg> random_;
    std::unique_ptr<CKDXShutterSpeedDlg> shutter_;
};

}  // namespace

std::unique_ptr<CameraPageDialogs> MakeQtCameraPageDialogs(CameraPageDialogServices services) {
    return std::make_unique<QtCameraPageDialogs>(std::move(services));
}

}  // namespace kdx::viewer
