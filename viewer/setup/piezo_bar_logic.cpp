/*
 * Drives a D/A board that moves the piezo stage with a triangle wave while the cameras record on
 * random triggers. OnOnOff opens the board and prepares the cameras; CheckSettings then validates
 * the display values, loads the wave and starts the board, and StatusTick polls it and restarts it
 * after a finished wave. run_ holds the working values, slots_ a copy for each camera and
 * partition, and display_ what the bar shows, which may be either of these or a recording's own
 * values. Board calls count as failed on any non-zero result.
 */
#include "viewer/setup/piezo_bar_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "platform/registry.h"
#include "viewer/shell/board_probes.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Output rate the lengths are based on. The frame rate limits below keep the samples per frame
// between 2000/2000 = 1 and 2000/125 = 16.
constexpr int32_t kSamplesPerSecond = 2000;
constexpr int32_t kMinRecordRate = 125;
constexpr int32_t kMaxRecordRate = 2000;
constexpr int32_t kMinHalfWave = 60;
constexpr int32_t kTriggerModeRandom = 3;
constexpr int kParamRandomReset = 23;
constexpr int kParamLiveMode = 11;
constexpr int kParamRandomTriggerNumber = 34;

std::string Format(const char* pattern, int32_t a) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string Format(const char* pattern, int32_t a, int32_t b) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The stored values, their defaults and the order they are written in.
struct StoredValue {
    const char* name;
    PiezoParam param;
    int32_t fallback;
};
// The default time of 128 ms fits the other defaults at 2000 fps: 64 slices up and 64 down, twice,
// are 256 samples, and ComputeLengths halves that.
constexpr StoredValue kStored[] = {
    {"Slice", kPiezoSlice, 64},
    {"zStroke", kPiezoStroke, 10},
    {"Repeat", kPiezoRepeat, 2},
    {"TimePerCapture", kPiezoTimePerCapture, 128},
    {"TimelapsOnOff", kPiezoTimelapseOn, 0},
    {"TimelapsInterval", kPiezoTimelapseInterval, 5},
    {"TimelapsRepeat", kPiezoTimelapseRepeat, 1},
    {"ADAutoSetup", kPiezoAdAutoSetup, 0},
    {"PiezoDevice", kPiezoDevice, 0},
};

template <class Fn>
bool Bind(HMODULE module, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(GetProcAddress(module, name));
    return fn != nullptr;
}

}  // namespace

// ---- the board library ----

bool DaBoardLibrary::Load() {
    Free();
    module = LoadLibraryA("H781_2K.dll");
    if (!module) return false;
    Bind(module, "DA781_Close_DASys", close);
    Bind(module, "DA781_Reset_Board", reset);
    Bind(module, "DA781_Set_SampMode", setSampMode);
    Bind(module, "DA781_Set_Trigger", setTrigger);
    Bind(module, "DA781_Set_Clock", setClock);
    Bind(module, "DA781_Clear_Flags", clearFlags);
    Bind(module, "DA781_Write_DLLBuf", writeBuf);
    Bind(module, "DA781_Start_Samp", startSamp);
    Bind(module, "DA781_Get_Status", getStatus);
    // Only the open call decides the result. The other names may stay null, and Call then turns
    // their use into an error code.
    return Bind(module, "DA781_Open_DASys", open);
}

void DaBoardLibrary::Free() {
    if (module) FreeLibrary(module);
    module = nullptr;
    open = nullptr;
    close = nullptr;
    reset = nullptr;
    setSampMode = nullptr;
    setTrigger = nullptr;
    setClock = nullptr;
    clearFlags = nullptr;
    writeBuf = nullptr;
    startSamp = nullptr;
    getStatus = nullptr;
}

// A missing function answers as a failed call, so a partial library cannot
// be called through a null pointer.
namespace {
// Must stay non-zero, since callers take 0 as success.
constexpr int32_t kMissingFunction = -1;
template <class Fn, class... Args>
int32_t Call(Fn fn, Args... args) {
    return fn ? fn(args...) : kMissingFunction;
}
}  // namespace

// ---- life ----

PiezoBarLogic::PiezoBarLogic(PiezoBarHost& host)
    : host_(host), slots_(size_t{kPiezoSlotCameras} * kPiezoSlotPartitions) {
    const KdxSettings settings = host_.Settings();
    piezoAvailable_ = settings.PiezoBoardPresent != 0;
    viewOnly_ = !piezoAvailable_;
    for (const StoredValue& v : kStored) run_[v.param] = v.fallback;
    std::fill(slots_.begin(), slots_.end(), run_);
}

