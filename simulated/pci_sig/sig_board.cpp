/*
 * Models a recording camera board as two register windows that share one state under one mutex.
 * Board window writes set registers, arm and trigger recordings and prepare a frame in readOut_; a
 * bridge write that starts DMA then sends that frame along a descriptor chain. Nothing runs in the
 * background: recording progress and delays are worked out from the clock when the board is
 * accessed. A driver therefore writes geometry and recording registers before the arm command, and
 * starts a memory read before the DMA. Methods ending in Locked need the mutex held.
 */
#include "simulated/pci_sig/sig_board.h"

#include <algorithm>
#include <cstring>

#include "drivers/pci_rho/qxb_registers.h"
#include "platform/clock.h"
#include "simulated/board_bus/chain_dma.h"
#include "simulated/camera_head/frame_memory.h"

namespace kdx::sim {

namespace {

constexpr uint32_t kReadOutBytes = 0x280000;  // the largest frame a module reads
constexpr uint32_t kStartMemoryRead = 32;
// Bit 31 lies above the block field of a frame address (bits 26 to 30), so it can be added to an
// end address.
constexpr uint32_t kWrappedBit = 1u << 31;
constexpr uint64_t kMeasureUs = 50000;

uint64_t NowUs() { return Clock::Instance().NowUs(); }

}  // namespace

// --- memory layout ---

namespace {
// A frame is q line pairs of 5 * p columns each, and a memory row holds a of them. For 1024 x 1024
// with dimm 1: p = 32, q = 512, 8192 rows of 2048 columns, a = 2048 / 160 = 12. The lower limits
// of 1 keep the later divisions defined for tiny pictures.
struct Shape {
    uint32_t p, q, rows, columns, a;
};
Shape ShapeOf(const SigMemoryGeometry& g) {
    Shape s{};
    s.p = std::max<uint32_t>(g.width / 32, 1);
    s.q = std::max<uint32_t>(g.height / 2, 1);
    s.rows = g.dimm == 4 ? 16384 : 8192;
    s.columns = (g.dimm == 3 || g.dimm == 4) ? 4096 : 2048;
    s.a = std::max<uint32_t>(s.columns / (5 * s.p), 1);
    return s;
}
}  // namespace

// One frame takes q / a rows, so at 1024 x 1024 with dimm 1 a block holds 8192 / (512 / 12) = 192
// frames.
uint32_t SigMemoryGeometry::FramesPerBlock() const {
    const Shape s = ShapeOf(*this);
    return std::max<uint32_t>(static_cast<uint32_t>(s.rows / (static_cast<double>(s.q) / s.a)), 1);
}

// Frames follow each other pair by pair, so one may start in the middle of a row. Frame 1 at 1024
// x 1024, dimm 1: row 512 / 12 = 42, column 160 * (512 - 504) = 1280, address 0x2A500.
uint32_t SigMemoryGeometry::FrameAddress(uint32_t frame) const {
    const Shape s = ShapeOf(*this);
    const uint32_t perBlock = FramesPerBlock();
    const uint32_t block = frame / perBlock;
    const uint32_t g = frame % perBlock;
    const uint32_t row = g * s.q / s.a;
    const uint32_t column = 5 * s.p * (g * s.q - s.a * row);
    return (block & 31) << 26 | (row & 0x3FFF) << 12 | (column & 0xFFF);
}

// Undoes FrameAddress, and turns an EndAddress back into its frame count, because column + 1
// completes the inclusive end. In the 1024 x 1024 example both 0x2A500, the start of frame 1, and
// 0x2A4FF, the end of one frame, give 1. Bit 31 is ignored.
uint32_t SigMemoryGeometry::FrameAt(uint32_t address) const {
    const Shape s = ShapeOf(*this);
    const uint32_t block = (address >> 26) & 31;
    const uint32_t row = (address >> 12) & 0x3FFF;
    const uint32_t column = address & 0xFFF;
    return (s.p * row * s.a + (column + 1) / 5) / (s.p * s.q) + block * FramesPerBlock();
}

// Gives the last column that `frames` frames occupy, inclusive; a count of 0 is treated as 1.
uint32_t SigMemoryGeometry::EndAddress(uint32_t frames) const {
    const Shape s = ShapeOf(*this);
    const uint32_t perBlock = FramesPerBlock();
    const uint32_t n = std::max<uint32_t>(frames, 1);
    const uint32_t block = (n - 1) / perBlock;
    const uint32_t d = (n - 1) % perBlock + 1;
    // The 0.001 keeps a frame that exactly fills its last row in that row. Three frames of 1024 x
    // 1024 take 1536 / 12 = 128 rows and end in row 127, column 160 * 12 - 1 = 1919; otherwise the
    // row would be 128 and the column would wrap below zero.
    const uint32_t row = static_cast<uint32_t>(static_cast<double>(d) * s.q / s.a - 0.001);
    const uint32_t column = 5 * s.p * (d * s.q - row * s.a) - 1;
    return (block & 31) << 26 | (row & 0x3FFF) << 12 | (column & 0xFFF);
}

// --- the board ---

SigBoard::SigBoard(const SigBoardConfig& config)
    : config_(config),
      bridge_(std::make_shared<WindowSpace>(&SigBoard::ReadBridge, &SigBoard::WriteBridge)),
      board_(std::make_shared<WindowSpace>(&SigBoard::ReadBoard, &SigBoard::WriteBoard)),
      line_(kernel::HardwareBus::Instance().AllocateInterruptLine()) {
    for (uint32_t i = 0; i < config_.identity.size(); ++i) eeprom_.SetWord(80 + i, config_.identity[i]);
}

SigBoard::~SigBoard() { line_->Set(false); }

std::shared_ptr<kernel::RegisterSpace> SigBoard::BridgeWindow() {
    // Set here because weak_from_this is still empty in the constructor; the board must be owned
    // by a shared_ptr. The reference is weak since the board itself owns the window object.
    bridge_->board = weak_from_this();
    return bridge_;
}

std::shared_ptr<kernel::RegisterSpace> SigBoard::BoardWindow() {
    board_->board = weak_from_this();
    return board_;
}

uint32_t SigBoard::IdentityWord() const {
    // Bit 11 is inverted: it is set for a board that is not slave capable.
    return (config_.boardKind & 0xFF) << 24 | (config_.slaveCapable ? 0u : 1u << 11) | (config_.deviceId & 7) << 8;
}

SigMemoryGeometry SigBoard::Geometry() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return GeometryLocked();
}

