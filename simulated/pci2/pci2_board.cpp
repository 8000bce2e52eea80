/*
 * Simulates a board that borrows its bridge from RhoBoard but has its own recording logic,
 * read-out and DMA completion. A write to board register 4 builds a frame in the read-out buffer,
 * and a DMA started through the bridge window then moves that buffer to bus memory. No timer
 * drives a recording: board accesses bring its state up to the current clock. One mutex guards the
 * shared state. The windows refer back to the board weakly, so a shared pointer must own it before
 * they are requested.
 */
#include "simulated/pci2/pci2_board.h"

#include <algorithm>
#include <atomic>

#include "drivers/pci_rho/qxb_registers.h"
#include "platform/clock.h"
#include "simulated/board_bus/chain_dma.h"

namespace kdx::sim {

namespace {

constexpr uint64_t kFramePeriodUs = 2000;  // 500 frames a second
// Recording addresses count units of two pixels: the block number is in bits 22 and up, the unit
// offset within the block below.
constexpr uint32_t kBlockShift = 22;
constexpr uint32_t kOffsetMask = (1u << kBlockShift) - 1;
constexpr uint32_t kReadLive = 8;
constexpr uint32_t kReadRecorded = 32;
constexpr uint32_t kReadBusyBit = 1u << 9;
constexpr uint32_t kHeadWidth = 512;
constexpr uint32_t kHeadHeight = 480;

uint64_t NowUs() { return Clock::Instance().NowUs(); }

void BusTimePasses() {
    auto& clock = Clock::Instance();
    // A loop polling for a delay to end would spin forever on virtual time if reads cost nothing.
    // A real clock advances by itself.
    if (clock.IsVirtual()) clock.AdvanceUs(pci2_layout::kPollStepUs);
}

RhoBoardConfig BridgeConfig(const Pci2BoardConfig& config) {
    RhoBoardConfig rho;
    rho.deviceId = config.deviceId;
    rho.externalSync = config.slaveCapable;
    rho.identity = config.identity;
    rho.head.colorSensor = config.ColourHead();
    rho.head.width = 512;
    rho.head.height = 480;
    return rho;
}

}  // namespace

uint32_t Pci2FramesPerBlock(uint32_t width, uint32_t height) {
    // An empty size yields one rather than dividing by zero. Callers also divide by the result, so
    // it must not be zero.
    if (width == 0 || height == 0) return 1;
    uint32_t capacity = 8160;
    if (height == 120 || height == 80) capacity = 8190;
    else if (height == 32) capacity = 8192;
    // Capacity is in KiB at one byte a pixel: 512 by 480 gives 8355840 / 245760 = 34 frames, 512
    // by 32 gives 512.
    return std::max<uint32_t>(capacity * 1024 / (width * height), 1);
}

// The bridge window as the bus sees it: the RhoPCI bridge (EEPROM, local
// configuration, descriptor register), except that a started DMA moves this
// board's read-out and reports this board's completion.
class Pci2Board::DmaBridge : public kernel::RegisterSpace {
public:
    // The board keeps this window, so a strong pointer back to it would form a cycle and neither
    // would be freed.
    DmaBridge(std::weak_ptr<Pci2Board> board, std::shared_ptr<kernel::RegisterSpace> bridge)
        : board_(std::move(board)), bridge_(std::move(bridge)) {}
    uint32_t Read32(uint32_t offset) override {
        uint32_t v = bridge_->Read32(offset);
        if (offset == qxb::bridge::kDmaCommand) {
            auto b = board_.lock();
            // The inner bridge never sees the start, so its own done bit says nothing about this
            // transfer and is replaced.
            v &= ~qxb::bridge::kDmaDone;
            if (b && b->DmaDone()) v |= qxb::bridge::kDmaDone;
        }
        return v;
    }
    void Write32(uint32_t offset, uint32_t value) override {
        const bool start = offset == qxb::bridge::kDmaCommand && (value & qxb::bridge::kDmaEnable) &&
                           (value & qxb::bridge::kDmaStart);
        // The start bit is withheld so that the inner bridge does not run the chain with its own
        // read-out; the other bits still reach it.
        bridge_->Write32(offset, start ? value & ~qxb::bridge::kDmaStart : value);
        if (!start) return;
        if (auto b = board_.lock()) b->RunDma();
    }

private:
    std::weak_ptr<Pci2Board> board_;
    std::shared_ptr<kernel::RegisterSpace> bridge_;
};

Pci2Board::Pci2Board(const Pci2BoardConfig& config)
    : config_(config),
      bridge_(std::make_shared<RhoBoard>(BridgeConfig(config))),
      board_(std::make_shared<WindowSpace>(&Pci2Board::ReadBoard, &Pci2Board::WriteBoard)) {}

std::shared_ptr<kernel::RegisterSpace> Pci2Board::BridgeWindow() {
    // Built on first request because weak_from_this() is still empty inside the constructor.
    if (!bridgeWindow_) bridgeWindow_ = std::make_shared<DmaBridge>(weak_from_this(), bridge_->BridgeWindow());
    return bridgeWindow_;
}

bool Pci2Board::DmaDone() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaDone_;
}

