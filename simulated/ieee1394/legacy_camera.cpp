/*
 * Simulates a legacy camera driven through registers alone, with a recording state machine behind
 * them. Control decodes a request and passes it to ReadLocked or WriteLocked, which act on a byte
 * map; frame memory, per-frame records and defect answers are worked out at the moment of reading.
 * No thread runs here: recording moves on when a bus access calls UpdateRecordingLocked, which
 * goes by the clock and brings the record register up to date. One mutex guards this state, and
 * methods ending in Locked expect it to be held.
 */
#include "simulated/ieee1394/legacy_camera.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/clock.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace kdx::sim {

namespace {

namespace req = ieee1394_request;
using namespace kdx::device_status;

constexpr uint32_t kReady = 0xF0F0070C;
constexpr uint32_t kFrameCount = 0xF0F00708;
constexpr uint32_t kLive = 0xF0F00710;
constexpr uint32_t kRecordReady = 0xF0F00714;
constexpr uint32_t kRecord = 0xF0F00718;
constexpr uint32_t kPlayback = 0xF0F0071C;
constexpr uint32_t kRecordRate = 0xF0F00724;
constexpr uint32_t kTriggerMode = 0xF0F00728;
constexpr uint32_t kCurrentFrame = 0xF0F0072C;
constexpr uint32_t kDefectCommit = 0xF0F00828;
constexpr uint32_t kDefectDialogue = 0xF0F0082C;
constexpr uint32_t kDefectWrite = 0xF0F00830;
constexpr uint32_t kDefectRead = 0xF0F00834;
constexpr uint32_t kResolution = 0xF100000C;
constexpr uint32_t kFrameMemory = 0xE0000000;
constexpr uint32_t kFrameMemoryEnd = 0xE0400000;
constexpr uint32_t kTrva = 0xE0400000;
constexpr uint32_t kIrig = 0xE040003C;
constexpr uint32_t kRecordsEnd = 0xE0400048;

uint32_t GetLe32(std::span<const uint8_t> in, size_t offset) {
    return uint32_t(in[offset]) | uint32_t(in[offset + 1]) << 8 | uint32_t(in[offset + 2]) << 16 |
           uint32_t(in[offset + 3]) << 24;
}

}  // namespace

LegacyIeee1394Camera::LegacyIeee1394Camera(const LegacyCameraConfig& c) : defects_(c.defects) {
    SetQuadlet(0xF0F00700, c.kind);
    SetQuadlet(0xF0F00704, c.model);
    SetQuadlet(0xF0F00708, c.frameCount);
    SetQuadlet(0xF0F00724, c.recordRate);
    SetQuadlet(0xF0F00770, c.firmware);
    SetByte(0xF0F00838, c.serial);
    SetQuadlet(kResolution, (c.width << 16) | (c.height & 0xFFFF));
    SetByte(0xF0F00710, 1);  // live
}

uint32_t LegacyIeee1394Camera::QuadletLocked(uint32_t address) const {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        auto it = space_.find(address + i);
        v = v << 8 | (it == space_.end() ? 0 : it->second);
    }
    return v;
}

void LegacyIeee1394Camera::ReadLocked(uint32_t address, uint8_t* out, uint32_t length) {
    // Comes first so that the record register read below already shows a recording that has run
    // out.
    UpdateRecordingLocked();
    const uint32_t frame = QuadletLocked(kCurrentFrame);
    if (address >= kFrameMemory && address < kFrameMemoryEnd) {
        // The lower bound of 1 keeps the pattern below from dividing by zero when no width is set.
        const uint32_t width = std::max<uint32_t>(1, QuadletLocked(kResolution) >> 16);
        // Pixels set for the current frame win, with zeros past their end. Otherwise a pattern is
        // made that shifts with the frame: with width 512 and frame 3, offset 1025 gives 1 + 2 + 3
        // = 6.
        auto own = frames_.find(frame);
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t at = address - kFrameMemory + i;
            if (own != frames_.end())
                out[i] = at < own->second.size() ? own->second[at] : 0;
            else
                out[i] = static_cast<uint8_t>(at % width + at / width + frame);
        }
        return;
    }
    if (address >= kTrva && address < kRecordsEnd) {
        for (uint32_t i = 0; i < length; ++i) {
            const uint32_t a = address + i;
            // Both parts follow the frame number: for frame 2, kTrva + 5 reads 7 and kIrig + 1
            // reads 2 + 128 + 1 = 131.
            out[i] = a < kIrig ? static_cast<uint8_t>(frame + (a - kTrva))
                               : static_cast<uint8_t>(frame + 0x80 + (a - kIrig));
        }
        return;
    }
    if (address == kResolution && zeroResolutionReads_ > 0) {
        --zeroResolutionReads_;
        std::fill_n(out, length, uint8_t{0});
        return;
    }
    if (address == kDefectRead && length == 4) {
        // The answer depends on the dialogue step: the count after 1, the entry under the cursor
        // after 2. The cursor is one-based; past the last entry, or in another step, 0 comes back.
        uint32_t v = 0;
        if (dialogue_ == 1)
            v = reportedDefects_ >= 0 ? static_cast<uint32_t>(reportedDefects_)
                                      : static_cast<uint32_t>(defects_.size());
        else if (dialogue_ == 2 && defectCursor_ > 0 && defectCursor_ <= defects_.size())
            v = defects_[defectCursor_ - 1];
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return;
    }
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t a = address + i;
        if (a == kReady) {
            out[i] = neverReady_ ? 0 : 1;
            continue;
        }
        auto it = space_.find(a);
        out[i] = it == space_.end() ? 0 : it->second;
    }
}

