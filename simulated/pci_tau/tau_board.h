// The TauPCI capture board: a PCI bus-master bridge (with its serial
// configuration EEPROM) in front of the board logic, a 1280 x 1024 camera
// head and the recording memory.
//
// Bridge window: as on the other bridge boards (0x6C control with the
// EEPROM lines and the FPGA configuration pins, 0x94 local configuration,
// DMA channel 0 running a descriptor chain, done in 0xA8 bit 4).
//
// Board window (byte offsets): 0 reads the identity (TauBoardConfig) and
// takes commands (0 live, 1 start recording, 4 and 5 stop, 6 stop for
// playback); 4 reads the status (bit 0 a recording is set up, 1 frames are
// being written, 2 after the trigger, 6 stopped, 9 read-out busy, 10 a
// random recording is running) and takes read-out commands (8 live frame,
// 32 the recorded frame at the address of register 32); 8 camera control
// word (rate code in bits 0-7, trigger code in bits 16-23); 12 the frame
// size (height << 16 | width); 20 software trigger; 24 reset; 28 board
// control word; 32 reads the last address of the recording (bit 31 when
// the ring went round) and takes the read address; 36 reads the trigger
// address and takes the last unit after the trigger; 40 and 44 the
// recording window.
//
// Memory addresses count units of ten pixels. Frames are 8-bit pixels
// packed in 12-byte groups of ten, the last two bytes unused (0xEE). The
// window is the centre of the sensor. A frame's pixels are what the head
// reads of its grey scene, TauSensorPixel of their sensor position and the
// frame's sequence number (0 live, n for the n-th recorded frame): as it is
// on a monochrome head, through the mosaic on a colour one
// (TauColourSensorPixel), unless a test sets a sensor pixel.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "simulated/board_bus/bridge_board.h"
#include "simulated/pci/serial_eeprom.h"
#include "simulated/pci_tau/tau_board_config.h"

namespace kdx::sim {

namespace tau_layout {
constexpr uint32_t kBridgeWindowLength = 0x100;
constexpr uint32_t kBoardWindowLength = 0x100;
constexpr uint32_t kSensorWidth = 1280;
constexpr uint32_t kSensorHeight = 1024;
constexpr uint32_t kReadOutDelayUs = 200;
constexpr uint32_t kPollStepUs = 10;  // a bus read costs this much time
}  // namespace tau_layout

// The scene the head shows at sensor position (x, y) in frame `sequence`.
constexpr uint8_t TauSensorPixel(uint32_t x, uint32_t y, uint32_t sequence) {
    return static_cast<uint8_t>(x * 3 + y * 5 + sequence * 11 + (x >> 4));
}

// What a colour head reads of that scene: its mosaic has green where x + y
// is even, red on even rows and blue on odd ones (every window starts at
// an even position, so the window has the same phase), and each site
// answers as strongly as the module's first colour-temperature gains (red
// 22, green 16, blue 35 sixteenths) make up for: the balanced picture of
// the grey scene is grey.
constexpr uint8_t TauColourSensorPixel(uint32_t x, uint32_t y, uint32_t sequence) {
    const uint32_t gain = (x + y) % 2 == 0 ? 16u : y % 2 == 0 ? 22u : 35u;
    return static_cast<uint8_t>(TauSensorPixel(x, y, sequence) * 16u / gain);
}

class TauBoard : public std::enable_shared_from_this<TauBoard> {
public:
    explicit TauBoard(const TauBoardConfig& config);
    ~TauBoard();
    TauBoard(const TauBoard&) = delete;
    TauBoard& operator=(const TauBoard&) = delete;

    const TauBoardConfig& Config() const { return config_; }

    // --- the bus side ---
    std::shared_ptr<kernel::RegisterSpace> BridgeWindow();
    std::shared_ptr<kernel::RegisterSpace> BoardWindow();
    std::shared_ptr<kernel::InterruptLine> Line() const { return line_; }