void Pci2Board::RunDma() {
    const uint32_t descriptor = bridge_->BridgeRegister(qxb::bridge::kDmaDescriptor);
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    dmaDone_ = false;
    if (stallDma_) return;  // a stalled transfer moves nothing and never ends
    // Dropping the low four bits leaves the address of the first descriptor. A chain that fails is
    // not counted but still ends as done.
    if (RunChainDma(descriptor & ~0xFu, readOut_, qxb::kMaxDescriptors, qxb::kEndOfChain).completed) ++dmaTransfers_;
    dmaDone_ = true;
}

std::pair<uint32_t, uint32_t> Pci2Board::FrameSizeLocked() const {
    const auto it = regs_.find(12);
    const uint32_t size = it == regs_.end() ? 0 : it->second;
    uint32_t width = size & 0xFFFF, height = size >> 16;
    // Odd sizes are rejected too, since the read-out works on pairs of rows and columns. Register
    // 12 at zero or out of range means the full 512 by 480.
    if (width == 0 || height == 0 || width > kHeadWidth || height > kHeadHeight || (width | height) & 1) {
        width = kHeadWidth;
        height = kHeadHeight;
    }
    return {width, height};
}

std::vector<uint8_t> Pci2Board::FrameLocked(uint32_t sequence) const {
    const auto [width, height] = FrameSizeLocked();
    std::vector<uint8_t> frame(size_t{width} * height);
    const bool colour = config_.ColourHead();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            frame[size_t{y} * width + x] =
                colour ? Pci2ColourHeadPixel(x, y, sequence) : Pci2HeadPixel(x, y, sequence);
    return frame;
}

void Pci2Board::PrepareReadOutLocked(bool recorded) {
    const auto [width, height] = FrameSizeLocked();
    // The counter is used before it is raised, so the first moving live image has sequence 0.
    uint32_t sequence = !recorded && config_.movingLive ? liveFrames_++ : 0;
    if (recorded) {
        const uint32_t address = regs_.count(32) ? regs_[32] : 0;
        const uint32_t units = width * height / 2;
        // Turns the address into a frame number counted from 1 at address zero, not from the
        // recording's start. At full size a frame is 122880 units, so block 1 with offset 122880
        // gives 34 + 1 + 1 = 36.
        sequence = (address >> kBlockShift) * Pci2FramesPerBlock(width, height) + (address & kOffsetMask) / units + 1;
    }
    const std::vector<uint8_t> frame = FrameLocked(sequence);
    readOut_.assign(frame.size(), 0);
    // Quads of each pair of rows: top left, top right, bottom left, bottom right.
    size_t at = 0;
    for (uint32_t p = 0; p < height / 2; ++p)
        for (uint32_t k = 0; k < width / 2; ++k)
            for (uint32_t j = 0; j < 4; ++j)
                readOut_[at++] = frame[size_t{2 * p + j / 2} * width + 2 * k + j % 2];
    // The bytes are in place at once; the delay shows just in the busy bit of register 4.
    readDoneAtUs_ = NowUs() + pci2_layout::kReadOutDelayUs;
}

