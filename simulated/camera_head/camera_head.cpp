#include "simulated/camera_head/camera_head.h"

#include <algorithm>

#include "platform/clock.h"

namespace kdx::sim {

namespace {

// Write codes and the read code whose value they change. The camera answers
// a read with what the paired write stored.
constexpr std::pair<uint16_t, uint16_t> kWriteToRead[] = {
    {112, 16}, {115, 19}, {116, 20}, {117, 21}, {118, 22}, {119, 23}, {121, 25}, {123, 27},
    {125, 29}, {126, 30}, {127, 31}, {128, 32}, {129, 33}, {130, 34}, {132, 70}, {133, 71},
    {134, 38}, {135, 40}, {136, 41}, {137, 42}, {142, 52}, {143, 53}, {145, 55}, {147, 58},
    {148, 59}, {149, 60}, {150, 61}, {151, 62}, {154, 63}, {155, 64}, {156, 65}, {158, 66},
    {159, 67},
};

constexpr uint32_t kChannels = 64;
constexpr uint32_t kDefaultChannelGain = 712;

// A reply the host's check rejects: the camera refuses the command.
HeadCommand RefusedReply(uint16_t code) {
    return HeadCommand{static_cast<uint16_t>(HeadReplyCode(code) ^ 0x40), 0, 0};
}

}  // namespace

uint16_t HeadReplyCode(uint16_t code) {
    if (code <= 96 || (code >= 100 && code <= 111)) return static_cast<uint16_t>(code + 48);
    return 177;
}

uint32_t FullSensorSide(uint32_t rawKind) {
    switch (rawKind) {
    case 22: case 23: case 28: case 29: case 47: case 48: return 512;
    default: return 1024;
    }
}

CameraHead::CameraHead(const HeadIdentity& identity)
    : identity_(identity), startupValue_(identity.startupValue), channelGains_(kChannels, kDefaultChannelGain) {
    values_[19] = {identity.width << 16 | identity.height, 0};
    values_[44] = {identity.memoryFrames, 0};
    values_[43] = {identity.cameraId, 0};
    values_[58] = {identity.headInfo, 0};
    values_[55] = {1, 0};
    values_[20] = {1, 16u << 16 | 16u << 8 | 16u};
    values_[22] = {1000, 0};
    values_[21] = {1000, 0};
    values_[29] = {0, 1u << 24};
    values_[76] = {1, 0};  // auto exposure off
}

bool CameraHead::AcceptsCommands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_) return false;
    return Clock::Instance().NowMs() >= busyUntilMs_;
}

void CameraHead::SetBusyFor(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    busyUntilMs_ = Clock::Instance().NowMs() + ms;
}

void CameraHead::SetBusy(bool busy) {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = busy;
}

void CameraHead::DropReplies(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    dropReplies_ = count;
}

void CameraHead::CorruptReplyCodes(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    corruptReplies_ = count;
}

void CameraHead::ForceReplyCode(uint16_t code, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    forcedCode_ = code;
    forcedReplies_ = count;
}

void CameraHead::RejectCode(uint16_t code, int count, int skip) {
    std::lock_guard<std::mutex> lock(mutex_);
    rejected_[code] = count;
    rejectSkip_[code] = skip;
}

std::optional<HeadCommand> CameraHead::Execute(const HeadCommand& command) {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateRecordingLocked();
    log_.push_back(command);
    auto rejected = rejected_.find(command.code);
    auto skipped = rejectSkip_.find(command.code);
    if (skipped != rejectSkip_.end() && skipped->second > 0 && rejected != rejected_.end() && rejected->second != 0) {
        --skipped->second;
    } else if (rejected != rejected_.end() && rejected->second != 0) {
        if (rejected->second > 0) --rejected->second;
        return RefusedReply(command.code);
    }
    HeadCommand reply = Answer(command);
    if (dropReplies_ > 0) {
        --dropReplies_;
        return std::nullopt;
    }
    if (forcedReplies_ > 0) {
        --forcedReplies_;
        reply.code = forcedCode_;
    } else if (corruptReplies_ > 0) {
        --corruptReplies_;
        reply.code = static_cast<uint16_t>(reply.code ^ 0x40);
    }
    return reply;
}

uint32_t CameraHead::StateWord() const {
    UpdateRecordingLocked();
    return uint32_t(static_cast<uint8_t>(state_)) << 24 | (stateByte2_ & 0xFF) << 16 | (stateByte1_ & 0xFF) << 8;
}

