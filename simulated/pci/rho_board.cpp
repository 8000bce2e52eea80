/*
 * Simulates the RhoPCI board behind two register windows, the bridge and the board logic. Control
 * writes on the bridge drive the EEPROM and frame the configuration load, whose bits arrive
 * through board register 0; outside a load that register takes commands. A memory read fills
 * readOut_ with the live pattern or with memory contents, and a DMA start sends readOut_ along a
 * descriptor chain, so the read has to come first. Nothing runs in the background: delays are
 * deadlines compared with Clock when a register is touched. mutex_ guards this state, and methods
 * ending in Locked expect it held.
 */
#include "simulated/pci/rho_board.h"

#include <algorithm>
#include <cstring>

#include "drivers/pci_rho/qxb_registers.h"
#include "platform/clock.h"
#include "simulated/board_bus/chain_dma.h"
#include "simulated/camera_head/frame_memory.h"

namespace kdx::sim {

namespace {

// Memory is a sparse map of 64 KiB chunks, so a large board costs no more than the chunks written.
constexpr uint32_t kChunkBytes = 0x10000;
// 2,621,440 bytes, which is 1280 x 1024 pixels of two bytes.
constexpr uint32_t kReadOutBytes = 0x280000;  // the largest frame a module reads
constexpr uint32_t kUnitBytes = 32;           // one memory address unit: 16 pixels

// Board registers of the board logic (byte offsets).
constexpr uint32_t kStatusRegister = 4;
constexpr uint32_t kResetRegister = 24;
constexpr uint32_t kAddressRegister = 32;
constexpr uint32_t kExternalPeriodRegister = 48;
constexpr uint32_t kStartMemoryRead = 32;
constexpr uint32_t kReadyBit = 1u << 4;
constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr uint64_t kFramePeriodUs = 2000;  // 500 frames a second

uint64_t NowUs() { return Clock::Instance().NowUs(); }

}  // namespace

RhoBoard::RhoBoard(const RhoBoardConfig& config)
    : config_(config),
      bridge_(std::make_shared<WindowSpace>(&RhoBoard::ReadBridge, &RhoBoard::WriteBridge)),
      board_(std::make_shared<WindowSpace>(&RhoBoard::ReadBoard, &RhoBoard::WriteBoard)),
      line_(kernel::HardwareBus::Instance().AllocateInterruptLine()) {
    for (uint32_t i = 0; i < config_.identity.size(); ++i) eeprom_.SetWord(80 + i, config_.identity[i]);
}

// The line is shared and may outlive the board, so it is not left raised.
RhoBoard::~RhoBoard() { line_->Set(false); }

std::shared_ptr<kernel::RegisterSpace> RhoBoard::BridgeWindow() {
    // Set here because weak_from_this() is still empty in the constructor; the board must be owned
    // by a shared_ptr by now. The weak reference keeps window and board from owning each other.
    bridge_->board = weak_from_this();
    return bridge_;
}

std::shared_ptr<kernel::RegisterSpace> RhoBoard::BoardWindow() {
    board_->board = weak_from_this();
    return board_;
}

// Packs the configuration into the word that board register 0 reads. A colour head with rate type
// 2, no external sync, device id 1 and memory bits 14 gives 0x120029E0.
uint32_t RhoBoard::StatusWord() const {
    const uint32_t kind = config_.head.colorSensor ? 18u : 19u;
    return kind << 24 | (config_.maxRateType & 0xF) << 12 | (config_.externalSync ? 0u : 1u << 11) |
           (config_.deviceId & 7) << 8 | (config_.memoryBits & 0xF) << 4;
}

uint64_t RhoBoard::MemoryBytes() const {
    // The memory bits count downwards: 14 means one unit, 0 means fifteen and 15 none. The cast
    // keeps the product in 64 bits.
    return static_cast<uint64_t>(15 - (config_.memoryBits & 0xF)) * qxb::kMemoryUnitBytes;
}

// Lets a driver's polling loop end under a virtual clock, which would otherwise stand still
// between two reads. Both read methods call it before taking mutex_, so the clock is not advanced
// under the lock.
void RhoBoard::BusTimePasses() const {
    auto& clock = Clock::Instance();
    if (clock.IsVirtual()) clock.AdvanceUs(rho_layout::kPollStepUs);
}

// --- bridge ---

uint32_t RhoBoard::ReadBridge(uint32_t offset) {
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    uint32_t v = bridgeRegs_.count(offset) ? bridgeRegs_[offset] : 0;
    if (offset == qxb::bridge::kControl) {
        // These bits show the present state of the EEPROM and the configuration, so whatever the
        // driver last wrote into them is masked out.
        v &= ~(qxb::bridge::kEepromDataOut | qxb::bridge::kGeneralInput);
        if (eeprom_.DataOut()) v |= qxb::bridge::kEepromDataOut;
        if (configError_) v |= qxb::bridge::kGeneralInput;
    } else if (offset == qxb::bridge::kDmaCommand) {
        v &= ~qxb::bridge::kDmaDone;
        if (dmaDone_) v |= qxb::bridge::kDmaDone;
    }
    return v;
}

// A load is in progress while the general select bits are all set and the general output is low. A
// control register not yet written counts as 0.
bool RhoBoard::ConfiguringLocked() const {
    const uint32_t control = bridgeRegs_.count(qxb::bridge::kControl) ? bridgeRegs_.at(qxb::bridge::kControl) : 0;
    return (control & qxb::bridge::kGeneralSelect) == qxb::bridge::kGeneralSelect &&
           !(control & qxb::bridge::kGeneralOutput);
}

void RhoBoard::WriteBridge(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    writes_.push_back({Window::Bridge, offset, value});
    if (offset == qxb::bridge::kControl) {
        // The state is taken before and after the store, because only the change starts or ends a
        // load; other control writes, such as EEPROM clocking, leave the received bits alone.
        const bool wasConfiguring = ConfiguringLocked();
        bridgeRegs_[offset] = value;
        const bool configuring = ConfiguringLocked();
        if (configuring && !wasConfiguring) {
            configuration_.clear();
            configBits_ = 0;
            configLines_ = 0;
            configError_ = false;
            configured_ = false;
            ++configurationLoads_;
        } else if (wasConfiguring && !configuring) {
            // Leaving the load decides the result: at least one bit must have arrived and no error
            // been raised.
            configured_ = !configError_ && !configuration_.empty();
        }
        // Driven on each control write, also one that starts or ends a load, since both functions
        // share the register.
        eeprom_.Drive(value & qxb::bridge::kEepromSelect, value & qxb::bridge::kEepromClock,
                      value & qxb::bridge::kEepromDataIn);
        return;
    }
    if (offset == qxb::bridge::kDmaCommand) {
        // Done is kept in dmaDone_ and merged in on reads, so the stored copy must not carry it.
        bridgeRegs_[offset] = value & ~qxb::bridge::kDmaDone;
        // The whole chain runs inside this register write, so it has ended when the write returns.
        if ((value & qxb::bridge::kDmaEnable) && (value & qxb::bridge::kDmaStart)) RunDmaLocked();
        return;
    }
    bridgeRegs_[offset] = value;
}

// --- board logic ---

uint32_t RhoBoard::ReadBoard(uint32_t offset) {
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    if (offset == qxb::board::kRegister0) return StatusWord();
    if (offset == kStatusRegister) {
        // A recording ends by elapsed time but is noticed only when checked, so this must precede
        // the status bits.
        UpdateRecordingLocked();
        const uint64_t now = NowUs();
        uint32_t status = 0;
        if (recording_.running && !recording_.complete) status |= 1u << 1;
        if (recording_.running && recording_.triggered && !recording_.complete) status |= 1u << 2;
        if (stopped_) status |= 1u << 6;
        if (!neverReady_ && now >= readyAtUs_) status |= kReadyBit;
        if (stallReads_ || now < readDoneAtUs_) status |= kReadBusyBit;
        return status;
    }
    return boardRegs_.count(offset) ? boardRegs_[offset] : 0;
}

// Takes one configuration bit per rising clock edge while enable is set, lowest bit first:
// 1,0,1,1,0,0,0,0 becomes 0x0D. After an error further bits are ignored.
void RhoBoard::ConfigurationLinesLocked(uint32_t value) {
    const bool rising = (value & qxb::board::kConfigClock) && !(configLines_ & qxb::board::kConfigClock);
    // Remembered even when the bit is not taken; otherwise a later edge would be judged against an
    // old clock level.
    configLines_ = value;
    if (!rising || !(value & qxb::board::kConfigEnable) || configError_) return;
    const uint32_t bit = (value & qxb::board::kConfigData) ? 1u : 0u;
    if (configBits_ % 8 == 0) configuration_.push_back(0);
    configuration_.back() |= static_cast<uint8_t>(bit << (configBits_ % 8));
    ++configBits_;
    // Checked on whole bytes: a limit of 3 raises the error with the last bit of the third byte,
    // and a negative limit disables it.
    if (configBits_ % 8 == 0 && failConfigAfter_ >= 0 &&
        static_cast<int64_t>(configuration_.size()) >= failConfigAfter_)
        configError_ = true;
}

void RhoBoard::WriteBoard(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    // The configuration's millions of clock writes are counted, not logged.
    if (offset == qxb::board::kRegister0 && ConfiguringLocked()) {
        ConfigurationLinesLocked(value);
        return;
    }
    writes_.push_back({Window::Board, offset, value});
    if (offset == qxb::board::kRegister0) {
        CommandLocked(value);
        return;
    }
    // Returns before the register store, so the end address stays readable while the driver picks
    // frames to play back.
    if (offset == kAddressRegister && recording_.complete) {
        // Register 32 reads the end of the last recording; a write sets the read address.
        readAddress_ = value;
        return;
    }
    boardRegs_[offset] = value;
    // A write of any value to register 20 triggers a waiting recording. Later writes do not move
    // the trigger time, from which the frames are counted.
    if (offset == 20 && recording_.running && !recording_.triggered) {
        recording_.triggered = true;
        recording_.triggerUs = NowUs();
    } else if (offset == kResetRegister) {
        // A reset starts the ready delay and drops a pending read delay; the other registers and
        // the recording keep their values.
        readyAtUs_ = NowUs() + rho_layout::kReadyDelayUs;
        readDoneAtUs_ = 0;
        ++resets_;
    } else if (offset == kAddressRegister) {
        readAddress_ = value;
    } else if (offset == 72 && value == 3) {
        // Writing 3 to register 72 begins an empty table; words written to register 68 are
        // appended for as long as 72 holds 3.
        uploaded_.clear();
    } else if (offset == 68 && boardRegs_[72] == 3) {
        uploaded_.push_back(value);
    } else if (offset == kStatusRegister && value == kStartMemoryRead) {
        // The data is captured now, though the busy bit stays up for the delay. Address or memory
        // changes made meanwhile do not reach this read-out.
        PrepareReadOutLocked();
        readDoneAtUs_ = NowUs() + rho_layout::kMemoryReadDelayUs;
    }
}

std::vector<uint8_t> RhoBoard::LiveImage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return LiveImageLocked();
}