// Resetting comes before closing, because CloseBoard unloads the library that the reset calls
// into. A close that works also writes run_ to the registry, so the values are kept when the
// program ends with the board still on. The host is used for the timers here and must still exist.
PiezoBarLogic::~PiezoBarLogic() {
    if (!boardOpen_) return;
    ResetDaBoard();
    Sleep(1000);
    CloseBoard();
}

void PiezoBarLogic::Initialize() {
    display_.slice = display_.repeat = display_.stroke = display_.timePerCapture = 0;
    initialised_ = true;
}

int PiezoBarLogic::Camera() const { return host_.MultiDisplay() ? 1 : host_.FrameCameraNo(); }

std::vector<int> PiezoBarLogic::CamerasToSet() const {
    return host_.MultiDisplay() ? host_.FrameCameras() : std::vector<int>{1};
}

void PiezoBarLogic::Message(const std::string& text) { host_.Boxes().Show(text, "KDX", MB_OK | MB_ICONEXCLAMATION); }

// intoSlot also records the counts in the selected slot, where state 2 finds them later. The
// callers that only show numbers pass false, so clearing the display does not erase stored counts.
void PiezoBarLogic::SetTriggerText(int32_t triggers, int32_t drops, bool intoSlot) {
    display_.trigger = Format("Trigger = %d, Data Drop = %d", triggers, drops);
    if (intoSlot) {
        slots_[selected_][kPiezoTriggerCount] = triggers;
        slots_[selected_][kPiezoDropCount] = drops;
    }
}

void PiezoBarLogic::ShowValues(const PiezoParams& values) {
    display_.slice = values[kPiezoSlice];
    display_.repeat = values[kPiezoRepeat];
    display_.stroke = values[kPiezoStroke];
    display_.timePerCapture = values[kPiezoTimePerCapture];
    display_.timelapseOn = values[kPiezoTimelapseOn] != 0;
    display_.timelapseInterval = values[kPiezoTimelapseInterval];
    display_.timelapseRepeat = values[kPiezoTimelapseRepeat];
    display_.adAutoSetup = values[kPiezoAdAutoSetup] != 0;
}

// ---- enabling ----

void PiezoBarLogic::EnableControls(bool on) { controlsOn_ = on; }

// Worked out at every call, so changing a flag is enough to change the controls at the next
// refresh. An open board or a recording on display makes the value fields available, and sampling_
// locks the ones that shape the wave.
bool PiezoBarLogic::Enabled(int id) const {
    const bool on = controlsOn_;
    const bool shown = boardOpen_ || showingRecording_;
    switch (id) {
    case kIdPiezoAdAuto:
        return on && !viewOnly_ && (analogKinds_ & kGraphSourceContecBoard) && boardOpen_ && !sampling_;
    case kIdPiezoSlice:
    case kIdPiezoRepeat:
    case kIdPiezoStroke:
        return on && shown && !sampling_;
    case kIdPiezoTimePerCapture:
    case kIdPiezoStatus:
    case kIdPiezoTrigger:
        return on && shown && !(id == kIdPiezoStatus && showingRecording_);
    case kIdPiezoTimelapseOn:
        return on && !viewOnly_;
    case kIdPiezoInterval:
    case kIdPiezoTimelapseRepeat:
        return on && shown && !sampling_ && display_.timelapseOn;
    case kIdPiezoOnOff:
        return piezoAvailable_ && !viewOnly_ && !sampling_;
    case kIdPiezoOption:
        return boardOpen_ && !viewOnly_ && !sampling_;
    default:
        return false;
    }
}

// ---- lengths and wave ----

void PiezoBarLogic::ComputeLengths() {
    // Example at 1000 fps with 64 slices and 2 repeats: 2 samples per frame give a half wave of
    // 128 and a wave of 256; 2 x 64 x 2 = 256 captures; 512 samples in all at 2000 per second last
    // 256 ms. Without a frame rate the division is impossible, and the earlier lengths stay.
    if (recordRate_ <= 0) return;
    const int32_t perFrame = kSamplesPerSecond / recordRate_;
    const int32_t slice = display_.slice, repeat = display_.repeat;
    halfWave_ = perFrame * slice;
    waveLength_ = 2 * halfWave_;
    captures_ = 2 * slice * repeat;
    totalSamples_ = repeat * waveLength_;
    display_.timePerCapture = (totalSamples_ + 1) / 2;
}

