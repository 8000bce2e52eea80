// The RhoPCI capture board: a PCI bus-master bridge (with its serial
// configuration EEPROM) in front of the board logic (an FPGA), its
// recording memory and a camera head.
//
// Bridge window (byte offsets, see drivers/pci_rho/qxb_registers.h): 0x6C
// control carries the EEPROM lines (bits 24-27) and the general-purpose
// pins that configure the FPGA (16 out, 17 in = configuration error, 18-19
// select); DMA channel 0 runs a descriptor chain read from bus memory (per
// descriptor {PCI address, local address, count, next | flags}, next bit 1
// ending the chain); done is 0xA8 bit 4.
//
// Board window (byte offsets): 0 reads the board's identity (bits 24-31
// sensor kind 18 colour / 19 monochrome, 12-15 rate class, 11 no external
// synchronisation, 8-10 device id, 4-7 memory size code) and takes the
// recording commands, or, while the bridge's pins select configuration,
// the FPGA's configuration lines (bit 0 clock, 1 data, 2 enable); 4 memory
// status and control (write 32 starts a memory read, which keeps bit 9 set
// until the read-out is ready; read bit 4 ready after a reset); 12 the
// resolution (height << 16 | width); 24 reset (write); 32 memory address
// to read; 68 table data; 72 table mode (2: the head sends its information
// frame in place of the live image).
//
// Recording (start-trigger behaviour): command 1 (register 0) starts
// recording into the window of registers 40-44, the software trigger
// (register 20) records the window once, at 500 frames a second; status
// bit 1 is set while it runs, bit 2 once triggered; at the end register 32
// holds the window's end. Commands 4 and 5 stop a recording, 6 leaves live
// (status bit 6). A recorded frame reads out as the head's pattern with its
// frame number (from 1) as the seed. The live image has seed 0, or, for a
// head with a moving live picture, the count of live images read before it.
//
// The head looks at a grey scene, the frame pattern. A monochrome sensor
// reads the pattern as it is; a colour sensor reads it through its Bayer
// mosaic (row 0 G R G R, row 1 B G B G), each site as strongly as the
// head's first colour-balance preset (in sixteenths) makes up for, so the
// picture balanced by that preset is grey.
//
// A DMA transfer moves the prepared read-out (the live image of the head
// while live, the frame at the memory address once stopped by command 6)
// into the descriptors' PCI addresses, from each descriptor's local
// address on.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/kernel/hardware_bus.h"
#include "simulated/board_bus/bridge_board.h"
#include "simulated/pci/rho_board_config.h"
#include "simulated/pci/serial_eeprom.h"

namespace kdx::sim {

namespace rho_layout {
constexpr uint32_t kBridgeWindowLength = 0x100;
constexpr uint32_t kBoardWindowLength = 0x100;
constexpr uint32_t kReadyDelayUs = 5000;      // after a reset
constexpr uint32_t kMemoryReadDelayUs = 200;  // read-out preparation
constexpr uint32_t kPollStepUs = 10;          // a bus read costs this much time
}  // namespace rho_layout

class RhoBoard : public std::enable_shared_from_this<RhoBoard> {
public:
    explicit RhoBoard(const RhoBoardConfig& config);
    ~RhoBoard();
    RhoBoard(const RhoBoard&) = delete;
    RhoBoard& operator=(const RhoBoard&) = delete;

    const RhoBoardConfig& Config() const { return config_; }
    uint32_t StatusWord() const;  // board register 0 as read
    uint64_t MemoryBytes() const;

    // --- the bus side ---
    std::shared_ptr<kernel::RegisterSpace> BridgeWindow();
    std::shared_ptr<kernel::RegisterSpace> BoardWindow();
    std::shared_ptr<kernel::InterruptLine> Line() const { return line_; }

    // --- recording memory, for tests ---
    void WriteMemory(uint64_t byteAddress, const std::vector<uint8_t>& data);
    std::vector<uint8_t> ReadMemory(uint64_t byteAddress, size_t length) const;
    // The live image as the board reads it out: 16-bit little-endian pixels
    // at the resolution of register 12 (the head's size before one is set).
    std::vector<uint8_t> LiveImage() const;
    // The head's information block as its frame carries it.
    std::vector<uint8_t> InformationBlock() const;
    // What the head's sensor reads at pixel (x, y) of the frame with the
    // pattern identity `seed` (0 live).
    uint16_t SensorLevel(uint32_t x, uint32_t y, uint32_t seed) const;
    // Words written to the table data register (68) while table mode 3 was set.
    std::vector<uint32_t> UploadedTable() const;