// Gives the raw level of a site, such that multiplying by its factor / 16 returns the scene, apart
// from rounding and the 10-bit limit. Scene 400 gives 200 with factor 32, and 1023 with factor 4.
uint16_t RhoBoard::SensorLevel(uint32_t x, uint32_t y, uint32_t seed) const {
    const uint16_t scene = FramePatternPixel(x, y, seed);
    if (!config_.head.colorSensor) return scene;
    // The preset's red, green or blue factor of the site (green where
    // x + y is even, red on even rows, blue on odd ones); 0 counts as 1.0.
    const auto& preset = config_.headInformation.preset0;
    const uint32_t factor = (x + y) % 2 == 0 ? preset[1] : y % 2 == 0 ? preset[0] : preset[2];
    return static_cast<uint16_t>(factor == 0 ? scene : std::min(scene * 16u / factor, 1023u));
}

std::vector<uint8_t> RhoBoard::InformationBlock() const {
    const auto& info = config_.headInformation;
    // A 32-byte header followed by four bytes per defect.
    std::vector<uint8_t> block(32 + 4 * info.defects.size(), 0);
    block[12] = static_cast<uint8_t>(info.modelCode >> 8);
    block[13] = static_cast<uint8_t>(info.modelCode);
    block[14] = static_cast<uint8_t>(info.identity1 >> 8);
    block[15] = static_cast<uint8_t>(info.identity1);
    block[16] = static_cast<uint8_t>(info.identity2 >> 8);
    block[17] = static_cast<uint8_t>(info.identity2);
    block[18] = static_cast<uint8_t>(info.value4 >> 8);
    block[19] = static_cast<uint8_t>(info.value4);
    for (int c = 0; c < 3; ++c) {  // bytes 21-23 and 25-27 hold B, G, R
        block[23 - c] = info.preset0[c];
        block[27 - c] = info.preset1[c];
    }
    // Counts and coordinates: bits 8-13 in bits 2-7 of the first byte, bits 0-7 in the second.
    auto put14 = [&block](size_t at, uint32_t v) {
        // For example 0x403 is stored as 0x10, 0x03. Bits above 13 are lost.
        block[at] = static_cast<uint8_t>(((v >> 8) << 2) & 0xFC);
        block[at + 1] = static_cast<uint8_t>(v);
    };
    // A count of zero or more is reported as given, even if it differs from the entries that
    // follow; a negative one means the real number.
    put14(30, info.reportedDefectCount >= 0 ? static_cast<uint32_t>(info.reportedDefectCount)
                                            : static_cast<uint32_t>(info.defects.size()));
    for (size_t i = 0; i < info.defects.size(); ++i) {
        // The upper half of a defect goes first: 0x01020304 becomes 04 02 0C 04.
        put14(32 + 4 * i, info.defects[i] >> 16);
        put14(34 + 4 * i, info.defects[i] & 0xFFFF);
    }
    return block;
}