SigMemoryGeometry SigBoard::GeometryLocked() const {
    SigMemoryGeometry g;
    // The size code of the fitted modules (the last non-zero nibble).
    const uint16_t modules = config_.identity[6];
    g.dimm = 1;
    for (int n = 0; n < 4; ++n)
        if ((modules >> (4 * n)) & 15) g.dimm = (modules >> (4 * n)) & 15;
    const auto size = boardRegs_.find(60);
    // Register 60 holds the width in its low half and the height in its high half. If either is
    // zero, both stay at their defaults.
    if (size != boardRegs_.end() && (size->second & 0xFFFF) && (size->second >> 16)) {
        g.width = std::min<uint32_t>(size->second & 0xFFFF, sig_layout::kSensor);
        g.height = std::min<uint32_t>(size->second >> 16, sig_layout::kSensor);
    }
    return g;
}

// The span is coded like an end address, so FrameAt yields a frame count; a span of 0 still means
// one frame.
uint32_t SigBoard::FramesInSpanLocked(uint32_t span) const { return std::max<uint32_t>(GeometryLocked().FrameAt(span), 1); }

// Read from register 8 on each call, so a new rate re-times a recording already running. Unset or
// zero means 1000 frames a second; 3000 gives 333 us. The minimum of 1 protects the divisions by
// the period.
uint64_t SigBoard::FramePeriodUsLocked() const {
    const auto rate = boardRegs_.find(8);
    const uint32_t fps = rate != boardRegs_.end() && rate->second ? rate->second : 1000;
    return std::max<uint64_t>(1000000 / fps, 1);
}