bool PiezoBarLogic::MakeWave() {
    if (int32_t code = Call(da_.clearFlags, 0)) {
        display_.status = Format("Error DA_Clear_Flags :%d", code);
        return false;
    }
    wave_.clear();
    if (waveLength_ <= 0 || halfWave_ < 2) {
        display_.status = "Error Can't Create Buffer Memory";
        return false;
    }
    wave_.assign(static_cast<size_t>(waveLength_), 0);
    voltageAtMax_ = std::min(voltageAtMax_, outputRange_);
    // Largest converter code the stage may get, scaled down when its voltage is below the output
    // range. With 16 bits and 5 V of 10 V it is 65535 x 5 / 10 = 32767. The 64-bit arithmetic
    // keeps the products from overflowing.
    const int64_t full = ((int64_t{1} << bits_) - 1) * voltageAtMax_ / outputRange_;
    const int32_t stroke = display_.stroke;
    if (stroke < 0 || stroke > maxStroke_ || maxStroke_ <= 0) {
        display_.status = "Error Stroke";
        return false;
    }
    // The code at the top of the ramp, as the stroke's share of the maximum: 50 um of 100 um with
    // full at 65535 gives 32767.
    const int64_t step = std::clamp<int64_t>(int64_t{stroke} * full / maxStroke_, 0, full);
    // Fills both halves at once. The second mirrors the first, so the wave begins and ends at 0
    // and holds its peak for two samples: with a half wave of 64, indexes 63 and 64 are equal, as
    // are 0 and 127. The divisor is why a half wave below 2 is refused above.
    for (int32_t k = 0; k < halfWave_; ++k) {
        const int64_t value = std::clamp<int64_t>((k * step / (halfWave_ - 1)) % 65536, 0, full);
        wave_[static_cast<size_t>(k)] = static_cast<uint16_t>(value);
        wave_[static_cast<size_t>(waveLength_ - 1 - k)] = static_cast<uint16_t>(value);
    }
    if (int32_t code = Call(da_.writeBuf, 0, static_cast<uint32_t>(waveLength_), static_cast<uint32_t>(waveLength_),
                            wave_.data())) {
        display_.status = Format("Error DA Write DLLBuf :%d", code);
        return false;
    }
    return true;
}

// ---- board open and close ----

bool PiezoBarLogic::OpenBoard() {
    if (!da_.Load()) {
        // Read before Free clears it: a null module means the library could not be loaded, a set
        // one that its open call is missing.
        const bool loaded = da_.module != nullptr;
        da_.Free();
        // A library without its open call fails without a word.
        if (loaded) return false;
        display_.status = "DLL Open Error";
        Message("Can't Open DLL for DA Board");
        return false;
    }
    uint32_t fifoBytes = 0;
    if (da_.open(nullptr, 1, &fifoBytes) != 0) {
        da_.Free();
        display_.status = "DA Open Error";
        Message("Can't Open DLL for DA Board");
        return false;
    }
    // The FIFO holds (bytes / 2) - 2 samples; a board reporting less than
    // that keeps none.
    fifoSize_ = fifoBytes / 2 > 2 ? static_cast<int32_t>(std::min<uint32_t>(fifoBytes / 2 - 2, 0xFFFF)) : 0;
    analogKinds_ = host_.Settings().AvailableAnalogBoards & kGraphSourceContecBoard;
    // Replaces run_ with what was saved at the last close, or the defaults. It has to come before
    // ShowValues and StoreSlots, which pass run_ on to the display and the slots.
    LoadRegistry();
    ShowValues(run_);
    display_.status = "DA Open Success";
    display_.trigger = Format("FIFO SIZE= %d", fifoSize_);
    boardOpen_ = true;
    EnableControls(true);
    StoreSlots();
    return true;
}

bool PiezoBarLogic::CloseBoard() {
    wave_.clear();
    if (boardOpen_) {
        // A failed close leaves the library loaded and boardOpen_ set, so the user can try again;
        // freeing it here would drop the functions needed for that. The registry is not written
        // either.
        if (int32_t code = Call(da_.close)) {
            (void)code;
            display_.status = "DA Close Error";
            return false;
        }
    }
    da_.Free();
    display_.status = "DA Close Success";
    boardOpen_ = false;
    EnableControls(true);
    SaveRegistry();
    return true;
}

void PiezoBarLogic::LoadRegistry() {
    RegKey key = RegKey::Open(HKEY_CURRENT_USER, kRegistryKey);
    for (const StoredValue& v : kStored) {
        std::optional<uint32_t> value = key ? key.GetDword(v.name) : std::nullopt;
        run_[v.param] = value ? static_cast<int32_t>(*value) : v.fallback;
    }
}

