/*
 * Decodes the serial protocol from successive line levels. Drive handles selection itself and
 * passes just the rising clock edges to Clocked, which steps a phase machine over one shift
 * register and bit counter. Deselecting commits a full write, and the next selection shows its
 * outcome on the data-out line.
 */
#include "simulated/pci/serial_eeprom.h"

namespace kdx::sim {

void SerialEeprom::Drive(bool select, bool clock, bool dataIn) {
    if (!select) {
        // Deselecting ends any command; a write whose data is complete is
        // programmed now and reported on the next selection.
        if (phase_ == Phase::WriteData && bits_ == 16) {
            if (writeEnabled_ && !neverReady_) {
                words_[address_] = static_cast<uint16_t>(shift_);
                ++writesDone_;
            }
            // Entered even when writes are disabled, so ready is reported although the old word
            // was kept.
            phase_ = Phase::WriteBusy;
        } else {
            phase_ = Phase::Idle;
        }
        select_ = false;
        clock_ = clock;
        dataOut_ = true;
        return;
    }
    if (!select_) {
        select_ = true;
        if (phase_ == Phase::WriteBusy) {
            // Status check: ready unless the part is faulted; the next
            // command is taken either way.
            dataOut_ = !neverReady_;
            phase_ = Phase::Idle;
            clock_ = clock;
            return;
        }
        phase_ = Phase::Idle;
        bits_ = 0;
        shift_ = 0;
    }
    // The clock level is also tracked while deselected, so selecting with the clock already high
    // is no edge.
    const bool rising = clock && !clock_;
    clock_ = clock;
    if (rising) Clocked(dataIn);
}

void SerialEeprom::Clocked(bool dataIn) {
    switch (phase_) {
    case Phase::Idle:
        if (dataIn) {  // the start bit
            phase_ = Phase::Command;
            shift_ = 0;
            bits_ = 0;
        }
        return;
    case Phase::Command:
        shift_ = (shift_ << 1) | (dataIn ? 1u : 0u);
        if (++bits_ < 10) return;
        // Ten bits are in, opcode above address: reading word 80 gives 0x250, so opcode 2 and
        // address 0x50.
        address_ = shift_ & 0xFF;
        switch (shift_ >> 8) {
        case 2:  // READ
            phase_ = Phase::ReadOut;
            shift_ = words_[address_];
            bits_ = 0;
            return;
        case 1:  // WRITE
            phase_ = Phase::WriteData;
            shift_ = 0;
            bits_ = 0;
            return;
        case 0:
            if ((address_ >> 6) == 3) writeEnabled_ = true;
            if ((address_ >> 6) == 0) writeEnabled_ = false;
            phase_ = Phase::Ignore;
            return;
        default:  // erase: not used here
            phase_ = Phase::Ignore;
            return;
        }
    case Phase::ReadOut:
        if (bits_ < 16) {
            dataOut_ = (shift_ >> (15 - bits_)) & 1u;
            ++bits_;
        } else {
            dataOut_ = false;
        }
        return;
    case Phase::WriteData:
        // Further clocks leave a complete word alone, while deselecting after fewer than 16 bits
        // drops the write.
        if (bits_ < 16) {
            shift_ = (shift_ << 1) | (dataIn ? 1u : 0u);
            ++bits_;
        }
        return;
    case Phase::WriteBusy:
    case Phase::Ignore:
        return;
    }
}

}  // namespace kdx::sim
