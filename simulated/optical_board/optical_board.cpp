/*
 * Simulates a PCI board as two register windows, bridge and FPGA, that act on one state guarded by
 * mutex_. Setting the start bit in the FPGA control register runs a command on the camera head at
 * the addressed link, and the camera's output goes into the receive FIFO. The FIFO is emptied by
 * register reads or by a DMA chain whose descriptors lie in bus memory. Command and DMA completion
 * are combined into the level of one interrupt line. Methods ending in Locked expect the mutex to
 * be held, and the board must be owned by a shared_ptr, since windows and timer refer to it
 * weakly.
 */
#include "simulated/optical_board/optical_board.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace kdx::sim {

namespace br = qopt::bridge;
namespace fp = qopt::fpga;
namespace layout = optical_layout;

namespace {

constexpr uint32_t kLocalActive = br::kLocalInterruptActive;
constexpr uint32_t kDmaActive = br::kDmaInterruptActive;
constexpr uint32_t kFifoLocalAddress = qopt::kFifoLocalAddress;
constexpr size_t kLogLimit = 200000;
constexpr uint32_t kChainLimit = 65536;  // a chain that loops is cut here

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// One of the board's memory windows on the bus.
OpticalBoard::OpticalBoard()
    : bridge_(std::make_shared<WindowSpace>(&OpticalBoard::ReadBridge, &OpticalBoard::WriteBridge)),
      fpga_(std::make_shared<WindowSpace>(&OpticalBoard::ReadFpga, &OpticalBoard::WriteFpga)),
      line_(kernel::HardwareBus::Instance().AllocateInterruptLine()) {}

// Lowers the line so that it does not stay raised after the board is gone.
OpticalBoard::~OpticalBoard() {
    if (timeoutTimer_) kernel::HardwareBus::Instance().Cancel(timeoutTimer_);
    line_->Set(false);
}

// The back reference is set here because weak_from_this is still empty in the constructor. Being
// weak, it makes no ownership cycle between board and window.
std::shared_ptr<kernel::RegisterSpace> OpticalBoard::BridgeWindow() {
    bridge_->board = weak_from_this();
    return bridge_;
}

std::shared_ptr<kernel::RegisterSpace> OpticalBoard::FpgaWindow() {
    fpga_->board = weak_from_this();
    return fpga_;
}

// ---- the link ----

void OpticalBoard::AttachCamera(uint32_t linkId, std::shared_ptr<CameraHead> head) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The id is cut to the eight bits a command word can address. Attaching to an id in use
    // replaces the head and starts with a fresh selection.
    link_[linkId & 0xFF] = Link{std::move(head), {}};
}

std::shared_ptr<CameraHead> OpticalBoard::Camera(uint32_t linkId) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = link_.find(linkId);
    return it == link_.end() ? nullptr : it->second.head;
}

std::vector<uint32_t> OpticalBoard::LinkIds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint32_t> ids;
    for (const auto& [id, l] : link_) ids.push_back(id);
    return ids;
}

// ---- faults and observation ----

void OpticalBoard::RefuseCommands(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseCommands_ = count;
}

void OpticalBoard::ShortenOutputs(int count, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    shortOutputs_ = count;
    shortBytes_ = bytes;
}

void OpticalBoard::StallAborts(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallAborts_ = count;
}

void OpticalBoard::Pull() {
    std::lock_guard<std::mutex> lock(mutex_);
    pulled_ = true;
    if (timeoutTimer_) kernel::HardwareBus::Instance().Cancel(timeoutTimer_);
    timeoutTimer_ = 0;
    // Makes a time-out callback that has already begun find an outdated generation and do nothing.
    ++commandGeneration_;
    dmaRunning_ = false;
    line_->Set(false);
}

std::vector<OpticalBoard::RegisterWrite> OpticalBoard::Writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}

void OpticalBoard::ClearWrites() {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.clear();
}

std::vector<OpticalBoard::SentCommand> OpticalBoard::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}

size_t OpticalBoard::ReceiveFifoBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return RxAvailableLocked();
}

uint32_t OpticalBoard::DmaTransfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaTransfers_;
}

uint32_t OpticalBoard::DmaBusErrors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dmaBusErrors_;
}

uint32_t OpticalBoard::SoftwareResets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return softwareResets_;
}

void OpticalBoard::LogWriteLocked(Window window, uint32_t offset, uint32_t value) {
    // At 200000 entries the oldest 100000 are dropped in one go, so the cost of moving the rest is
    // not paid on each write.
    if (writes_.size() >= kLogLimit) writes_.erase(writes_.begin(), writes_.begin() + kLogLimit / 2);
    writes_.push_back(RegisterWrite{window, offset, value});
}

