// The simulated first PCI capture board: a 256-byte register window on the
// bus, a PCI configuration space, and three bus-master channels (command,
// reply and image) that follow descriptor chains in host memory. Starting a
// channel runs its transfer at once: the command is read out of host memory
// and handed to the camera, the camera's reply or frame is written into host
// memory, and the channel's done bit is set in the status register.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "platform/kernel/vxd_services.h"
#include "simulated/pci_first/first_pci_camera.h"

namespace kdx::sim {

namespace first_board {
constexpr uint32_t kImageStart = 0x40, kImageAddress = 0x44, kImageStop = 0x48;
constexpr uint32_t kCommandStart = 0x50, kCommandAddress = 0x54, kCommandStop = 0x58;
constexpr uint32_t kReplyStart = 0x60, kReplyAddress = 0x64, kReplyStop = 0x68;
constexpr uint32_t kStatus = 0xAC;
constexpr uint32_t kImageDone = 1, kCommandDone = 2, kReplyDone = 4;
constexpr uint32_t kMaxDescriptors = 1024;  // a chain longer than this is refused
}  // namespace first_board

class FirstPciBoard : public kernel::RegisterSpace,
                      public kernel::PciConfigSpace,
                      public std::enable_shared_from_this<FirstPciBoard> {
public:
    explicit FirstPciBoard(std::shared_ptr<FirstPciCamera> camera);

    FirstPciCamera& Camera() { return *camera_; }

    // --- bus side ---
    uint32_t Read32(uint32_t offset) override;
    void Write32(uint32_t offset, uint32_t value) override;
    uint8_t Read8(uint32_t offset) override;
    void Write8(uint32_t offset, uint8_t value) override;
    void Write16(uint32_t offset, uint16_t value) override;
    uint32_t ReadConfig(uint32_t offset, uint32_t size) override;
    void WriteConfig(uint32_t offset, uint32_t size, uint32_t value) override;
    void SetWindowAddress(uint32_t physical, uint8_t interruptLine);

    // --- fault injection and observation, for tests ---
    // Transfers run but never set their done bits.
    void SetStalled(bool stalled);
    // The board stops answering: reads give all ones, writes are lost.
    void Pull();
    // Every register write (offset, value) in order; byte writes as offsets
    // 0xB0-0xB2 with the byte value.
    std::vector<std::pair<uint32_t, uint32_t>> Writes() const;
    void ClearWrites();
    // Bytes the last image transfer moved.
    uint32_t LastImageBytes() const;
    uint16_t PciCommand() const;
    uint8_t LatencyTimer() const;

private:
    struct Segment {
        uint32_t address;
        uint32_t count;
    };
    // The chain at `physical`: false when a descriptor cannot be read, a
    // count is too large or the chain does not end.
    bool ReadChain(uint32_t physical, std::vector<Segment>& segments) const;
    // Moves `data` into host memory along a chain; bytes moved.
    uint32_t WriteAlong(uint32_t physical, const uint8_t* data, uint32_t length) const;
    bool ReadAlong(uint32_t physical, uint8_t* data, uint32_t length) const;
    void StartLocked(uint32_t offset);

    std::shared_ptr<FirstPciCamera> camera_;
    mutable std::mutex mutex_;
    std::array<uint32_t, 64> regs_{};
    std::array<uint8_t, 256> config_{};
    FirstRecord reply_{};
    bool replyReady_ = false;
    bool stalled_ = false;
    bool pulled_ = false;
    uint32_t lastImageBytes_ = 0;
    std::vector<std::pair<uint32_t, uint32_t>> writes_;
};

}  // namespace kdx::sim