HeadCommand CameraHead::Answer(const HeadCommand& c) {
    HeadCommand r{HeadReplyCode(c.code), 0, 0};
    switch (c.code) {
    case 16:
        // A test may make the camera report another identity later on.
        if (auto it = values_.find(16); it != values_.end()) {
            r.a = it->second.first;
            r.b = it->second.second;
            return r;
        }
        r.a = identity_.rawKind;
        r.b = uint32_t(identity_.sensorVariant) << 24 | uint32_t(identity_.partitionFlag) << 16 |
              uint32_t(identity_.monitorStandard) << 8 | (identity_.colorSensor ? 1u : 0u);
        return r;
    case 17:
        r.b = identity_.firmware;
        return r;
    case 18:
        r.a = StateWord();
        return r;
    case 49:
        // Channel gain of channel a (1 .. 64).
        r.a = (c.a >= 1 && c.a <= kChannels) ? channelGains_[c.a - 1] : 0;
        r.b = c.a;
        return r;
    case 54:
        r.a = startupValue_;
        return r;
    case 36:  // event marker a
        if (c.a >= 1 && c.a <= kEventMarkers) {
            r.a = eventMarkers_[c.a].first;
            r.b = eventMarkers_[c.a].second;
            return r;
        }
        break;
    case 74:  // colour matrix row a
        if (c.a < 3) {
            r.a = colorMatrix_[c.a].first;
            r.b = colorMatrix_[c.a].second;
        }
        return r;
    case 75:  // auto-exposure area (b = 0) or parameters (b = 1)
        if (c.b < 2) {
            r.a = aeValues_[2 * c.b];
            r.b = aeValues_[2 * c.b + 1];
        }
        return r;
    case 97:  // one auto-exposure word; the reply carries it back
        if (c.a < 4) aeValues_[c.a] = c.b;
        r.a = c.a;
        r.b = c.b;
        return r;
    case 98:  // auto exposure on (a = 0) or off; command 76 answers 0 while on
        values_[76] = {c.a == 0 ? 0u : 1u, 0};
        return r;
    case 99:  // auto-exposure shutter limit, read back by command 77
        values_[77] = {c.a, 0};
        return r;
    case 114:
        // Camera state word: top byte the state, b the playback type.
        if ((c.a >> 24) <= static_cast<uint32_t>(HeadState::Playback)) {
            StopRecordingLocked();
            state_ = static_cast<HeadState>(c.a >> 24);
        }
        stateByte2_ = (c.a >> 16) & 0xFF;
        stateByte1_ = (c.a >> 8) & 0xFF;
        playbackType_ = c.b;
        return r;
    case 125:
        // Partition b >> 24, numbered from 1. The memory holds as many
        // partitions as it was divided into (command 126, read back by
        // command 30 in b), one while it is undivided; the camera refuses
        // any other number with a wrong reply code and stays where it was.
        if (const uint32_t partition = c.b >> 24; partition < 1 || partition > PartitionCount())
            return RefusedReply(c.code);
        break;
    case 139:
        if (c.b >= 1 && c.b <= kChannels) channelGains_[c.b - 1] = c.a;
        return r;
    case 144:
        startupValue_ = c.a;
        return r;
    case 116:
        // a = 0x10001 or 0x10002: the camera measures user balance 1 or 2
        // itself and keeps the result as its white balance.
        if ((c.a >> 16) == 1) {
            values_[20] = {c.a & 0xFFFF, measuredBalance_};
            return r;
        }
        break;
    case 70:  // variable entry a: b = 0 rate and period, 1 size and position, 2 exposure
        if (c.a >= 1 && c.a <= kVariableEntries) {
            const uint32_t* e = variableEntries_[c.a];
            if (c.b == 0) {
                r.a = e[0];
                r.b = e[1];
            } else if (c.b == 1) {
                r.a = e[2];
                r.b = e[3];
            } else if (c.b == 2) {
                r.a = e[4];
            }
            return r;
        }
        break;
    case 130:
        if (IsVariableModeKind()) {
            values_[34] = {c.a, c.b};
            if (c.a == 0) {
                values_[69] = {0, 0};
            } else if (c.a <= kVariableEntries) {
                values_[69] = {1, c.a};
                values_[19] = {variableEntries_[c.a][2], 0};
            }
            return r;
        }
        break;
    case 131:  // delete variable entry a
        if (c.a >= 1 && c.a <= kVariableEntries) {
            for (uint32_t& v : variableEntries_[c.a]) v = 0;
        } else {
            r.a = 0xFFFFFFFFu;
        }
        return r;
    case 132: {  // variable entry a >> 16, field a & 0xFFFF = b
        const uint32_t n = c.a >> 16, field = c.a & 0xFFFF;
        if (n == 0) break;  // the crosstalk switch (read back by command 70, a = 0)
        if (n <= kVariableEntries && field < 5) variableEntries_[n][field] = c.b;
        return r;
    }
    case 160:  // record-ready on, or back to live from record-ready
        StopRecordingLocked();
        state_ = state_ == HeadState::RecordReady ? HeadState::Live : HeadState::RecordReady;
        return r;
    case 161:  // start recording, or the trigger of the recording that runs
        RecordCommandLocked();
        return r;
    case 162:  // end recording, back to live; what was written stays
        StopRecordingLocked();
        state_ = HeadState::Live;
        return r;
    case 178:  // deliver a recorded frame; a = 1, b = 0x1000000 enters playback
        if (c.a == 1 && c.b == 0x1000000) {
            StopRecordingLocked();
            state_ = HeadState::Playback;
        }
        return r;
    case 183:
        // Deliver the live frame. Only the bare command (b = 0, the mode
        // change) switches live on; the live-frame reads (b with the send
        // bit) go on while the camera is armed or records and leave its
        // state alone.
        if (c.b == 0) {
            StopRecordingLocked();
            state_ = HeadState::Live;
        }
        return r;
    default:
        break;
    }
    for (auto [write, read] : kWriteToRead) {
        if (c.code == write) {
            values_[read] = {c.a, c.b};
            return r;
        }
    }
    if (c.code <= 111) {
        auto it = values_.find(c.code);
        if (it != values_.end()) {
            r.a = it->second.first;
            r.b = it->second.second;
        }
    }
    return r;
}

