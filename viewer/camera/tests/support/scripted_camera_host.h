// A main window and application for the camera window in tests and
// benchmarks, over real camera recordings of simulated IEEE 1394 cameras.
#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "platform/device_io.h"
#include "platform/device_registry.h"
#include "platform/window_messages.h"
#include "recording_container/zvc_data_from_camera.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "viewer/camera/camera_window.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer::test {

// The simulated IEEE 1394 cameras of the hardware file KDX_HARDWARE names,
// in interface order.
inline std::vector<std::shared_ptr<kdx::sim::Ieee1394Camera>> SimulatedIeee1394Cameras() {
    std::vector<std::shared_ptr<kdx::sim::Ieee1394Camera>> out;
    kdx::DeviceInterfaceList list(kdx::sim::kIeee1394CameraClass);
    for (size_t i = 0; i < list.Count(); ++i) {
        std::string path;
        if (!list.Path(i, path)) continue;
        if (auto c = std::dynamic_pointer_cast<kdx::sim::Ieee1394Camera>(kdx::DeviceRegistry::Instance().Find(path)))
            out.push_back(std::move(c));
    }
    return out;
}

// Writes a hardware file with these IEEE 1394 camera entries, points
// KDX_HARDWARE at it and brings the cameras up at unity channel gain (an
// 8-bit pixel is then the 10-bit pattern / 4). False when `count` cameras
// do not come up.
inline bool BringIeee1394Cameras(const std::filesystem::path& file, const std::string& cameras, int count) {
    std::ofstream(file) << R"({ "ieee1394": [ )" << cameras << " ] }";
    setenv("KDX_HARDWARE", file.c_str(), 1);
    const auto found = SimulatedIeee1394Cameras();
    if (found.size() != static_cast<size_t>(count)) return false;
    for (const auto& camera : found)
        for (uint32_t ch = 1; ch <= 64; ++ch) camera->Head().SetChannelGain(ch, 512);
    return true;
}

// A main window and application for the camera window: real camera
// recordings, a settings record, and a record of what the window asked.
class ScriptedCameraHost : public CameraWindowHost {
public:
    explicit ScriptedCameraHost(std::string appDir) : appDir_(std::move(appDir)) {}
    ~ScriptedCameraHost() override { CloseCameras(); }

    bool OpenCameras(int count) {
        for (int n = 1; n <= count; ++n) {
            auto camera = std::make_unique<CZvcDataFromCamera>(IT_IEEE1394);
            if (camera->Init(owner_.Hwnd(), owner_.Hwnd()) != 1 || camera->InitCamera(n) != 1) return false;
            cameras_.push_back(std::move(camera));
        }
        return true;
    }
    void CloseCameras() {
        for (auto& c : cameras_) c->Exit();
        cameras_.clear();
    }

    int GetCameraCount() const override { return static_cast<int>(cameras_.size()); }
    CZvcDataFromCamera* GetCamera(int n) override {
        if (n == hiddenCamera) return nullptr;
        return n >= 1 && n <= GetCameraCount() ? cameras_[n - 1].get() : nullptr;
    }
    // A camera number the host answers no camera for (0: none).
    int hiddenCamera = 0;
    uint32_t GetDeviceType() const override {
        return cameras_.empty() ? 0 : static_cast<uint32_t>(cameras_[0]->GetDeviceType());
    }
    KdxSettings GetSettings() const override { return settings; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    std::string GetAppDirectory() const override { return appDir_; }
    MessageBoxService& MessageBoxes() override { return boxes; }
    TimerService& Timers() override { return timers; }
    bool HasMainWindow() const override { return true; }
    void AttachCameraFrame(CKDXCameraFrame* f) override { frame = f; }
    void DetachCameraFrame() override {
        frame = nullptr;
        ++detached;
    }
    void OnCurrentFrame(WPARAM f) override { currentFrames.push_back(static_cast<int>(f)); }
    void OnSelectPage(WPARAM page, LPARAM) override { pages.push_back(static_cast<int>(page)); }
    bool HasControlBar() const override { return true; }
    int GetControlBarMode() const override { return barMode; }
    void SetControlBarMode(int mode) override { barMode = mode; }
    void SetControlBarData(CZvcData* r, int) override { barRecording = r; }
    void SetControlBarPlayArea(int s, int e, int c) override { area = {s, e, c}; }
    void GetControlBarPlayArea(int* s, int* e, int* c) const override {
        *s = area[0];
        *e = area[1];
        *c = area[2];
    }
    void SetControlBarEditNumber(int) override {}
    bool GetControlBarRecordMark() const override { return recordMark; }
    void ClearControlBarRecordMark() override { recordMark = false; }
    void ShowIIBar(int, bool show) override { iiBarShown = show; }
    void SetPiezoBarState(int state) override { piezoState = state; }
    void SelectPiezoSettings(int partition) override { piezoPartitions.push_back(partition); }
    void CloseGraphWindows() override {}

    KdxSettings settings;
    bool recordMark = false;
    ScriptedMessageBox boxes;
    ManualTimers timers;
    CKDXCameraFrame* frame = nullptr;
    int detached = 0;
    std::vector<int> currentFrames;
    std::vector<int> pages;
    int barMode = 0;
    CZvcData* barRecording = nullptr;
    std::array<int, 3> area{};
    bool iiBarShown = false;
    int piezoState = 0;
    std::vector<int> piezoPartitions;

private:
    std::string appDir_;
    kdx::WindowBinding owner_{std::make_shared<kdx::RecordingMessageSink>()};
    std::vector<std::unique_ptr<CZvcDataFromCamera>> cameras_;
};

}  // namespace kdx::viewer::test