void PiezoBarLogic::SaveRegistry() const {
    RegKey key = RegKey::Create(HKEY_CURRENT_USER, kRegistryKey);
    if (!key) return;
    for (const StoredValue& v : kStored) key.SetDword(v.name, static_cast<uint32_t>(run_[v.param]));
}

// ---- slots ----

const PiezoParams& PiezoBarLogic::Slot(int camera, int partition) const {
    if (camera < 1 || camera > kPiezoSlotCameras || partition < 1 || partition > kPiezoSlotPartitions)
        return slots_[selected_];
    // Cameras and partitions count from 1, and each camera has a run of kPiezoSlotPartitions
    // entries: camera 2, partition 3 is entry kPiezoSlotPartitions + 2. SelectSettings and
    // StoreSlots use the same formula.
    return slots_[static_cast<size_t>(camera - 1) * kPiezoSlotPartitions + static_cast<size_t>(partition - 1)];
}

void PiezoBarLogic::StoreSlots() {
    const std::vector<int> cameras = host_.MultiDisplay() ? host_.FrameCameras() : std::vector<int>{host_.FrameCameraNo()};
    for (int camera : cameras) {
        int32_t partition = 1;
        CAMERA_PARAMS_EX ex{};
        if (host_.ReadCameraParamsEx(camera, ex) && ex.HavePartition) partition = host_.GetPartition(camera);
        // Cameras and partitions beyond the table are not kept.
        if (camera < 1 || camera > kPiezoSlotCameras || partition < 1 || partition > kPiezoSlotPartitions) continue;
        // selected_ ends on the last camera stored, and SetTriggerText writes its counts to that
        // slot.
        selected_ = static_cast<size_t>(camera - 1) * kPiezoSlotPartitions + static_cast<size_t>(partition - 1);
        slots_[selected_] = run_;
    }
}

void PiezoBarLogic::SelectSettings(int partition) {
    const int camera = Camera();
    if (camera >= 1 && camera <= kPiezoSlotCameras && partition >= 1 && partition <= kPiezoSlotPartitions)
        selected_ = static_cast<size_t>(camera - 1) * kPiezoSlotPartitions + static_cast<size_t>(partition - 1);
    SetState(2);
}

// ---- states ----

void PiezoBarLogic::ClearDisplays() {
    display_.slice = display_.repeat = display_.stroke = display_.timePerCapture = 0;
    display_.timelapseRepeat = display_.timelapseInterval = 0;
    SetTriggerText(0, 0, false);
    display_.readOnly = false;
    EnableControls(false);
}

void PiezoBarLogic::SetState(int state) {
    const int previous = state_;
    state_ = state;
    switch (state) {
    case 0:
        ClearDisplays();
        return;
    case 1:
        // Only on entering the state, so a repeated call does not overwrite values typed since.
        if (previous != 1) ShowValues(run_);
        display_.readOnly = false;
        break;
    case 2: {
        const PiezoParams& slot = slots_[selected_];
        ShowValues(slot);
        SetTriggerText(slot[kPiezoTriggerCount], slot[kPiezoDropCount], false);
        display_.readOnly = true;
        break;
    }
    case 3:
        // SetParams sets this flag for a recording with a slice value, and its numbers then stay
        // on display; otherwise the fields are cleared.
        if (showingRecording_) {
            EnableControls(true);
            return;
        }
        ClearDisplays();
        return;
    default:
        return;
    }
    EnableControls(true);
    showingRecording_ = false;
}

void PiezoBarLogic::SetParams(const PiezoParams& params) {
    ShowValues(params);
    SetTriggerText(params[kPiezoTriggerCount], params[kPiezoDropCount], false);
    // A slice of 0 is taken as a recording without piezo values, and the controls go off.
    if (params[kPiezoSlice] != 0) {
        display_.readOnly = true;
        showingRecording_ = true;
        EnableControls(true);
    } else {
        EnableControls(false);
    }
}

// ---- the user's actions ----

void PiezoBarLogic::OnOnOff() {
    // The reset comes first since it stops the timers, whose ticks call into the library that
    // CloseBoard unloads.
    if (boardOpen_) {
        ResetDaBoard();
        CloseBoard();
        return;
    }
    triggerCount_ = restartCount_ = 0;
    triggerSeen_ = false;
    timelapseActive_ = false;
    CAMERA_PARAMS params{};
    if (host_.HasCameraFrame() && host_.ReadCameraParams(Camera(), params)) {
        recordRate_ = params.RecordRate;
        frameCount_ = params.MaxFrame;
    }
    ComputeLengths();
    if (OpenBoard()) PrepareCameras();
}