// With a virtual clock each register read moves time on; otherwise a driver polling a status bit
// could wait for ever.
void SigBoard::BusTimePasses() const {
    auto& clock = Clock::Instance();
    if (clock.IsVirtual()) clock.AdvanceUs(sig_layout::kPollStepUs);
}

// --- bridge: EEPROM lines and chain DMA ---

bool SigBoard::ConfiguringLocked() const {
    const auto it = bridgeRegs_.find(qxb::bridge::kControl);
    const uint32_t control = it == bridgeRegs_.end() ? 0 : it->second;
    return (control & qxb::bridge::kGeneralSelect) == qxb::bridge::kGeneralSelect &&
           !(control & qxb::bridge::kGeneralOutput);
}

uint32_t SigBoard::ReadBridge(uint32_t offset) {
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    uint32_t v = bridgeRegs_.count(offset) ? bridgeRegs_[offset] : 0;
    if (offset == qxb::bridge::kControl) {
        // The written value does not decide these bits: the EEPROM line is sampled now, and the
        // general input reads as 0.
        v &= ~(qxb::bridge::kEepromDataOut | qxb::bridge::kGeneralInput);
        if (eeprom_.DataOut()) v |= qxb::bridge::kEepromDataOut;
    } else if (offset == qxb::bridge::kDmaCommand) {
        v &= ~qxb::bridge::kDmaDone;
        if (dmaDone_) v |= qxb::bridge::kDmaDone;
    }
    return v;
}

void SigBoard::WriteBridge(uint32_t offset, uint32_t value) {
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
        bridgeRegs_[offset] = value & ~qxb::bridge::kDmaDone;
        // The whole transfer runs inside this write, so the descriptor address and the read-out
        // must be ready before it.
        if ((value & qxb::bridge::kDmaEnable) && (value & qxb::bridge::kDmaStart)) RunDmaLocked();
        return;
    }
    bridgeRegs_[offset] = value;
}

void SigBoard::RunDmaLocked() {
    dmaDone_ = false;
    // The low four bits of the descriptor register are not part of the address.
    const ChainDmaResult result = RunChainDma(bridgeRegs_[qxb::bridge::kDmaDescriptor] & ~0xFu, readOut_,
                                              qxb::kMaxDescriptors, qxb::kEndOfChain);
    if (result.completed) ++dmaTransfers_;
    // Done is set even when the chain did not complete; only dmaTransfers_ tells the difference. A
    // stalled transfer still runs its chain.
    dmaDone_ = !stallDma_;
}

// --- board logic ---

uint32_t SigBoard::StatusLocked() {
    // Brings the recording up to the clock first, so its end shows in this very read.
    UpdateRecordingLocked();
    const uint64_t now = NowUs();
    uint32_t status = 0;
    if (rec_.running) status |= 1u << 1;
    if (rec_.running && rec_.triggered) status |= 1u << 2;
    if (rec_.eventEnded) status |= 1u << 3;
    if (!neverReady_ && now >= readyAtUs_) status |= 1u << 4;
    if (liveLeft_) status |= 1u << 6;
    if (stallReads_ || now < readDoneAtUs_) status |= 1u << 9;
    // One bit serves two conditions: random recording has filled its memory, or a period
    // measurement is under way.
    if (rec_.full || now < measureUntilUs_) status |= 1u << 10;
    return status;
}

uint32_t SigBoard::ReadBoard(uint32_t offset) {
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    switch (offset) {
    case 0:
        return IdentityWord();
    case 4:
        return StatusLocked();
    case 32:
        // Reading and writing differ at this offset: a read gives the recording's end address, a
        // write selects the frame to read out. Offset 36 likewise reads as the trigger address but
        // is written with the post-trigger span.
        UpdateRecordingLocked();
        return endAddress_;
    case 36:
        return triggerAddress_;
    case 48:
        // Once a measurement has been commanded, the external period hides any value written to
        // this register.
        return measured_ ? externalPeriod_ : (boardRegs_.count(48) ? boardRegs_[48] : 0);
    default:
        return boardRegs_.count(offset) ? boardRegs_[offset] : 0;
    }
}