void LegacyIeee1394Camera::WriteLocked(uint32_t address, const uint8_t* data, uint32_t length) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < length && i < 4; ++i) value = value << 8 | data[i];
    writes_.push_back(BusWrite{address, value, length});
    // Settles the recording first, so that a start written after the old run ran out begins a new
    // one instead of triggering the old.
    UpdateRecordingLocked();
    for (uint32_t i = 0; i < length; ++i) space_[address + i] = data[i];
    if (address == kRecord && length > 0) {
        RecordWrittenLocked(data[0]);
    } else if ((address == kLive || address == kPlayback) && recording_.Running()) {
        recording_.Stop(Clock::Instance().NowUs());
        space_[kRecord] = 0;
    }
    if (address == kDefectDialogue) {
        dialogue_ = data[0];
        // Step 1 rewinds the list and each step 2 moves on by one: writing 1, 2, 2 and then
        // reading gives the second entry, defects_[1].
        if (dialogue_ == 1) defectCursor_ = 0;
        if (dialogue_ == 2) ++defectCursor_;
    } else if (address == kDefectWrite) {
        pendingDefects_.push_back(value);
    } else if (address == kDefectCommit && data[0] == 255) {
        // Entries wait in pendingDefects_ until this commit replaces the whole list; a commit with
        // none pending empties it. The reported count goes back to the true one.
        defects_ = pendingDefects_;
        pendingDefects_.clear();
        reportedDefects_ = -1;
    }
}

RecordingPlan LegacyIeee1394Camera::PlanLocked() const {
    const uint32_t frames = QuadletLocked(kFrameCount), rate = QuadletLocked(kRecordRate);
    const uint32_t mode = QuadletLocked(kTriggerMode);
    switch (mode >> 24) {
    case 1:
        return TriggerPlan(TriggerFrameAt::kCentre, frames, rate);
    case 2:
        return TriggerPlan(TriggerFrameAt::kEnd, frames, rate);
    case 3: {  // random: bursts of the frame count in the low bits
        RecordingPlan plan = TriggerPlan(TriggerFrameAt::kStart, frames, rate);
        plan.way = RecordingWay::kBursts;
        // Mode 0x03000010 asks for bursts of 16 frames. The clamp keeps a burst between one frame
        // and the whole memory.
        plan.burstFrames = std::clamp(mode & 0xFFFFFF, 1u, plan.memoryFrames);
        return plan;
    }
    default:
        return TriggerPlan(TriggerFrameAt::kStart, frames, rate);
    }
}

// Turns a value written to the record register into a start, trigger or stop. While a recording
// runs, 1 triggers it. Otherwise 2 starts at once, and another nonzero value starts only if the
// first byte of kRecordReady is 1; an unarmed start puts the register back to 0.
void LegacyIeee1394Camera::RecordWrittenLocked(uint8_t value) {
    const uint64_t now = Clock::Instance().NowUs();
    if (value == 0) {
        if (recording_.Running()) recording_.Stop(now);
        return;
    }
    if (recording_.Running()) {
        if (value == 1) recording_.Trigger(now);
    } else if (value == 2 || space_[kRecordReady] == 1) {
        RecordingPlan plan = PlanLocked();
        // Endless recording asked for: a ring until the trigger whatever the mode.
        if (value == 2 && plan.way != RecordingWay::kEndless) {
            plan.way = RecordingWay::kEndless;
            plan.afterTrigger = 0;
        }
        recording_.Start(plan, now);
        // Arming is good for one recording: kRecordReady has to be written again before the next
        // start with 1.
        space_[kRecordReady] = 0;
    } else {
        // Not armed: the camera does not record.
        space_[kRecord] = 0;
        return;
    }
    // The register follows the run (an end trigger ends it at once).
    UpdateRecordingLocked();
}

