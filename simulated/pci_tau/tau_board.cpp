/*
 * Models the capture board as two register windows over one state guarded by a mutex. Bridge
 * writes drive the EEPROM lines or start DMA; board writes start, trigger and stop recordings or
 * pack a frame into readOut_, which the next DMA chain carries out. No thread runs here: frames
 * are counted only when a register access, trigger or test call reaches AdvanceLocked. Recordings
 * are kept as counts, not pixels, so a read-out works out the frame's sequence number and computes
 * the pixels afresh. Methods ending in Locked expect the mutex to be held.
 */
#include "simulated/pci_tau/tau_board.h"

#include "simulated/board_bus/chain_dma.h"

#include <algorithm>
#include <cstring>

#include "drivers/pci_rho/qxb_registers.h"
#include "platform/clock.h"

namespace kdx::sim {

namespace {

// Board registers of the board logic (byte offsets).
constexpr uint32_t kCommand = 0;
constexpr uint32_t kStatus = 4;
constexpr uint32_t kCameraControl = 8;
constexpr uint32_t kFrameSize = 12;
constexpr uint32_t kSoftwareTrigger = 20;
constexpr uint32_t kReset = 24;
constexpr uint32_t kAddress = 32;
constexpr uint32_t kTrigger = 36;
constexpr uint32_t kWindowStart = 40;
constexpr uint32_t kWindowEnd = 44;

constexpr uint32_t kReadLive = 8;
constexpr uint32_t kReadRecorded = 32;
constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr uint32_t kWrapBit = 0x80000000u;
constexpr uint8_t kUnusedByte = 0xEE;

uint64_t NowUs() { return Clock::Instance().NowUs(); }

bool IsRandom(uint32_t code) { return (code & 0xF) == 3; }

// Frames of one random event by the trigger code's high nibble.
uint32_t RandomEventFrames(uint32_t code) {
    static constexpr uint32_t kFrames[8] = {1, 2, 3, 4, 16, 64, 128, 256};
    // Bits 4-6 pick the entry and bit 7 is ignored: code 0x53 gives index 5, so 64 frames.
    return kFrames[(code >> 4) & 7];
}

}  // namespace

TauBoard::TauBoard(const TauBoardConfig& config)
    : config_(config),
      bridge_(std::make_shared<WindowSpace>(&TauBoard::ReadBridge, &TauBoard::WriteBridge)),
      board_(std::make_shared<WindowSpace>(&TauBoard::ReadBoard, &TauBoard::WriteBoard)),
      line_(kernel::HardwareBus::Instance().AllocateInterruptLine()) {
    // The EEPROM is addressed in words here: word 80 is byte address 160.
    for (uint32_t i = 0; i < config_.identity.size(); ++i) eeprom_.SetWord(80 + i, config_.identity[i]);
}

// Line() shares ownership, so the interrupt line can outlive the board and must not be left
// raised.
TauBoard::~TauBoard() { line_->Set(false); }

std::shared_ptr<kernel::RegisterSpace> TauBoard::BridgeWindow() {
    // Set here because weak_from_this() is still empty in the constructor. The weak link avoids an
    // ownership cycle, and it needs the board to be held by a shared_ptr.
    bridge_->board = weak_from_this();
    return bridge_;
}

std::shared_ptr<kernel::RegisterSpace> TauBoard::BoardWindow() {
    board_->board = weak_from_this();
    return board_;
}

void TauBoard::BusTimePasses() const {
    auto& clock = Clock::Instance();
    // With a virtual clock, a driver polling a register would otherwise wait forever. At 10 us a
    // read, the 200 us read-out delay is over at the 20th poll if nothing else moves the clock.
    if (clock.IsVirtual()) clock.AdvanceUs(tau_layout::kPollStepUs);
}

// --- bridge ---

uint32_t TauBoard::ReadBridge(uint32_t offset) {
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    uint32_t v = bridgeRegs_.count(offset) ? bridgeRegs_[offset] : 0;
    if (offset == qxb::bridge::kControl) {
        // These input bits show the state of the lines, not what was last written, so the stored
        // copies are masked out.
        v &= ~(qxb::bridge::kEepromDataOut | qxb::bridge::kGeneralInput);
        if (eeprom_.DataOut()) v |= qxb::bridge::kEepromDataOut;
    } else if (offset == qxb::bridge::kDmaCommand) {
        v &= ~qxb::bridge::kDmaDone;
        if (dmaDone_) v |= qxb::bridge::kDmaDone;
    }
    return v;
}

bool TauBoard::ConfiguringLocked() const {
    const auto it = bridgeRegs_.find(qxb::bridge::kControl);
    const uint32_t control = it == bridgeRegs_.end() ? 0 : it->second;
    // All the select bits must be set and the output bits clear for register 0 writes to count as
    // configuration data.
    return (control & qxb::bridge::kGeneralSelect) == qxb::bridge::kGeneralSelect &&
           !(control & qxb::bridge::kGeneralOutput);
}

void TauBoard::WriteBridge(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    writes_.push_back({Window::Bridge, offset, value});
    if (offset == qxb::bridge::kControl) {
        bridgeRegs_[offset] = value;
        eeprom_.Drive(value & qxb::bridge::kEepromSelect, value & qxb::bridge::kEepromClock,
                      value & qxb::bridge::kEepromDataIn);
        return;
    }
    if (offset == qxb::bridge::kDmaCommand) {
        // Done is never stored; ReadBridge adds it from dmaDone_.
        bridgeRegs_[offset] = value & ~qxb::bridge::kDmaDone;
        if ((value & qxb::bridge::kDmaEnable) && (value & qxb::bridge::kDmaStart)) RunDmaLocked();
        return;
    }
    bridgeRegs_[offset] = value;
}

void TauBoard::RunDmaLocked() {
    dmaDone_ = false;
    if (stallDma_) return;  // a stalled transfer moves nothing and never ends
    // The low four bits of the descriptor register are not part of the address. The whole chain
    // runs inside the register write, so the next read already sees done. A chain that does not
    // complete also ends with done set but is not counted.
    if (RunChainDma(bridgeRegs_[qxb::bridge::kDmaDescriptor] & ~0xFu, readOut_, qxb::kMaxDescriptors,
                    qxb::kEndOfChain).completed)
        ++dmaTransfers_;
    dmaDone_ = true;
}

// --- board logic ---

uint32_t TauBoard::FramePeriodUsLocked() const {
    const auto it = boardRegs_.find(kCameraControl);
    const uint32_t code = it == boardRegs_.end() ? 0 : it->second & 0xFF;
    switch (code) {
    case 0x12: return 16667;
    case 0x11: return 8000;
    case 0x10: return 4000;
    case 0x01: return 1000;
    case 0x02: return 500;
    case 0x03: return 250;
    case 0x04: return 125;
    // 62.5 us rounded up, so this rate runs at about 15873 frames/s.
    case 0x05: return 63;
    default: return 2000;  // 500 frames/s
    }
}

uint32_t TauBoard::StatusLocked() {
    // Polling the status is what moves a recording on, so this has to come before the phase is
    // looked at.
    AdvanceLocked();
    const Phase p = recording_.phase;
    uint32_t status = 0;
    if (recording_.setUp) status |= 1u << 0;
    if (p == Phase::PreTrigger || p == Phase::Recording) status |= 1u << 1;
    if (p == Phase::Recording) status |= 1u << 2;
    if (stopped_) status |= 1u << 6;
    // Only the time is simulated: the frame was already packed when the read-out command was
    // written.
    if (stallReadOut_ || NowUs() < readDoneAtUs_) status |= kReadBusyBit;
    // Also set while armed or waiting between events, when no frames are being written.
    if (IsRandom(recording_.code) && p != Phase::Idle && p != Phase::Done) status |= 1u << 10;
    return status;
}

uint32_t TauBoard::ReadBoard(uint32_t offset) {
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    switch (offset) {
    case kCommand: return config_.RegisterZero();
    case kStatus: return StatusLocked();
    // Catches up first, since a recording whose last frame is now due gets its end address only in
    // FinishLocked.
    case kAddress: AdvanceLocked(); return endAddress_;
    case kTrigger: AdvanceLocked(); return triggerAddress_;
    default: return boardRegs_.count(offset) ? boardRegs_[offset] : 0;
    }
}

void TauBoard::WriteBoard(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    // The driver clocks the FPGA configuration through register 0; those
    // writes are not commands.
    if (offset == kCommand && ConfiguringLocked()) return;
    writes_.push_back({Window::Board, offset, value});
    if (offset == kCommand) {
        CommandLocked(value);
        return;
    }
    if (offset == kAddress) {
        // Kept apart from boardRegs_, because reading this offset gives the end address instead.
        readAddress_ = value;
        return;
    }
    boardRegs_[offset] = value;
    if (offset == kSoftwareTrigger) {
        TriggerLocked();
    } else if (offset == kReset) {
        // The registers and finished_ survive a reset, so recordings that had ended can still be
        // read out.
        recording_ = Recording();
        stopped_ = false;
        readDoneAtUs_ = 0;
    } else if (offset == kStatus && (value == kReadLive || value == kReadRecorded)) {
        const bool live = value == kReadLive;
        // Packed at once, so later changes of the frame size or read address do not touch this
        // frame. The wrap bit is masked off so that an end address can be written back as the read
        // address.
        PackFrameLocked(live && config_.movingLive ? liveFrames_++ : 0, !live, readAddress_ & ~kWrapBit, readOut_);
        readDoneAtUs_ = NowUs() + tau_layout::kReadOutDelayUs;
    }
}

void TauBoard::CommandLocked(uint32_t command) {
    // Counts the frames due up to now before the command can stop the recording.
    AdvanceLocked();
    const bool running = recording_.phase != Phase::Idle && recording_.phase != Phase::Done;
    switch (command) {
    case 1:
        StartRecordingLocked();
        stopped_ = false;
        break;
    case 0:
    case 4:
    case 5:
    case 6:
        if (running) FinishLocked();
        if (command != 5) recording_.setUp = false;
        // Command 6 sets the flag, 0 clears it, and 4 and 5 leave it as it was.
        stopped_ = command == 6 || (command != 0 && stopped_);
        break;
    default: break;
    }
}

void TauBoard::StartRecordingLocked() {
    Recording r;
    const uint32_t size = boardRegs_[kFrameSize];
    // The clamps keep the stride at 1 or more even when no size was written, because later code
    // divides by it.
    const uint32_t width = std::clamp<uint32_t>(size & 0xFFFF, 10, tau_layout::kSensorWidth);
    const uint32_t height = std::clamp<uint32_t>(size >> 16, 1, tau_layout::kSensorHeight);
    r.code = (boardRegs_[kCameraControl] >> 16) & 0xFF;
    r.start = boardRegs_[kWindowStart];
    const uint32_t end = std::max(boardRegs_[kWindowEnd], r.start);
    r.stride = std::max<uint32_t>(width * height / 10, 1);
    // The window end is inclusive. Full frames of 1280 x 1024 take 131072 units, so a window from
    // 0 to 1048575 holds 8 frames.
    r.ring = std::max<uint32_t>((end - r.start + 1) / r.stride, 1);
    r.setUp = true;
    r.lastUs = NowUs();
    r.frameUs = FramePeriodUsLocked();
    // Trigger code 0 and the random codes write nothing until a trigger. The others fill the ring
    // from the start and go round until one comes.
    r.phase = (r.code == 0 || IsRandom(r.code)) ? Phase::Armed : Phase::PreTrigger;
    recording_ = r;
    endAddress_ = 0;
}

void TauBoard::TriggerLocked() {
    // Frames due before this moment must be counted under the old phase. A trigger that finds the
    // board idle, done or already recording after a trigger changes nothing more.
    AdvanceLocked();
    Recording& r = recording_;
    if (r.phase == Phase::Armed || r.phase == Phase::RandomWait) {
        r.phase = Phase::Recording;
        r.lastUs = NowUs();
        // Later random events add frames behind the first, but the trigger address stays that of
        // the first event.
        if (!r.triggered) {
            r.triggered = true;
            r.triggerFrame = r.written;
            triggerAddress_ = r.start;
        }
        // A random event is cut to the room left, as random recordings do not go round: 256 frames
        // asked with 100 slots free gives 100.
        r.remaining = IsRandom(r.code) ? std::min<uint64_t>(RandomEventFrames(r.code), r.ring - r.written)
                                       : r.ring;
    } else if (r.phase == Phase::PreTrigger) {
        r.triggered = true;
        r.triggerFrame = r.written;
        const uint32_t slot = static_cast<uint32_t>(r.written % r.ring);
        if (r.code == 2) {
            // End trigger: the trigger frame is the last one.
            r.remaining = 1;
            triggerAddress_ = r.start + slot * r.stride + r.stride - 1;
        } else {
            // Register 36 holds the last unit after the trigger, counted from 0: 524287 with a
            // stride of 131072 gives 4 frames, the trigger frame included.
            const uint32_t after = boardRegs_[kTrigger] + 1;
            r.remaining = std::max<uint32_t>(after / r.stride, 1);
            triggerAddress_ = r.start + slot * r.stride;
        }
        r.phase = Phase::Recording;
    }
}

void TauBoard::AdvanceLocked() {
    Recording& r = recording_;
    const uint64_t now = NowUs();
    if (r.phase != Phase::PreTrigger && r.phase != Phase::Recording) {
        // Moves the reference time along while nothing is written, so that waiting time does not
        // turn into frames once a trigger comes.
        r.lastUs = now;
        pendingFrames_ = 0;
        return;
    }
    uint64_t frames = 0;
    if (manualFrames_) {
        frames = pendingFrames_;
        pendingFrames_ = 0;
    } else {
        frames = (now - r.lastUs) / r.frameUs;
        // Advances by whole periods only, to keep the remainder: after 5300 us at 2000 us a frame,
        // 2 frames are counted and 1300 us carry over.
        r.lastUs += frames * r.frameUs;
    }
    if (r.phase == Phase::PreTrigger) {
        // Not limited to the ring: written keeps the total, and slots are taken modulo the ring
        // size.
        r.written += frames;
        return;
    }
    // Frames beyond the end of the recording or event are dropped.
    const uint64_t n = std::min(frames, r.remaining);
    r.written += n;
    r.remaining -= n;
    if (r.remaining != 0) return;
    if (IsRandom(r.code) && r.written < r.ring)
        r.phase = Phase::RandomWait;
    else
        FinishLocked();
}

void TauBoard::FinishLocked() {
    Recording& r = recording_;
    r.phase = Phase::Done;
    if (r.written == 0) {
        endAddress_ = 0;
    } else {
        // With a ring of 8, a stride of 131072 and start 0, 10 written frames end in slot 1, at
        // 262143 with the wrap bit set. Exactly 8 frames fill the ring without setting it.
        const uint32_t slot = static_cast<uint32_t>((r.written - 1) % r.ring);
        endAddress_ = (r.start + slot * r.stride + r.stride - 1) | (r.written > r.ring ? kWrapBit : 0u);
    }
    // A new recording with the same window start replaces the old entry, while those at other
    // starts stay readable.
    finished_[r.start] = r;
}

uint32_t TauBoard::SequenceAtLocked(const Recording& r, uint32_t address) const {
    if (address < r.start) return 0;
    const uint64_t slot = (address - r.start) / r.stride;
    // The second test also keeps the subtraction below from going under zero.
    if (slot >= r.ring || slot >= r.written) return 0;
    // Gives the newest frame in the slot, counted from 1. With a ring of 8 and 10 written, slot 1
    // holds frame 10 and slot 2 still holds frame 3.
    return static_cast<uint32_t>(slot + r.ring * ((r.written - 1 - slot) / r.ring) + 1);
}

uint8_t TauBoard::PixelLocked(uint32_t x, uint32_t y, uint32_t sequence) const {
    const auto it = sensorOverrides_.find(uint64_t{y} << 32 | x);
    // An override is returned as it is, without the colour mosaic.
    if (it != sensorOverrides_.end()) return it->second;
    return config_.Colour() ? TauColourSensorPixel(x, y, sequence) : TauSensorPixel(x, y, sequence);
}

void TauBoard::PackFrameLocked(uint32_t sequence, bool recorded, uint32_t address, std::vector<uint8_t>& out) const {
    const auto it = boardRegs_.find(kFrameSize);
    const uint32_t size = it == boardRegs_.end() ? 0 : it->second;
    uint32_t width = size & 0xFFFF, height = size >> 16;
    if (width == 0 || height == 0 || width > tau_layout::kSensorWidth || height > tau_layout::kSensorHeight) {
        width = tau_layout::kSensorWidth;
        height = tau_layout::kSensorHeight;
    }
    if (recorded) {
        sequence = 0;
        // upper_bound finds the first window starting above the address, so the entry before it is
        // the one that can hold the address.
        const auto holder = finished_.upper_bound(address);
        if (holder != finished_.begin()) sequence = SequenceAtLocked(std::prev(holder)->second, address);
    }
    // Rounded up to whole groups: 1280 pixels make 128 groups, or 1536 bytes a line.
    const uint32_t groups = (width + 9) / 10;
    const size_t line = size_t{groups} * 12;
    out.assign(line * height, 0);
    const uint32_t x0 = (tau_layout::kSensorWidth - width) / 2, y0 = (tau_layout::kSensorHeight - height) / 2;
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t g = 0; g < groups; ++g) {
            uint8_t* group = out.data() + r * line + g * 12;
            for (uint32_t j = 0; j < 10; ++j) {
                const uint32_t x = g * 10 + j;
                // Padding pixels, and all pixels of an address that holds no recorded frame, stay
                // 0; the unused bytes are still filled in.
                if (x < width && (!recorded || sequence != 0)) group[j] = PixelLocked(x0 + x, y0 + r, sequence);
            }
            group[10] = group[11] = kUnusedByte;
        }
}

