// What the camera page's popups ask of the camera window: the cameras they
// read, the apply path they write through (one camera, or every camera while
// the window shows them all), the settings, and the window's own switches
// for recording options, menus and area tools. One real form over
// CKDXCameraFrame; no Qt here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win_types.h"
#include "viewer/shell/kdx_settings.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXCameraFrame;
class CameraWindowHost;
class MessageBoxService;

class CameraPopupPath {
public:
    CameraPopupPath(CKDXCameraFrame* frame, CameraWindowHost& host) : frame_(frame), host_(host) {}

    bool HasFrame() const { return frame_ != nullptr; }
    bool IsMultiDisplay() const;
    // The camera a popup reads: camera 1 while all cameras are shown, else
    // the shown one; null without a camera.
    CZvcDataFromCamera* ShownCamera() const;
    int ShownCameraNo() const;
    CZvcDataFromCamera* Camera(int n) const;
    int CameraCount() const;
    // The device type of the program's cameras.
    uint32_t DeviceType() const;
    // Applies a camera parameter to every camera while all are shown, else
    // to the shown camera.
    BOOL Apply(int id, int value);

    KdxSettings GetSettings() const;
    void SetSettings(const KdxSettings& settings);
    MessageBoxService& MessageBoxes();

    // The recording options the window acts on.
    int GetAutoDownload() const;
    void SetAutoDownload(BOOL on);
    void SetSaveAlert(int on);
    void SetLoopRec(int on);
    void SetPartitionAutoIncrement(int on);
    void SetStopAfterLastPartition(int on);

    // The camera's parameter menu (command base `base`) at a screen point;
    // camera 0 = all cameras.
    void ShowParameterMenu(int camera, int base, int x, int y);
    // Repaints the camera panes (the variable area is drawn over them).
    void Repaint();
    // The variable-setting area tools; the dragged rectangle reopens the
    // dialog when `reopen` is set.
    void BeginVariableRateArea(int reopen);
    void BeginVariableResolutionArea(int reopen);
    // Rewrites camera n's shot information from its new parameters.
    void RefreshInfo(int n);

private:
    CKDXCameraFrame* frame_;
    CameraWindowHost& host_;
};

}  // namespace kdx::viewer
