// CKDXPropCamera: the Camera page of the control sheet (template 103). A
// thin page over CameraPageLogic: it builds the controls (each named by its
// id), forwards their signals and draws what the logic asks. The main
// window binds it to itself with Bind; until then its controls do nothing.
// The camera window's apply path reaches the page's dialogs through the
// CameraPageService it offers.
#pragma once

#include <map>
#include <memory>

#include "viewer/camera/camera_apply_services.h"
#include "viewer/camera/camera_page_logic.h"
#include "viewer/shell/kit_property_sheet.h"

class QAbstractButton;
class QLineEdit;

namespace kdx::viewer {
class DataComboBox;
class StateTextButton;
class TimerService;
}  // namespace kdx::viewer

class CKDXPropCamera : public kdx::viewer::PropertyPage,
                       public kdx::viewer::CameraPageView,
                       public kdx::viewer::CameraPageService {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 103;

    explicit CKDXPropCamera(QWidget* parent = nullptr);
    ~CKDXPropCamera() override;

    // Binds the page to its main window. Timers default to Qt timers on
    // the user-interface thread; dialogs and the save engine are optional.
    void Bind(kdx::viewer::CameraPageHost& host, kdx::viewer::TimerService* timers = nullptr);
    void SetDialogs(kdx::viewer::CameraPopupDialogs* dialogs);
    void SetDownloadSaver(kdx::viewer::DownloadSaver* saver);
    kdx::viewer::CameraPageLogic* Logic() const { return logic_.get(); }
    int TemplateId() const { return kTemplateId; }

    // The controls take the states their command-update handlers give
    // (the viewer's idle pass runs this).
    void UpdateDialogControls();

    // ---- Property page ----
    bool OnSetActive() override;
    bool OnKillActive() override;

    // ---- CameraPageView ----
    void SetCameraItems(const std::vector<CameraItem>& items) override;
    void SelectCameraItem(int index) override;
    int SelectedCameraData() const override;
    void SetSceneText(const std::string& text) override;
    std::string SceneText() const override;
    void EnableControl(int id, bool on) override;
    bool IsControlEnabled(int id) const override;
    void ShowControl(int id, bool show) override;
    void CheckControl(int id, bool on) override;
    bool IsControlChecked(int id) const override;
    void SetCaption(int id, const std::string& text) override;
    void DrawButtonText(int id, const std::string& text, uint32_t colour) override;
    void SetButtonPressed(int id, bool pressed) override;
    void SetWaitCursor(bool wait) override;
    RECT ControlScreenRect(int id) const override;

    // ---- CameraPageService (the camera window's apply path) ----
    void BindVariableRateDlg(int camera) override;
    void BindVariableResolutionDlg(int camera) override;
    void BindAutoExposureDlg(int camera) override;
    void OpenManualTriggerPosDlg() override;
    void OpenRandomTriggerDlg() override;
    void OpenTriggerPositionDlg() override;
    void SetVariableRateArea(const int* area) override;
    void SetVariableResolutionArea(const int* area) override;
    void SetAeArea(const int* area) override;

    bool IsWaitCursor() const { return waitCursor_; }

private:
    void BuildControls();
    QWidget* Control(int id) const;
    template <class Fn>
    void Run(Fn fn) {
        if (logic_) fn(*logic_);
    }

    std::unique_ptr<kdx::viewer::TimerService> ownTimers_;
    std::unique_ptr<kdx::viewer::CameraPageLogic> logic_;
    kdx::viewer::CameraPopupDialogs* dialogs_ = nullptr;
    kdx::viewer::DownloadSaver* saver_ = nullptr;
    kdx::viewer::DataComboBox* cameras_ = nullptr;
    QLineEdit* scene_ = nullptr;
    std::map<int, QWidget*> controls_;
    bool waitCursor_ = false;
    bool filling_ = false;
};
