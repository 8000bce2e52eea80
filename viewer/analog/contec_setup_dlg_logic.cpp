// The CONTEC board's setup dialog: reading the board, checking and sending
// the user's values, storing them in the settings record, and deriving a
// set-up from the current camera.
#include "viewer/analog/contec_setup_dlg_logic.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "driver_api/driver_proc.h"
#include "platform/ui_services.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/contec_board.h"

namespace kdx::viewer {

namespace {

// Moves one set of acquisition values between the controls record, the model's typed members, the
// board behind the caio library and the settings block kept by the host. OnInitDialog fills the
// members from the stored block or from the board. ReadControls and ReadFrequency parse the record
// into members; WriteControls and ShowFrequency go the other way. ApplySettings checks the members
// and sends them to the board, and only after it succeeds does FillBlock hand them to the host.
// OnAutoSetup computes members from the camera instead.
constexpr char kCaption[] = "KDX";
constexpr char kIllegal[] = "Illegal Parameter";
// Upper limit, 2^24 - 1, for the sample, repeat and delay counts, and for samples times channels.
constexpr int32_t kMaxCount = 16777215;
// Serves both as the limit on channels times frequency and as the microseconds in a second for the
// clock conversions.
constexpr double kMaxRate = 1000000.0;
// More channels than any board of the kind has; a larger answer is refused.
constexpr int kMaxBoardChannels = 256;
// Volts that OnAutoSetup puts in place of a zero trigger level or a stop level above 10.
constexpr float kDefaultLevel = 2.0f;

void Tell(const char* text) { MessageBox(0, text, kCaption, MB_OK); }

// 1,000,000 / frequency as the whole microseconds the board takes; 0 when
// the frequency gives no clock.
float FrequencyToClock(float frequency) {
    // Written as a negated comparison so that NaN gives 0 too, along with zero and negative
    // frequencies.
    if (!(frequency > 0)) return 0;
    // 3000 Hz gives 333, which converts back to about 3003 Hz; above 1,000,000 Hz the floor gives
    // 0.
    return std::floor(static_cast<float>(kMaxRate / frequency));
}
// Callers pass the current frequency as fallback, so a clock of 0 leaves it unchanged instead of
// dividing by zero.
float ClockToFrequency(float clock, float fallback) {
    return clock > 0 ? static_cast<float>(kMaxRate / clock) : fallback;
}

// "12 " passes, while an empty text, "12a" and "1.5" fail and leave value alone. errno is cleared
// first because strtol reports overflow only there; the explicit limits matter where long has 64
// bits.
bool ParseLong(const std::string& text, int32_t& value) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == text.c_str() || *end != '\0' || errno != 0 || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}
bool ParseFloat(const std::string& text, float& value) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // The finite test turns away "inf", "nan" and numbers too large for a float, which strtof
    // returns as infinity.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
// A float product truncated to a whole count, kept inside 32 bits.
int32_t Whole(double value) {
    // clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
    // first. Otherwise the fraction is dropped: 12.9 becomes 12.
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// A level word of the settings: volts as float bits; a word that is no
// number reads as 0 V.
float StoredLevel(int32_t word) {
    const float level = std::bit_cast<float>(word);
    return std::isfinite(level) ? level : 0.0f;
}

// Start mode entry of a library start trigger code read back with its level
// direction.
int StartEntry(int code, int direction) {
    // Any code outside 0 to 2 counts as a level trigger, so code 3 with direction 2 gives entry 5.
    // An unknown direction gives entry 3.
    if (code >= 0 && code <= 2) return code;
    if (direction == 1) return 4;
    if (direction == 2) return 5;
    return 3;
}
// Stop mode entry of a library stop trigger code; a level stop with an
// unknown direction keeps the entry shown.
int StopEntry(int code, int direction, int shown) {
    if (code == 3) return direction >= 0 && direction <= 2 ? 3 + direction : shown;
    // Codes 4 and 5 are taken as entries because the settings block can hold the list entry
    // instead of the library code.
    return code >= 0 && code <= 5 ? code : shown;
}

}  // namespace

// Keeps references to the board and the host, which must outlive the model. No values are read
// before OnInitDialog.
ContecSetupModel::ContecSetupModel(CKDXContecBoard& board, int16_t deviceId, AnalogBoardHost& host)
    : board_(board), host_(host), deviceId_(deviceId) {}

// Asked again at each use, so a change of camera is picked up, and callers have to handle null
// each time.
CZvcDataFromCamera* ContecSetupModel::Camera() { return board_.GetCurrentCamera(); }

// initDone_ is raised only on the last line, so an early return, without a camera or a readable
// channel count, leaves OnChannelItemChanged inactive.
void ContecSetupModel::OnInitDialog() {
    initDone_ = false;
    channelCount_ = 0;
    freqTable_.clear();
    // The divisors of 1,000,000 are the frequencies whose clock is a whole number of microseconds,
    // so FrequencyToClock does not round them: 8 Hz gives 125000, while 3 Hz is left out.
    for (int d = 1; d <= 1000000; ++d)
        if (1000000 % d == 0) freqTable_.push_back(d);

    CZvcDataFromCamera* camera = Camera();
    if (!camera) return;
    const int rate = camera->GetRecordRate();
    controls.freqItems.clear();
    // Without a record rate no frequency is a multiple of it: only "user".
    if (rate >= 1)
        for (int f : freqTable_)
            if (f >= rate && f % rate == 0) controls.freqItems.push_back(f);
    // Counted before the -1 is added, so an index below listedFreqs_ has a real frequency and the
    // last index is the user entry.
    listedFreqs_ = static_cast<int>(controls.freqItems.size());
    controls.freqItems.push_back(-1);
    controls.freqSel = 0;

    ContecLibrary& aio = board_.Library();
    int16_t maxChannels = 0;
    aio.AioGetAiMaxChannels(deviceId_, &maxChannels);
    // The clamp keeps a negative or outsized answer from becoming the size of checked.
    boardChannels_ = std::clamp<int>(maxChannels, 0, kMaxBoardChannels);
    controls.checked.assign(static_cast<size_t>(boardChannels_), false);

    block_ = host_.GetAnalogBoardSettings();
    sync_ = block_.ExternalInFreqFromCam != 0;
    externalFreq_ = sync_ ? static_cast<int32_t>(CameraRecordRate()) : static_cast<int32_t>(block_.ExternalInFreq);
    // Fills the texts even if reading the board fails below, so a later ReadControls has numbers
    // to parse.
    WriteControls();

    // FillBlock sets SetUp once values have reached the board, and from then on the board is the
    // source. A CONTEC block with SetUp clear is shown from the record instead.
    if (block_.Exist && !block_.SetUp && block_.DeviceType == GRAPH_SOURCE_CONTEC_BOARD) {
        ShowStoredSettings();
    } else {
        // ReadBoardSettings asks for the levels by channel, so the trigger channels must be known
        // before it runs.
        if (block_.SetUp) {
            startChannel_ = static_cast<int16_t>(block_.TrgStartChannel);
            stopChannel_ = static_cast<int16_t>(block_.TrgStopChannel);
        } else {
            startChannel_ = stopChannel_ = 0;
            block_.TrgStartChannel = block_.TrgStopChannel = 0;
        }
        if (!ReadBoardSettings()) return;
    }
    // A stored channel this board lacks shows as no selection, which ApplySettings later turns
    // into channel 0.
    const auto select = [this](int channel) { return channel >= 0 && channel < boardChannels_ ? channel : -1; };
    controls.startChannelSel = select(startChannel_);
    controls.stopChannelSel = select(stopChannel_);
    initDone_ = true;
}

// Starts from the user entry and replaces it on an exact match. Comparing floats for equality
// works because the listed values are whole numbers up to 1,000,000, which a float holds exactly.
void ContecSetupModel::SelectFrequency() {
    controls.freqSel = static_cast<int>(controls.freqItems.size()) - 1;
    for (int i = 0; i < listedFreqs_; ++i)
        if (static_cast<float>(controls.freqItems[static_cast<size_t>(i)]) == frequency_) {
            controls.freqSel = i;
            break;
        }
}

// A code other than 0 or 1 leaves the previous text in place.
void ContecSetupModel::ShowInputMethod() {
    board_.Library().AioGetAiInputMethod(deviceId_, &inputMethod_);
    if (inputMethod_ == 0) controls.inputMethodText = "Single-End";
    else if (inputMethod_ == 1) controls.inputMethodText = "Differential";
}

// Both directions must be up to date before this call, since a level code is resolved through
// them. The members keep the code as given, while the lists get the entry.
void ContecSetupModel::SelectTriggers(int startCode, int stopCode) {
    controls.startModeSel = StartEntry(startCode, startDirection_);
    controls.stopModeSel = StopEntry(stopCode, stopDirection_, controls.stopModeSel);
    startTrigger_ = static_cast<int16_t>(startCode);
    stopTrigger_ = static_cast<int16_t>(stopCode);
}

// Entry 0 doubles as the fallback for a code missing from the table, so the search starts at 1.
void ContecSetupModel::SelectRange(int code) {
    range_ = static_cast<int16_t>(code);
    controls.rangeSel = 0;
    for (int i = 1; i < 5; ++i)
        if (kContecRangeCodes[i] == code) controls.rangeSel = i;
}

// Returns false before changing any member if the channel count cannot be read. The external
// frequency, the sync flag and the trigger channels are not asked of the board and keep their
// values.
bool ContecSetupModel::ReadBoardSettings() {
    ContecLibrary& aio = board_.Library();
    int16_t channels = 0;
    if (aio.AioGetAiChannels(deviceId_, &channels) != 0) return false;
    channelCount_ = std::clamp<int>(channels, 0, boardChannels_);
    aio.AioGetAiSamplingClock(deviceId_, &clock_);
    frequency_ = ClockToFrequency(clock_, frequency_);
    SelectFrequency();
    aio.AioGetAiStopTimes(deviceId_, &samplingNum_);
    aio.AioGetAiStartLevelEx(deviceId_, startChannel_, &startLevel_, &startDirection_);
    aio.AioGetAiStopLevelEx(deviceId_, stopChannel_, &stopLevel_, &stopDirection_);
    aio.AioGetAiRepeatTimes(deviceId_, &repeat_);
    aio.AioGetAiStopDelayTimes(deviceId_, &postDelay_);
    ShowInputMethod();
    aio.AioGetAiClockType(deviceId_, &clockType_);
    controls.clockSel = clockType_ == 1 ? 1 : 0;
    int16_t start = 0, stop = 0;
    aio.AioGetAiStartTrigger(deviceId_, &start);
    aio.AioGetAiStopTrigger(deviceId_, &stop);
    SelectTriggers(start, stop);
    aio.AioGetAiMemoryType(deviceId_, &memoryType_);
    if (memoryType_ == 0 || memoryType_ == 1) controls.memorySel = memoryType_;
    int16_t range = 0;
    // Channel 0 speaks for all channels, as ApplySettings sets one range for the whole board.
    aio.AioGetAiRange(deviceId_, 0, &range);
    SelectRange(range);

    ShowFrequency();
    WriteControls();
    std::fill(controls.checked.begin(), controls.checked.end(), false);
    for (int i = 0; i < channelCount_; ++i) {
        int16_t channel = 0;
        // Only membership is kept, not the order: ApplySettings rebuilds the sequence in ascending
        // channel order.
        if (aio.AioGetAiChannelSequence(deviceId_, static_cast<int16_t>(i), &channel) != 0) break;
        // A channel the board says it does not have is not a row.
        if (channel >= 0 && channel < boardChannels_) controls.checked[static_cast<size_t>(channel)] = true;
    }
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
    return true;
}

// Does for the host's block what ReadBoardSettings does for the board, though the input method
// still comes from the board. Fetching the block again also drops the UseChannel entries a failed
// ApplySettings wrote into block_.
void ContecSetupModel::ShowStoredSettings() {
    block_ = host_.GetAnalogBoardSettings();
    // Bounds the loop over UseChannel below, whatever count the record holds.
    channelCount_ = std::clamp(block_.ChannelNum, 0, kAnalogMaxChannels);
    frequency_ = block_.SamplingFreq;
    SelectFrequency();
    samplingNum_ = block_.SamplingNum;
    startLevel_ = StoredLevel(block_.TriggerLevelStart1);
    stopLevel_ = StoredLevel(block_.TriggerLevelStop1);
    startDirection_ = static_cast<int16_t>(block_.TrgStartEdge);
    stopDirection_ = static_cast<int16_t>(block_.TrgStopEdge);
    repeat_ = block_.Repeat;
    postDelay_ = block_.PostDelay;
    ShowInputMethod();
    clockType_ = static_cast<int16_t>(block_.ClockType);
    controls.clockSel = clockType_ == 1 ? 1 : 0;
    SelectTriggers(block_.TrgStartMode, block_.TrgStopMode);
    startChannel_ = static_cast<int16_t>(block_.TrgStartChannel);
    stopChannel_ = static_cast<int16_t>(block_.TrgStopChannel);
    memoryType_ = static_cast<int16_t>(block_.MemoryMode);
    if (memoryType_ == 0 || memoryType_ == 1) controls.memorySel = memoryType_;
    SelectRange(block_.Range[0]);

    ShowFrequency();
    WriteControls();
    std::fill(controls.checked.begin(), controls.checked.end(), false);
    // The stored list names board channels; ones this board lacks are not rows.
    for (int i = 0; i < channelCount_; ++i) {
        const int channel = block_.UseChannel[i];
        if (channel >= 0 && channel < boardChannels_) controls.checked[static_cast<size_t>(channel)] = true;
    }
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
}

// Setting corrected makes ApplySettings end in false although it goes on sending the remaining
// values. The zeroed buffer and forced last byte keep the text terminated even if the function is
// unresolved or fills the buffer.
void ContecSetupModel::ShowError(int32_t code, bool& corrected) {
    char text[kAioErrorTextBytes] = {};
    if (board_.Library().AioGetErrorString) board_.Library().AioGetErrorString(code, text);
    text[sizeof text - 1] = '\0';
    Tell(text);
    corrected = true;
}

// Rate and count checks come before the first board call. After that an error is shown and the
// remaining values still go out, so on false the board may hold part of the new set; both callers
// then reload the values.
bool ContecSetupModel::ApplySettings() {
    bool corrected = false;
    if (!ReadControls()) return false;
    ReadFrequency();
    channelCount_ = CheckedCount();
    clockType_ = static_cast<int16_t>(controls.clockSel == 1 ? 1 : 0);
    // A listed entry overrides the text of the edit; with the user entry the text decides.
    if (controls.freqSel >= 0 && controls.freqSel < listedFreqs_)
        frequency_ = static_cast<float>(controls.freqItems[static_cast<size_t>(controls.freqSel)]);
    // 8 channels at 125000 Hz give exactly 1,000,000 and pass; at 200000 Hz they are refused. The
    // samples-times-channels product is formed in 64 bits because it can exceed 32.
    const double rate = clockType_ == 0 ? frequency_ : static_cast<double>(externalFreq_);
    // The internal clock needs a frequency to derive it from; the channel
    // list of the settings holds at most 32 channels.
    if (static_cast<double>(channelCount_) * rate > kMaxRate || samplingNum_ < 0 || samplingNum_ > kMaxCount ||
        int64_t{samplingNum_} * channelCount_ > kMaxCount || (clockType_ == 0 && !(frequency_ > 0)) ||
        channelCount_ > kAnalogMaxChannels) {
        Tell(kIllegal);
        return false;
    }
    // Holds the list entry, not the library code, and is set this early because the repeat check
    // below depends on it.
    startTrigger_ = static_cast<int16_t>(std::clamp(controls.startModeSel, 0, 5));
    ContecLibrary& aio = board_.Library();
    if (aio.AioSetAiChannels(deviceId_, static_cast<int16_t>(channelCount_)) != 0) return false;
    int position = 0;
    // position advances on ticked rows only: with channels 2 and 5 ticked, positions 0 and 1 get 2
    // and 5. UseChannel is filled alongside, so it matches the board's sequence.
    for (int j = 0; j < boardChannels_ && position < channelCount_; ++j) {
        if (!controls.checked[static_cast<size_t>(j)]) continue;
        aio.AioSetAiChannelSequence(deviceId_, static_cast<int16_t>(position), static_cast<int16_t>(j));
        block_.UseChannel[position] = j;
        ++position;
    }

    clock_ = FrequencyToClock(frequency_);
    // A refused clock matters only when the board runs on its internal clock; the frequency is
    // then taken back from what the board reports.
    if (const int32_t r = aio.AioSetAiSamplingClock(deviceId_, clock_); r != 0 && clockType_ == 0) {
        ShowError(r, corrected);
        aio.AioGetAiSamplingClock(deviceId_, &clock_);
        frequency_ = ClockToFrequency(clock_, frequency_);
        ShowFrequency();
    }
    startChannel_ = static_cast<int16_t>(std::max(controls.startChannelSel, 0));
    stopChannel_ = static_cast<int16_t>(std::max(controls.stopChannelSel, 0));

    // The stored delay goes out in place of one out of range, and corrected makes the whole call
    // fail at the end so the user is told.
    if (postDelay_ < 0 || postDelay_ > kMaxCount) {
        postDelay_ = block_.PostDelay;
        corrected = true;
    }
    if (const int32_t r = aio.AioSetAiStopDelayTimes(deviceId_, postDelay_); r != 0) ShowError(r, corrected);
    // More than one repeat needs a start trigger other than entry 0; without one the stored count
    // is used.
    if (repeat_ < 1 || repeat_ > kMaxCount || (repeat_ > 1 && startTrigger_ == 0)) {
        repeat_ = block_.Repeat;
        corrected = true;
    }
    if (const int32_t r = aio.AioSetAiRepeatTimes(deviceId_, repeat_); r != 0) {
        ShowError(r, corrected);
        aio.AioGetAiRepeatTimes(deviceId_, &repeat_);
    }
    if (const int32_t r = aio.AioSetAiClockType(deviceId_, clockType_); r != 0) ShowError(r, corrected);
    // The three level entries are the library's level trigger with a direction.
    if (startTrigger_ >= 3) startDirection_ = static_cast<int16_t>(startTrigger_ - 3);
    // Entry 5 goes out as trigger 3 with direction 2; the direction itself follows in
    // AioSetAiStartLevelEx. Entries below 3 keep the earlier direction.
    if (const int32_t r = aio.AioSetAiStartTrigger(deviceId_, startTrigger_ >= 3 ? int16_t{3} : startTrigger_); r != 0)
        ShowError(r, corrected);
    stopTrigger_ = static_cast<int16_t>(std::clamp(controls.stopModeSel, 0, 5));
    if (stopTrigger_ >= 3) stopDirection_ = static_cast<int16_t>(stopTrigger_ - 3);
    if (const int32_t r = aio.AioSetAiStopTrigger(deviceId_, stopTrigger_ >= 3 ? int16_t{3} : stopTrigger_); r != 0)
        ShowError(r, corrected);
    if (const int32_t r = aio.AioSetAiStopTimes(deviceId_, samplingNum_); r != 0) ShowError(r, corrected);
    if (const int32_t r = aio.AioSetAiStartLevelEx(deviceId_, startChannel_, startLevel_, startDirection_); r != 0)
        ShowError(r, corrected);
    if (const int32_t r = aio.AioSetAiStopLevelEx(deviceId_, stopChannel_, stopLevel_, stopDirection_); r != 0)
        ShowError(r, corrected);
    memoryType_ = static_cast<int16_t>(controls.memorySel == 1 ? 1 : 0);
    if (const int32_t r = aio.AioSetAiMemoryType(deviceId_, memoryType_); r != 0) ShowError(r, corrected);
    // The clamp also turns a missing selection, -1, into entry 0.
    range_ = kContecRangeCodes[std::clamp(controls.rangeSel, 0, 4)];
    // The range call stands first in the test so that it is made even when corrected is already
    // set.
    if (aio.AioSetAiRangeAll(deviceId_, range_) != 0 || corrected) {
        Tell(kIllegal);
        return false;
    }
    WriteControls();
    return true;
}

// To be called only after ApplySettings has succeeded, because SetUp makes later reloads trust the
// board. UseChannel is not written here; ApplySettings has already filled it in block_.
void ContecSetupModel::FillBlock() {
    AnalogBoardSettings& b = block_;
    b.Exist = 1;
    b.SetUp = 1;
    b.DeviceType = GRAPH_SOURCE_CONTEC_BOARD;
    b.SamplingFreq = frequency_;
    b.SamplingNum = samplingNum_;
    b.Repeat = repeat_;
    // The level words carry the volts as float bits, as SamplingFreq does.
    b.TriggerLevelStart1 = std::bit_cast<int32_t>(startLevel_);
    b.TriggerLevelStop1 = std::bit_cast<int32_t>(stopLevel_);
    b.MaxChannelNum = boardChannels_;
    b.ChannelNum = channelCount_;
    b.PostDelay = postDelay_;
    b.MemoryMode = memoryType_;
    b.TrgStartChannel = startChannel_;
    b.TrgStopChannel = stopChannel_;
    b.Range[0] = range_;
    b.TrgStartEdge = startDirection_;
    b.TrgStopEdge = stopDirection_;
    // Holds the list entry after OnOK but the library code after OnApply, which reads the board
    // back first. StartEntry and StopEntry resolve either form with the stored direction.
    b.TrgStartMode = startTrigger_;
    b.TrgStopMode = stopTrigger_;
    b.ClockType = clockType_;
    b.ExternalInFreqFromCam = sync_ ? 1 : 0;
    // The field is unsigned, so a negative value is stored as 0 instead of wrapping to a huge one.
    b.ExternalInFreq = static_cast<uint32_t>(std::max(externalFreq_, 0));
    host_.SetAnalogBoardSettings(b);
}

// On failure the values are reloaded from the board once SetUp is set, and from the stored block
// before that.
bool ContecSetupModel::OnOK() {
    if (ApplySettings()) {
        FillBlock();
        return true;
    }
    if (block_.SetUp) ReadBoardSettings();
    else ShowStoredSettings();
    return false;
}

// Reads the board back before storing, unlike OnOK, so the block gets what the board reports. If
// 3000 Hz went out as a clock of 333 and reads back so, about 3003 Hz is stored.
void ContecSetupModel::OnApply() {
    const bool applied = ApplySettings();
    if (!applied && !block_.SetUp) {
        ShowStoredSettings();
        return;
    }
    if (ReadBoardSettings() && applied) FillBlock();
}

void ContecSetupModel::OnSelChangeSamplingFreq() {
    const int sel = controls.freqSel;
    if (sel >= 0 && sel < static_cast<int>(controls.freqItems.size()) && controls.freqItems[static_cast<size_t>(sel)] > 0)
        frequency_ = static_cast<float>(controls.freqItems[static_cast<size_t>(sel)]);
    // Has to come before UpdateControlStates, which parses this text back into frequency_. The
    // user entry leaves the frequency as it was, ready for editing.
    ShowFrequency();
    UpdateControlStates();
}

// Ends with a frequency the board has reported back. Each round sends a clock, reads the board's
// answer and derives the next clock from it, so the board's clock changes here already, before OK
// or Apply.
void ContecSetupModel::OnKillFocusSamplingFreq() {
    ReadControls();
    ReadFrequency();
    ContecLibrary& aio = board_.Library();
    // A frequency that gives no clock leaves the board's clock as it is.
    float clock = FrequencyToClock(frequency_);
    if (!(clock > 0)) aio.AioGetAiSamplingClock(deviceId_, &clock);
    for (int round = 0; round < 3; ++round) {
        aio.AioSetAiSamplingClock(deviceId_, clock);
        aio.AioGetAiSamplingClock(deviceId_, &clock);
        frequency_ = ClockToFrequency(clock, frequency_);
        clock = FrequencyToClock(frequency_);
    }
    frequency_ = ClockToFrequency(clock, frequency_);
    ShowFrequency();
}

int ContecSetupModel::CheckedCount() const {
    return static_cast<int>(std::count(controls.checked.begin(), controls.checked.end(), true));
}

// A text that does not parse leaves the members alone, and WriteControls then puts the last good
// values back into the edits.
void ContecSetupModel::OnChannelItemChanged() {
    if (!initDone_) return;
    ReadControls();
    ReadFrequency();
    channelCount_ = CheckedCount();
    ShowFrequency();
    WriteControls();
}

// Calls the item handler itself because the check boxes change later, in Push, whose signals the
// form ignores.
void ContecSetupModel::SetAllChannels(bool on) {
    std::fill(controls.checked.begin(), controls.checked.end(), on);
    OnChannelItemChanged();
}

// Parses the texts into the members first, so a caller that has changed members must write them
// out before calling, or the old texts win.
void ContecSetupModel::UpdateControlStates() {
    ReadControls();
    ReadFrequency();
    const bool internal = controls.clockSel != 1;
    const bool user = controls.freqSel == static_cast<int>(controls.freqItems.size()) - 1;
    states.freqEdit = internal && user;
    states.freqList = internal;
    states.externalFreq = states.sync = states.externalLabels = !internal;
    states.externalFreqReadOnly = !internal && controls.sync;
    // Start entries 3 and up are level triggers, the only ones that use a voltage and a channel.
    states.startLevel = states.startChannel = controls.startModeSel >= 3;
    states.stopLevel = states.stopChannel = controls.stopModeSel >= 3 && controls.stopModeSel <= 5;
}

// Without a camera the external frequency in hand is returned, so following the camera changes
// nothing.
float ContecSetupModel::CameraRecordRate() {
    CZvcDataFromCamera* camera = Camera();
    return camera ? static_cast<float>(camera->GetRecordRate()) : static_cast<float>(externalFreq_);
}

// Ticking the box takes over the camera's rate; a rate outside 1 to 1,000,000 unticks it again
// after the message. Unticking keeps the last frequency.
void ContecSetupModel::OnSyncCameraVSync() {
    ReadControls();
    if (sync_) {
        const float rate = CameraRecordRate();
        if (rate < 1 || rate > kMaxRate) {
            Tell(kIllegal);
            sync_ = false;
        } else {
            externalFreq_ = static_cast<int32_t>(rate);
        }
        WriteControls();
    }
    UpdateControlStates();
}

// ReadControls overwrites externalFreq_, so the old value is saved to undo one out of range. A
// text that does not parse is replaced without a message.
void ContecSetupModel::OnKillFocusExternalFreq() {
    const int32_t old = externalFreq_;
    if (!ReadControls()) {
        externalFreq_ = old;
    } else if (externalFreq_ < 1 || externalFreq_ > kMaxRate) {
        Tell(kIllegal);
        externalFreq_ = old;
    }
    WriteControls();
}

// Sizes the acquisition to span the camera's MaxFrame frames, divided between samplingNum_ and
// postDelay_ according to the trigger mode. It changes members and controls only and sends nothing
// to the board.
void ContecSetupModel::OnAutoSetup() {
    ReadControls();
    ReadFrequency();
    CZvcDataFromCamera* camera = Camera();
    const int rate = camera ? camera->GetRecordRate() : 0;
    // Without a camera, or one that records no frames a second, there is
    // nothing to derive the set-up from.
    if (!camera || rate < 1) return;
    int start = std::clamp(controls.startModeSel, 0, 5);
    int stop = std::clamp(controls.stopModeSel, 0, 5);
    // Samples per camera frame: 10000 Hz at 500 frames a second gives 20.
    const double perFrame = (controls.clockSel == 1 ? static_cast<double>(externalFreq_) : frequency_) / rate;
    const int frames = camera->GetCameraParams().MaxFrame;
    // Ensures a stop trigger, and clears a start entry equal to it so one entry does not serve
    // both: start 1 with stop 0 ends as start 0 with stop 1.
    const auto stopRule = [&] {
        if (stop == 0) stop = 1;
        if (start == stop) start = 0;
        if (stop >= 3 && (stopLevel_ == 0 || stopLevel_ > 10)) stopLevel_ = kDefaultLevel;
    };
    switch (camera->GetTriggerMode() & kTriggerModeMask) {
    case TRIGGER_START:
        samplingNum_ = Whole(frames * perFrame);
        postDelay_ = 0;
        repeat_ = 1;
        memoryType_ = 0;
        stop = 0;
        break;
    case TRIGGER_CENTER:
        samplingNum_ = Whole((frames / 2) * perFrame);
        // Taken from the total so the two parts add up for odd counts: 1001 frames at 20 samples
        // give 10000 and 20020 - 10000 = 10020.
        postDelay_ = Whole(frames * perFrame) - samplingNum_;
        repeat_ = 1;
        memoryType_ = 1;
        stopRule();
        break;
    case TRIGGER_END:
        samplingNum_ = Whole(frames * perFrame);
        postDelay_ = 0;
        repeat_ = 1;
        memoryType_ = 1;
        stopRule();
        break;
    case TRIGGER_RANDOM:
    case TRIGGER_RANDOM_RESET: {
        const int random = camera->GetRandomTriggerNumber();
        // A camera without a trigger count records one frame per trigger.
        const int perTrigger = std::max(random, 1);
        samplingNum_ = Whole(random * perFrame);
        postDelay_ = 0;
        // Rounded up so the last frames are covered: 1000 frames at 300 per trigger take 1299 /
        // 300 = 4 repeats.
        repeat_ = (frames + perTrigger - 1) / perTrigger;
        memoryType_ = 0;
        // ApplySettings refuses several repeats with start entry 0, so another entry is needed
        // here.
        if (start == 0) start = 1;
        stop = 0;
        if (startLevel_ == 0) startLevel_ = kDefaultLevel;
        break;
    }
    case TRIGGER_MANUAL:
        // Splits at the manual position: 200 of 1000 frames at 20 samples give 4000 samples and a
        // delay of 16000.
        samplingNum_ = Whole(camera->GetManualTriggerPosition() * perFrame);
        postDelay_ = Whole(frames * perFrame) - samplingNum_;
        repeat_ = 1;
        memoryType_ = 1;
        stopRule();
        break;
    default:
        Tell("Auto Setup cannot be used by this Trigger Mode.");
        return;
    }
    controls.memorySel = memoryType_;
    ShowFrequency();
    WriteControls();
    // Must precede UpdateControlStates, which enables the level edits according to these entries.
    controls.startModeSel = start;
    controls.stopModeSel = stop;
    UpdateControlStates();
}

// All or nothing: the numbers go into locals first, so one bad text leaves every member as it was.
// Ranges are left to the callers.
bool ContecSetupModel::ReadControls() {
    int32_t samplingNum = 0, repeat = 0, postDelay = 0, externalFreq = 0;
    float startLevel = 0, stopLevel = 0;
    if (!ParseLong(controls.samplingNumText, samplingNum) || !ParseLong(controls.repeatText, repeat) ||
        !ParseLong(controls.postDelayText, postDelay) || !ParseLong(controls.externalFreqText, externalFreq) ||
        !ParseFloat(controls.startLevelText, startLevel) || !ParseFloat(controls.stopLevelText, stopLevel))
        return false;
    samplingNum_ = samplingNum;
    repeat_ = repeat;
    postDelay_ = postDelay;
    externalFreq_ = externalFreq;
    startLevel_ = startLevel;
    stopLevel_ = stopLevel;
    sync_ = controls.sync;
    return true;
}

void ContecSetupModel::WriteControls() {
    controls.samplingNumText = std::to_string(samplingNum_);
    controls.repeatText = std::to_string(repeat_);
    controls.postDelayText = std::to_string(postDelay_);
    controls.externalFreqText = std::to_string(externalFreq_);
    // Six significant digits survive, so a level of 1.2345678 is read back as 1.23457.
    controls.startLevelText = Format("%g", startLevel_);
    controls.stopLevelText = Format("%g", stopLevel_);
    controls.sync = sync_;
}

// Text that is not a number gives 0, which ApplySettings refuses on the internal clock unless a
// listed entry supplies the frequency.
void ContecSetupModel::ReadFrequency() {
    frequency_ = static_cast<float>(std::atof(controls.freqText.substr(0, 256).c_str()));
}

// The text is later parsed again, so 333.333 Hz becomes 333.33 after one round trip.
void ContecSetupModel::ShowFrequency() { controls.freqText = Format("%0.2f", frequency_); }

}  // namespace kdx::viewer
