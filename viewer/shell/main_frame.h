// CMainFrame: the viewer's main window. It holds the MDI area the camera and
// viewer windows live in, the one camera window (null when none is open),
// the control bar, the image-intensifier bar and the piezo bar, and answers
// the messages the windows send it: the current frame (1127) and the
// control page (1132) go to the control bar, debug records (43981) are
// taken and not shown.
#pragma once

#include <QMainWindow>

#include "platform/window_messages.h"
#include "viewer/shell/camera_table.h"
#include "viewer/shell/kdx_settings.h"

class CKDXCameraFrame;
class CKDXControlBar;
class CKDXIIControlBar;
class CKDXPiezoBar;
class QMdiArea;

namespace kdx::viewer {
class QtWindowBinding;
}

// Messages of the main window.
constexpr UINT WM_KDX_CURRENT_FRAME = 1127;
constexpr UINT WM_KDX_SELECT_PAGE = 1132;
constexpr UINT WM_KDX_DEBUG_RECORD = 43981;

class CMainFrame : public QMainWindow, public kdx::viewer::CameraStartupFrame {
    Q_OBJECT
public:
    CMainFrame();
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

    // The camera window: set by the camera window when it is made, cleared
    // through DetachCameraFrame when it goes.
    CKDXCameraFrame* GetCameraFrame() const { return cameraFrame_; }
    void SetCameraFrame(CKDXCameraFrame* frame) { cameraFrame_ = frame; }
    // Forgets the camera window and re-activates the control bar's page.
    void DetachCameraFrame();

    // The main window's message handling (posts arrive on this thread).
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // Camera start-up.
    HWND MainWindowHandle() override { return Hwnd(); }
    void SetControlBarPlayArea(int start, int end, int current) override;
    void EnableIIBar(bool enable) override;
    void UpdateIIBarFromCamera() override;
    void ShowIIBar(bool show) override;

private:
    QMdiArea* mdiArea_;
    CKDXCameraFrame* cameraFrame_ = nullptr;
    CKDXControlBar* controlBar_ = nullptr;
    CKDXIIControlBar* iiBar_ = nullptr;
    CKDXPiezoBar* piezoBar_ = nullptr;
    // Last: unbound first, before anything its handler uses goes.
    std::unique_ptr<kdx::viewer::QtWindowBinding> binding_;
};
