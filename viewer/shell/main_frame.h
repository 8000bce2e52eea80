// CMainFrame: the viewer's main window. It holds the MDI area the camera and
// viewer windows live in, the one camera window (null when none is open),
// the control bar, the image-intensifier bar and the piezo bar, and answers
// the messages the windows send it: the current frame (1127) and the
// control page (1132) go to the control bar, debug records (43981) are
// taken and not shown. It is the camera window's host: through it the
// camera window reaches the application's cameras and settings and the
// main window's bars.
#pragma once

#include <memory>

#include <QMainWindow>

#include "platform/window_messages.h"
#include "viewer/camera/camera_window.h"
#include "viewer/shell/camera_table.h"
#include "viewer/shell/kdx_settings.h"

class CKDXApp;
class CKDXControlBar;
class CKDXIIControlBar;
class CKDXPiezoBar;
class QMdiArea;
class QMdiSubWindow;

namespace kdx::viewer {
class QtTimers;
class QtWindowBinding;
}  // namespace kdx::viewer

// Debug records of the camera modules: taken, never shown.
constexpr UINT WM_KDX_DEBUG_RECORD = 43981;

class CMainFrame : public QMainWindow,
                   public kdx::viewer::CameraStartupFrame,
                   public kdx::viewer::CameraWindowHost {
    Q_OBJECT
public:
    explicit CMainFrame(CKDXApp& app);
    ~CMainFrame() override;

    // Builds the bars: the control bar (docked left), the I.I. bar (hidden
    // until a camera reports an I.I. unit) and the piezo bar (shown only
    // with the D/A board present).
    bool Create(const KdxSettings& settings);

    HWND Hwnd() const;
    QMdiArea* MdiArea() const { return mdiArea_; }
    CKDXControlBar* GetControlBar() const { return controlBar_; }
    CKDXIIControlBar* GetIIControlBar() const { return iiBar_; }
    CKDXPiezoBar* GetPiezoBar() const { return piezoBar_; }

    // New document of the camera template: opens the camera window for the
    // application's cameras; its sub-window, or null.
    QMdiSubWindow* OpenCameraFrame();
    // The camera window: registered by the camera window when its panes are
    // built, cleared through DetachCameraFrame when it goes.
    kdx::viewer::CKDXCameraFrame* GetCameraFrame() const { return cameraFrame_; }

    // The main window's message handling (posts arrive on this thread).
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- Camera start-up ----
    HWND MainWindowHandle() override { return Hwnd(); }
    void SetControlBarPlayArea(int start, int end, int current) override;
    void EnableIIBar(bool enable) override;
    void UpdateIIBarFromCamera() override;
    void ShowIIBar(bool show) override;

    // ---- Host of the camera window ----
    int GetCameraCount() const override;
    CZvcDataFromCamera* GetCamera(int n) override;
    uint32_t GetDeviceType() const override;
    KdxSettings GetSettings() const override;
    void SetSettings(const KdxSettings& settings) override;
    std::string GetAppDirectory() const override;
    kdx::viewer::MessageBoxService& MessageBoxes() override;
    kdx::viewer::TimerService& Timers() override;
    bool HasMainWindow() const override { return true; }
    void AttachCameraFrame(kdx::viewer::CKDXCameraFrame* frame) override { cameraFrame_ = frame; }
    // Forgets the camera window and re-activates the control bar's page.
    void DetachCameraFrame() override;
    void OnCurrentFrame(WPARAM frame) override;
    void OnSelectPage(WPARAM page, LPARAM arg) override;
    bool HasControlBar() const override { return controlBar_ != nullptr; }
    int GetControlBarMode() const override;
    void SetControlBarMode(int mode) override;
    void SetControlBarData(CZvcData* recording, int flag) override;
    void GetControlBarPlayArea(int* start, int* end, int* current) const override;
    void SetControlBarEditNumber(int frame) override;
    void ShowIIBar(int camera, bool show) override;
    void SetPiezoBarState(int state) override;
    void CloseGraphWindows() override {}

private:
    CKDXApp& app_;
    QMdiArea* mdiArea_;
    kdx::viewer::CKDXCameraFrame* cameraFrame_ = nullptr;
    CKDXControlBar* controlBar_ = nullptr;
    CKDXIIControlBar* iiBar_ = nullptr;
    CKDXPiezoBar* piezoBar_ = nullptr;
    std::unique_ptr<kdx::viewer::QtTimers> timers_;
    // Last: unbound first, before anything its handler uses goes.
    std::unique_ptr<kdx::viewer::QtWindowBinding> binding_;
};
