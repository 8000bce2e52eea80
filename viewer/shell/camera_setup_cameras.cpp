#include "viewer/shell/camera_setup_cameras.h"

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/camera_table.h"

namespace kdx::viewer {
namespace {

// Extended commands of the camera's tone parameters (a 60-byte block).
constexpr uint32_t kSetToneParams = 44;
constexpr uint32_t kGetToneParams = 45;

// The mode selector that keeps the camera's look-up table mode when its
// tone parameters are written: 0 and 1 for modes 0 and 1, 9 for the user
// mode 5. A preset mode (2..4) is passed as it is: the camera stores the
// block as its user parameters and keeps the preset.
uintptr_t ToneModeSelector(int lutMode) {
    if (lutMode == 5) return 9;
    return static_cast<uintptr_t>(lutMode);
}

}  // namespace

int CameraSetupOverCameras::CameraCount() const { return cameras_.Count(); }

bool CameraSetupOverCameras::HasCamera(int n) const { return cameras_.Get(n) != nullptr; }

int32_t CameraSetupOverCameras::DeviceType() const {
    CZvcDataFromCamera* first = cameras_.Get(1);
    return first ? first->GetDeviceType() : cameras_.DeviceType();
}

bool CameraSetupOverCameras::GetCameraParams(int n, CAMERA_PARAMS& params, CAMERA_PARAMS_EX& ex) {
    CZvcDataFromCamera* camera = cameras_.Get(n);
    if (!camera) return false;
    params = camera->GetCameraParams();
    ex = camera->GetCameraParamsEx();
    return true;
}

void CameraSetupOverCameras::SetCameraParams(int n, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& ex) {
    CZvcDataFromCamera* camera = cameras_.Get(n);
    if (!camera) return;
    camera->SetCameraParams(params);
    camera->SetCameraParamsEx(ex);
}

bool CameraSetupOverCameras::GetExtendedData(int n, std::array<uint8_t, 60>& data) {
    CZvcDataFromCamera* camera = cameras_.Get(n);
    if (!camera || !camera->GetCameraParamsEx().HaveCameraLut) return false;
    return camera->ExtraCommand(kGetToneParams, 0, reinterpret_cast<uintptr_t>(data.data())) == 1;
}

void CameraSetupOverCameras::SetExtendedData(int n, const std::array<uint8_t, 60>& data) {
    CZvcDataFromCamera* camera = cameras_.Get(n);
    if (!camera) return;
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    if (!ex.HaveCameraLut) return;
    std::array<uint8_t, 60> block = data;
    camera->ExtraCommand(kSetToneParams, ToneModeSelector(ex.LutMode), reinterpret_cast<uintptr_t>(block.data()));
}

CameraLutValues CameraSetupOverCameras::GetLut(int n) {
    CZvcDataFromCamera* camera = cameras_.Get(n);
    return camera ? GetCameraLut(*camera) : CameraLutValues{};
}

void CameraSetupOverCameras::SetLut(int n, const CameraLutValues& lut) {
    CZvcDataFromCamera* camera = cameras_.Get(n);
    if (!camera) return;
    bool neutral = true;
    for (size_t c = 0; c < 3; ++c)
        neutral = neutral && lut.brightness[c] == 0 && lut.contrast[c] == 0 && lut.gamma[c] == 1.0;
    if (!neutral) camera->SetUseLut(1);
    SetCameraLut(*camera, lut);
}

std::array<uint8_t, 256> CameraSetupOverCameras::GetCaptionBlock(int n) {
    std::array<uint8_t, 256> block{};
    CZvcDataFromCamera* camera = cameras_.Get(n);
    if (camera) camera->GetCommentText(reinterpret_cast<char*>(block.data()));
    return block;
}

}  // namespace kdx::viewer