void OpticalBoard::RxClearLocked() {
    rxFifo_.clear();
    rxRead_ = 0;
}

// ---- interrupt line ----

uint32_t OpticalBoard::InterruptControlLocked() const {
    auto it = bridgeRegs_.find(br::kInterruptControl);
    // The two active bits are worked out from the current state on each read; whatever a driver
    // wrote into them is masked off.
    uint32_t v = (it == bridgeRegs_.end() ? 0 : it->second) & ~(kLocalActive | kDmaActive);
    if (fpgaRegs_[fp::kStatus] & 0x80000000u) v |= kLocalActive;
    if (dmaInterrupt_) v |= kDmaActive;
    return v;
}

// The line is a level: it needs the master enable (bit 8) and at least one source both enabled and
// active. With 0x900 written, bits 8 and 11, a command completion raises it but a DMA completion
// does not.
void OpticalBoard::UpdateLineLocked() {
    const uint32_t ic = InterruptControlLocked();
    const bool local = (ic & (1u << 11)) && (ic & kLocalActive);
    const bool dma = (ic & (1u << 18)) && (ic & kDmaActive);
    line_->Set(!pulled_ && (ic & (1u << 8)) && (local || dma));
}

// ---- bridge ----

uint32_t OpticalBoard::ReadBridge(uint32_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    if (offset == br::kInterruptControl) return InterruptControlLocked();
    // Bit 0 is the enable and bit 4 is done, so an enabled, finished channel reads 0x11.
    if (offset == br::kDmaCommand) return (dmaEnabled_ ? 1u : 0u) | (dmaDone_ ? 0x10u : 0u);
    auto it = bridgeRegs_.find(offset);
    return it == bridgeRegs_.end() ? 0 : it->second;
}

void OpticalBoard::WriteBridge(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    LogWriteLocked(Window::Bridge, offset, value);
    switch (offset) {
    case br::kControl:
        bridgeRegs_[offset] = value;
        // The value is stored first, because the reset keeps the control register and clears the
        // others.
        if (value & (1u << 30)) SoftwareResetLocked();
        break;
    case br::kDmaCommand:
        // The bits take effect in this order: enable (0), clear interrupt (3), abort (2), start
        // (1). Clearing comes before starting, so a transfer that finishes within this same write
        // keeps its new interrupt.
        dmaEnabled_ = value & 1;
        if (value & 8) dmaInterrupt_ = false;
        if ((value & 4) && dmaRunning_) {
            if (stallAborts_ > 0) {
                --stallAborts_;
                // A stalled abort leaves the channel running but frozen: no data moves, done stays
                // clear and new starts are ignored until a software reset.
                abortStuck_ = true;
            } else {
                dmaRunning_ = false;
                dmaDone_ = true;
            }
        }
        if ((value & 2) && (value & 1)) StartDmaLocked();
        break;
    default:
        bridgeRegs_[offset] = value;
        break;
    }
    UpdateLineLocked();
}

// Resets the bridge side only; FPGA registers, receive FIFO and a command in progress are
// untouched. The caller updates the interrupt line afterwards.
void OpticalBoard::SoftwareResetLocked() {
    ++softwareResets_;
    const uint32_t control = bridgeRegs_[br::kControl];
    bridgeRegs_.clear();
    bridgeRegs_[br::kControl] = control;
    dmaEnabled_ = false;
    dmaRunning_ = false;
    dmaDone_ = true;
    dmaInterrupt_ = false;
    abortStuck_ = false;
}

// ---- DMA channel 0 ----

void OpticalBoard::StartDmaLocked() {
    if (dmaRunning_) return;
    dmaRunning_ = true;
    dmaDone_ = false;
    abortStuck_ = false;
    // The low four bits are not part of the address, as descriptors are 16-byte aligned: 0x1009
    // means 0x1000.
    dmaDescriptor_ = bridgeRegs_[br::kDmaDescriptor] & ~0xFull;
    dmaMoved_ = 0;
    RunDmaLocked();
}