void SigBoard::WriteBoard(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    // The driver's configuration clocks run through register 0; they are
    // the FPGA's, not the board logic's.
    if (offset == 0 && ConfiguringLocked()) return;
    writes_.push_back({Window::Board, offset, value});
    switch (offset) {
    case 0:
        CommandLocked(value);
        return;
    case 4:
        if (value == kStartMemoryRead) {
            // The frame is fixed now and only the busy bit lasts for the delay, so later register
            // changes do not reach this read-out.
            PrepareReadOutLocked();
            readDoneAtUs_ = NowUs() + sig_layout::kMemoryReadDelayUs;
        }
        return;
    case 20:
        TriggerLocked();
        break;
    case 24:
        readyAtUs_ = NowUs() + sig_layout::kReadyDelayUs;
        readDoneAtUs_ = 0;
        break;
    case 32:
        readAddress_ = value;
        return;
    case 68:
        // Values are collected only while register 72 is 3, and writing 3 there again starts an
        // empty table.
        if (boardRegs_[72] == 3) uploaded_.push_back(value);
        break;
    case 72:
        if (value == 3) uploaded_.clear();
        break;
    default:
        break;
    }
    boardRegs_[offset] = value;
}

void SigBoard::CommandLocked(uint32_t command) {
    // A recording whose time is already over ends by its own rule before a stop or a new arm
    // command touches it.
    UpdateRecordingLocked();
    switch (command) {
    case 0:
        liveLeft_ = false;
        break;
    case 1: {
        const SigMemoryGeometry g = GeometryLocked();
        // Drops the previous event's flags. Registers 28, 36, 40 and 44 are read here and must be
        // written before this command; register 56 is read at each random trigger.
        rec_ = Recording();
        rec_.armed = true;
        rec_.code = boardRegs_[28] & 0xF;
        rec_.first = g.FrameAt(boardRegs_[40]);
        const uint32_t end = g.FrameAt(boardRegs_[44]);
        // Register 44 holds an inclusive end, so start 0 and the end address of 100 frames give a
        // capacity of 100. It is at least 1 because FinishLocked takes a remainder by it.
        rec_.capacity = end > rec_.first ? end - rec_.first : 1;
        rec_.postFrames = FramesInSpanLocked(boardRegs_[36]);
        if (rec_.code == 1) {
            // Pre-trigger ring: frames go to memory at once.
            rec_.running = true;
            rec_.sinceUs = NowUs();
        }
        liveLeft_ = false;
        break;
    }
    case 4:
    case 5:
        if (rec_.running) {
            const uint64_t written = (NowUs() - rec_.sinceUs) / FramePeriodUsLocked();
            // At least one frame, because FinishLocked subtracts 1 from the count.
            FinishLocked(std::max<uint64_t>(written, 1));
        }
        break;
    case 6:
        liveLeft_ = true;
        break;
    case 16:
        measureUntilUs_ = NowUs() + kMeasureUs;
        measured_ = true;
        break;
    default:
        break;
    }
}

void SigBoard::ExternalTrigger() {
    std::lock_guard<std::mutex> lock(mutex_);
    TriggerLocked();
}

void SigBoard::TriggerLocked() {
    UpdateRecordingLocked();
    if (!rec_.armed || rec_.complete) return;
    const uint64_t now = NowUs();
    if (rec_.code == 1) {
        if (!rec_.running || rec_.triggered) return;
        rec_.triggered = true;
        rec_.triggerUs = now;
        rec_.triggerFrame = static_cast<uint32_t>((now - rec_.sinceUs) / FramePeriodUsLocked());
    } else if (rec_.code == 3) {
        // Each trigger records the random span at once.
        rec_.randomDone = std::min(rec_.capacity, rec_.randomDone + FramesInSpanLocked(boardRegs_[56]));
        const SigMemoryGeometry g = GeometryLocked();
        endAddress_ = g.EndAddress(rec_.first + rec_.randomDone);
        // This mode never sets running, so the status shows just the full bit and the stop
        // commands have no effect on it.
        if (rec_.randomDone >= rec_.capacity) rec_.full = true;
    } else if (!rec_.running) {
        rec_.running = true;
        rec_.triggered = true;
        rec_.sinceUs = rec_.triggerUs = now;
    }
}

