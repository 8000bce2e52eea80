// The cameras of the main window's camera frame as the dock bars see them:
// whether it shows all cameras, the camera of its single pane, the cameras
// it shows, and their cached parameters.
#pragma once

#include <vector>

#include "camera_control/camera/camera_params.h"

class CKDXApp;
class CMainFrame;

namespace kdx::viewer {

bool FrameMultiDisplay(CMainFrame& frame);
// The camera of the single pane; 1 without a camera frame.
int FrameCameraNo(CMainFrame& frame);
// The cameras with a pane, or the single pane's camera; none without a
// camera frame.
std::vector<int> FrameCameras(CMainFrame& frame, CKDXApp& app);
// False when the camera does not exist.
bool ReadCameraParams(CKDXApp& app, int camera, CAMERA_PARAMS& params);
bool ReadCameraParamsEx(CKDXApp& app, int camera, CAMERA_PARAMS_EX& ex);

}  // namespace kdx::viewer