std::vector<uint8_t> TauBoard::PackedFrame(uint32_t sequence) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out;
    PackFrameLocked(sequence, false, 0, out);
    return out;
}

void TauBoard::SetSensorPixel(uint32_t x, uint32_t y, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    sensorOverrides_[uint64_t{y} << 32 | x] = value;
}

void TauBoard::ExternalTrigger() {
    std::lock_guard<std::mutex> lock(mutex_);
    TriggerLocked();
}

void TauBoard::UseManualFrameClock(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    manualFrames_ = on;
    // Frames left over from before the switch must not count after it.
    pendingFrames_ = 0;
}

void TauBoard::RunFrames(uint32_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingFrames_ += frames;
    // Takes effect before returning, so a recording can finish inside this call. With no recording
    // being written, the frames are dropped.
    AdvanceLocked();
}

void TauBoard::StallReadOut(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallReadOut_ = on;
}
void TauBoard::StallDma(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallDma_ = on;
}
void TauBoard::EepromNeverReady(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    eeprom_.NeverReady(on);
}
void TauBoard::Pull() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing clears this again; a pulled board stays dead.
    pulled_ = true;
}

std::vector<TauBoard::RegisterWrite> TauBoard::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}
void TauBoard::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}
// Gives the stored value, not what a bus read would return. Offsets 0 and 32 are never stored, so
// they give 0 here; Writes() shows them.
uint32_t TauBoard::BoardRegister(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = boardRegs_.find(offset);
    return it == boardRegs_.end() ? 0 : it->second;
}
uint32_t TauBoard::BridgeRegister(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = bridgeRegs_.find(offset);
    return it == bridgeRegs_.end() ? 0 : it->second;
}
uint32_t TauBoard::DmaTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaTransfers_;
}
// Sees only recordings that have ended. The address is used as given, so the wrap bit has to be
// taken off first.
uint32_t TauBoard::RecordedSequence(uint32_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto holder = finished_.upper_bound(address);
    return holder == finished_.begin() ? 0 : SequenceAtLocked(std::prev(holder)->second, address);
}

}  // namespace kdx::sim
