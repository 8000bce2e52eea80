/*
 * Plays a camera that answers a command record with a reply record and keeps its settings, capture
 * state and one prepared frame behind a single mutex. Execute logs a record and passes it to
 * Answer, whose switch changes a setting, reports a value, drives the capture or renders a frame
 * into frame_, which TakeFrame then hands over. No thread runs: a running capture is brought up to
 * date only when a status query or a trigger reads the process clock. Methods ending in Locked,
 * and also Answer, PrepareFrame and FramesAtSize, expect the mutex to be held.
 */
#include "simulated/pci_first/first_pci_camera.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"

namespace kdx::sim {

namespace {

uint32_t Param(const FirstRecord& r) {
    return uint32_t{r[1]} << 24 | uint32_t{r[2]} << 16 | uint32_t{r[3]} << 8 | r[4];
}

void Put32(FirstRecord& r, size_t at, uint32_t v) {
    r[at] = static_cast<uint8_t>(v >> 24);
    r[at + 1] = static_cast<uint8_t>(v >> 16);
    r[at + 2] = static_cast<uint8_t>(v >> 8);
    r[at + 3] = static_cast<uint8_t>(v);
}

// The hardware type a colour-sensor head reports.
constexpr uint32_t kColourSensorType = 5;

// Indexed by the parameter of command 174, whose range check repeats the row count 7.
constexpr uint32_t kResolutions[7][2] = {{512, 480}, {512, 240}, {256, 240}, {256, 120},
                                         {128, 120}, {128, 80},  {128, 34}};

}  // namespace

FirstPciCamera::FirstPciCamera(const FirstCameraIdentity& identity) : identity_(identity) {}

uint8_t FirstPciCamera::Sample(int32_t position, uint32_t x, uint32_t y, bool colour) {
    // Wraps to eight bits; position + 1 makes the live position -1 add nothing. At position 0, x =
    // 10, y = 2 the scene is 10 + 6 + 5 = 21, and on that blue site a colour sensor gives 21 * 16
    // / 19 = 17.
    const uint8_t scene = static_cast<uint8_t>(x + 3 * y + 5 * static_cast<uint32_t>(position + 1));
    if (!colour) return scene;
    // The site's balance gain in sixteenths: blue, green, red.
    const uint32_t gain = (y % 2 == 0) ? (x % 2 == 0 ? 19u : 18u) : (x % 2 == 0 ? 18u : 20u);
    return static_cast<uint8_t>(scene * 16u / gain);
}

// Scales the memory, counted in 512 x 480 frames, to the current size: 250 frames become 2000 at
// 256 x 120. The upper clamp keeps the last index within the three bytes command 136 has for it,
// the lower one keeps that index from wrapping below zero.
uint32_t FirstPciCamera::FramesAtSize() const {
    const uint64_t full = uint64_t{identity_.head.memoryFrames} * 512 * 480;
    const uint64_t frames = full / (uint64_t{width_} * height_);
    return static_cast<uint32_t>(std::clamp<uint64_t>(frames, 1, 0x1000000));
}

std::optional<FirstRecord> FirstPciCamera::Execute(const FirstRecord& command) {
    std::lock_guard lock(mutex_);
    log_.push_back(command);
    // The command takes effect before the drop is decided, so a camera that stays silent has still
    // changed its state.
    FirstRecord reply = Answer(command);
    if (dropReplies_ > 0) {
        --dropReplies_;
        return std::nullopt;
    }
    return reply;
}

FirstRecord FirstPciCamera::Answer(const FirstRecord& c) {
    FirstRecord r{};
    // Replies echo the code here, except that 193 overwrites it with its result; an unknown code
    // gets the echo and zeros.
    r[0] = c[0];
    const uint32_t p = Param(c);
    switch (c[0]) {
    case 128:
        r[4] = static_cast<uint8_t>(identity_.hardwareType);
        r[8] = static_cast<uint8_t>(identity_.generation);
        r[12] = static_cast<uint8_t>(identity_.rateClass);
        break;
    case 129:
        r[4] = static_cast<uint8_t>(identity_.deviceVersion);
        break;
    case 136: {
        Put32(r, 1, identity_.memoryInfo);
        // The last index is sent, not the count: 2000 frames give 1999, bytes 0x00, 0x07, 0xCF.
        const uint32_t last = FramesAtSize() - 1;
        r[6] = static_cast<uint8_t>(last >> 16);
        r[7] = static_cast<uint8_t>(last >> 8);
        r[8] = static_cast<uint8_t>(last);
        break;
    }
    case 137:
        r[8] = identity_.syncCapable ? 0 : 1;
        break;
    case 165: shutter_ = p; break;
    case 166: rate_ = p; break;
    case 169: sync_ = p; break;
    case 170:
        gainMode_ = c[2];
        gain_ = c[4];
        break;
    case 171: trigger_ = c[4]; break;
    case 172: afterFrames_ = p; break;
    case 173: gamma_ = c[2]; break;
    case 174:
        if (p < 7) {
            width_ = kResolutions[p][0];
            height_ = kResolutions[p][1];
        } else {
            displaySize_ = p;
        }
        break;
    case 176:
        StartCaptureLocked();
        break;
    case 177:
        TriggerLocked();
        break;
    case 178:
        recording_.Stop(Clock::Instance().NowUs());
        // A stop with no capture leaves the state idle; an armed or recording capture ends as
        // done.
        capture_ = capture_ == Capture::Idle ? Capture::Idle : Capture::Done;
        break;
    case 179:
        Put32(r, 1, triggerPosition_);
        Put32(r, 5, areaStart_);
        Put32(r, 9, areaEnd_);
        break;
    case 184:
        PrepareFrame(static_cast<int32_t>(p));
        break;
    case 188: {
        // Without this update a recording whose time is over would still be reported as busy.
        UpdateCaptureLocked();
        const bool busy = capture_ == Capture::Armed || capture_ == Capture::Recording;
        Put32(r, 1, busy ? 1 : 0);
        // Started: writing towards the end (past the trigger of a ring).
        r[8] = capture_ == Capture::Recording && recording_.Phase() == RecordingPhase::kRecording ? 1 : 0;
        break;
    }
    case 190:
        // A moving live picture: each live frame as if one position further
        // back than the one before.
        PrepareFrame(identity_.head.movingLive ? -1 - static_cast<int32_t>(liveFrames_++ % 0x1000000) : -1);
        break;
    case 192: triggerTest_ = 1; break;
    case 193: r[0] = triggerTest_; break;
    case 194: triggerTest_ = 0; break;
    default:
        break;
    }
    return r;
}

void FirstPciCamera::PrepareFrame(int32_t position) {
    const bool packed = identity_.hardwareType == 100;
    // Packed rows round up to whole words: 512 samples need 171 words, or 684 bytes.
    const uint32_t rowBytes = packed ? 4 * ((width_ + 2) / 3) : width_;
    // Packed samples are OR-ed into their words, so the buffer has to start as zeros.
    frame_.assign(size_t{rowBytes} * height_, 0);
    for (uint32_t y = 0; y < height_; ++y) {
        uint8_t* row = frame_.data() + size_t{y} * rowBytes;
        for (uint32_t x = 0; x < width_; ++x) {
            const uint8_t s = flat_ ? *flat_ : Sample(position, x, y, identity_.hardwareType == kColourSensorType);
            if (!packed) {
                row[x] = s;
                continue;
            }
            // Three samples a little-endian word, at bits 0, 10 and 20.
            const uint32_t bit = 10 * (x % 3);
            uint8_t* word = row + 4 * (x / 3);
            uint32_t w = uint32_t{word[0]} | uint32_t{word[1]} << 8 | uint32_t{word[2]} << 16 | uint32_t{word[3]} << 24;
            // The eight-bit sample goes in unscaled, so the top two of its ten bits stay zero.
            // Sample x = 4 lands in word 1 at bit 10.
            w |= uint32_t{s} << bit;
            for (int i = 0; i < 4; ++i) word[i] = static_cast<uint8_t>(w >> (8 * i));
        }
    }
}

std::vector<uint8_t> FirstPciCamera::TakeFrame() {
    std::lock_guard lock(mutex_);
    // Leaves frame_ empty, so a prepared frame can be taken only once.
    return std::exchange(frame_, {});
}

void FirstPciCamera::SetFlatLevel(std::optional<uint8_t> level) {
    std::lock_guard lock(mutex_);
    flat_ = level;
}
void FirstPciCamera::DropReplies(int count) {
    std::lock_guard lock(mutex_);
    dropReplies_ = count;
}
void FirstPciCamera::Trigger() {
    std::lock_guard lock(mutex_);
    // Ignored while idle or done, whereas command 177 calls TriggerLocked directly and starts a
    // recording from those states too.
    if (capture_ == Capture::Armed || capture_ == Capture::Recording) TriggerLocked();
}

// Uses the settings at the moment of the call. An armed capture asks again at its trigger, so
// settings changed after arming still count; a ring keeps the plan it was started with.
RecordingPlan FirstPciCamera::PlanLocked() const {
    switch (trigger_) {
    case 1:
        return TriggerPlan(TriggerFrameAt::kCentre, FramesAtSize(), rate_);
    case 2:
        return TriggerPlan(TriggerFrameAt::kEnd, FramesAtSize(), rate_);
    case 6:  // manual: the after-frame count of command 172
        return TriggerPlan(TriggerFrameAt::kManual, FramesAtSize(), rate_, afterFrames_);
    default:  // from the trigger to the end of memory
        return TriggerPlan(TriggerFrameAt::kStart, FramesAtSize(), rate_);
    }
}

void FirstPciCamera::StartCaptureLocked() {
    const RecordingPlan plan = PlanLocked();
    if (plan.way == RecordingWay::kEndless) {
        // The ring runs from the start of the capture until the trigger.
        recording_.Start(plan, Clock::Instance().NowUs());
        capture_ = Capture::Recording;
    } else {
        // Ends any earlier run; the new one starts only with the trigger.
        recording_.Stop(Clock::Instance().NowUs());
        capture_ = Capture::Armed;
    }
}

void FirstPciCamera::TriggerLocked() {
    const uint64_t now = Clock::Instance().NowUs();
    if (capture_ == Capture::Recording && recording_.Running()) {
        recording_.Trigger(now);
    } else if (capture_ != Capture::Recording) {
        recording_.Start(PlanLocked(), now);
        capture_ = Capture::Recording;
    }
    UpdateCaptureLocked();
}

// Moves only from Recording to Done, and leaves a ring that still waits for its trigger alone.
void FirstPciCamera::UpdateCaptureLocked() {
    if (capture_ != Capture::Recording) return;
    if (recording_.Advance(Clock::Instance().NowUs()) != RecordingPhase::kEndless &&
        recording_.Phase() != RecordingPhase::kRecording)
        capture_ = Capture::Done;
}
void FirstPciCamera::SetCaptureArea(uint32_t triggerPosition, uint32_t start, uint32_t end) {
    std::lock_guard lock(mutex_);
    triggerPosition_ = triggerPosition;
    areaStart_ = start;
    areaEnd_ = end;
}
std::vector<FirstRecord> FirstPciCamera::Log() const {
    std::lock_guard lock(mutex_);
    return log_;
}
void FirstPciCamera::ClearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}
uint32_t FirstPciCamera::Width() const {
    std::lock_guard lock(mutex_);
    return width_;
}
uint32_t FirstPciCamera::Height() const {
    std::lock_guard lock(mutex_);
    return height_;
}
uint32_t FirstPciCamera::FrameRate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}
uint32_t FirstPciCamera::ShutterCode() const {
    std::lock_guard lock(mutex_);
    return shutter_;
}
uint32_t FirstPciCamera::Gain() const {
    std::lock_guard lock(mutex_);
    return gain_;
}

}  // namespace kdx::sim
