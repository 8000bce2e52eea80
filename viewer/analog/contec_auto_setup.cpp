// Automatic set-up of the CONTEC board from the camera: one sample per
// recorded frame at the record rate, over the whole camera memory, started
// by the external trigger.
#include <cmath>
#include <cstdint>

#include "platform/ui_services.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/analog/contec_board.h"

namespace {

constexpr int64_t kMaxRepeat = 1677215;
constexpr int64_t kMaxStopTimes = 16777215;
constexpr int16_t kRangeCode = 50;

void Tell(const char* text) { MessageBox(0, text, "KDX", MB_OK); }

}  // namespace

// Sends the settings to the board step by step and publishes them to the host only at the end,
// when no step has failed. A FALSE return does not undo what the board has already been given.
BOOL CKDXContecBoard::AutoSetup() {
    if (!opened_) return FALSE;
    AnalogBoardSettings s = host_.GetAnalogBoardSettings();
    ContecLibrary& aio = library_;
    int16_t maxChannels = 0;
    int32_t result = aio.AioGetAiMaxChannels(deviceId_, &maxChannels);
    if (result != 0) {
        ErrorText(result);
        return FALSE;
    }

    // The stored channel list when it starts with channels 0 and 1, else
    // exactly those two.
    int channels = 2;
    // A stored list 0, 1, 5 with a count of 3 is used as it is; a list starting 2, 3 is replaced
    // by channels 0 and 1. The clamp keeps the loop below inside the channel tables.
    if (s.UseChannel[0] == 0 && s.UseChannel[1] == 1) channels = std::clamp(s.ChannelNum, 0, kAnalogMaxChannels);
    else {
        s.UseChannel[0] = 0;
        s.UseChannel[1] = 1;
    }
    result = aio.AioSetAiChannels(deviceId_, static_cast<int16_t>(channels));
    // The loop ends at the first failing call, and its code is reported after the loop.
    for (int i = 0; result == 0 && i < channels; ++i) {
        result = aio.AioSetAiChannelSequence(deviceId_, static_cast<int16_t>(i), static_cast<int16_t>(s.UseChannel[i]));
        current_.channelNumbers[i] = s.UseChannel[i];
    }
    if (result != 0) {
        ErrorText(result);
        return FALSE;
    }

    CZvcDataFromCamera* camera = GetCurrentCamera();
    if (!camera) return FALSE;
    const int rate = camera->GetRecordRate();
    int64_t samples = camera->GetRandomTriggerNumber();
    const int64_t frames = camera->GetCameraParams().MaxFrame;
    // A camera that gives no rate or no frames per trigger leaves nothing to
    // divide by: the set-up fails as a parameter error.
    bool error = rate <= 0 || samples == 0;
    // Rounds up so that the last, partly filled trigger is covered too: 1000 frames at 300 per
    // trigger give 1299 / 300 = 4 repeats. The test avoids dividing by zero.
    int64_t repeat = samples > 0 ? (frames + samples - 1) / samples : 1;

    // Records a failure without returning, so the remaining settings are still tried and each
    // error is shown. The error flag ends the set-up further down.
    const auto check = [&](int32_t code) {
        if (code == 0) return;
        Tell(ErrorText(code).c_str());
        error = true;
    };
    // The library takes the sampling period in microseconds: 500 frames per second become 2000.
    if (rate > 0) check(aio.AioSetAiSamplingClock(deviceId_, static_cast<float>(1000000.0 / rate)));
    check(aio.AioSetAiStopDelayTimes(deviceId_, 0));
    repeat = std::clamp<int64_t>(repeat, 1, kMaxRepeat);
    check(aio.AioSetAiRepeatTimes(deviceId_, static_cast<int32_t>(repeat)));
    check(aio.AioSetAiClockType(deviceId_, 0));
    // A start trigger together with no stop trigger is the combination that makes PrepareSampling
    // start the board ahead of the recording.
    startTrigger_ = 1;
    check(aio.AioSetAiStartTrigger(deviceId_, 1));
    stopTrigger_ = 0;
    check(aio.AioSetAiStopTrigger(deviceId_, 0));

    // A negative count ends the set-up at once. One that is too large is cut and still sent, but
    // the error flag makes the set-up fail afterwards.
    if (samples < 0) {
        Tell("Error AD Sampling Number");
        return FALSE;
    }
    if (samples > kMaxStopTimes) {
        Tell("Error AD Sampling Number Over");
        samples = kMaxStopTimes;
        error = true;
    }
    check(aio.AioSetAiStopTimes(deviceId_, static_cast<int32_t>(samples)));
    check(aio.AioSetAiMemoryType(deviceId_, 0));
    result = aio.AioSetAiRangeAll(deviceId_, kRangeCode);
    if (result != 0) {
        Tell(ErrorText(result).c_str());
        return FALSE;
    }
    if (error) {
        Tell("PARAMETER ERROR");
        return FALSE;
    }

    current_.rate = static_cast<float>(rate);
    current_.samples = static_cast<int32_t>(samples);
    current_.channels = channels;
    s.Exist = 1;
    // Marks the settings as changed in this run, which makes Close save them.
    s.SetUp = 1;
    s.DeviceType = GRAPH_SOURCE_CONTEC_BOARD;
    s.SamplingFreq = static_cast<float>(rate);
    s.SamplingNum = static_cast<int32_t>(samples);
    s.Repeat = static_cast<int32_t>(repeat);
    s.MaxChannelNum = maxChannels;
    s.ChannelNum = channels;
    s.TrgStartMode = 1;
    s.TrgStopMode = 0;
    s.PostDelay = 0;
    s.MemoryMode = 0;
    s.ClockType = 0;
    host_.SetAnalogBoardSettings(s);
    return TRUE;
}
