// The viewer's cameras: one camera recording (CZvcDataFromCamera) per
// device, numbered 1..64, found at start-up, initialised once with the main
// window as owner, and closed at exit. The table never changes size during
// a run; every window reaches a camera through Get(n).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/win_types.h"
#include "viewer/shell/address_list_file.h"
#include "viewer/shell/kdx_settings.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

// What camera initialisation asks of the main window.
class CameraStartupFrame {
public:
    virtual ~CameraStartupFrame() = default;
    // The window that owns the camera recordings and gets the module's
    // messages.
    virtual HWND MainWindowHandle() = 0;
    // The control bar's play area (first camera's memory).
    virtual void SetControlBarPlayArea(int start, int end, int current) = 0;
    // The image-intensifier bar: enabling of its controls, loading it from
    // the shown camera, and showing or hiding it.
    virtual void EnableIIBar(bool enable) = 0;
    virtual void UpdateIIBarFromCamera() = 0;
    virtual void ShowIIBar(bool show) = 0;
};

class KdxCameraTable {
public:
    KdxCameraTable();
    ~KdxCameraTable();
    KdxCameraTable(const KdxCameraTable&) = delete;
    KdxCameraTable& operator=(const KdxCameraTable&) = delete;

    // Creates camera 1 on the settings' interface type (0: detect), hands a
    // network module its detection settings, asks for the number of devices
    // and creates one recording per device up to 64. Without a device (or
    // when the count cannot be read) the table stays empty.
    void Discover(const KdxSettings& settings, const NetDetectionSettings& net);

    // Initialises cameras 1..Count() in order with `frame`'s window as
    // owner, sets their play, save and look-up options from `settings` and
    // starts their live display; stops at the first camera that cannot be
    // initialised (the later ones stay uninitialised). The number of
    // cameras initialised.
    int InitializeAll(CameraStartupFrame& frame, const KdxSettings& settings);

    // The end of the program, before the windows go: the cameras' live
    // pictures end without waiting on a camera that does not answer (see
    // CZvcDataFromCamera::EndLiveForExit).
    void EndLive();
    // Copies each camera's look-up table into `settings`, then ends and
    // deletes every camera; a camera that does not answer its close is not
    // waited for beyond a bound (see CZvcDataFromCamera::ExitWithin).
    void Shutdown(KdxSettings& settings);

    // Camera n (1-based); null outside 1..Count().
    CZvcDataFromCamera* Get(int n) const;
    int Count() const { return count_; }
    int Initialized() const { return initialized_; }
    int DeviceType() const { return deviceType_; }
    // The interface type of the module camera 1 was bound to at discovery;
    // 0 when no module was bound.
    int BoundInterface() const { return boundInterface_; }
    const std::string& DeviceName() const { return deviceName_; }

private:
    std::array<std::unique_ptr<CZvcDataFromCamera>, kKdxMaxCameras> cameras_;
    int count_ = 0;
    int initialized_ = 0;
    int deviceType_ = 0;
    int boundInterface_ = 0;
    std::string deviceName_;
};

// The divided-AVI border of the AviDivide setting (1: 4 GiB, 2: 2 GiB,
// 3: 1 GiB); 0 for any other value (the border is then left as it is).
int64_t AviDivideBorder(int32_t aviDivide);

// A camera's look-up table, channel by channel, to and from its recording.
void SetCameraLut(CZvcDataFromCamera& camera, const CameraLutValues& lut);
CameraLutValues GetCameraLut(CZvcDataFromCamera& camera);

}  // namespace kdx::viewer
