// The optical-link board: a PCI bus-master bridge in front of an FPGA that
// talks to the camera heads on its optical link.
//
// Bridge window (byte offsets): 0x08 arbitration; 0x68 interrupt control
// and status (bit 8 PCI interrupt enable, 11 local interrupt input enable,
// 15 local interrupt active, 16 local interrupt output enable, 18 DMA
// channel 0 interrupt enable, 21 DMA channel 0 interrupt active); 0x6C
// control (bit 29 reload configuration, bit 30 software reset); DMA channel
// 0: 0x80 mode, 0x84 PCI address, 0x88 local address, 0x8C count, 0x90
// descriptor pointer, 0xA8 command/status (bit 0 enable, 1 start, 2 abort,
// 3 clear interrupt, 4 done), 0xB0 threshold.
//
// FPGA window (32-bit words): 0 control, 1 status, 2 command length, 3
// time-out, 4 command word, 5-6 parameters, 8 transmit FIFO data, 9
// transmit FIFO index, 10 receive FIFO data, 11 receive FIFO status (bit 0
// empty), 12 reply word (code, camera id in bits 24-31), 13-14 reply
// parameters, 16 transmit strobe.
//
// A command starts when control bit 0 is written; the FPGA takes it (status
// bit 1, control bit 0 cleared), empties the receive FIFO and sends it to
// the camera with the link id of command bits 16-23. The camera's reply
// sets status bit 0; no reply within the time-out word (ticks of the
// FPGA's 125 MHz clock) sets status bit 7. Either way, when the command was
// started with control bit 24 (interrupt enable), status bit 31 raises the
// local interrupt until software clears it. What the camera sends after a
// frame, record or calibration-map command fills the receive FIFO.
//
// DMA channel 0 runs a descriptor chain read from bus memory: per
// descriptor {PCI address, local address, byte count, next | flags}, next
// bit 1 ending the chain; local address 0x28 is the receive FIFO. The
// transfer stops where the FIFO runs dry and goes on no further; done
// (0xA8 bit 4) raises the DMA interrupt when mode bit 10 is set.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "drivers/optical/qopt_registers.h"
#include "platform/kernel/hardware_bus.h"
#include "simulated/board_bus/bridge_board.h"
#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/camera_output.h"

namespace kdx::sim {

// The register map is the board's, as its driver knows it
// (drivers/optical/qopt_registers.h); these are the board's own sizes.
namespace optical_layout {
constexpr uint32_t kBridgeWindowLength = 0x100;
constexpr uint32_t kFpgaWindowLength = 0x80;  // words 0-31 decoded
constexpr uint32_t kFpgaWords = kFpgaWindowLength / 4;
constexpr uint32_t kTxFifoWords = 4096;
}  // namespace optical_layout

class OpticalBoard : public std::enable_shared_from_this<OpticalBoard> {
public:
    OpticalBoard();
    ~OpticalBoard();
    OpticalBoard(const OpticalBoard&) = delete;
    OpticalBoard& operator=(const OpticalBoard&) = delete;

    // --- the link ---
    // Puts a camera head on the link at id 1-127 (replacing one there).
    void AttachCamera(uint32_t linkId, std::shared_ptr<CameraHead> head);
    std::shared_ptr<CameraHead> Camera(uint32_t linkId) const;
    std::vector<uint32_t> LinkIds() const;

    // --- the bus side ---
    std::shared_ptr<kernel::RegisterSpace> BridgeWindow();
    std::shared_ptr<kernel::RegisterSpace> FpgaWindow();
    std::shared_ptr<kernel::InterruptLine> Line() const { return line_; }

    // --- fault injection ---
    // The next `count` commands are never taken (status bit 1 stays clear).
    void RefuseCommands(int count);
    // The next `count` outputs of the camera stop after `bytes` bytes.
    void ShortenOutputs(int count, uint32_t bytes);
    // The next `count` DMA aborts do not finish (only a software reset ends
    // the transfer).
    void StallAborts(int count);
    // The board is pulled: reads give all ones, writes are lost, the line drops.
    void Pull();

    // --- observation, for tests ---
    enum class Window : uint8_t { Bridge, Fpga };
    struct RegisterWrite {
        Window window;
        uint32_t offset;  // bytes
        uint32_t value;
    };
    std::vector<RegisterWrite> Writes() const;
    void ClearWrites();
    // Every command the FPGA sent on the link, with its transmit FIFO words.
    struct SentCommand {
        uint32_t linkId;
        HeadCommand command;
        uint32_t lengthWord;
        std::vector<uint16_t> data;
    };
    std::vector<SentCommand> Commands() const;
    size_t ReceiveFifoBytes() const;
    uint32_t DmaTransfers() const;   // chains finished
    uint32_t DmaBusErrors() const;   // descriptor or data accesses no page held
    uint32_t SoftwareResets() const;

private:
    using WindowSpace = BoardWindowSpace<OpticalBoard>;
    uint32_t ReadBridge(uint32_t offset);
    void WriteBridge(uint32_t offset, uint32_t value);
    uint32_t ReadFpga(uint32_t offset);
    void WriteFpga(uint32_t offset, uint32_t value);

    void StartCommandLocked();
    void CompleteCommandLocked(bool timedOut);
    void OnTimeout(uint64_t generation);
    void StartDmaLocked();
    void RunDmaLocked();
    void FinishDmaLocked();
    void SoftwareResetLocked();
    void LogWriteLocked(Window window, uint32_t offset, uint32_t value);
    size_t RxAvailableLocked() const { return rxFifo_.size() - rxRead_; }
    void RxClearLocked();
    void UpdateLineLocked();
    uint32_t InterruptControlLocked() const;

    mutable std::mutex mutex_;
    std::shared_ptr<WindowSpace> bridge_;
    std::shared_ptr<WindowSpace> fpga_;
    std::shared_ptr<kernel::InterruptLine> line_;
    bool pulled_ = false;

    struct Link {
        std::shared_ptr<CameraHead> head;
        RecordSelection selection;
    };
    std::map<uint32_t, Link> link_;

    // Bridge state.
    std::map<uint32_t, uint32_t> bridgeRegs_;
    bool dmaEnabled_ = false;
    bool dmaRunning_ = false;
    bool dmaDone_ = true;
    bool dmaInterrupt_ = false;
    bool abortStuck_ = false;
    uint64_t dmaDescriptor_ = 0;  // descriptor being worked on
    uint32_t dmaMoved_ = 0;       // bytes of it already moved
    uint32_t dmaTransfers_ = 0;
    uint32_t dmaBusErrors_ = 0;
    uint32_t softwareResets_ = 0;

    // FPGA state.
    uint32_t fpgaRegs_[optical_layout::kFpgaWords] = {};
    uint16_t txFifo_[optical_layout::kTxFifoWords] = {};
    std::vector<uint8_t> rxFifo_;  // bytes from rxRead_ on are waiting
    size_t rxRead_ = 0;
    uint64_t timeoutTimer_ = 0;
    uint64_t commandGeneration_ = 0;

    // Faults and logs.
    int refuseCommands_ = 0;
    int shortOutputs_ = 0;
    uint32_t shortBytes_ = 0;
    int stallAborts_ = 0;
    std::vector<RegisterWrite> writes_;
    std::vector<SentCommand> commands_;
};

}  // namespace kdx::sim
