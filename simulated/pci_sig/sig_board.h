// The SigPCI capture board: a PCI bus-master bridge (with its serial
// configuration EEPROM) in front of the board logic, recording memory built
// from up to four plug-in modules, and a 1024 x 1024 camera head with
// 10-bit samples.
//
// Bridge window: as on the other bridge boards (control 0x6C with the
// EEPROM lines and the configuration pins, DMA channel 0 running a
// descriptor chain, done at 0xA8 bit 4).
//
// Board window (byte offsets): 0 reads the identity (bits 24-31 board kind,
// 11 not slave-capable, 8-10 device id) and takes the commands 0 (live),
// 1 (arm / record), 4 and 5 (stop a recording), 6 (leave live, show
// memory), 16 (external clock measurement); 4 reads the status (bit 1
// recording runs, 2 triggered, 3 an event ended, 4 ready after a reset,
// 6 live left, 9 memory read busy, 10 memory full) and takes 32 (start a
// memory read); 8 rate; 12 read-out (height << 16 | width); 20 software
// trigger; 24 reset; 28 control word (low four bits trigger code);
// 32 write: address to read, read: current address (bit 31 wrapped);
// 36 write: post-trigger span, read: trigger address; 40 / 44 recording
// window; 48 read: external period; 56 random span; 60 frame size
// (h << 16 | w); 68 table data; 72 head mode (2 information frame,
// 3 table upload, 16 normal); 92 window origin (y << 16 | x); 96 the head's
// frame timing on an outside clock (kept as written, read back by tests).
//
// Memory layout: a frame of w x h is h / 2 line pairs of 5 (w / 32) columns;
// a memory row holds 2048 or 4096 columns, a block 8192 or 16384 rows (by
// the module size code), and an address is block << 26 | row << 12 | column.
//
// A live frame reads out as the head's pattern at the window's sensor
// position (or a test's image); a recorded frame as the pattern with its
// frame index (from 1) as the seed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "simulated/board_bus/bridge_board.h"
#include "simulated/pci/serial_eeprom.h"
#include "simulated/pci_sig/sig_board_config.h"

namespace kdx::sim {

namespace sig_layout {
constexpr uint32_t kBridgeWindowLength = 0x100;
constexpr uint32_t kBoardWindowLength = 0x100;
constexpr uint32_t kReadyDelayUs = 5000;
constexpr uint32_t kMemoryReadDelayUs = 200;
constexpr uint32_t kPollStepUs = 10;
constexpr uint32_t kSensor = 1024;
}  // namespace sig_layout

// The board's frame placement for a module size code and frame size.
struct SigMemoryGeometry {
    uint32_t dimm = 1;
    uint32_t width = 1024;
    uint32_t height = 1024;
    uint32_t FramesPerBlock() const;
    uint32_t FrameAddress(uint32_t frame) const;  // first address of frame index `frame`
    // Frames before `address`: the index of the frame starting there, or
    // the count of frames up to an end address.
    uint32_t FrameAt(uint32_t address) const;
    uint32_t EndAddress(uint32_t frames) const;   // last address of `frames` frames from 0
};

class SigBoard : public std::enable_shared_from_this<SigBoard> {
public:
    explicit SigBoard(const SigBoardConfig& config);
    ~SigBoard();
    SigBoard(const SigBoard&) = delete;
    SigBoard& operator=(const SigBoard&) = delete;

    const SigBoardConfig& Config() const { return config_; }
    uint32_t IdentityWord() const;  // board register 0 as read
    SigMemoryGeometry Geometry() const;

    std::shared_ptr<kernel::RegisterSpace> BridgeWindow();
    std::shared_ptr<kernel::RegisterSpace> BoardWindow();
    std::shared_ptr<kernel::InterruptLine> Line() const { return line_; }