void LegacyIeee1394Camera::UpdateRecordingLocked() {
    // An idle camera leaves the record register alone. An ended run still has to pass, so that the
    // switch below can clear it away.
    if (!recording_.Running() && recording_.Phase() != RecordingPhase::kEnded) return;
    switch (recording_.Advance(Clock::Instance().NowUs())) {
    case RecordingPhase::kEndless:
        space_[kRecord] = 2;
        break;
    case RecordingPhase::kRecording:
        space_[kRecord] = 1;
        break;
    case RecordingPhase::kEnded:
        // Memory full: live again. The phase is left behind as idle.
        space_[kRecord] = 0;
        recording_.Stop(Clock::Instance().NowUs());
        break;
    case RecordingPhase::kIdle:
        break;
    }
}

uint32_t LegacyIeee1394Camera::Control(uint64_t, uint32_t code, std::span<const uint8_t> in, std::span<uint8_t> out,
                                       uint32_t& returned) {
    std::lock_guard<std::mutex> lock(mutex_);
    returned = 0;
    if (failNext_ > 0) {
        --failNext_;
        return kGenFailure;
    }
    // Block writes, speed and listen requests are not known to this camera and end in the default
    // branch.
    switch (code) {
        case req::kReadQuadlet:
            if (in.size() < 4 || out.size() < 4) return kInvalidParameter;
            ReadLocked(GetLe32(in, 0), out.data(), 4);
            returned = 4;
            return kSuccess;
        case req::kWriteQuadlet:
            if (in.size() < 8) return kInvalidParameter;
            WriteLocked(GetLe32(in, 0), in.data() + 4, 4);
            return kSuccess;
        case req::kReadBlock: {
            if (in.size() < 12) return kInvalidParameter;
            const uint32_t length = GetLe32(in, 8);
            if (length > out.size() || length > req::kMaxReadBlock) return kInvalidParameter;
            ++blockReads_;
            ReadLocked(GetLe32(in, 0), out.data(), length);
            returned = length;
            return kSuccess;
        }
        default:
            // No mailbox, no isochronous channel.
            return kInvalidParameter;
    }
}

// Does not advance the recording, so the record register shows its state as of the last bus
// access.
uint32_t LegacyIeee1394Camera::Quadlet(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return QuadletLocked(address);
}

uint8_t LegacyIeee1394Camera::Byte(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = space_.find(address);
    return it == space_.end() ? 0 : it->second;
}

// Works behind the bus: nothing is logged and no side effect runs, so a value put into the record
// register here starts no recording.
void LegacyIeee1394Camera::SetQuadlet(uint32_t address, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (uint32_t i = 0; i < 4; ++i) space_[address + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void LegacyIeee1394Camera::SetByte(uint32_t address, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    space_[address] = value;
}

std::vector<LegacyIeee1394Camera::BusWrite> LegacyIeee1394Camera::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void LegacyIeee1394Camera::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}

void LegacyIeee1394Camera::SetFramePixels(uint32_t frame, std::vector<uint8_t> pixels) {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_[frame] = std::move(pixels);
}

std::vector<uint32_t> LegacyIeee1394Camera::Defects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return defects_;
}

void LegacyIeee1394Camera::SetReportedDefectCount(uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changes only the count the dialogue reports, not the entries, and lasts until the next
    // commit.
    reportedDefects_ = count;
}

void LegacyIeee1394Camera::FailNextRequests(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    failNext_ = count;
}

void LegacyIeee1394Camera::SetZeroResolutionReads(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Used up by bus reads that start at kResolution, one per request. The frame pattern takes its
    // width from the stored register and is not affected.
    zeroResolutionReads_ = count;
}

void LegacyIeee1394Camera::SetNeverReady(bool never) {
    std::lock_guard<std::mutex> lock(mutex_);
    neverReady_ = never;
}

uint32_t LegacyIeee1394Camera::BlockReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blockReads_;
}

std::string RegisterLegacyIeee1394Camera(std::shared_ptr<LegacyIeee1394Camera> camera) {
    static std::atomic<uint32_t> next{1};
    // Numbers run separately from those of the other camera class. A refused path leads to the
    // next number, while a null camera ends the loop with an empty string.
    for (;;) {
        char path[128];
        std::snprintf(path, sizeof path, "\\\\?\\1394#talvern_legacy#%u#{6994ad05-93ef-11d0-a3cc-00a0c9223196}",
                      next.fetch_add(1));
        if (DeviceRegistry::Instance().Register(kIeee1394CameraClass, path, camera)) return path;
        if (!camera) return {};
    }
}

}  // namespace kdx::sim