void PiezoBarLogic::PrepareCameras() {
    if (!host_.HasCameraFrame()) return;
    const bool multi = host_.MultiDisplay();
    const std::vector<int> frameCameras = host_.FrameCameras();
    const int reference = multi && !frameCameras.empty() ? frameCameras.front() : 1;
    CAMERA_PARAMS params{};
    CAMERA_PARAMS_EX ex{};
    if (!host_.ReadCameraParams(reference, params) || !host_.ReadCameraParamsEx(reference, ex)) return;
    // max keeps the upper bound from falling below 0, as clamp needs ordered bounds. The defaults
    // ask for 2 x 64 x 2 = 256 frames, less if the memory holds fewer.
    captures_ = std::clamp(2 * run_[kPiezoSlice] * run_[kPiezoRepeat], 0, std::max(params.MaxFrame, 0));
    int last = reference;
    for (int camera : CamerasToSet()) {
        // The mode number sits in the top byte, so 3 is sent as 3 x 16777216 = 50331648.
        if (!host_.SetTriggerMode(camera, kTriggerModeRandom << 24)) {
            display_.status = "Can't Set Random Trigger";
            return;
        }
        if (!host_.SetRandomTriggerNumber(camera, captures_)) {
            display_.status = "Can't Set Random Trigger Number";
            return;
        }
        CAMERA_PARAMS now{};
        if (host_.ReadCameraParams(camera, now)) {
            host_.SetRecordRate(camera, std::clamp(now.RecordRate, kMinRecordRate, kMaxRecordRate));
            // Read back after setting, so recordRate_ holds the rate the camera reports and not
            // the one requested.
            if (host_.ReadCameraParams(camera, now)) recordRate_ = now.RecordRate;
        }
        last = camera;
    }
    if (host_.ReadCameraParams(last, params)) host_.RefreshCameraView(reference);
    const int shown = multi ? reference : host_.FrameCameraNo();
    host_.Apply(multi, shown, kParamRandomReset, 1);
    if (!host_.Apply(multi, shown, kParamLiveMode, 2)) display_.status = "Error Random Reset";
}

void PiezoBarLogic::OnTimelapseCheck(bool checked) {
    display_.timelapseOn = checked;
    run_[kPiezoTimelapseOn] = checked ? 1 : 0;
    EnableControls(true);
}

void PiezoBarLogic::OnAdAutoCheck(bool checked) {
    display_.adAutoSetup = checked;
    if (state_ == 1) run_[kPiezoAdAutoSetup] = checked ? 1 : 0;
}

void PiezoBarLogic::EditFocusLost(int id, int32_t value) {
    switch (id) {
    case kIdPiezoSlice: display_.slice = value; break;
    case kIdPiezoRepeat: display_.repeat = value; break;
    case kIdPiezoStroke: display_.stroke = value; break;
    case kIdPiezoInterval: display_.timelapseInterval = value; break;
    case kIdPiezoTimelapseRepeat: display_.timelapseRepeat = value; break;
    default: return;
    }
    // Outside state 1 only the display takes the value. No range is checked here; CheckSettings
    // does that when arming.
    if (state_ != 1) return;
    switch (id) {
    case kIdPiezoSlice: run_[kPiezoSlice] = value; break;
    case kIdPiezoRepeat: run_[kPiezoRepeat] = value; break;
    // The stroke changes the height of the wave and not its lengths, so nothing is recalculated.
    case kIdPiezoStroke: run_[kPiezoStroke] = value; return;
    case kIdPiezoInterval: run_[kPiezoTimelapseInterval] = value; break;
    case kIdPiezoTimelapseRepeat: run_[kPiezoTimelapseRepeat] = value; break;
    default: break;
    }
    ComputeLengths();
}

void PiezoBarLogic::OnOption() {
    int32_t model = run_[kPiezoDevice], maxStroke = maxStroke_, voltage = voltageAtMax_;
    if (host_.RunStageOptions(model, maxStroke, voltage)) SetStageModel(model, maxStroke, voltage);
}

void PiezoBarLogic::SetStageModel(int32_t model, int32_t maxStroke, int32_t voltage) {
    run_[kPiezoDevice] = model;
    maxStroke_ = maxStroke;
    voltageAtMax_ = std::min(voltage, outputRange_);
}