uint32_t CameraHead::PartitionCount() const {
    const auto it = values_.find(30);
    return it == values_.end() || it->second.second == 0 ? 1 : it->second.second;
}

bool CameraHead::IsVariableModeKind() const {
    const uint32_t k = identity_.rawKind;
    return k == 33 || k == 34 || k == 37 || k == 38;
}

uint32_t CameraHead::VariableEntry(uint32_t n, uint32_t field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return n >= 1 && n <= kVariableEntries && field < 5 ? variableEntries_[n][field] : 0;
}

void CameraHead::SetVariableEntry(uint32_t n, uint32_t field, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (n >= 1 && n <= kVariableEntries && field < 5) variableEntries_[n][field] = value;
}

void CameraHead::SetEventMarker(uint32_t n, uint32_t frameWord, uint32_t eventWord) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (n >= 1 && n <= kEventMarkers) eventMarkers_[n] = {frameWord, eventWord};
}

std::vector<HeadCommand> CameraHead::Log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

void CameraHead::ClearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.clear();
}

HeadState CameraHead::State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateRecordingLocked();
    return state_;
}

void CameraHead::SetState(HeadState state) {
    std::lock_guard<std::mutex> lock(mutex_);
    StopRecordingLocked();
    state_ = state;
}

RecordingRun CameraHead::Recording() const {
    std::lock_guard<std::mutex> lock(mutex_);
    UpdateRecordingLocked();
    return recording_;
}

void CameraHead::UpdateRecordingLocked() const {
    if (recording_.Running()) FollowRecordingLocked();
}

void CameraHead::FollowRecordingLocked() const {
    switch (recording_.Advance(Clock::Instance().NowUs())) {
    case RecordingPhase::kEndless:
        state_ = HeadState::EndlessRecording;
        break;
    case RecordingPhase::kRecording:
        state_ = HeadState::Recording;
        break;
    case RecordingPhase::kEnded:
    case RecordingPhase::kIdle:
        state_ = HeadState::Live;
        break;
    }
}

void CameraHead::StopRecordingLocked() {
    if (recording_.Running()) recording_.Stop(Clock::Instance().NowUs());
}

void CameraHead::RecordCommandLocked() {
    const uint64_t now = Clock::Instance().NowUs();
    if (recording_.Running()) {
        recording_.Trigger(now);
    } else {
        recording_.Start(PlanLocked(), now);
    }
    // A trigger may end the recording at once (End trigger).
    FollowRecordingLocked();
}

