// The second-revision PCI capture board: the same bus-master bridge (with
// its serial configuration EEPROM and descriptor-chain DMA) as the RhoPCI
// board, in front of its own board logic, recording memory and a 512 x 480
// camera head.
//
// Board window (byte offsets): 0 reads the board's identity (bits 8-10
// device id, bit 11 set on a board without slave synchronisation) and
// takes the recording commands (1 arm into the window of registers 40-44,
// 4 and 5 end a recording, 6 stop for playback, 0 live); 4 status (bit 0
// armed, bit 1 recording, bit 2 triggered, bit 6 stopped); 20 the software
// trigger; 32 the last memory unit the recording wrote; 36 the trigger
// address; 48 and 52 the auxiliary words of the service tool.
//
// Frame read-out: register 4 takes 8 (the live frame) or 32 (the recorded
// frame at the memory address last written to register 32); the board then
// keeps status bit 9 set while it prepares the read-out, and the bridge's
// DMA moves that read-out. A frame is one byte a pixel at the size of
// register 12 (height << 16 | width), in quads: each pair of rows cut into
// 2 x 2 quads from left to right, a quad's bytes top left, top right,
// bottom left, bottom right. Pixel (x, y) of a frame is what the head
// reads of its grey scene, Pci2HeadPixel of its position and the frame's
// sequence number (0 live, and for a recorded frame its index in memory,
// from address 0, frames of the current size laid one after the other in
// each block, plus 1): as it is on a monochrome head, through the mosaic on
// a colour one (Pci2ColourHeadPixel).
//
// Memory addresses are a block number in bits 22 and up and an offset in
// memory units of two pixels in bits 0-21. A recording runs at 500 frames a
// second from the trigger until the window is full.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "simulated/board_bus/bridge_board.h"
#include "simulated/pci/rho_board.h"

namespace kdx::sim {

namespace pci2_layout {
constexpr uint32_t kReadOutDelayUs = 200;
constexpr uint32_t kPollStepUs = 10;  // a board register read costs this much time
}  // namespace pci2_layout

// The pixel the head shows at (x, y) in frame `sequence`.
constexpr uint8_t Pci2HeadPixel(uint32_t x, uint32_t y, uint32_t sequence) {
    return static_cast<uint8_t>(x * 3 + y * 7 + sequence * 13 + (x >> 5));
}

// What a colour head reads of that scene: its mosaic has green where x + y
// is even, blue on even rows and red on odd ones (every frame starts at the
// sensor's corner, so every size has the same phase), and each site answers
// as strongly as the module's first colour-temperature gains (red 20, green
// 18, blue 19 sixteenths) make up for: the balanced picture of the grey
// scene is grey.
constexpr uint8_t Pci2ColourHeadPixel(uint32_t x, uint32_t y, uint32_t sequence) {
    const uint32_t gain = (x + y) % 2 == 0 ? 18u : y % 2 == 0 ? 19u : 20u;
    return static_cast<uint8_t>(Pci2HeadPixel(x, y, sequence) * 16u / gain);
}

// The frames a block of recording memory holds at a frame size.
uint32_t Pci2FramesPerBlock(uint32_t width, uint32_t height);

struct Pci2BoardConfig {
    uint32_t deviceId = 0;     // 0-7
    bool slaveCapable = true;  // bit 11 of register 0 clear
    // The ten identity words: word 6 memory size class (high byte) and rate
    // class (low byte), word 7 low byte 16 on a colour head, word 8 the
    // device version, word 9 the board configuration.
    std::array<uint16_t, 10> identity{0x0001, 0x0002, 0x0001, 0, 0, 0, 0x0104, 0x0000, 3, 0};
    // Each live frame takes the count of live frames read out before it as
    // its sequence number, so the live picture moves; off, it is always 0.
    bool movingLive = false;

    // A colour head: the low byte of identity word 7 is 16.
    bool ColourHead() const { return (identity[7] & 0xFF) == 16; }
};

class Pci2Board : public std::enable_shared_from_this<Pci2Board> {
public:
    explicit Pci2Board(const Pci2BoardConfig& config);
    Pci2Board(const Pci2Board&) = delete;
    Pci2Board& operator=(const Pci2Board&) = delete;