// ---- arming ----

bool PiezoBarLogic::SetUpBoard() {
    // Runs at arming and again before each restart in StatusTick, because a reset comes in
    // between.
    if (int32_t code = Call(da_.setSampMode, 0, 0, 0)) {
        display_.status = Format("Error DA_Set_SampMode :%d", code);
        return false;
    }
    if (int32_t code = Call(da_.setTrigger, 1, 0)) {
        display_.status = Format("Error DA_Set_Trigger :%d", code);
        return false;
    }
    int32_t range = 2, period = 500;
    if (int32_t code = Call(da_.setClock, 0, 0, &range, &period)) {
        display_.status = Format("Error DA_Set_Clock :%d", code);
        return false;
    }
    return true;
}

bool PiezoBarLogic::CheckTimelapse() {
    if (!display_.timelapseOn) return true;
    int32_t& interval = display_.timelapseInterval;
    if (interval <= 0) {
        Message("Error Timelaps Interval\nPlease Set 1[s] or more");
        display_.status = "Error Timelaps";
        interval = 1;
        return false;
    }
    if (interval > 999) {
        Message("Error Timelaps Interval\nSet 999[s] or less");
        interval = 999;
        return false;
    }
    // The interval has to be longer than one capture. With 2500 ms per capture, 2 s is refused and
    // 2500 / 1000 + 1 = 3 s is offered; with exactly 2000 ms, 2 s is refused as well.
    if (interval * 1000 <= display_.timePerCapture) {
        const int32_t least = display_.timePerCapture / 1000 + 1;
        Message(Format("Error Timelaps Interval\nPlease Set %d[s] or more", least));
        interval = least;
        return false;
    }
    // Whole captures that fit the camera's memory: 1000 frames at 256 per capture allow 3 rounds.
    const int32_t most = captures_ > 0 ? frameCount_ / captures_ : 0;
    if (most < display_.timelapseRepeat) {
        Message(Format("Error Timelaps Repeat\n Please Set the Timelaps Repeat %d or less", most));
        display_.status = "Error Timelaps Repeat";
        display_.timelapseRepeat = most;
        return false;
    }
    timelapseIntervalMs_ = interval * 1000;
    timelapseRemaining_ = display_.timelapseRepeat;
    return true;
}

