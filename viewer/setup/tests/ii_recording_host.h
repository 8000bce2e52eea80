// A viewer stand-in for the I.I. bar and its options sheet: cameras as
// CAMERA_PARAMS_EX records that follow the power parameter, every camera
// write recorded, scripted message boxes, file choosers and timers.
#pragma once

#include <map>
#include <vector>

#include "viewer/setup/ii_control_bar_logic.h"
#include "viewer/setup/ii_options_logic.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

// Serves the bar and the options sheet from one object, so the writes of both end up in one list
// in the order they were made. Tests set the public members directly to change what the viewer
// reports.
class RecordingHost : public IIBarHost, public IIOptionsHost {
public:
    // One camera write. With all set, the camera number is still recorded, and the comparison
    // covers all four members.
    struct Write {
        bool all;
        int camera, id, value;
        bool operator==(const Write&) const = default;
    };

    // Cameras 1 and 2 start out the same, with a gain of 2.00 V, a minimum of 0.50 V and a
    // continuous gate. Members not set here are zero, so the power is off.
    RecordingHost() {
        for (int n : {1, 2}) {
            CAMERA_PARAMS_EX ex{};
            ex.HaveII = 1;
            ex.IIGain = 200;
            ex.IIGainMin = 50;
            ex.IIGateMode = 2;
            ex.IIGateWidth = 1500;
            ex.IIGateCycle = 10000;
            cameras[n] = ex;
        }
    }

    bool HasCameraFrame() const override { return frame; }
    bool MultiDisplay() const override { return multi; }
    // The options sheet's side.
    bool FrameWithII() override { return frame && cameras.count(ShownCamera()) && cameras[ShownCamera()].HaveII; }
    // With several cameras displayed, camera 1 speaks for all of them; FrameCameraNo below keeps
    // returning the shown number in either case.
    int ShownCamera() const override { return multi ? 1 : shown; }
    // Known cameras share one set of parameters. For an unknown number the result is false and out
    // is left untouched.
    bool ReadCameraParams(int camera, CAMERA_PARAMS& out) override {
        if (!cameras.count(camera)) return false;
        out = params;
        return true;
    }
    // The sheet's short form goes through the full one below, so it is recorded and followed in
    // the same way.
    void Apply(int id, int value) override { Apply(multi, ShownCamera(), id, value); }
    void SetFocusModeEnable(int32_t enable) override { focus.Enable = enable; }
    FileDialogService& Files() override { return files; }
    void SetSettings(const KdxSettings& s) override { settings = s; }
    std::vector<int> FrameCameras() const override {
        return multi ? std::vector<int>{1, 2} : std::vector<int>{ShownCamera()};
    }
    // Packs the width into the upper 16 bits and the height into the lower 16; the shift is done
    // before the or.
    uint32_t Resolution(int) override { return sensorWidth << 16 | sensorHeight; }
    void SensorPosition(int, uint32_t& x, uint32_t& y) override { x = y = 0; }
    void SetViewSafetyArea(int camera, const RECT& area, bool shown) override { views[camera] = {area, shown}; }
    void ApplySafetyArea(int l, int t, int r, int b) override { typedEdges.push_back({l, t, r, b}); }
    void FitSafetyAreaToSensor(int, int, int, int, int) override { ++fits; }
    int FrameCameraNo() const override { return shown; }
    bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) override {
        auto it = cameras.find(camera);
        if (it == cameras.end()) return false;
        ex = it->second;
        return true;
    }
    bool RecordArmed(int) override { return armed; }
    bool IIWidthRange(int, uint32_t& minimum, uint32_t& maximum) override {
        minimum = 20;
        maximum = 100000000;
        return true;
    }
    using IIOptionsHost::Apply;
    // Records each write, even one for an unknown camera, and carries over only the power. Gain
    // and gate values are not stored, so a later ReadCameraParamsEx still returns what the test
    // set up.
    void Apply(bool all, int camera, int id, int value) override {
        writes.push_back({all, camera, id, value});
        // The camera follows the power parameter: 1 off, 2 on.
        auto follow = [&](CAMERA_PARAMS_EX& ex) {
            if (id == kParamIIPower) ex.IIPowerOn = value == 2 ? 1 : 0;
        };
        if (all)
            for (auto& [n, ex] : cameras) follow(ex);
        else if (cameras.count(camera))
            follow(cameras[camera]);
    }
    KdxSettings Settings() const override { return settings; }
    FocusModeTimeOut FocusMode() const override { return focus; }
    MessageBoxService& Boxes() override { return boxes; }
    TimerService& Timers() override { return timers; }
    // Stands in for running the sheet: it notes the camera, reports page 2 as the last one open
    // and returns 1 without touching the bar.
    int RunOptions(IIControlBarLogic&, int camera, int& page) override {
        optionsCamera = camera;
        page = 2;
        return 1;
    }

    std::vector<int> IdsWritten() const {
        std::vector<int> ids;
        for (const Write& w : writes) ids.push_back(w.id);
        return ids;
    }

    bool frame = true, multi = false, armed = false;
    // Starting with camera 2 lets a test tell the shown camera from camera 1, which is used when
    // several are displayed.
    int shown = 2;
    std::map<int, CAMERA_PARAMS_EX> cameras;
    std::vector<Write> writes;
    KdxSettings settings{};
    FocusModeTimeOut focus;
    ScriptedMessageBox boxes;
    ManualTimers timers;
    ScriptedFileDialogs files;
    uint32_t sensorWidth = 1024, sensorHeight = 1024;
    std::map<int, std::pair<RECT, bool>> views;
    std::vector<RECT> typedEdges;
    int fits = 0;
    CAMERA_PARAMS params{};
    int optionsCamera = 0;
};

}  // namespace kdx::viewer