    // The live image as it reads out now (little-endian 16-bit samples).
    std::vector<uint8_t> LiveImage() const;
    // Replaces the live image (w x h samples of the current frame size);
    // empty restores the pattern.
    void SetLiveImage(std::vector<uint16_t> samples);
    // The information block the head sends (byte 0 first).
    std::vector<uint8_t> InformationBlock() const;
    // Words written to register 68 while register 72 was 3.
    std::vector<uint32_t> UploadedTable() const;
    // The outside trigger input.
    void ExternalTrigger();
    // The period register 48 shows after an external clock measurement.
    void SetExternalPeriod(uint32_t counts);

    // --- fault injection ---
    void NeverReady(bool on);        // register 4 bit 4 never comes
    void StallMemoryReads(bool on);  // register 4 bit 9 stays set
    void StallDma(bool on);          // 0xA8 bit 4 stays clear
    void CorruptInformation(bool on);  // the information frame arrives as zeros
    void Pull();                     // reads give all ones, writes are lost

    // --- observation ---
    SerialEeprom& Eeprom() { return eeprom_; }
    enum class Window : uint8_t { Bridge, Board };
    struct RegisterWrite {
        Window window;
        uint32_t offset;
        uint32_t value;
    };
    std::vector<RegisterWrite> Writes() const;
    void ClearWrites();
    uint32_t Register(uint32_t offset) const;  // last value written to a board register
    uint32_t DmaTransfers() const;

private:
    using WindowSpace = BoardWindowSpace<SigBoard>;
    uint32_t ReadBridge(uint32_t offset);
    void WriteBridge(uint32_t offset, uint32_t value);
    uint32_t ReadBoard(uint32_t offset);
    void WriteBoard(uint32_t offset, uint32_t value);
    void BusTimePasses() const;
    bool ConfiguringLocked() const;
    void CommandLocked(uint32_t command);
    void TriggerLocked();
    void UpdateRecordingLocked();
    void FinishLocked(uint64_t framesWritten);
    uint32_t StatusLocked();
    SigMemoryGeometry GeometryLocked() const;
    uint32_t FramesInSpanLocked(uint32_t span) const;
    uint64_t FramePeriodUsLocked() const;
    void PrepareReadOutLocked();
    std::vector<uint8_t> LiveImageLocked() const;
    void RunDmaLocked();

    const SigBoardConfig config_;
    mutable std::mutex mutex_;
    std::shared_ptr<WindowSpace> bridge_;
    std::shared_ptr<WindowSpace> board_;
    std::shared_ptr<kernel::InterruptLine> line_;
    bool pulled_ = false;

    std::map<uint32_t, uint32_t> bridgeRegs_;
    std::map<uint32_t, uint32_t> boardRegs_;
    SerialEeprom eeprom_;

    uint64_t readyAtUs_ = 0;
    uint64_t readDoneAtUs_ = 0;
    uint32_t readAddress_ = 0;
    std::vector<uint8_t> readOut_;
    mutable uint32_t liveFrames_ = 0;  // live images read out (a moving live picture)
    std::vector<uint16_t> liveOverride_;
    std::vector<uint32_t> uploaded_;
    uint32_t externalPeriod_ = 78840;  // 1000 frames a second
    bool measured_ = false;
    uint64_t measureUntilUs_ = 0;
    uint32_t endAddress_ = 0;
    uint32_t triggerAddress_ = 0;
    bool liveLeft_ = false;

    struct Recording {
        bool armed = false;      // command 1 seen
        bool running = false;    // frames go to memory
        bool triggered = false;
        bool complete = false;
        bool eventEnded = false;
        bool full = false;
        uint32_t code = 0;       // trigger code of the control word
        uint64_t sinceUs = 0;    // recording start
        uint64_t triggerUs = 0;
        uint32_t first = 0;      // frame indexes of the window
        uint32_t capacity = 1;
        uint32_t postFrames = 0;
        uint32_t triggerFrame = 0;
        uint32_t randomDone = 0;
        uint32_t lastFrame = 0;
        bool wrapped = false;
    } rec_;

    bool dmaDone_ = true;
    uint32_t dmaTransfers_ = 0;
    bool neverReady_ = false;
    bool stallReads_ = false;
    bool stallDma_ = false;
    bool corruptInformation_ = false;
    std::vector<RegisterWrite> writes_;
};

}  // namespace kdx::sim