// Arms the board. The checks go from the camera's rate to the lengths and then to the board,
// because each relies on results before it: ComputeLengths needs the rate, and the time-lapse
// check needs captures_ and the time per capture. A refusal often puts a corrected value into the
// display, and the user has to arm again.
bool PiezoBarLogic::CheckSettings() {
    if (!boardOpen_) return false;
    triggerCount_ = restartCount_ = 0;
    triggerSeen_ = false;
    const int camera = Camera();
    CAMERA_PARAMS params{};
    if (!host_.HasCameraFrame() || !host_.ReadCameraParams(camera, params)) {
        display_.status = "Error GetCameraData";
        return false;
    }
    recordRate_ = params.RecordRate;
    frameCount_ = params.MaxFrame;
    if (recordRate_ < kMinRecordRate || recordRate_ > kMaxRecordRate) {
        Message("Please set Frame Rate between 125fps and 2000fps");
        display_.status = Format("Frame Rate Error :%d", recordRate_);
        return false;
    }
    if (display_.stroke < 1) {
        Message("Please set the PIEZO Stroke 1 or more");
        display_.stroke = 1;
        return false;
    }
    if (display_.stroke > maxStroke_) {
        display_.status = "Error the PIEZO Stroke value";
        Message(Format("The maximum stroke value of this PIEZO is %d[um].\nPlease set the PIEZO Stroke %d or less",
                       maxStroke_, maxStroke_));
        display_.stroke = maxStroke_;
        return false;
    }
    if (display_.repeat < 1) {
        display_.status = "Error the Repeat value";
        Message("Please set the Repeat 1 or more");
        display_.repeat = 1;
        return false;
    }
    ComputeLengths();
    if (halfWave_ < kMinHalfWave) {
        display_.status = "Error Slice value";
        // Rounds up to the slices that make 60 samples: 30 at 1000 fps, and 4 at 125 fps, since 4
        // x 16 = 64.
        display_.slice = (recordRate_ * kMinHalfWave + kSamplesPerSecond - 1) / kSamplesPerSecond;
        Message(Format("PIEZO Can't be followed this number of slice. \nPlease set the Slice %d or more", display_.slice));
        return false;
    }
    // One full wave must fit the board's FIFO. fifoSize_ is capped at 65535, so a wave that passes
    // also fits the 16-bit length given to startSamp.
    if (waveLength_ > fifoSize_) {
        display_.status = "Error Over Fifo Memory";
        display_.slice = static_cast<int32_t>((fifoSize_ / 2) * (recordRate_ / 2) * 0.001);
        Message(Format("Please set the Slice %d or less", display_.slice));
        return false;
    }
    if (captures_ > frameCount_) {
        display_.status = "the number of sampling data is over";
        display_.repeat = std::max(1, frameCount_ / waveLength_);
        Message("Please set the Repeat 1");
        return false;
    }
    if (!host_.Apply(host_.MultiDisplay(), camera, kParamRandomTriggerNumber, captures_)) {
        display_.status = "Error Random Trigger";
        Message("Error Set Random Trigger");
        return false;
    }
    // The order matters: the time-lapse check touches no hardware, the board is set up next, and
    // MakeWave then writes the samples into it.
    if (!CheckTimelapse() || !SetUpBoard() || !MakeWave()) return false;
    if (display_.adAutoSetup) {
        const int result = host_.OpenContecBoardAuto(camera);
        if (result < 0) {
            Message("Main Frame Error");
            return false;
        }
        if (result == 0) {
            Message("Analog Board Error");
            return false;
        }
    }
    if (int32_t code = Call(da_.startSamp, static_cast<uint16_t>(waveLength_),
                            static_cast<uint16_t>(display_.repeat), 1)) {
        display_.status = Format("Error DA Start Samp :%d", code);
        return false;
    }
    // run_ takes over the displayed values only after the board has started, so a refused attempt
    // does not copy them into what CloseBoard saves.
    run_[kPiezoSlice] = display_.slice;
    run_[kPiezoStroke] = display_.stroke;
    run_[kPiezoRepeat] = display_.repeat;
    run_[kPiezoTimePerCapture] = display_.timePerCapture;
    run_[kPiezoTimelapseOn] = display_.timelapseOn ? 1 : 0;
    run_[kPiezoTimelapseInterval] = display_.timelapseInterval;
    run_[kPiezoTimelapseRepeat] = display_.timelapseRepeat;
    run_[kPiezoAdAutoSetup] = display_.adAutoSetup ? 1 : 0;
    // Before SetTriggerText below, because it selects the slot that receives the counts and
    // overwrites that slot with run_.
    StoreSlots();
    host_.Timers().SetTimer(kPiezoStatusTimer, 50, [this] { StatusTick(); });
    display_.status = "WAITING TRIGGER";
    SetTriggerText(triggerCount_, triggerCount_ - restartCount_, true);
    sampling_ = true;
    EnableControls(true);
    return true;
}

void PiezoBarLogic::StartTimelapseTimer() {
    // Counts one trigger. triggerSeen_ tells StatusTick that this wave's trigger is already
    // counted. The time-lapse timer is started only while it is not yet active and rounds remain.
    ++triggerCount_;
    triggerSeen_ = true;
    if (!timelapseActive_ && timelapseRemaining_ >= 1) {
        host_.Timers().SetTimer(kPiezoTimelapseTimer, static_cast<UINT>(timelapseIntervalMs_),
                                [this] { TimelapseTick(); });
        timelapseActive_ = true;
    }
}

void PiezoBarLogic::StopCameras() {
    for (int camera : CamerasToSet()) host_.StopRecording(camera);
}