std::vector<uint8_t> Pci2Board::Frame(uint32_t sequence) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FrameLocked(sequence);
}

uint32_t Pci2Board::DmaTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaTransfers_;
}

void Pci2Board::StallReadOut(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallReadOut_ = on;
}

void Pci2Board::StallDma(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallDma_ = on;
}

std::shared_ptr<kernel::RegisterSpace> Pci2Board::BoardWindow() {
    // Links the window to its board, which has to happen before accesses through it can arrive
    // here.
    board_->board = weak_from_this();
    return board_;
}

uint32_t Pci2Board::StatusWord() const {
    // Bit 11 is inverted, set when the board cannot be a slave: device 2 without that ability
    // reads 0xA00.
    return (config_.slaveCapable ? 0u : 1u << 11) | (config_.deviceId & 7) << 8;
}

std::vector<uint32_t> Pci2Board::Writes(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> values;
    for (const auto& [at, value] : writes_)
        if (at == offset) values.push_back(value);
    return values;
}

void Pci2Board::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}

uint32_t Pci2Board::Register(uint32_t offset) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = regs_.find(offset);
    return it == regs_.end() ? 0 : it->second;
}

void Pci2Board::ReportEndAddress(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // From here on register 32 reads this value, even before a recording has ended.
    endOverride_ = value;
}

void Pci2Board::ForceStatusBits(uint32_t bits) {
    std::lock_guard<std::mutex> lock(mutex_);
    // These bits are merged into status reads, so they can set a bit but cannot hide one that is
    // really set.
    forcedStatus_ = bits;
}

void Pci2Board::Pull() {
    std::lock_guard<std::mutex> lock(mutex_);
    pulled_ = true;
    // The bridge is a board of its own and would go on answering unless it were pulled as well.
    bridge_->Pull();
}

uint32_t Pci2Board::ReadBoard(uint32_t offset) {
    // Time moves before the state is brought up to date, so this read already sees what its own
    // delay completed.
    BusTimePasses();
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    UpdateRecordingLocked();
    switch (offset) {
    case 0:
        return StatusWord();
    case 4: {
        uint32_t status = forcedStatus_;
        const bool running = recording_.armed && !recording_.complete;
        if (running) status |= 1u;
        // Bit 0 shows from arming on, bits 1 and 2 only after the trigger, and all three drop at
        // completion.
        if (running && recording_.triggered) status |= 1u << 1 | 1u << 2;
        if (stopped_) status |= 1u << 6;
        if (stallReadOut_ || NowUs() < readDoneAtUs_) status |= kReadBusyBit;
        return status;
    }
    case 32:
        if (endOverride_) return *endOverride_;
        // Reads give the recording's end, zero until it completes. The read-out address written to
        // this same offset is kept in regs_ and is not returned.
        return recording_.complete ? recording_.end : 0;
    default:
        return regs_.count(offset) ? regs_[offset] : 0;
    }
}

void Pci2Board::WriteBoard(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    writes_.emplace_back(offset, value);
    // Done before the write takes effect, so a stop that arrives after the window is full finds
    // the recording complete and leaves its end alone.
    UpdateRecordingLocked();
    if (offset == 0) {
        CommandLocked(value);
        return;
    }
    regs_[offset] = value;
    // The frame is built during this write, so the size in register 12 and the address in register
    // 32 must be set beforehand.
    if (offset == 4 && (value == kReadLive || value == kReadRecorded)) PrepareReadOutLocked(value == kReadRecorded);
    // Later triggers are ignored, so the start time stays that of the first.
    if (offset == 20 && recording_.armed && !recording_.triggered && !recording_.complete) {
        recording_.triggered = true;
        recording_.triggerUs = NowUs();
    }
}