RecordingPlan CameraHead::PlanLocked() const {
    auto value = [this](uint16_t code) {
        const auto it = values_.find(code);
        return it == values_.end() ? std::pair<uint32_t, uint32_t>{0, 0} : it->second;
    };
    // Command 44 answers the frames of one partition; the camera's rate code
    // 30 is its 2000 frames a second.
    const uint32_t rate = value(22).first == 30 ? 2000 : value(22).first;
    const auto [mode, modeCount] = value(25);
    RecordingPlan plan = TriggerPlan(TriggerFrameAt::kStart, value(44).first, rate);
    const uint32_t n = plan.memoryFrames;
    // Frames of one random event (command 41; never set: the whole memory)
    // and events (bits 8-15 of the trigger word; 0: as many as the memory
    // holds).
    const uint32_t burst = value(41).first ? std::min(value(41).first, n) : n;
    const uint32_t events = (mode >> 8) & 0xFF;
    // Frames from the trigger frame to the end, as the manual modes carry
    // them in the second word.
    auto afterCount = [count = modeCount](uint32_t frames) { return std::clamp(count & 0xFFFFFF, 1u, frames) - 1; };
    switch (mode >> 24) {
    case 1:
        return TriggerPlan(TriggerFrameAt::kCentre, n, rate);
    case 2:
        return TriggerPlan(TriggerFrameAt::kEnd, n, rate);
    case 3:  // manual
        return TriggerPlan(TriggerFrameAt::kManual, n, rate, afterCount(n));
    case 4:  // random
    case 5:  // random reset
        plan.way = RecordingWay::kBursts;
        plan.burstFrames = burst;
        plan.events = events;
        break;
    case 6:  // random centre
        plan.way = RecordingWay::kEndlessBursts;
        plan.burstFrames = burst;
        plan.afterTrigger = burst - 1 - burst / 2;
        plan.events = events;
        break;
    case 7:  // random manual
        plan.way = RecordingWay::kEndlessBursts;
        plan.burstFrames = burst;
        plan.afterTrigger = afterCount(burst);
        plan.events = events;
        break;
    case 8:  // two-stage: a slow stretch outside the fast window (commands 45, 46)
        plan.slowDivisor = 1u << std::min(mode & 0xFu, 3u);
        plan.fastFrom = value(45).first;
        plan.fastTo = value(46).first;
        break;
    default:  // start
        break;
    }
    return plan;
}

std::pair<uint32_t, uint32_t> CameraHead::Value(uint16_t readCode) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(readCode);
    return it == values_.end() ? std::pair<uint32_t, uint32_t>{0, 0} : it->second;
}

void CameraHead::SetValue(uint16_t readCode, uint32_t a, uint32_t b) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[readCode] = {a, b};
}

uint32_t CameraHead::TakeLiveSeed() const {
    return identity_.movingLive ? liveFrames_.fetch_add(1) : 0;
}

uint32_t CameraHead::ChannelGain(uint32_t channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return (channel >= 1 && channel <= kChannels) ? channelGains_[channel - 1] : 0;
}

void CameraHead::SetChannelGain(uint32_t channel, uint32_t gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel >= 1 && channel <= kChannels) channelGains_[channel - 1] = gain;
}

uint32_t CameraHead::StartupValue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return startupValue_;
}

void CameraHead::SetMeasuredBalance(uint32_t balance) {
    std::lock_guard<std::mutex> lock(mutex_);
    measuredBalance_ = balance;
}

uint32_t CameraHead::PlaybackType() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return playbackType_;
}

void CameraHead::SetColorMatrixRow(uint32_t row, uint32_t a, uint32_t b) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (row < 3) colorMatrix_[row] = {a, b};
}

uint32_t CameraHead::AeValue(uint32_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return index < 4 ? aeValues_[index] : 0;
}

namespace {
uint16_t CalibrationDefault(uint32_t map) { return map == 1 ? 128 : 0; }
}  // namespace

void CameraHead::SetCalibrationValue(uint32_t map, uint32_t x, uint32_t y, uint16_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (map > 1 || x >= kCalibrationSide || y >= kCalibrationSide) return;
    auto& m = calibration_[map];
    if (m.empty()) m.assign(size_t{kCalibrationSide} * kCalibrationSide, CalibrationDefault(map));
    m[size_t{y} * kCalibrationSide + x] = value & 0x3FF;
}

std::vector<uint16_t> CameraHead::CalibrationMap(uint32_t map) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (map <= 1 && !calibration_[map].empty()) return calibration_[map];
    return std::vector<uint16_t>(size_t{kCalibrationSide} * kCalibrationSide, CalibrationDefault(map > 1 ? 0 : map));
}

}  // namespace kdx::sim