// Ends a recording once enough frame periods have passed. A ring without its trigger has no end;
// after the trigger it runs for postFrames more, while the other timed modes stop when the
// capacity is filled.
void SigBoard::UpdateRecordingLocked() {
    if (!rec_.running || rec_.complete) return;
    const uint64_t period = FramePeriodUsLocked();
    const uint64_t now = NowUs();
    if (rec_.code == 1) {
        if (!rec_.triggered) return;
        if ((now - rec_.triggerUs) / period >= rec_.postFrames) FinishLocked(uint64_t{rec_.triggerFrame} + rec_.postFrames);
        return;
    }
    if ((now - rec_.sinceUs) / period >= rec_.capacity) FinishLocked(rec_.capacity);
}

void SigBoard::FinishLocked(uint64_t framesWritten) {
    const SigMemoryGeometry g = GeometryLocked();
    rec_.running = false;
    rec_.complete = true;
    rec_.eventEnded = true;
    rec_.wrapped = framesWritten > rec_.capacity;
    // With first 0, capacity 100, the trigger at frame 130 and 50 frames after it, 180 are written
    // and the ring has wrapped. The last one sits at 179 % 100 = 79, the end address is that of 80
    // frames, and the trigger frame is 130 % 100 = 30.
    const uint32_t last = rec_.first + static_cast<uint32_t>((framesWritten - 1) % rec_.capacity);
    endAddress_ = g.EndAddress(last + 1) | (rec_.wrapped ? kWrappedBit : 0u);
    triggerAddress_ = g.FrameAddress(rec_.first + rec_.triggerFrame % rec_.capacity);
}

std::vector<uint8_t> SigBoard::InformationBlock() const {
    const auto& h = config_.head;
    // A non-negative reportedDefectCount replaces the true number in the count field, while the
    // list below still holds the actual defects.
    const size_t count = h.reportedDefectCount >= 0 ? static_cast<size_t>(h.reportedDefectCount) : h.defects.size();
    std::vector<uint8_t> block(std::max<size_t>(52 + 4 * h.defects.size(), 64), 0);
    // Two-byte fields are stored high byte first, unlike the image samples that carry them.
    auto put16 = [&block](size_t at, uint32_t v) {
        block[at] = static_cast<uint8_t>(v >> 8);
        block[at + 1] = static_cast<uint8_t>(v);
    };
    block[1] = h.colour ? 1 : 0;
    block[3] = h.maxRateType;
    block[11] = h.matrixSelector;
    put16(12, h.modelCode);
    put16(14, h.identity1);
    put16(16, h.identity2);
    put16(18, h.headValue);
    for (size_t c = 0; c < 3; ++c) {  // stored blue, green, red
        block[23 - c] = h.preset0[c];
        block[27 - c] = h.preset1[c];
    }
    block[28] = h.further[0];
    block[29] = h.further[1];
    // Values from the third on start at byte 32; bytes 30 and 31 stay zero.
    for (size_t i = 2; i < h.further.size(); ++i) block[30 + i] = h.further[i];
    put16(50, static_cast<uint32_t>(std::min<size_t>(count, 0xFFFF)));
    for (size_t i = 0; i < h.defects.size(); ++i) {
        put16(52 + 4 * i, h.defects[i] >> 16);
        put16(54 + 4 * i, h.defects[i] & 0xFFFF);
    }
    return block;
}

std::vector<uint8_t> SigBoard::LiveImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With a moving live picture this call also uses up a frame number, so the next read-out shows
    // a later picture.
    return LiveImageLocked();
}