// Register 12 holds the width in its low half and the height in its high half, so 0x04000500 is
// 1280 x 1024. If it is unwritten or either half is zero, the head's own size applies.
std::pair<uint32_t, uint32_t> RhoBoard::ResolutionLocked() const {
    const auto reg12 = boardRegs_.find(12);
    if (reg12 != boardRegs_.end() && (reg12->second & 0xFFFF) && (reg12->second >> 16))
        return {reg12->second & 0xFFFF, reg12->second >> 16};
    return {config_.head.width, config_.head.height};
}

void RhoBoard::CommandLocked(uint32_t command) {
    boardRegs_[qxb::board::kRegister0] = command;
    // A recording whose time has already run out is completed here first, so a stop command cannot
    // shorten it afterwards.
    UpdateRecordingLocked();
    switch (command) {
    case 1: {
        const auto [width, height] = ResolutionLocked();
        recording_ = Recording();
        recording_.running = true;
        recording_.start = boardRegs_[40];
        // An end below the start would make the later length calculation wrap.
        recording_.end = std::max(boardRegs_[44], recording_.start);
        // Memory units per frame, 81920 for 1280 x 1024; at least 1 because it is used as a
        // divisor.
        recording_.frameStep = std::max<uint32_t>(width * height / 16, 1);
        stopped_ = false;
        break;
    }
    case 4:
    case 5:
        if (recording_.running && !recording_.complete) {
            // Stopped early: what was recorded since the trigger ends it.
            const uint64_t frames = recording_.triggered ? (NowUs() - recording_.triggerUs) / kFramePeriodUs : 0;
            // The last unit of the last whole frame, counting at least one frame. With start 0 and
            // step 81920, a stop 5 ms after the trigger keeps two frames and ends at 163839; the
            // requested end still limits it.
            const uint64_t last = recording_.start + std::max<uint64_t>(frames, 1) * recording_.frameStep - 1;
            recording_.end = static_cast<uint32_t>(std::min<uint64_t>(last, recording_.end));
            recording_.complete = true;
            boardRegs_[kAddressRegister] = recording_.end;
        }
        break;
    case 6:
        // From here memory reads play back memory instead of the live image, until command 0 or 1.
        stopped_ = true;
        break;
    case 0:
        stopped_ = false;
        break;
    default:
        break;
    }
}