    // --- fault injection ---
    // The board never reports ready after a reset (register 4 bit 4).
    void NeverReady(bool on);
    // Memory reads never finish (register 4 bit 9 stays set).
    void StallMemoryReads(bool on);
    // DMA transfers never finish (0xA8 bit 4 stays clear).
    void StallDma(bool on);
    // The FPGA reports a configuration error after this many bytes (-1: never).
    void FailConfigurationAfter(int64_t bytes);
    // The EEPROM never reports a finished write.
    void EepromNeverReady(bool on);
    // The board is pulled: reads give all ones, writes are lost.
    void Pull();
    // The machine slept with the board unpowered: the board logic's
    // registers are back at zero and a running recording is gone (the
    // bridge, its EEPROM and the recording memory keep their contents).
    void LosePower();

    // --- the external synchronisation input ---
    // The period the board measures on its synchronisation input, in ticks
    // of 43.52 MHz (board register 48; 0: no signal).
    void SetExternalPeriod(uint32_t ticks);

    // --- observation, for tests ---
    SerialEeprom& Eeprom() { return eeprom_; }
    enum class Window : uint8_t { Bridge, Board };
    struct RegisterWrite {
        Window window;
        uint32_t offset;
        uint32_t value;
    };
    std::vector<RegisterWrite> Writes() const;
    void ClearWrites();
    uint32_t BridgeRegister(uint32_t offset) const;
    // The last value written to a board register (0 when none since power-up).
    uint32_t BoardRegister(uint32_t offset) const;
    // Bytes clocked into the FPGA by the last configuration, and whether it
    // ended (general-purpose output raised) without an error.
    std::vector<uint8_t> Configuration() const;
    bool Configured() const;
    uint32_t ConfigurationLoads() const;
    uint32_t DmaTransfers() const;
    uint32_t DmaBusErrors() const;
    uint32_t Resets() const;

private:
    using WindowSpace = BoardWindowSpace<RhoBoard>;
    uint32_t ReadBridge(uint32_t offset);
    void WriteBridge(uint32_t offset, uint32_t value);
    uint32_t ReadBoard(uint32_t offset);
    void WriteBoard(uint32_t offset, uint32_t value);
    void BusTimePasses() const;
    bool ConfiguringLocked() const;
    void ConfigurationLinesLocked(uint32_t value);
    void PrepareReadOutLocked();
    void RunDmaLocked();
    std::vector<uint8_t> LiveImageLocked() const;
    void CommandLocked(uint32_t command);
    void UpdateRecordingLocked();
    std::pair<uint32_t, uint32_t> ResolutionLocked() const;

    const RhoBoardConfig config_;
    mutable std::mutex mutex_;
    std::shared_ptr<WindowSpace> bridge_;
    std::shared_ptr<WindowSpace> board_;
    std::shared_ptr<kernel::InterruptLine> line_;
    bool pulled_ = false;

    std::map<uint32_t, uint32_t> bridgeRegs_;
    std::map<uint32_t, uint32_t> boardRegs_;
    SerialEeprom eeprom_;

    // FPGA configuration.
    uint32_t configLines_ = 0;
    uint32_t configBits_ = 0;
    std::vector<uint8_t> configuration_;
    bool configError_ = false;
    bool configured_ = false;
    uint32_t configurationLoads_ = 0;
    int64_t failConfigAfter_ = -1;

    // Board logic.
    uint64_t readyAtUs_ = 0;
    uint64_t readDoneAtUs_ = 0;
    uint32_t readAddress_ = 0;
    std::vector<uint8_t> readOut_;
    // Live images read out so far: the seed of the next one when the head
    // shows a moving live picture.
    mutable uint32_t liveFrames_ = 0;
    std::map<uint64_t, std::vector<uint8_t>> memory_;  // 64 KiB chunks by index
    uint32_t resets_ = 0;
    std::vector<uint32_t> uploaded_;
    struct Recording {
        bool running = false;
        bool triggered = false;
        bool complete = false;
        uint64_t triggerUs = 0;
        uint32_t start = 0;  // window, in 16-pixel units
        uint32_t end = 0;
        uint32_t frameStep = 1;
    } recording_;
    bool stopped_ = false;

    // DMA.
    bool dmaDone_ = true;
    uint32_t dmaTransfers_ = 0;
    uint32_t dmaBusErrors_ = 0;

    // Faults and log.
    bool neverReady_ = false;
    bool stallReads_ = false;
    bool stallDma_ = false;
    std::vector<RegisterWrite> writes_;
};

}  // namespace kdx::sim