// Runs the chain as far as the FIFO allows and can be called again to go on, since position is
// kept in dmaDescriptor_ and dmaMoved_. With a count of 1000 and 600 bytes waiting, it moves 600
// and returns still running; the next command's output continues at offset 600.
void OpticalBoard::RunDmaLocked() {
    auto& bus = kernel::HardwareBus::Instance();
    std::vector<uint8_t> chunk;
    for (uint32_t step = 0; dmaRunning_ && !abortStuck_ && step < kChainLimit; ++step) {
        uint8_t d[16];
        if (!bus.ReadMemory(dmaDescriptor_, d, sizeof d)) {
            ++dmaBusErrors_;
            FinishDmaLocked();
            return;
        }
        // Four little-endian words. A count of zero moves nothing and goes straight on to the next
        // descriptor.
        const uint32_t pci = Le32(d), local = Le32(d + 4), count = Le32(d + 8), next = Le32(d + 12);
        while (dmaMoved_ < count) {
            if (local != kFifoLocalAddress) {
                // Only the receive FIFO is a source on this board.
                ++dmaBusErrors_;
                FinishDmaLocked();
                return;
            }
            const size_t n = std::min<size_t>(count - dmaMoved_, RxAvailableLocked());
            if (n == 0) return;  // the FIFO ran dry: wait for more data
            // The sum is made in 64 bits so that a buffer near the top of the 32-bit range does
            // not wrap to address 0.
            if (!bus.WriteMemory(uint64_t{pci} + dmaMoved_, rxFifo_.data() + rxRead_, n)) {
                ++dmaBusErrors_;
                FinishDmaLocked();
                return;
            }
            // Bytes leave the FIFO only after the bus has accepted them.
            rxRead_ += n;
            dmaMoved_ += static_cast<uint32_t>(n);
        }
        // Bit 1 of the next word marks the end of the chain.
        if (next & 2) {
            FinishDmaLocked();
            return;
        }
        dmaDescriptor_ = next & ~0xFull;
        dmaMoved_ = 0;
    }
    if (dmaRunning_ && !abortStuck_) {
        ++dmaBusErrors_;
        FinishDmaLocked();
    }
}

// Ends a transfer after success and after a bus error alike, so dmaTransfers_ counts both. The
// interrupt is raised only if mode bit 10 is set.
void OpticalBoard::FinishDmaLocked() {
    dmaRunning_ = false;
    dmaDone_ = true;
    ++dmaTransfers_;
    if (bridgeRegs_[br::kDmaMode] & (1u << 10)) dmaInterrupt_ = true;
    UpdateLineLocked();
}

// ---- FPGA ----

uint32_t OpticalBoard::ReadFpga(uint32_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return 0xFFFFFFFFu;
    const uint32_t word = offset / 4;
    if (word >= layout::kFpgaWords) return 0;
    if (word == fp::kRxData) {
        // Each read consumes up to four bytes and fills a short rest with zeros: with AA BB left
        // it returns 0x0000BBAA, and an empty FIFO gives 0.
        uint8_t b[4] = {};
        const size_t n = std::min<size_t>(4, RxAvailableLocked());
        if (n) std::memcpy(b, rxFifo_.data() + rxRead_, n);
        rxRead_ += n;
        return Le32(b);
    }
    if (word == fp::kRxStatus) return RxAvailableLocked() == 0 ? 1u : 0u;
    return fpgaRegs_[word];
}

void OpticalBoard::WriteFpga(uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pulled_) return;
    LogWriteLocked(Window::Fpga, offset, value);
    const uint32_t word = offset / 4;
    if (word >= layout::kFpgaWords) return;
    switch (word) {
    case fp::kControl: {
        // Reset (bit 7) and start (bit 0) act on the change from 0 to 1, so the old value is
        // needed. If one write sets both, the reset comes first.
        const uint32_t old = fpgaRegs_[word];
        fpgaRegs_[word] = value;
        if ((value & 0x80) && !(old & 0x80)) {
            // FPGA reset: the command in progress is dropped.
            if (timeoutTimer_) kernel::HardwareBus::Instance().Cancel(timeoutTimer_);
            timeoutTimer_ = 0;
            ++commandGeneration_;
            RxClearLocked();
        }
        if ((value & 1) && !(old & 1)) StartCommandLocked();
        break;
    }
    case fp::kTxData:
        // The index register chooses the slot and does not advance by itself. Only the low 16 bits
        // are kept, and an index past the FIFO is ignored.
        if (fpgaRegs_[fp::kTxIndex] < layout::kTxFifoWords) txFifo_[fpgaRegs_[fp::kTxIndex]] = static_cast<uint16_t>(value);
        break;
    case fp::kRxData:
    case fp::kRxStatus:
    case fp::kReply:
    case fp::kReplyParameter1:
    case fp::kReplyParameter2:
        break;  // read-only
    default:
        // The status register is stored here too, so a driver drops a command interrupt by writing
        // it with bit 31 clear.
        fpgaRegs_[word] = value;
        break;
    }
    UpdateLineLocked();
}