    // --- the head, for tests ---
    // Overrides one sensor pixel in every frame.
    void SetSensorPixel(uint32_t x, uint32_t y, uint8_t value);
    // The packed frame the board would read out of the window now.
    std::vector<uint8_t> PackedFrame(uint32_t sequence) const;
    // An external trigger input pulse.
    void ExternalTrigger();
    // Frames are written at the camera's rate as time passes, or, with the
    // manual frame clock, only when a test runs them.
    void UseManualFrameClock(bool on);
    void RunFrames(uint32_t frames);

    // --- fault injection ---
    void StallReadOut(bool on);   // register 4 bit 9 stays set
    void StallDma(bool on);       // 0xA8 bit 4 stays clear
    void EepromNeverReady(bool on);
    void Pull();                  // reads give all ones, writes are lost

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
    uint32_t BoardRegister(uint32_t offset) const;  // last value written
    uint32_t BridgeRegister(uint32_t offset) const;
    uint32_t DmaTransfers() const;
    // The sequence number of the recorded frame at a memory address (0: none).
    uint32_t RecordedSequence(uint32_t address) const;

private:
    using WindowSpace = BoardWindowSpace<TauBoard>;
    uint32_t ReadBridge(uint32_t offset);
    void WriteBridge(uint32_t offset, uint32_t value);
    uint32_t ReadBoard(uint32_t offset);
    void WriteBoard(uint32_t offset, uint32_t value);
    void BusTimePasses() const;
    bool ConfiguringLocked() const;
    void RunDmaLocked();

    enum class Phase : uint8_t { Idle, Armed, PreTrigger, Recording, RandomWait, Done };
    struct Recording {
        Phase phase = Phase::Idle;
        bool setUp = false;      // status bit 0
        uint32_t code = 0;       // trigger code at the start
        uint32_t start = 0;      // window, in units
        uint32_t stride = 1;     // units per frame
        uint32_t ring = 1;       // frames the window holds
        uint64_t written = 0;    // frames written so far
        uint64_t remaining = 0;  // frames still to write after the trigger (or of a random event)
        uint64_t triggerFrame = 0;
        bool triggered = false;
        uint64_t lastUs = 0;
        uint64_t frameUs = 2000;
    };
    void CommandLocked(uint32_t command);
    void StartRecordingLocked();
    void TriggerLocked();
    void AdvanceLocked();
    void FinishLocked();
    uint32_t StatusLocked();
    uint32_t FramePeriodUsLocked() const;
    uint32_t SequenceAtLocked(const Recording& r, uint32_t address) const;
    void PackFrameLocked(uint32_t sequenceOrZero, bool recorded, uint32_t address, std::vector<uint8_t>& out) const;
    uint8_t PixelLocked(uint32_t x, uint32_t y, uint32_t sequence) const;

    const TauBoardConfig config_;
    mutable std::mutex mutex_;
    std::shared_ptr<WindowSpace> bridge_;
    std::shared_ptr<WindowSpace> board_;
    std::shared_ptr<kernel::InterruptLine> line_;
    bool pulled_ = false;

    std::map<uint32_t, uint32_t> bridgeRegs_;
    std::map<uint32_t, uint32_t> boardRegs_;
    SerialEeprom eeprom_;

    Recording recording_;
    std::map<uint32_t, Recording> finished_;  // by window start: what each partition holds
    bool stopped_ = false;
    uint32_t endAddress_ = 0;      // register 32 as read
    uint32_t triggerAddress_ = 0;  // register 36 as read
    uint32_t readAddress_ = 0;
    uint64_t readDoneAtUs_ = 0;
    std::vector<uint8_t> readOut_;
    uint32_t liveFrames_ = 0;  // live frames read out (a moving live picture)
    std::map<uint64_t, uint8_t> sensorOverrides_;

    bool manualFrames_ = false;
    uint64_t pendingFrames_ = 0;

    bool dmaDone_ = true;
    uint32_t dmaTransfers_ = 0;
    bool stallReadOut_ = false;
    bool stallDma_ = false;
    std::vector<RegisterWrite> writes_;
};

}  // namespace kdx::sim
