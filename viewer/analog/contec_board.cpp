// The CONTEC board: open, set up, sample alongside a recording and read
// the samples of each camera memory partition.
#include "viewer/analog/contec_board.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/ui_services.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/analog_board_flags.h"

namespace {

constexpr char kCaption[] = "KDX";
// The events the board asks the library to call back for.
constexpr int32_t kContecEventMask = 34;
// The most sample values one partition's buffer takes (256 MiB of floats).
constexpr int64_t kMaxBufferValues = int64_t{1} << 26;

void Warn(const char* text) { MessageBox(0, text, kCaption, MB_OK | MB_ICONEXCLAMATION); }

// Taking the array by reference keeps sizeof at 64. Longer text is cut to 63 characters and is
// still terminated.
void SetText(char (&field)[64], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

}  // namespace

// The two flags live outside the object and may hold values from an earlier board, so they are
// cleared here.
CKDXContecBoard::CKDXContecBoard(AnalogBoardHost& host, ContecSetupDialog setupDialog)
    : CKDXAnalogBoard(host), setupDialog_(std::move(setupDialog)) {
    AllocatePartitions();
    current_ = AnalogSampleRecord{};
    ContecStartedFlag.store(0);
    ContecEndedFlag.store(0);
}

CKDXContecBoard::~CKDXContecBoard() { Close(); }

// The buffer starts zeroed, so the text is empty when the library's function has not been bound.
// The last byte is set to zero again after the call, so the conversion to a string cannot run past
// the end.
std::string CKDXContecBoard::ErrorText(int32_t code) {
    char text[kAioErrorTextBytes] = {};
    if (library_.AioGetErrorString) library_.AioGetErrorString(code, text);
    text[sizeof text - 1] = '\0';
    return text;
}

// Loading, binding and the completeness check must come before AioInit, which is itself called
// through a bound pointer. Just the first device name is used.
BOOL CKDXContecBoard::Open(const std::vector<std::string>& deviceNames) {
    if (!library_.Load()) {
        Warn("Failed to load DLL");
        return FALSE;
    }
    library_.Resolve();
    // Every function is called through its pointer: a library that lacks
    // one is refused here rather than failing later.
    if (!library_.Complete()) {
        Warn("Failed to load Library address");
        return FALSE;
    }
    const std::string name = deviceNames.empty() ? std::string() : deviceNames.front();
    const int32_t result = library_.AioInit(name.c_str(), &deviceId_);
    if (result != 0) {
        Warn(result == kAioErrorNotInstalled
                 ? "Failed to open the specified device\nPlease check that the device has installed."
                 : "Failed to open the specified device\nPlease check Device Name");
        ErrorText(result);
        return FALSE;
    }
    // Set before the reset, so that after a failed reset Close still gives the device back with
    // AioExit.
    opened_ = 1;
    boardCount_ = 1;
    if (library_.AioResetDevice(deviceId_) != 0) {
        Warn("Failed to reset the specified device");
        return FALSE;
    }
    SetText(current_.maker, "CONTEC");
    SetText(current_.model, "AD-12-16U(PCI)EH");
    current_.boardId = deviceId_;
    LoadSettings(GRAPH_SOURCE_CONTEC_BOARD);
    return TRUE;
}

// May run more than once, since the destructor calls it too: opened_ and SetUp are cleared on the
// way, so a second call neither exits the device nor saves again.
void CKDXContecBoard::Close() {
    ClearPartitions();
    if (opened_) {
        const int32_t result = library_.AioExit(deviceId_);
        if (result != 0) ErrorText(result);
        opened_ = 0;
        deviceId_ = 0;
    }
    AnalogBoardSettings settings = host_.GetAnalogBoardSettings();
    if (settings.SetUp) {
        settings.SetUp = 0;
        host_.SetAnalogBoardSettings(settings);
        SaveSettings(GRAPH_SOURCE_CONTEC_BOARD);
        library_.Unload();
    }
}

BOOL CKDXContecBoard::Setup() {
    ContecSetupResult result;
    // The result is a local record, so a missing or cancelled dialog leaves the board's triggers
    // and current_ unchanged.
    if (!setupDialog_ || !setupDialog_(*this, deviceId_, result)) return FALSE;
    startTrigger_ = result.startTrigger;
    stopTrigger_ = result.stopTrigger;
    const AnalogBoardSettings& s = result.settings;
    // Clock type 0 takes the rate from SamplingFreq; any other type takes the external input
    // frequency.
    current_.rate = s.ClockType == 0 ? s.SamplingFreq : static_cast<float>(s.ExternalInFreq);
    current_.samples = s.SamplingNum;
    current_.channels = std::clamp(s.ChannelNum, 0, kAnalogMaxChannels);
    for (int i = 0; i < current_.channels; ++i) current_.channelNumbers[i] = s.UseChannel[i];
    return TRUE;
}

void CKDXContecBoard::PrepareSampling() {
    if (!opened_) return;
    // The status is reset before BoardIdle looks at it, and the callback is registered before
    // sampling can start, so that the start event is not missed.
    library_.AioResetAiStatus(deviceId_);
    library_.AioResetAiMemory(deviceId_);
    library_.AioSetAiCallBackProc(deviceId_, &CKDXContecBoard::ContecSamplingCallback,
                                  kContecEventMask, nullptr);
    if (!BoardIdle()) return;
    // Remembers which partition this sampling belongs to; GetSamplingStatus marks that one as
    // unread.
    currentPartition_ = GetCurrentPartition();
    // With a start trigger the board can be started early and wait for the signal. Other
    // combinations are left to StartSampling.
    if (startTrigger_ != 0 && stopTrigger_ == 0) StartAi();
}

void CKDXContecBoard::StartSampling() {
    if (!opened_) return;
    int32_t status = 0;
    library_.AioGetAiStatus(deviceId_, &status);
    // PrepareSampling may have started the board already. This test comes before BoardIdle, which
    // would show a warning for the same status.
    if (status & (kAioStatusBusy | kAioStatusStartTrigger)) return;
    if (BoardIdle()) StartAi();
}

// Any set bit counts as not idle, and the user is shown the status in hexadecimal: 16 appears as
// 0X10.
bool CKDXContecBoard::BoardIdle() {
    int32_t status = 0;
    library_.AioGetAiStatus(deviceId_, &status);
    if (status == 0) return true;
    char text[64];
    std::snprintf(text, sizeof text, "Status : %#X\n", static_cast<unsigned>(status));
    Warn(text);
    return false;
}

void CKDXContecBoard::StartAi() {
    const int32_t result = library_.AioStartAi(deviceId_);
    if (result != 0) ErrorText(result);
    // Called for its side effect: once sampling runs, the partition's old samples are marked as
    // out of date.
    GetSamplingStatus();
}

void CKDXContecBoard::StopSampling() {
    if (!opened_) return;
    const int32_t result = library_.AioStopAi(deviceId_);
    if (result != 0) {
        Warn("Failed to open the specified device");
        ErrorText(result);
    }
    // Cleared before the read. If they stayed set, the next GetSamplingStatus would mark the
    // partition unread again.
    ContecStartedFlag.store(0);
    ContecEndedFlag.store(0);
    const float* data = nullptr;
    int samples = 0;
    // The pointer and count are dropped; the call is made to fetch the samples into the
    // partition's buffer, where later reads find them.
    ReadSamplingData(&data, &samples);
}

// Answers the library's status word, or -1 when the board is not open.
int CKDXContecBoard::GetSamplingStatus() {
    int32_t status = -1;
    if (!opened_) return status;
    library_.AioGetAiStatus(deviceId_, &status);
    const bool sampling = (status & kAioStatusBusy) && !(status & kAioStatusStartTrigger);
    // The flags catch a sampling that has already ended by the time of this call, when the busy
    // bit no longer shows it.
    if (sampling || ContecStartedFlag.load() || ContecEndedFlag.load())
        if (AnalogPartitionData* p = Partition(currentPartition_)) p->readFlag = 0;
    return status;
}

// Fetches a partition's samples from the library when its readFlag is 0 and afterwards answers
// from the buffer. The pointer handed out belongs to the partition and can go stale when the
// buffer grows.
BOOL CKDXContecBoard::ReadSamplingData(const float** data, int* samples) {
    if (!opened_) return FALSE;
    AnalogPartitionData* p = Partition(GetCurrentPartition());
    if (!p) return FALSE;
    if (!p->readFlag) {
        int16_t channels = 0;
        int32_t result = library_.AioGetAiChannels(deviceId_, &channels);
        if (result != 0) {
            ErrorText(result);
            return FALSE;
        }
        // The library's channel count lays out the buffer; the record's
        // channel table takes at most 32.
        if (channels < 1 || channels > kAnalogMaxChannels) return FALSE;
        int32_t stopTimes = 0, delayTimes = 0, repeat = 0;
        library_.AioGetAiStopTimes(deviceId_, &stopTimes);
        library_.AioGetAiStopDelayTimes(deviceId_, &delayTimes);
        library_.AioGetAiRepeatTimes(deviceId_, &repeat);
        // Samples per channel, worked out in 64 bits because the product can exceed 32: 1000 stop
        // times, no delay and 4 repeats give 4000, or 8000 values for two channels.
        const int64_t wanted = (int64_t{stopTimes} + delayTimes) * repeat;
        // The limit also keeps the later casts to int32_t in range, as wanted can be at most 2^26
        // here.
        if (wanted < 0 || wanted * channels > kMaxBufferValues) return FALSE;
        SamplesChanged();
        // The buffer grows but never shrinks, so a smaller read reuses the room. If memory runs
        // out, readFlag is still 0 and a later call tries again.
        try {
            if (p->buffer.size() < static_cast<size_t>(wanted * channels))
                p->buffer.resize(static_cast<size_t>(wanted * channels));
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        // Goes in as the room per channel and comes back as the number of samples read.
        int32_t count = static_cast<int32_t>(wanted);
        result = library_.AioGetAiSamplingDataEx(deviceId_, &count, p->buffer.data());
        if (result != 0) ErrorText(result);
        // Never more than the room given.
        count = std::clamp<int32_t>(count, 0, static_cast<int32_t>(wanted));
        lastSampleCount_ = count;
        p->readFlag = 1;
        // A snapshot of the configuration, so that a later set-up does not change how these
        // samples are described. The sample count is replaced by what was really read.
        p->record = current_;
        p->record.samples = count;
        // The library's count wins because it determined the buffer layout. With 2 channels in the
        // record and 4 in the library, entries 2 and 3 become 2 and 3; with fewer in the library
        // the loop does nothing and the count shrinks.
        if (p->record.channels != channels) {
            // Channels the setup did not name keep their sampling position.
            for (int c = p->record.channels; c < channels; ++c) p->record.channelNumbers[c] = c;
            p->record.channels = channels;
        }
        p->sampleCount = count;
    }
    *data = p->buffer.data();
    *samples = p->sampleCount;
    return TRUE;
}

// Answers 0 when the board is not open, which is also a valid channel number, so 0 does not signal
// a failure.
int CKDXContecBoard::GetChannelNumber(int index) {
    int16_t channel = 0;
    if (opened_) library_.AioGetAiChannelSequence(deviceId_, static_cast<int16_t>(index), &channel);
    return channel;
}

// Called by the library without a board object, as the registered parameter is null. It therefore
// just sets the shared flags, which GetSamplingStatus reads and StopSampling clears.
int32_t CKDXContecBoard::ContecSamplingCallback(int16_t, int16_t message, intptr_t, intptr_t, void*) {
    if (message == kAioEventStart) ContecStartedFlag.store(1);
    if (message == kAioEventEnd) ContecEndedFlag.store(1);
    return 1;
}
