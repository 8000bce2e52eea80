// The image-intensifier bar's rules: the I.I. power of the shown camera (or
// of all cameras in a multi-camera display), its gate mode, gain and gate
// width, the options sheet, and the focus-mode time-out that switches the
// power off after the configured seconds of live view. The bar's window
// (ii_control_bar.h) shows this state and passes the user's actions in;
// everything it needs of the viewer goes through IIBarHost.
#pragma once

#include <cstdint>
#include <string>

#include "camera_control/camera/camera_params.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

class IIControlBarLogic;
class MessageBoxService;
class TimerService;

// Controls of the bar (template 264).
enum IIBarControl : int {
    kIdIIApply = 1315,
    kIdIIOption = 1317,
    kIdIIPower = 1318,
    kIdIIGain = 1324,
    kIdIIGateMode = 1325,
    kIdIIGainSpin = 1327,
    kIdIIWidth = 1328,
    kIdIIWidthSpin = 1329,
    kIdIIWidthUnit = 1330,
    kIdIIFocusState = 1477,
    kIdIIFocusCount = 1478,
};

// The camera parameters the bar applies through the camera window.
enum IIBarParam : int {
    kParamIIPower = 47,  // 1 off, 2 on
    kParamIIGain = 48,
    kParamIIGateMode = 49,
    kParamIIGateCycle = 50,
    kParamIIGateWidth = 51,
    kParamIIGateTimes = 52,
    kParamIIGateDelay = 53,
    kParamIIPowerSafety = 58,
    kParamIIProtectionLevel = 73,
};

constexpr UINT kFocusModeTimer = 9;
constexpr int32_t kIIGainMax = 460;  // hundredths of a volt

// What the bar needs of the viewer.
class IIBarHost {
public:
    virtual ~IIBarHost() = default;
    virtual bool HasCameraFrame() const = 0;
    // The frame shows several cameras at once.
    virtual bool MultiDisplay() const = 0;
    // The camera of the frame's single pane.
    virtual int FrameCameraNo() const = 0;
    // False when the camera does not exist.
    virtual bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) = 0;
    // Record-ready or recording.
    virtual bool RecordArmed(int camera) = 0;
    virtual bool IIWidthRange(int camera, uint32_t& minimum, uint32_t& maximum) = 0;
    // To one camera, or to every camera of a multi-camera display.
    virtual void Apply(bool all, int camera, int id, int value) = 0;
    virtual KdxSettings Settings() const = 0;
    virtual FocusModeTimeOut FocusMode() const = 0;
    virtual MessageBoxService& Boxes() = 0;
    virtual TimerService& Timers() = 0;
    // Runs the I.I. options sheet for `camera` over the bar's values,
    // opening on `page`; its result (0 when nothing was changed) and in
    // `page` the page last active.
    virtual int RunOptions(IIControlBarLogic& bar, int camera, int& page) = 0;
};

class IIControlBarLogic {
public:
    // The focus timer belongs to the host's timer service, which the main
    // window ends before the bar: the logic does not touch it when it goes.
    explicit IIControlBarLogic(IIBarHost& host) : host_(host) {}
    IIControlBarLogic(const IIControlBarLogic&) = delete;
    IIControlBarLogic& operator=(const IIControlBarLogic&) = delete;

    // --- called by the viewer ---
    void Initialize();
    bool Initialised() const { return initialised_; }
    void UpdateFromCamera();
    void LoadIIParams();
    void EnableIIControls(bool enable) { controlsEnabled_ = enable; }
    bool ControlsEnabled() const { return controlsEnabled_; }
    void ShowOptions();
    // Recording states of the camera page: 0 and 4 stop the count, 1
    // starts it.
    void UpdateFocusModeTimer(int state);
    // After the options sheet changed the time-out setting.
    void ApplyFocusModeSetting();

    // --- the user's actions ---
    void OnPower();
    void OnGateMode(int index);
    void OnUnit(int index);
    void OnApply();
    void OnOption();
    // The gain edit's text while typed: false (and a message) outside
    // 0..4.6 volts.
    bool SetGainText(const std::string& text);
    void SetWidthDisplay(uint32_t value) { widthDisplay_ = value; }
    void GainFocusLost();
    void WidthFocusLost();
    void GainDelta(int delta);
    void FocusTick();

    // --- what the controls show ---
    bool Enabled(int id) const;
    bool PowerOn() const { return powerOn_ != 0; }
    int GateIndex() const;
    int Unit() const { return unit_; }
    double GainDisplay() const { return gainDisplay_; }
    int32_t GainMinimum() const { return gainMin_; }
    uint32_t WidthDisplay() const { return widthDisplay_; }
    uint32_t WidthDisplayMinimum() const { return widthDisplayMin_; }
    uint32_t WidthDisplayMaximum() const { return widthDisplayMax_; }
    std::string FocusStateText() const;
    std::string FocusCountText() const;
    // The count-down text is drawn in red.
    bool FocusCountRed() const;
    bool FocusTimerRunning() const;
    int FocusCount() const { return focusCount_; }
    int OptionsPage() const { return optionsPage_; }

    // The camera value of a gain in volts: the whole part of volts x 100.1,
    // so that 2.35 V gives 235.
    static int32_t GainValue(double volts);

    // The sheet's copies of the camera's gate values.
    uint32_t width = 0, cycle = 0, delay = 0;
    int32_t times = 0, gateMode = 0, gain = 0, protectionLevel = 0;
    // Set by the safety page when it closes the sheet for a mouse pick.
    int32_t safetyPickPending = 0;
    KdxSettings settingsBackupA{}, settingsBackupB{};

private:
    int Camera() const;
    bool FrameWithII();
    void UpdateWidthUnit();
    void SendAllIIParams();
    void StartFocusTimer();
    void StopFocusTimer();
    void Apply(int id, int value);
    uint32_t UnitFactor() const;

    IIBarHost& host_;
    bool initialised_ = false;
    bool controlsEnabled_ = false;
    int32_t gainMin_ = 0;
    int32_t powerOn_ = 0;
    int unit_ = 0;  // 0 ns, 1 us, 2 ms
    uint32_t widthDisplayMax_ = 999999999;
    uint32_t widthDisplayMin_ = 20;
    uint32_t widthDisplay_ = 0;
    double gainDisplay_ = 0.0;
    int optionsPage_ = 0;
    int32_t timedOut_ = 0;
    int32_t focusCount_ = 0;
};

}  // namespace kdx::viewer