void OpticalBoard::StartCommandLocked() {
    auto& bus = kernel::HardwareBus::Instance();
    if (timeoutTimer_) bus.Cancel(timeoutTimer_);
    timeoutTimer_ = 0;
    const uint64_t generation = ++commandGeneration_;
    // A new command empties the receive FIFO and clears the last outcome.
    RxClearLocked();
    fpgaRegs_[fp::kStatus] &= ~(0x2u | 0x80u);
    if (refuseCommands_ > 0) {
        // A refused command leaves the start bit set and is neither logged nor timed, so the
        // driver must clear the bit before it can try again.
        --refuseCommands_;
        return;
    }
    fpgaRegs_[fp::kControl] &= ~1u;
    fpgaRegs_[fp::kStatus] |= 0x2u;

    // Bits 0-15 are the command code and bits 16-23 the link id: 0x00030016 is command 22 for link
    // 3.
    const uint32_t commandWord = fpgaRegs_[fp::kCommand];
    const uint32_t linkId = (commandWord >> 16) & 0xFF;
    HeadCommand command{static_cast<uint16_t>(commandWord & 0xFFFF), fpgaRegs_[fp::kParameter1],
                        fpgaRegs_[fp::kParameter2]};
    SentCommand sent{linkId, command, fpgaRegs_[fp::kLength], {}};
    // The length word includes 8 before the data: 10 means two data words. The check keeps smaller
    // values from wrapping in the unsigned subtraction.
    if (sent.lengthWord >= 8) {
        const uint32_t words = std::min(sent.lengthWord - 8, layout::kTxFifoWords);
        sent.data.assign(txFifo_, txFifo_ + words);
    }
    if (commands_.size() >= kLogLimit) commands_.erase(commands_.begin(), commands_.begin() + kLogLimit / 2);
    commands_.push_back(std::move(sent));

    auto it = link_.find(linkId);
    if (it != link_.end() && it->second.head->AcceptsCommands()) {
        if (auto reply = it->second.head->Execute(command)) {
            fpgaRegs_[fp::kReply] = reply->code | linkId << 24;
            fpgaRegs_[fp::kReplyParameter1] = reply->a;
            fpgaRegs_[fp::kReplyParameter2] = reply->b;
            // Output follows only the reply code that matches the command; another reply still
            // completes the command, just without data.
            if (reply->code == HeadReplyCode(command.code)) {
                CameraOutput out =
                    CameraHeadOutput(*it->second.head, it->second.selection, command, FrameSendRule::kUnlessRecords);
                if (out.kind != CameraOutputKind::kNone) {
                    if (shortOutputs_ > 0) {
                        --shortOutputs_;
                        if (out.bytes.size() > shortBytes_) out.bytes.resize(shortBytes_);
                    }
                    rxFifo_.insert(rxFifo_.end(), out.bytes.begin(), out.bytes.end());
                    // A DMA that was waiting on an empty FIFO goes on here, before the command
                    // reports completion.
                    if (dmaRunning_) RunDmaLocked();
                }
            }
            CompleteCommandLocked(false);
            return;
        }
    }
    // Nobody answers: the FPGA gives up after its time-out word.
    const uint64_t ticks = fpgaRegs_[fp::kTimeout];
    // At least one microsecond, even for a time-out word of 0, so the callback is due after this
    // call, which still holds the mutex.
    const uint64_t dueUs = Clock::Instance().NowUs() + std::max<uint64_t>(1, ticks / fp::kTicksPerUs);
    std::weak_ptr<OpticalBoard> self = weak_from_this();
    timeoutTimer_ = bus.At(dueUs, [self, generation] {
        if (auto board = self.lock()) board->OnTimeout(generation);
    });
}

void OpticalBoard::OnTimeout(uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A callback may have been waiting for the mutex while a reset or a newer command took over;
    // its generation then no longer matches and it must not touch the new command's status.
    if (generation != commandGeneration_ || pulled_) return;
    timeoutTimer_ = 0;
    fpgaRegs_[fp::kControl] &= ~1u;
    CompleteCommandLocked(true);
}

// Status gets 0x80 for a time-out and 0x1 for an answer. With control bit 24 set, bit 31 is added,
// which InterruptControlLocked turns into the local interrupt.
void OpticalBoard::CompleteCommandLocked(bool timedOut) {
    fpgaRegs_[fp::kStatus] |= timedOut ? 0x80u : 0x1u;
    if (fpgaRegs_[fp::kControl] & (1u << 24)) fpgaRegs_[fp::kStatus] |= 0x80000000u;
    UpdateLineLocked();
}

}  // namespace kdx::sim