void RhoBoard::UpdateRecordingLocked() {
    if (!recording_.running || !recording_.triggered || recording_.complete) return;
    // Whole frames that fit the range: units 0 to 819199 at step 81920 are ten, complete 20 ms
    // after the trigger. The sum is 64-bit so that a full range does not wrap.
    const uint64_t frames = (uint64_t{recording_.end} - recording_.start + 1) / recording_.frameStep;
    if (NowUs() - recording_.triggerUs < frames * kFramePeriodUs) return;
    recording_.complete = true;
    boardRegs_[kAddressRegister] = recording_.end;
    boardRegs_[36] = recording_.start;
}

std::vector<uint8_t> RhoBoard::LiveImageLocked() const {
    const auto [width, height] = ResolutionLocked();
    std::vector<uint8_t> bytes(std::min<size_t>(size_t{width} * height * 2, kReadOutBytes));
    // With a moving head each call uses up a frame number, so LiveImage() also advances what the
    // next read-out shows.
    const uint32_t seed = config_.head.movingLive ? liveFrames_++ : 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint32_t pixel = static_cast<uint32_t>(i / 2);
        const uint16_t v = SensorLevel(pixel % width, pixel / width, seed);
        bytes[i] = static_cast<uint8_t>(v);
        bytes[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    const auto mode = boardRegs_.find(72);
    if (mode != boardRegs_.end() && mode->second == 2) {
        // The information frame: the block's bytes in the first ten lines,
        // some carried in bits 2-9 of their word, the others in bits 0-7.
        const auto block = InformationBlock();
        const size_t words = std::min<size_t>(size_t{10} * width, bytes.size() / 2);
        for (size_t k = 0; k < words; ++k) {
            const uint32_t b = k < block.size() ? block[k] : 0;
            const size_t j = k % width;
            // The first 30 columns of line one and all odd columns are shifted. With lines wider
            // than 31 pixels, block byte 30 is stored plain and byte 31 as its value times four.
            const bool high = (k < width && j < 30) || (j % 2 == 1);
            const uint16_t word = static_cast<uint16_t>(high ? b << 2 : b);
            bytes[2 * k] = static_cast<uint8_t>(word);
            bytes[2 * k + 1] = static_cast<uint8_t>(word >> 8);
        }
    }
    return bytes;
}

std::vector<uint32_t> RhoBoard::UploadedTable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return uploaded_;
}

