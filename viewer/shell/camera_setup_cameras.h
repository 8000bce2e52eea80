// The camera side of the camera setup file over the viewer's cameras: the
// parameter records, the extended tone parameters, the look-up table and the
// comment text of each camera's recording. The camera window, the main frame
// and the application's settings stay for the subclass that binds them.
#pragma once

#include "viewer/shell/camera_setup_file.h"

namespace kdx::viewer {

class KdxCameraTable;

class CameraSetupOverCameras : public CameraSetupHost {
public:
    CameraSetupOverCameras(KdxCameraTable& cameras, FileDialogService& dialogs, MessageBoxService& boxes)
        : cameras_(cameras), dialogs_(dialogs), boxes_(boxes) {}

    int CameraCount() const override;
    bool HasCamera(int n) const override;
    int32_t DeviceType() const override;
    bool GetCameraParams(int n, CAMERA_PARAMS& params, CAMERA_PARAMS_EX& ex) override;
    void SetCameraParams(int n, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& ex) override;
    bool GetExtendedData(int n, std::array<uint8_t, 60>& data) override;
    void SetExtendedData(int n, const std::array<uint8_t, 60>& data) override;
    CameraLutValues GetLut(int n) override;
    void SetLut(int n, const CameraLutValues& lut) override;
    std::array<uint8_t, 256> GetCaptionBlock(int n) override;
    FileDialogService& FileDialogs() override { return dialogs_; }
    MessageBoxService& MessageBoxes() override { return boxes_; }

private:
    KdxCameraTable& cameras_;
    FileDialogService& dialogs_;
    MessageBoxService& boxes_;
};

}  // namespace kdx::viewer
