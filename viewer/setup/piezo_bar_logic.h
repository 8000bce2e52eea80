// The piezo Z-stage bar's rules: the D/A board that sweeps the stage through
// its slices once per camera frame, the triangular wave it outputs, the
// checks before a recording is armed, the re-arming after every capture,
// the time-lapse captures the bar triggers itself, and the per-camera,
// per-partition parameter records a saved recording carries. The bar's
// window (piezo_bar.h) shows this state and passes the user's actions in;
// everything it needs of the viewer goes through PiezoBarHost.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "platform/module_loader.h"
#include "viewer/setup/da781_functions.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

class MessageBoxService;
class TimerService;

// Controls of the bar (template 293).
enum PiezoBarControl : int {
    kIdPiezoAdAuto = 1124,
    kIdPiezoTimelapseOn = 1294,
    kIdPiezoSlice = 1399,
    kIdPiezoStroke = 1402,
    kIdPiezoTimePerCapture = 1403,
    kIdPiezoStatus = 1404,
    kIdPiezoInterval = 1405,
    kIdPiezoTimelapseRepeat = 1406,
    kIdPiezoOnOff = 1407,
    kIdPiezoTrigger = 1409,
    kIdPiezoRepeat = 1410,
    kIdPiezoOption = 1411,
};

constexpr UINT kPiezoStatusTimer = 6;     // 50 ms while sampling
constexpr UINT kPiezoTimelapseTimer = 7;  // the time-lapse interval
constexpr UINT kPiezoDaEventMessage = 7041;

// The eleven run parameters, in the order a recording's header keeps them.
enum PiezoParam : int {
    kPiezoSlice,
    kPiezoStroke,
    kPiezoTimePerCapture,
    kPiezoRepeat,
    kPiezoTimelapseOn,
    kPiezoTimelapseInterval,
    kPiezoTimelapseRepeat,
    kPiezoAdAutoSetup,
    kPiezoDevice,
    kPiezoTriggerCount,
    kPiezoDropCount,
    kPiezoParamCount
};
using PiezoParams = std::array<int32_t, kPiezoParamCount>;

constexpr int kPiezoSlotCameras = 64;
constexpr int kPiezoSlotPartitions = 64;

// What the bar needs of the viewer. Cameras are numbered from 1.
class PiezoBarHost {
public:
    virtual ~PiezoBarHost() = default;
    virtual bool HasCameraFrame() const = 0;
    virtual bool MultiDisplay() const = 0;
    // The camera of the frame's single pane.
    virtual int FrameCameraNo() const = 0;
    // The cameras of a multi-camera display, in pane order.
    virtual std::vector<int> FrameCameras() const = 0;
    virtual bool ReadCameraParams(int camera, CAMERA_PARAMS& params) = 0;
    virtual bool ReadCameraParamsEx(int camera, CAMERA_PARAMS_EX& ex) = 0;
    // Each answers false when the camera refused.
    virtual bool SetTriggerMode(int camera, int32_t mode) = 0;
    virtual bool SetRandomTriggerNumber(int camera, int32_t frames) = 0;
    virtual bool SetRecordRate(int camera, int32_t rate) = 0;
    virtual int32_t GetPartition(int camera) = 0;
    virtual void StopRecording(int camera) = 0;
    virtual void TriggerIn(int camera) = 0;
    // Rewrites the camera's view information and the control bar range.
    virtual void RefreshCameraView(int camera) = 0;
    // To one camera, or to every camera of a multi-camera display.
    virtual bool Apply(bool all, int camera, int id, int value) = 0;
    // Opens the CONTEC analog board and sets it up for the camera: 1 done,
    // 0 failed, -1 no main window.
    virtual int OpenContecBoardAuto(int camera) = 0;
    // Runs the "Piezo Option" dialog over the stage model, its maximum
    // stroke (um) and the voltage there (V); false when cancelled.
    virtual bool RunStageOptions(int32_t& model, int32_t& maxStroke, int32_t& voltage) = 0;
    virtual KdxSettings Settings() const = 0;
    virtual MessageBoxService& Boxes() = 0;
    virtual TimerService& Timers() = 0;
};

// The bound functions of the board library; frees it when it goes.
struct DaBoardLibrary {
    DaBoardLibrary() = default;
    DaBoardLibrary(const DaBoardLibrary&) = delete;
    DaBoardLibrary& operator=(const DaBoardLibrary&) = delete;
    ~DaBoardLibrary() { Free(); }
    // False when the library does not load or has no open function.
    bool Load();
    void Free();

    HMODULE module = nullptr;
    DA781_Open_DASysFn open = nullptr;
    DA781_Close_DASysFn close = nullptr;
    DA781_Reset_BoardFn reset = nullptr;
    DA781_Set_SampModeFn setSampMode = nullptr;
    DA781_Set_TriggerFn setTrigger = nullptr;
    DA781_Set_ClockFn setClock = nullptr;
    DA781_Clear_FlagsFn clearFlags = nullptr;
    DA781_Write_DLLBufFn writeBuf = nullptr;
    DA781_Start_SampFn startSamp = nullptr;
    DA781_Get_StatusFn getStatus = nullptr;
};