// Gives the address of the last unit of the last frame, treating zero frames as one. From start 0
// at full size, 35 frames fill block 0 with 34 and end at 4194304 + 122879 = 4317183.
uint32_t Pci2Board::UnitsRecordedLocked(uint64_t frames) const {
    const uint32_t perBlock = recording_.perBlock;
    const uint64_t last = frames == 0 ? 0 : frames - 1;
    return recording_.start + static_cast<uint32_t>((last / perBlock) << kBlockShift) +
           static_cast<uint32_t>(last % perBlock) * recording_.frameUnits + recording_.frameUnits - 1;
}

void Pci2Board::CommandLocked(uint32_t command) {
    regs_[0] = command;
    switch (command) {
    case 1: {
        const uint32_t resolution = regs_.count(12) ? regs_[12] : (480u << 16 | 512u);
        // The lower bounds keep the frame at one unit or more, since it is used as a divisor
        // below.
        const uint32_t w = std::max<uint32_t>(resolution & 0xFFFF, 2);
        const uint32_t h = std::max<uint32_t>(resolution >> 16, 1);
        recording_ = Recording();
        recording_.armed = true;
        recording_.start = regs_[40];
        // An end below the start is raised to it, so the unsigned span cannot wrap.
        recording_.end = std::max(regs_[44], recording_.start);
        recording_.frameUnits = w * h / 2;
        const uint32_t span = recording_.end - recording_.start + 1;
        const uint32_t perBlock = Pci2FramesPerBlock(w, h);
        recording_.perBlock = perBlock;
        // Counts whole blocks, then whole frames in the remainder. At full size a span of 4194304
        // + 245760 units is 34 + 2 = 36 frames, or 72 ms; a partial frame at the end is left out.
        recording_.frames = uint64_t{span >> kBlockShift} * perBlock + (span & kOffsetMask) / recording_.frameUnits;
        stopped_ = false;
        break;
    }
    case 4:
    case 5:
        if (recording_.armed && !recording_.complete) {
            const uint64_t frames =
                recording_.triggered ? (NowUs() - recording_.triggerUs) / kFramePeriodUs : 0;
            // A stop 7 ms after the trigger leaves 3 whole frames, so from start 0 at full size
            // the end is 368639. The minimum keeps it inside the window, and a stop before any
            // frame reports one.
            recording_.end = std::min(UnitsRecordedLocked(std::max<uint64_t>(frames, 1)), recording_.end);
            recording_.complete = true;
        }
        break;
    case 6:
        stopped_ = true;
        break;
    case 0:
        stopped_ = false;
        break;
    default:
        break;
    }
}

void Pci2Board::UpdateRecordingLocked() {
    if (!recording_.armed || !recording_.triggered || recording_.complete) return;
    // A window too small for one frame has a count of zero and so completes at the first check
    // after its trigger.
    if (NowUs() - recording_.triggerUs < recording_.frames * kFramePeriodUs) return;
    recording_.complete = true;
}

void PluggedPci2Board::SurpriseRemove() {
    // The registers already read as all ones by the time the removal is announced.
    board_->Pull();
    if (plugged_.node) plugged_.node->SurpriseRemove();
}

std::shared_ptr<PluggedPci2Board> PlugPci2Board(const Pci2BoardConfig& config, std::string& error) {
    auto board = std::make_shared<Pci2Board>(config);
    // Shared by all calls, so boards plugged in one process get distinct instance names.
    static std::atomic<uint32_t> next{0};
    const std::string instance = "ven_10b5&dev_9080&subsys_0020#pci2_" + std::to_string(next++);
    auto plugged = PlugBridgeBoard(kPci2DriverModule, instance, board->BridgeWindow(),
                                   rho_layout::kBridgeWindowLength, board->BoardWindow(),
                                   rho_layout::kBoardWindowLength, board->Line()->Vector(), error);
    if (!plugged.node) return nullptr;
    // The returned object takes over this function's ownership of the board, which the bridge
    // window alone would not keep alive.
    return std::make_shared<PluggedPci2Board>(std::move(board), std::move(plugged));
}

}  // namespace kdx::sim
