/*
 * Simulates a PCI board's configuration space and 256 bytes of registers, with channels that carry
 * commands to a camera and bring back replies and images. Setting bit 0 of a start register runs
 * the whole transfer inside that write, along a descriptor chain in host memory, then raises the
 * channel's done bit in the status register. A command must run before its reply can be fetched,
 * because the camera's answer is held here in between.
 */
#include "simulated/pci_first/first_pci_board.h"

#include <algorithm>
#include <cstring>

namespace kdx::sim {

using namespace first_board;

namespace {
constexpr uint32_t kVendorId = 0x1F3E;
constexpr uint32_t kDeviceId = 0x0101;
constexpr size_t kMaxLoggedWrites = 100000;
}  // namespace

FirstPciBoard::FirstPciBoard(std::shared_ptr<FirstPciCamera> camera) : camera_(std::move(camera)) {
    config_[0] = kVendorId & 0xFF;
    config_[1] = kVendorId >> 8;
    config_[2] = kDeviceId & 0xFF;
    config_[3] = kDeviceId >> 8;
    config_[4] = 0x02;  // memory space on, not yet a bus master
    config_[0x0D] = 0x20;
}

// Sets the base address (0x10) and interrupt line (0x3C) directly, because WriteConfig ignores
// writes to the base address.
void FirstPciBoard::SetWindowAddress(uint32_t physical, uint8_t interruptLine) {
    std::lock_guard lock(mutex_);
    std::memcpy(&config_[0x10], &physical, 4);
    config_[0x3C] = interruptLine;
}

// Joins bytes lowest first: four bytes from offset 0 give 0x01011F3E, device id above vendor id.
// Bytes past the end count as zero.
uint32_t FirstPciBoard::ReadConfig(uint32_t offset, uint32_t size) {
    std::lock_guard lock(mutex_);
    uint32_t v = 0;
    for (uint32_t i = 0; i < size && offset + i < config_.size(); ++i) v |= uint32_t{config_[offset + i]} << (8 * i);
    return v;
}

void FirstPciBoard::WriteConfig(uint32_t offset, uint32_t size, uint32_t value) {
    std::lock_guard lock(mutex_);
    // Identity and base address are read-only here.
    if (offset < 4 || (offset >= 0x10 && offset < 0x14)) return;
    for (uint32_t i = 0; i < size && offset + i < config_.size(); ++i)
        config_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t FirstPciBoard::Read32(uint32_t offset) {
    std::lock_guard lock(mutex_);
    if (pulled_ || offset >= 256) return 0xFFFFFFFFu;
    return regs_[offset / 4];
}

uint8_t FirstPciBoard::Read8(uint32_t offset) {
    std::lock_guard lock(mutex_);
    if (pulled_ || offset >= 256) return 0xFF;
    return static_cast<uint8_t>(regs_[offset / 4] >> (8 * (offset % 4)));
}

void FirstPciBoard::Write8(uint32_t offset, uint8_t value) {
    std::lock_guard lock(mutex_);
    if (pulled_ || offset >= 256) return;
    if (writes_.size() < kMaxLoggedWrites) writes_.emplace_back(offset, value);
    const uint32_t shift = 8 * (offset % 4);
    regs_[offset / 4] = (regs_[offset / 4] & ~(0xFFu << shift)) | (uint32_t{value} << shift);
}

void FirstPciBoard::Write16(uint32_t offset, uint16_t value) {
    std::unique_lock lock(mutex_);
    if (pulled_ || offset >= 256) return;
    if (offset == kStatus) {
        regs_[kStatus / 4] &= ~uint32_t{value};
        return;
    }
    // Offset 6 gives shift 16 and goes on as a full write to offset 4, so a 16-bit write can start
    // a channel too.
    const uint32_t shift = 8 * (offset & 2);
    const uint32_t word = (regs_[offset / 4] & ~(0xFFFFu << shift)) | (uint32_t{value} << shift);
    // Write32 takes the mutex itself, so it is given up here first.
    lock.unlock();
    Write32(offset & ~3u, word);
}

void FirstPciBoard::Write32(uint32_t offset, uint32_t value) {
    std::lock_guard lock(mutex_);
    if (pulled_ || offset >= 256 || offset % 4) return;
    if (writes_.size() < kMaxLoggedWrites) writes_.emplace_back(offset, value);
    if (offset == kStatus) {
        regs_[kStatus / 4] &= ~value;  // write 1 to clear
        return;
    }
    regs_[offset / 4] = value;
    if ((offset == kImageStart || offset == kCommandStart || offset == kReplyStart) && (value & 1))
        StartLocked(offset);
}

// Runs with the mutex held. An early return leaves the done bit unraised, so to the driver the
// transfer looks still under way.
void FirstPciBoard::StartLocked(uint32_t offset) {
    uint32_t done = 0;
    if (offset == kCommandStart) {
        FirstRecord command{};
        if (!ReadAlong(regs_[kCommandAddress / 4], command.data(), command.size())) return;
        auto reply = camera_->Execute(command);
        // The command completes even without an answer; the reply channel is then the one that
        // does not finish.
        replyReady_ = reply.has_value();
        if (reply) reply_ = *reply;
        done = kCommandDone;
    } else if (offset == kReplyStart) {
        if (!replyReady_) return;  // the camera sent nothing: the channel waits
        // A short write keeps the reply, so a later start with a good chain can still deliver it.
        if (WriteAlong(regs_[kReplyAddress / 4], reply_.data(), reply_.size()) != reply_.size()) return;
        replyReady_ = false;
        done = kReplyDone;
    } else {
        const std::vector<uint8_t> frame = camera_->TakeFrame();
        if (frame.empty()) return;
        lastImageBytes_ = WriteAlong(regs_[kImageAddress / 4], frame.data(), static_cast<uint32_t>(frame.size()));
        done = kImageDone;
    }
    // A stalled board has moved the data by now and withholds only the done bit.
    if (!stalled_) regs_[kStatus / 4] |= done;
}

// A descriptor is four words: next address with bit 0 marking the last one, byte count, data
// address, and one left unread. The descriptor limit ends a chain that loops, and a chain without
// an end mark fails before any data moves.
bool FirstPciBoard::ReadChain(uint32_t physical, std::vector<Segment>& segments) const {
    auto& bus = kernel::HardwareBus::Instance();
    uint32_t at = physical;
    for (uint32_t n = 0; n < kMaxDescriptors; ++n) {
        uint8_t raw[16];
        if (!bus.ReadMemory(at & ~1u, raw, sizeof raw)) return false;
        uint32_t w[4];
        std::memcpy(w, raw, sizeof w);
        if (w[1] > 0x80000) return false;
        segments.push_back(Segment{w[2], w[1]});
        if (w[0] & 1) return true;
        at = w[0];
    }
    return false;
}

// Returns the bytes moved, fewer than length when the chain is too small or a memory write fails.
// Ten bytes over segments of 6 and 8 go as 6 and 4.
uint32_t FirstPciBoard::WriteAlong(uint32_t physical, const uint8_t* data, uint32_t length) const {
    std::vector<Segment> segments;
    if (!ReadChain(physical, segments)) return 0;
    auto& bus = kernel::HardwareBus::Instance();
    uint32_t moved = 0;
    for (const auto& s : segments) {
        const uint32_t n = std::min(s.count, length - moved);
        if (n == 0) break;
        if (!bus.WriteMemory(s.address, data + moved, n)) break;
        moved += n;
    }
    return moved;
}

// A chain holding less than length fails, though data may be partly filled by then.
bool FirstPciBoard::ReadAlong(uint32_t physical, uint8_t* data, uint32_t length) const {
    std::vector<Segment> segments;
    if (!ReadChain(physical, segments)) return false;
    auto& bus = kernel::HardwareBus::Instance();
    uint32_t moved = 0;
    for (const auto& s : segments) {
        const uint32_t n = std::min(s.count, length - moved);
        if (n == 0) break;
        if (!bus.ReadMemory(s.address, data + moved, n)) return false;
        moved += n;
    }
    return moved == length;
}

void FirstPciBoard::SetStalled(bool stalled) {
    std::lock_guard lock(mutex_);
    stalled_ = stalled;
}
// From here on register reads give all ones and register writes are dropped, like a card gone from
// its slot.
void FirstPciBoard::Pull() {
    std::lock_guard lock(mutex_);
    pulled_ = true;
}
std::vector<std::pair<uint32_t, uint32_t>> FirstPciBoard::Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}
void FirstPciBoard::ClearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}
uint32_t FirstPciBoard::LastImageBytes() const {
    std::lock_guard lock(mutex_);
    return lastImageBytes_;
}
uint16_t FirstPciBoard::PciCommand() const {
    std::lock_guard lock(mutex_);
    return static_cast<uint16_t>(config_[4] | config_[5] << 8);
}
uint8_t FirstPciBoard::LatencyTimer() const {
    std::lock_guard lock(mutex_);
    return config_[0x0D];
}

}  // namespace kdx::sim