void SigBoard::SetLiveImage(std::vector<uint16_t> samples) {
    std::lock_guard<std::mutex> lock(mutex_);
    liveOverride_ = std::move(samples);
}

std::vector<uint8_t> SigBoard::LiveImageLocked() const {
    const SigMemoryGeometry g = GeometryLocked();
    const size_t pixels = std::min<size_t>(size_t{g.width} * g.height, kReadOutBytes / 2);
    std::vector<uint8_t> bytes(pixels * 2);
    const auto origin = boardRegs_.find(92);
    const uint32_t x0 = origin == boardRegs_.end() ? 0 : origin->second & 0xFFFF;
    const uint32_t y0 = origin == boardRegs_.end() ? 0 : origin->second >> 16;
    const auto mode = boardRegs_.find(72);
    const bool information = mode != boardRegs_.end() && mode->second == 2;
    const std::vector<uint8_t> block = information ? InformationBlock() : std::vector<uint8_t>();
    const uint32_t seed = config_.movingLive && !information ? liveFrames_++ : 0;
    for (size_t i = 0; i < pixels; ++i) {
        uint16_t v;
        // In mode 2 the first ten lines carry the information block, one byte a sample, shifted
        // left by 2, so 64 becomes 256. Samples past its end are zero, and a block longer than ten
        // lines is cut.
        if (information && i < size_t{10} * g.width)
            v = corruptInformation_ ? 0 : static_cast<uint16_t>((i < block.size() ? block[i] : 0) << 2);
        else if (!liveOverride_.empty())
            v = i < liveOverride_.size() ? liveOverride_[i] : 0;
        else
            v = FramePatternPixel(x0 + static_cast<uint32_t>(i % g.width), y0 + static_cast<uint32_t>(i / g.width),
                                  seed);
        bytes[2 * i] = static_cast<uint8_t>(v);
        bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return bytes;
}

void SigBoard::PrepareReadOutLocked() {
    if (!liveLeft_) {
        readOut_ = LiveImageLocked();
        return;
    }
    // Out of memory: the frame at the read address, the pattern with the
    // frame's index (from 1) as its seed.
    const SigMemoryGeometry g = GeometryLocked();
    const uint32_t seed = g.FrameAt(readAddress_ & ~kWrappedBit) + 1;
    const size_t pixels = std::min<size_t>(size_t{g.width} * g.height, kReadOutBytes / 2);
    readOut_.assign(pixels * 2, 0);
    // Coordinates start at 0 here; the origin in register 92 moves only the live picture.
    for (size_t i = 0; i < pixels; ++i) {
        const uint16_t v =
            FramePatternPixel(static_cast<uint32_t>(i % g.width), static_cast<uint32_t>(i / g.width), seed);
        readOut_[2 * i] = static_cast<uint8_t>(v);
        readOut_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

std::vector<uint32_t> SigBoard::UploadedTable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uploaded_;
}

void SigBoard::SetExternalPeriod(uint32_t counts) {
    std::lock_guard<std::mutex> lock(mutex_);
    externalPeriod_ = counts;
}

void SigBoard::NeverReady(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    neverReady_ = on;
}
void SigBoard::StallMemoryReads(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallReads_ = on;
}
void SigBoard::StallDma(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallDma_ = on;
}
void SigBoard::CorruptInformation(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    corruptInformation_ = on;
}
void SigBoard::Pull() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nothing clears this again: reads then give all ones, and writes are neither applied nor
    // logged.
    pulled_ = true;
}

std::vector<SigBoard::RegisterWrite> SigBoard::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}
void SigBoard::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}
// Gives the value last stored, not what a driver would read; offsets 0, 4 and 32 are never stored
// and give 0.
uint32_t SigBoard::Register(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = boardRegs_.find(offset);
    return it == boardRegs_.end() ? 0 : it->second;
}
uint32_t SigBoard::DmaTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaTransfers_;
}

}  // namespace kdx::sim