    const Pci2BoardConfig& Config() const { return config_; }
    uint32_t StatusWord() const;

    // --- the bus side ---
    std::shared_ptr<kernel::RegisterSpace> BridgeWindow();
    std::shared_ptr<kernel::RegisterSpace> BoardWindow();
    std::shared_ptr<kernel::InterruptLine> Line() const { return bridge_->Line(); }

    // --- observation and faults, for tests ---
    SerialEeprom& Eeprom() { return bridge_->Eeprom(); }
    // Values written to a board register, in order.
    std::vector<uint32_t> Writes(uint32_t offset) const;
    void ClearWrites();
    uint32_t Register(uint32_t offset) const;
    // What register 32 reads from now on, whatever the recording wrote.
    void ReportEndAddress(uint32_t value);
    // Sets the status bits of register 4 that the recording model does not
    // drive (fault injection and the trigger modes the model does not run).
    void ForceStatusBits(uint32_t bits);
    // The read-out never ends (register 4 bit 9 stays set).
    void StallReadOut(bool on);
    // DMA transfers move nothing and never end.
    void StallDma(bool on);
    // The frame (one byte a pixel, rows from the top) the board reads out
    // for this sequence number at the current frame size.
    std::vector<uint8_t> Frame(uint32_t sequence) const;
    uint32_t DmaTransfers() const;
    void Pull();

private:
    using WindowSpace = BoardWindowSpace<Pci2Board>;
    class DmaBridge;
    uint32_t ReadBoard(uint32_t offset);
    void WriteBoard(uint32_t offset, uint32_t value);
    void CommandLocked(uint32_t command);
    void UpdateRecordingLocked();
    uint32_t UnitsRecordedLocked(uint64_t frames) const;
    std::pair<uint32_t, uint32_t> FrameSizeLocked() const;
    std::vector<uint8_t> FrameLocked(uint32_t sequence) const;
    void PrepareReadOutLocked(bool recorded);
    bool DmaDone() const;
    void RunDma();

    const Pci2BoardConfig config_;
    std::shared_ptr<RhoBoard> bridge_;  // bridge, EEPROM and DMA
    std::shared_ptr<WindowSpace> board_;
    std::shared_ptr<DmaBridge> bridgeWindow_;
    mutable std::mutex mutex_;
    bool pulled_ = false;
    std::map<uint32_t, uint32_t> regs_;
    std::vector<std::pair<uint32_t, uint32_t>> writes_;
    std::optional<uint32_t> endOverride_;
    uint32_t forcedStatus_ = 0;
    bool stopped_ = false;
    std::vector<uint8_t> readOut_;
    uint32_t liveFrames_ = 0;  // live frames read out (a moving live picture)
    uint64_t readDoneAtUs_ = 0;
    bool stallReadOut_ = false;
    bool stallDma_ = false;
    bool dmaDone_ = true;
    uint32_t dmaTransfers_ = 0;
    struct Recording {
        bool armed = false;
        bool triggered = false;
        bool complete = false;
        uint64_t triggerUs = 0;
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t frameUnits = 1;
        uint32_t perBlock = 1;
        uint64_t frames = 0;
    } recording_;
};

constexpr const char* kPci2DriverModule = "QPCI2DRV";

// A second-revision board plugged into the simulated machine with the
// QPCI2DRV driver started on it.
class PluggedPci2Board {
public:
    PluggedPci2Board(std::shared_ptr<Pci2Board> board, BridgeBoardNode plugged)
        : board_(std::move(board)), plugged_(std::move(plugged)) {}
    Pci2Board& Board() { return *board_; }
    void SurpriseRemove();

private:
    std::shared_ptr<Pci2Board> board_;
    BridgeBoardNode plugged_;
};

// Null (with the reason) when the driver cannot be loaded or refuses the board.
std::shared_ptr<PluggedPci2Board> PlugPci2Board(const Pci2BoardConfig& config, std::string& error);

}  // namespace kdx::sim
