// Saving and restoring a whole camera setup (.kcs): the viewer's recording
// and save options with every camera's parameters, look-up table and
// extended settings. The operations reach the cameras, the camera window and
// the application through CameraSetupHost, so that they run the same over
// the viewer and over a scripted host in tests.
#pragma once

#include <array>
#include <cstdint>

#include "camera_control/camera/camera_params.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/save_defaults.h"

namespace kdx::viewer {

class FileDialogService;
class MessageBoxService;

class CameraSetupHost {
public:
    virtual ~CameraSetupHost() = default;

    virtual bool HasCameraWindow() const = 0;
    virtual int CameraCount() const = 0;
    // Whether camera n (1-based) has a camera object.
    virtual bool HasCamera(int n) const = 0;
    // The device type of camera 1.
    virtual int32_t DeviceType() const = 0;

    // The camera's cached parameter records; false when they cannot be read.
    virtual bool GetCameraParams(int n, CAMERA_PARAMS& params, CAMERA_PARAMS_EX& ex) = 0;
    virtual void SetCameraParams(int n, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& ex) = 0;
    // The camera's 60 bytes of extended data; false when the camera does not
    // offer them.
    virtual bool GetExtendedData(int n, std::array<uint8_t, 60>& data) = 0;
    virtual void SetExtendedData(int n, const std::array<uint8_t, 60>& data) = 0;
    virtual CameraLutValues GetLut(int n) = 0;
    virtual void SetLut(int n, const CameraLutValues& lut) = 0;
    // The 256-byte caption block of the camera's recording.
    virtual std::array<uint8_t, 256> GetCaptionBlock(int n) = 0;

    virtual KdxSettings GetSettings() const = 0;
    virtual void SetSettings(const KdxSettings& settings) = 0;
    virtual KdxSaveDefaults GetSaveDefaults() const = 0;
    virtual int32_t GetFileFormat() const = 0;

    // The camera window.
    virtual void GetControlBarArea(int* start, int* end, int* current) = 0;
    virtual void SetControlBarArea(int start, int end, int current) = 0;
    virtual void UpdateControlBarRange() = 0;
    virtual int GetViewMode() const = 0;
    virtual void SetViewMode(int mode) = 0;
    virtual void ShowMemoryTimeline(int on) = 0;
    virtual void SetLoopRec(int on) = 0;
    // The main frame's split mode and the control sheet's active page.
    virtual void SetSplitMode(int mode) = 0;
    virtual void ActivatePage(int page) = 0;

    virtual FileDialogService& FileDialogs() = 0;
    virtual MessageBoxService& MessageBoxes() = 0;
};

// Asks for a name and writes the setup of every camera. 1 when the file was
// written completely; 0 without a camera window or cameras, on cancel, and
// when writing failed ("File save error !"; an existing file is left as it
// was and no partial file remains).
int SaveCameraSetupFile(CameraSetupHost& host);

// Asks for a file, checks it whole and applies it. 1 when it was applied;
// 0 without a camera window, on cancel, for a file of another camera type
// ("Can't open KCS file.\nThis camera types differ.") and for a file that
// cannot be read or is not a complete setup file; then nothing is changed.
int LoadCameraSetupFile(CameraSetupHost& host);

}  // namespace kdx::viewer
