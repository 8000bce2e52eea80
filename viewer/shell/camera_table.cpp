#include "viewer/shell/camera_table.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data_from_camera.h"

namespace kdx::viewer {

namespace {

// ExtraCommand code that hands a network module its link configuration,
// and the value that says which part of it follows.
constexpr uint32_t kExtraLinkConfig = 53;
constexpr uintptr_t kLinkConfigTimeout = 2;  // Ethernet: time-out, then the list
constexpr uintptr_t kLinkConfigBase = 4;     // Gigabit Ethernet: base address, then the list

// At the end of the program: how long a camera's live picture in progress
// may take to arrive, and a camera's answer or close, before the camera
// counts as one that does not answer. A camera that answers takes
// milliseconds for any of them; the viewer is to be gone within three
// seconds, and a camera that has not answered may cost one of each.
constexpr DWORD kExitLiveGraceMs = 500;
constexpr DWORD kExitCloseMs = 500;

void SetPlayOptions(CZvcDataFromCamera& camera) {
    camera.SetAreaPlay(1);
    camera.SetRepeatPlay(1);
    camera.SetUseSyncPlay(1);
    camera.SetSyncAreaPlay(1);
    camera.SetSyncRepeatPlay(1);
    camera.SetPlayRateMode(1);
    CZvcData::SetSyncPlayRateMode(1);
    camera.SetThreadUpdateWindow(0);
}

void ApplyLut(CZvcDataFromCamera& camera, const KdxSettings& settings, int n) {
    if (!CameraLutIsSet(settings, n)) return;
    camera.SetUseLut(1);
    SetCameraLut(camera, CameraLutFromSettings(settings, n));
}

}  // namespace

void SetCameraLut(CZvcDataFromCamera& camera, const CameraLutValues& lut) {
    for (int channel = 0; channel < 3; ++channel) {
        const size_t c = static_cast<size_t>(channel);
        camera.SetLutBrightness(lut.brightness[c], channel);
        camera.SetLutContrast(lut.contrast[c], channel);
        camera.SetLutGamma(lut.gamma[c], channel);
    }
}

CameraLutValues GetCameraLut(CZvcDataFromCamera& camera) {
    CameraLutValues lut;
    for (int channel = 0; channel < 3; ++channel) {
        const size_t c = static_cast<size_t>(channel);
        lut.brightness[c] = camera.GetLutBrightness(channel);
        lut.contrast[c] = camera.GetLutContrast(channel);
        lut.gamma[c] = camera.GetLutGamma(channel);
    }
    return lut;
}

int64_t AviDivideBorder(int32_t aviDivide) {
    switch (aviDivide) {
    case 1: return 4294967296LL;
    case 2: return 2147483648LL;
    case 3: return 1073741824LL;
    default: return 0;
    }
}

KdxCameraTable::KdxCameraTable() = default;

KdxCameraTable::~KdxCameraTable() {
    for (auto& camera : cameras_) {
        if (camera) camera->Exit();
    }
}

void KdxCameraTable::Discover(const KdxSettings& settings, const NetDetectionSettings& net) {
    count_ = 0;
    boundInterface_ = 0;
    auto first = std::make_unique<CZvcDataFromCamera>(settings.CameraDevice);
    CZvcDataFromCamera::LockedCamera control = first->LockCamera();
    if (!control) return;

    int interfaceType = 0;
    control->GetInterfaceType(interfaceType);
    // An unbound camera answers a failure code here.
    boundInterface_ = std::max(interfaceType, 0);
    // The list the network modules take: a header word, then the addresses.
    std::vector<uint32_t> list = NetDetectionListWords(net);
    if (interfaceType == IT_ETHERNET) {
        int32_t timeout = net.timeoutMs;
        control->ExtraCommand(kExtraLinkConfig, kLinkConfigTimeout, reinterpret_cast<uintptr_t>(&timeout),
                              reinterpret_cast<uintptr_t>(list.data()), 0);
    } else if (interfaceType == IT_GIGABIT_ETHERNET) {
        uint32_t base = net.baseAddress;
        control->ExtraCommand(kExtraLinkConfig, kLinkConfigBase, reinterpret_cast<uintptr_t>(&base),
                              reinterpret_cast<uintptr_t>(list.data()), 0);
    }

    int devices = 0;
    // A count below one (or none at all) leaves the viewer without cameras.
    if (control->GetNumberOfDevice(devices) != ZVC_SUCCESS || devices < 1) return;

    control->Init(1);
    control->GetDeviceType(deviceType_);
    // The module's name field is 64 characters; room for a terminator too.
    char name[256] = {};
    control->GetDeviceName(name);
    name[sizeof(name) - 1] = '\0';
    deviceName_ = name;
    cameras_[0] = std::move(first);
    count_ = 1;

    const int last = std::min(devices, kKdxMaxCameras);
    for (int n = 2; n <= last; ++n) {
        cameras_[static_cast<size_t>(n - 1)] = std::make_unique<CZvcDataFromCamera>(settings.CameraDevice);
        ++count_;
    }
}

int KdxCameraTable::InitializeAll(CameraStartupFrame& frame, const KdxSettings& settings) {
    initialized_ = 0;
    if (count_ == 0) {
        frame.EnableIIBar(false);
        frame.ShowIIBar(false);
    }
    const HWND owner = frame.MainWindowHandle();
    for (int n = 1; n <= count_; ++n) {
        CZvcDataFromCamera& camera = *cameras_[static_cast<size_t>(n - 1)];
        if (!camera.Init(owner, owner)) break;
        // A camera that does not open is not started either; the ones after
        // it stay as they are.
        if (!camera.InitCamera(n)) break;
        ++initialized_;

        SetPlayOptions(camera);
        camera.SetEnableTriggerSymbolOnAVI(settings.TriggerSymbolOnAVI);
        camera.SetBayerSave(settings.RawBayerSave);
        camera.OnLive(1);
        camera.SetDisplayedFrameNumberSave(settings.DisplayedFrameNumberSave);

        const int64_t border = AviDivideBorder(settings.AviDivide);
        if (border != 0) camera.SetAviDivideBorder(border);
        camera.SetAviDivide(settings.AviDivide != 0 ? 1 : 0);

        ApplyLut(camera, settings, n);

        const CAMERA_PARAMS params = camera.GetCameraParams();
        if (n == 1) {
            // The whole camera memory, the current frame at the trigger.
            frame.SetControlBarPlayArea(0, std::max(params.MaxFrame, 1) - 1, params.TriggerFrame);
            const CAMERA_PARAMS_EX ex = camera.GetCameraParamsEx();
            if (ex.HaveII) {
                frame.EnableIIBar(true);
                frame.UpdateIIBarFromCamera();
                frame.ShowIIBar(true);
            } else {
                frame.EnableIIBar(false);
                frame.ShowIIBar(false);
            }
        }

        // Caption burn-in of saved images and movies.
        camera.SetTextEmbedding(settings.TextEmbedding);
        camera.SetTextEmbeddingParams(settings.TextEmbeddingMode, settings.TextEmbeddingPosition,
                                      settings.TextEmbeddingCol,
                                      static_cast<uint32_t>(settings.TextEmbeddingItems));
        camera.SetTextEmbeddingFont(settings.lfTextEmbeddingFont);

        // The module's messages go to the main window; no debug records.
        if (CZvcDataFromCamera::LockedCamera control = camera.LockCamera()) {
            uint32_t result = 0;
            control->SendCommand(static_cast<uint32_t>(DP_SET_OWNER_WINDOW),
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(owner)), nullptr, nullptr,
                                 result);
        }
    }
    return initialized_;
}

void KdxCameraTable::Shutdown(KdxSettings& settings) {
    // A camera never initialised never took its stored table: those values
    // stay as they are.
    for (int n = 1; n <= initialized_; ++n) {
        CZvcDataFromCamera* camera = Get(n);
        if (!camera) continue;
        const CameraLutValues lut = GetCameraLut(*camera);
        StoreCameraLut(settings, n, lut);
    }
    for (auto& camera : cameras_) {
        if (camera) camera->ExitWithin(kExitCloseMs);
    }
    for (auto& camera : cameras_) camera.reset();
    count_ = 0;
    initialized_ = 0;
}

void KdxCameraTable::EndLive() {
    std::vector<CZvcDataFromCamera*> cameras;
    for (const auto& camera : cameras_)
        if (camera) cameras.push_back(camera.get());
    CZvcDataFromCamera::EndLiveForExit(cameras, kExitLiveGraceMs, kExitCloseMs);
}

CZvcDataFromCamera* KdxCameraTable::Get(int n) const {
    if (n < 1 || n > count_) return nullptr;
    return cameras_[static_cast<size_t>(n - 1)].get();
}

}  // namespace kdx::viewer