// What the bar's edits, check boxes and readouts show.
struct PiezoDisplay {
    int32_t slice = 0, repeat = 0, stroke = 0, timePerCapture = 0;
    int32_t timelapseRepeat = 0, timelapseInterval = 0;
    bool timelapseOn = false, adAutoSetup = false;
    bool readOnly = false;
    std::string status, trigger;
};

class PiezoBarLogic {
public:
    explicit PiezoBarLogic(PiezoBarHost& host);
    PiezoBarLogic(const PiezoBarLogic&) = delete;
    PiezoBarLogic& operator=(const PiezoBarLogic&) = delete;
    // Stops and closes the board.
    ~PiezoBarLogic();

    // --- called by the viewer ---
    void Initialize();
    bool Initialised() const { return initialised_; }
    bool CheckSettings();
    bool ResetDaBoard();
    void StartTimelapseTimer();
    void SetState(int state);
    int State() const { return state_; }
    void SelectSettings(int partition);
    void SetParams(const PiezoParams& params);
    void EnableControls(bool on);
    bool ControlsEnabled() const { return controlsOn_; }

    // --- the user's actions ---
    void OnOnOff();
    void OnTimelapseCheck(bool checked);
    void OnAdAutoCheck(bool checked);
    void OnOption();
    // An edit lost the focus with the value shown.
    void EditFocusLost(int id, int32_t value);
    // The "Piezo Option" dialog's result; the voltage is limited to the
    // output range.
    void SetStageModel(int32_t model, int32_t maxStroke, int32_t voltage);
    void StatusTick();
    void TimelapseTick();
    void OnDaEvent(int code);

    // --- what the controls show ---
    bool Enabled(int id) const;
    PiezoDisplay& Display() { return display_; }
    const PiezoDisplay& Display() const { return display_; }
    const PiezoParams& RunParams() const { return run_; }
    // The record a saved recording of the selected camera and partition
    // carries.
    const PiezoParams& SelectedSlot() const { return slots_[selected_]; }
    const PiezoParams& Slot(int camera, int partition) const;
    bool BoardOpen() const { return boardOpen_; }
    bool Sampling() const { return sampling_; }
    bool ViewOnly() const { return viewOnly_; }
    bool ShowingRecording() const { return showingRecording_; }
    int32_t FifoSize() const { return fifoSize_; }
    int32_t HalfWaveLength() const { return halfWave_; }
    int32_t WaveLength() const { return waveLength_; }
    int32_t TotalSamples() const { return totalSamples_; }
    int32_t Captures() const { return captures_; }
    int32_t TriggerCount() const { return triggerCount_; }
    int32_t RestartCount() const { return restartCount_; }
    int32_t TimelapseRemaining() const { return timelapseRemaining_; }
    int32_t StageModel() const { return run_[kPiezoDevice]; }
    int32_t MaxStroke() const { return maxStroke_; }
    int32_t VoltageAtMaxStroke() const { return voltageAtMax_; }
    const std::vector<uint16_t>& Wave() const { return wave_; }

    // The registry key of the stored run parameters (current user).
    static constexpr const char* kRegistryKey = "Software\\Talvern\\KDX\\Special\\PiezoControl";

private:
    int Camera() const;
    std::vector<int> CamerasToSet() const;
    void Message(const std::string& text);
    void SetTriggerText(int32_t triggers, int32_t drops, bool intoSlot);
    void ShowValues(const PiezoParams& values);
    void ComputeLengths();
    bool OpenBoard();
    bool CloseBoard();
    void PrepareCameras();
    bool CheckTimelapse();
    bool SetUpBoard();
    bool MakeWave();
    void StoreSlots();
    void StopCameras();
    void LoadRegistry();
    void SaveRegistry() const;
    void ClearDisplays();

    PiezoBarHost& host_;
    DaBoardLibrary da_;
    bool initialised_ = false;
    bool boardOpen_ = false;
    bool piezoAvailable_ = false;
    bool viewOnly_ = true;
    int32_t analogKinds_ = 0;
    bool controlsOn_ = false;
    int32_t fifoSize_ = 0;
    int32_t bits_ = 12;
    int32_t outputRange_ = 10;
    int32_t maxStroke_ = 100;
    int32_t voltageAtMax_ = 10;
    int32_t halfWave_ = 0, waveLength_ = 0, totalSamples_ = 0;
    int32_t captures_ = 0;
    int32_t recordRate_ = 0, frameCount_ = 0;
    bool sampling_ = false;
    std::vector<uint16_t> wave_;
    int32_t timelapseIntervalMs_ = 0, timelapseRemaining_ = 0;
    bool timelapseActive_ = false;
    int32_t triggerCount_ = 0, restartCount_ = 0;
    bool triggerSeen_ = false;
    PiezoParams run_{};
    std::vector<PiezoParams> slots_;
    size_t selected_ = 0;
    int state_ = 0;
    bool showingRecording_ = false;
    PiezoDisplay display_;
};

}  // namespace kdx::viewer
