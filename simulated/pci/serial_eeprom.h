// The bridge's serial configuration EEPROM: a Microwire part of 256 16-bit
// words with 8-bit word addresses, driven through four lines (chip select,
// clock, data in, data out). Commands are a start bit, two opcode bits and
// eight address bits, taken on rising clock edges while selected:
// READ (10) shifts the word out, most significant bit first, one bit per
// following clock; WRITE (01) takes 16 data bits and, once the chip is
// deselected and selected again, reports ready on the data-out line;
// EWEN / EWDS (00 11 / 00 00) enable and disable writes.
#pragma once

#include <array>
#include <cstdint>

namespace kdx::sim {

class SerialEeprom {
public:
    static constexpr uint32_t kWords = 256;

    // The levels of the three input lines after a write of the control register.
    void Drive(bool select, bool clock, bool dataIn);
    // The data-out line as the bridge samples it.
    bool DataOut() const { return dataOut_; }

    uint16_t Word(uint32_t address) const { return words_[address % kWords]; }
    void SetWord(uint32_t address, uint16_t value) { words_[address % kWords] = value; }
    bool WriteEnabled() const { return writeEnabled_; }
    bool Selected() const { return select_; }
    uint32_t WritesDone() const { return writesDone_; }

    // Fault: the part never reports a finished write (and keeps the old word).
    void NeverReady(bool on) { neverReady_ = on; }

private:
    enum class Phase : uint8_t { Idle, Command, ReadOut, WriteData, WriteBusy, Ignore };
    void Clocked(bool dataIn);

    std::array<uint16_t, kWords> words_{};
    bool select_ = false;
    bool clock_ = false;
    bool dataOut_ = true;
    bool writeEnabled_ = false;
    bool neverReady_ = false;
    Phase phase_ = Phase::Idle;
    uint32_t shift_ = 0;
    uint32_t bits_ = 0;
    uint32_t address_ = 0;
    uint32_t writesDone_ = 0;
};

}  // namespace kdx::sim