void RhoBoard::PrepareReadOutLocked() {
    // Live, the head's image is read out; stopped (playback), the memory at
    // the address of register 32.
    if (stopped_) {
        // Bit 31 is not part of the address.
        const uint32_t unit = readAddress_ & 0x7FFFFFFFu;
        const uint64_t address = uint64_t{unit} * kUnitBytes;
        readOut_.assign(kReadOutBytes, 0);
        // Memory written explicitly wins over the generated pattern, but only the chunk in which
        // the frame begins is checked.
        if (recording_.complete && unit >= recording_.start && unit <= recording_.end &&
            memory_.find(address / kChunkBytes) == memory_.end()) {
            // A recorded frame: the pattern with its frame number.
            const auto [width, height] = ResolutionLocked();
            // Frames count from 1: with start 0 and step 81920, unit 163840 is frame 3.
            const uint32_t frame = (unit - recording_.start) / recording_.frameStep + 1;
            const size_t pixels = std::min<size_t>(size_t{width} * height, kReadOutBytes / 2);
            for (size_t i = 0; i < pixels; ++i) {
                const uint16_t v = SensorLevel(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width), frame);
                readOut_[2 * i] = static_cast<uint8_t>(v);
                readOut_[2 * i + 1] = static_cast<uint8_t>(v >> 8);
            }
            return;
        }
        // Copied piecewise because a read-out spans many chunks; ranges without a chunk keep the
        // zeros assigned above.
        for (uint32_t done = 0; done < kReadOutBytes;) {
            const uint64_t at = address + done;
            const uint32_t inChunk = static_cast<uint32_t>(at % kChunkBytes);
            const uint32_t n = std::min(kChunkBytes - inChunk, kReadOutBytes - done);
            auto chunk = memory_.find(at / kChunkBytes);
            if (chunk != memory_.end()) std::memcpy(readOut_.data() + done, chunk->second.data() + inChunk, n);
            done += n;
        }
    } else {
        readOut_ = LiveImageLocked();
    }
}

// --- DMA: the descriptor chain from bus memory, the read-out to the PCI side ---