void PiezoBarLogic::StatusTick() {
    uint16_t flags = 0, state = 0;
    uint32_t ended = 0, written = 0, remaining = 0, errors = 0;
    if (Call(da_.getStatus, 0, &flags, &state, &ended, &written, &remaining, &errors) != 0) return;
    if (ended == 1) {
        if (timelapseActive_) {
            // With a repeat of 3, the end of the third trigger's wave comes here and stops the
            // timer, the cameras and the board, which is not started again.
            if (triggerCount_ >= display_.timelapseRepeat) {
                host_.Timers().KillTimer(kPiezoTimelapseTimer);
                timelapseActive_ = false;
                StopCameras();
                if (int32_t code = Call(da_.reset)) {
                    display_.status = Format("Error Reset Board :%d", code);
                    return;
                }
                display_.status = "STOP";
                // Drops are triggers without a wave of their own. While a wave runs or has just
                // ended, one trigger belongs to it: 3 triggers and 2 restarts give 3 - 2 - 1 = 0.
                // While waiting, that one is not subtracted: 1 trigger after 1 restart gives 1 - 1
                // = 0. A second trigger during the first wave gives 2 - 0 - 1 = 1.
                SetTriggerText(triggerCount_, triggerCount_ - restartCount_ - 1, true);
                return;
            }
            --timelapseRemaining_;
        }
        display_.status = "STOP";
        SetTriggerText(triggerCount_, triggerCount_ - restartCount_ - 1, true);
        triggerSeen_ = false;
        // The reset is followed by the whole set-up, the wave and a new start, in the order used
        // for arming. A failure on the way leaves its status text, and no restart is counted.
        if (int32_t code = Call(da_.reset)) {
            display_.status = Format("Error Reset Board :%d", code);
            return;
        }
        if (!SetUpBoard()) return;
        if (int32_t code = Call(da_.writeBuf, 0, static_cast<uint32_t>(wave_.size()),
                                static_cast<uint32_t>(wave_.size()), wave_.data())) {
            display_.status = Format("Error DA Write DLLBuf :%d", code);
            return;
        }
        if (int32_t code = Call(da_.startSamp, static_cast<uint16_t>(wave_.size()),
                                static_cast<uint16_t>(run_[kPiezoRepeat]), 1)) {
            display_.status = Format("Error DA Restart Samp :%d", code);
            return;
        }
        ++restartCount_;
        display_.status = "WAITING TRIGGER";
        SetTriggerText(triggerCount_, triggerCount_ - restartCount_, true);
        sampling_ = true;
        return;
    }
    if (state <= 1) return;
    if (!triggerSeen_) StartTimelapseTimer();
    display_.status = "RECORDING";
    SetTriggerText(triggerCount_, triggerCount_ - restartCount_ - 1, true);
}

void PiezoBarLogic::TimelapseTick() {
    for (int camera : CamerasToSet()) host_.TriggerIn(camera);
    // Counted here and marked as seen, or StatusTick would count the same trigger again when
    // recording begins.
    ++triggerCount_;
    triggerSeen_ = true;
}

bool PiezoBarLogic::ResetDaBoard() {
    if (!boardOpen_) return false;
    if (!sampling_) return true;
    // Gives the running wave time to end: up to six polls, a fifth of the capture time apart. At
    // 128 ms that is 25 ms each, 150 ms in all, a little more than one capture. If the status
    // function is missing, state stays 0 and the wait ends at once.
    for (int poll = 0; poll < 6; ++poll) {
        uint16_t flags = 0, state = 0;
        uint32_t ended = 0, written = 0, remaining = 0, errors = 0;
        Call(da_.getStatus, 0, &flags, &state, &ended, &written, &remaining, &errors);
        if (ended == 1 || state <= 1) break;
        Sleep(static_cast<DWORD>(std::max(display_.timePerCapture, 0) / 5));
    }
    if (int32_t code = Call(da_.reset)) {
        display_.status = Format("Error Reset Board :%d", code);
        return false;
    }
    // Only after a reset that worked; on failure the timers go on and sampling_ stays set, so the
    // bar still counts as running.
    host_.Timers().KillTimer(kPiezoStatusTimer);
    host_.Timers().KillTimer(kPiezoTimelapseTimer);
    timelapseActive_ = false;
    display_.status = "STOP";
    sampling_ = false;
    EnableControls(true);
    return true;
}

void PiezoBarLogic::OnDaEvent(int code) {
    switch (code) {
    case 1: display_.status = "連続ｻﾝﾌﾟﾘﾝｸﾞ･ｸﾛｯｸ"; break;
    case 2: display_.status = "割込み入力信号(↓)"; break;
    case 3: display_.status = "割込み入力信号(↑)"; break;
    case 4: display_.status = "ﾄﾘｶﾞ発生"; break;
    case 5:
        if (timelapseActive_) {
            if (timelapseRemaining_ <= 1) {
                host_.Timers().KillTimer(kPiezoTimelapseTimer);
                timelapseActive_ = false;
                StopCameras();
            } else {
                --timelapseRemaining_;
            }
        }
        display_.status = "WAITNG STOP";
        break;
    case 6: display_.status = "Sync"; break;
    case 7: display_.status = "Not Full"; break;
    case 8: display_.status = "Not Half Full"; break;
    // Returns without the EnableControls below, which the other codes reach.
    case 9: display_.status = "エラーフラグ"; return;
    default: break;
    }
    EnableControls(true);
}

}  // namespace kdx::viewer
