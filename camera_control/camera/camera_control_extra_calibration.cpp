// ExtraCommand codes 28 and 55: shading calibration. The newer kinds
// calibrate inside the camera on a CP_SHADING_MODE write; the others by a
// recording run driven from the host.
#include "camera_control/camera/camera_control.h"

namespace {

// Kinds that calibrate in the camera.
bool CalibratesInCamera(int deviceType) {
    switch (deviceType) {
    case 20: case 21: case 22: case 23: case 33: case 34: case 41: case 42:
        return true;
    default:
        return false;
    }
}

// Shading mode 4 starts a calibration whose mode need not be read back.
constexpr int kShadingModeNoReadBack = 4;

}  // namespace

int CCameraControl::ExtraCalibrate(int mode) {
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (!CalibratesInCamera(Params().DeviceType)) {
        x.ShadingMode = 1;
        return RunShadingRecording();
    }

    const int set = CallDriverOnce(DP_SET_PROPERTY, CP_SHADING_MODE, mode);
    if (set == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
    if (set == DP_RESULT_BUSY) return ZVC_FAILED;
    if (mode == kShadingModeNoReadBack) return ZVC_SUCCESS;

    const int answer = CallDriverOnce(DP_GET_PROPERTY, CP_SHADING_MODE);
    if (answer == DP_RESULT_BUSY || answer == DP_RESULT_UNSUPPORTED) return ZVC_NO_EXTENDED;
    x.ShadingMode = answer;
    return ZVC_SUCCESS;
}