void RhoBoard::RunDmaLocked() {
    dmaDone_ = false;
    // The low four bits of the descriptor register are not address bits and are cleared.
    const ChainDmaResult result = RunChainDma(bridgeRegs_[qxb::bridge::kDmaDescriptor] & ~0xFu, readOut_,
                                              qxb::kMaxDescriptors, qxb::kEndOfChain);
    if (result.busError) ++dmaBusErrors_;
    if (result.completed) ++dmaTransfers_;
    // A stall hides only the done bit; the chain has run and been counted. Ending the stall does
    // not raise done, a new start does.
    dmaDone_ = !stallDma_;
}

// --- memory, faults, observation ---

void RhoBoard::WriteMemory(uint64_t byteAddress, const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t done = 0; done < data.size();) {
        const uint64_t at = byteAddress + done;
        const size_t inChunk = at % kChunkBytes;
        const size_t n = std::min<size_t>(kChunkBytes - inChunk, data.size() - done);
        auto& chunk = memory_[at / kChunkBytes];
        // A new chunk is zeroed whole, so writing even one byte also replaces the recorded pattern
        // for frames that begin in it.
        if (chunk.empty()) chunk.assign(kChunkBytes, 0);
        std::memcpy(chunk.data() + inChunk, data.data() + done, n);
        done += n;
    }
}

// Returns written bytes, and zeros elsewhere. Recorded frames are not found here, since their
// pattern is generated only during a read-out.
std::vector<uint8_t> RhoBoard::ReadMemory(uint64_t byteAddress, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> out(length, 0);
    for (size_t done = 0; done < length;) {
        const uint64_t at = byteAddress + done;
        const size_t inChunk = at % kChunkBytes;
        const size_t n = std::min<size_t>(kChunkBytes - inChunk, length - done);
        auto chunk = memory_.find(at / kChunkBytes);
        if (chunk != memory_.end()) std::memcpy(out.data() + done, chunk->second.data() + inChunk, n);
        done += n;
    }
    return out;
}

void RhoBoard::NeverReady(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    neverReady_ = on;
}
// Holds the busy bit up although the data is ready; once switched off, the bit follows the normal
// delay again.
void RhoBoard::StallMemoryReads(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallReads_ = on;
}
void RhoBoard::StallDma(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallDma_ = on;
}
// Counts from the start of a load; see ConfigurationLinesLocked for the limit.
void RhoBoard::FailConfigurationAfter(int64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    failConfigAfter_ = bytes;
}
void RhoBoard::EepromNeverReady(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    eeprom_.NeverReady(on);
}
void RhoBoard::Pull() {
    std::lock_guard<std::mutex> lock(mutex_);
    pulled_ = true;
}

// Clears the board logic but keeps the bridge registers, the configuration, memory_ and the
// injected faults. With register 12 gone, the resolution falls back to the head's.
void RhoBoard::LosePower() {
    std::lock_guard<std::mutex> lock(mutex_);
    boardRegs_.clear();
    recording_ = Recording{};
    stopped_ = false;
    readDoneAtUs_ = 0;
    readOut_.clear();
}

// Stored directly and not logged as a driver write. LosePower() erases it, so it has to be set
// again afterwards.
void RhoBoard::SetExternalPeriod(uint32_t ticks) {
    std::lock_guard<std::mutex> lock(mutex_);
    boardRegs_[kExternalPeriodRegister] = ticks;
}

std::vector<RhoBoard::RegisterWrite> RhoBoard::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}
void RhoBoard::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}
// Gives the stored value, without the live bits ReadBridge merges in and without advancing the
// clock.
uint32_t RhoBoard::BridgeRegister(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = bridgeRegs_.find(offset);
    return it == bridgeRegs_.end() ? 0 : it->second;
}
// Differs from a bus read: register 0 gives the last command, not the status word, and an elapsed
// recording is not completed by looking.
uint32_t RhoBoard::BoardRegister(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = boardRegs_.find(offset);
    return it == boardRegs_.end() ? 0 : it->second;
}

std::vector<uint8_t> RhoBoard::Configuration() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return configuration_;
}
// Stays false during a load and is settled when the select lines leave it.
bool RhoBoard::Configured() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return configured_;
}
uint32_t RhoBoard::ConfigurationLoads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return configurationLoads_;
}
uint32_t RhoBoard::DmaTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaTransfers_;
}
uint32_t RhoBoard::DmaBusErrors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaBusErrors_;
}
uint32_t RhoBoard::Resets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return resets_;
}

}  // namespace kdx::sim
