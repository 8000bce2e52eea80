// The command mailbox: send a command (with or without transmit FIFO data)
// and wait until the FPGA has answered it, read the reply, and read the
// receive FIFO by programmed reads.
#include <algorithm>
#include <cstring>
#include <span>

#include "drivers/optical/qopt_extension.h"
#include "drivers/optical/qopt_registers.h"
#include "drivers/optical/qoptdrv_requests.h"

namespace qopt {

namespace {

// How long the FPGA itself waits for the camera's answer to a code.
uint64_t BoardTimeoutUs(uint16_t code) {
    return (code >= 112 ? fpga::kLongTimeoutTicks : fpga::kShortTimeoutTicks) / fpga::kTicksPerUs;
}

// Our own waits for the FPGA end a little after the FPGA's time-out, so a
// board that never interrupts cannot hold the caller for ever.
constexpr uint64_t kWaitMarginUs = 50000;

void PutLe32(std::vector<uint8_t>& buffer, size_t offset, uint32_t v) { std::memcpy(buffer.data() + offset, &v, 4); }

void PulseControlBit(QoptExtension& ext, uint32_t bit) {
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) | 1u << bit);
    KeStallExecutionProcessor(1);
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) & ~(1u << bit));
    KeStallExecutionProcessor(1);
}

// Steps 2-3 of a send: acknowledge a pending reply, set the time-out for
// the code (long commands get the reset pulses first).
void PrepareCommand(QoptExtension& ext, uint16_t code) {
    const uint32_t status = Fpga(ext, fpga::kStatus);
    if (status & fpga::kReplyReady) SetFpga(ext, fpga::kStatus, status & ~fpga::kReplyReady);
    if (code >= 112) {
        PulseControlBit(ext, 10);
        PulseControlBit(ext, 11);
        SetFpga(ext, fpga::kTimeout, fpga::kLongTimeoutTicks);
    } else {
        SetFpga(ext, fpga::kTimeout, fpga::kShortTimeoutTicks);
    }
    KeStallExecutionProcessor(1);
}

uint32_t CommandWord(QoptExtension& ext, uint32_t linkId, uint16_t code) {
    const uint32_t statusBits = (Fpga(ext, fpga::kStatus) >> 16) & 0xFF;
    return code | (linkId & 0xFF) << 16 | statusBits << 24;
}

// Starts the prepared command and waits until it is taken and answered.
NTSTATUS StartAndWait(QoptExtension& ext, uint16_t code, KEVENT& commandEvent) {
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) | fpga::kStart);
    KeStallExecutionProcessor(100);
    bool taken = false;
    for (int look = 0; look < 1000; ++look) {
        if (Fpga(ext, fpga::kStatus) & fpga::kTaken) {
            taken = true;
            break;
        }
        KeStallExecutionProcessor(1);
    }
    SetFpga(ext, fpga::kControl, Fpga(ext, fpga::kControl) & ~1u);
    if (!taken) return STATUS_IO_TIMEOUT;  // withdrawn
    KeStallExecutionProcessor(1);
    if (KeWaitForSingleObject(commandEvent, BoardTimeoutUs(code) + kWaitMarginUs) != STATUS_SUCCESS)
        return STATUS_IO_TIMEOUT;
    return STATUS_SUCCESS;
}

// Registers a request's event as the command event for its lifetime.
class CommandEventSlot {
public:
    explicit CommandEventSlot(QoptExtension& ext) : ext_(ext) { SetEventSlot(ext_, ext_.commandEvent, &event_); }
    ~CommandEventSlot() { SetEventSlot(ext_, ext_.commandEvent, nullptr); }
    KEVENT& Event() { return event_; }

private:
    QoptExtension& ext_;
    KEVENT event_{EVENT_TYPE::NotificationEvent, false};
};

// One command: with `data`, its 16-bit words go through the transmit FIFO
// and the length word counts them; without, the length word is 7.
NTSTATUS SendAndWait(QoptExtension& ext, uint32_t linkId, uint16_t code, uint32_t a, uint32_t b,
                     const std::span<const uint8_t>* data) {
    ext.lastCommandCode = code;
    CommandEventSlot slot(ext);
    PrepareCommand(ext, code);
    SetFpga(ext, fpga::kParameter2, b);
    SetFpga(ext, fpga::kParameter1, a);
    if (!data) {
        SetFpga(ext, fpga::kLength, 7);
        SetFpga(ext, fpga::kCommand, CommandWord(ext, linkId, code));
    } else {
        SetFpga(ext, fpga::kCommand, CommandWord(ext, linkId, code));
        const auto words = static_cast<uint32_t>(data->size() / 2);
        for (uint32_t i = 0; i < words; ++i) {
            const uint32_t word = uint32_t((*data)[2 * i]) | uint32_t((*data)[2 * i + 1]) << 8;
            SetFpga(ext, fpga::kTxStrobe, 0);
            SetFpga(ext, fpga::kTxIndex, i);
            SetFpga(ext, fpga::kTxStrobe, 0);
            SetFpga(ext, fpga::kTxData, word);
        }
        SetFpga(ext, fpga::kLength, words + 8);
    }
    KeStallExecutionProcessor(1);
    return StartAndWait(ext, code, slot.Event());
}

}  // namespace

NTSTATUS QoptSendCommand(QoptExtension& ext, Irp& irp) {
    if (irp.inputLength < sizeof(QoptCommandRequest)) return STATUS_INVALID_PARAMETER;
    QoptCommandRequest request;
    std::memcpy(&request, irp.systemBuffer.data(), sizeof request);
    return SendAndWait(ext, request.linkId, static_cast<uint16_t>(request.code), request.a, request.b, nullptr);
}

NTSTATUS QoptSendCommandData(QoptExtension& ext, Irp& irp) {
    if (irp.inputLength < sizeof(QoptDataCommand)) return STATUS_INVALID_PARAMETER;
    QoptDataCommand request;
    std::memcpy(&request, irp.systemBuffer.data(), sizeof request);
    // The data must be there in full: 20 + length bytes.
    if (request.length > irp.inputLength - kQoptDataOffset) return STATUS_INVALID_PARAMETER;
    const std::span<const uint8_t> data(irp.systemBuffer.data() + kQoptDataOffset, request.length);
    return SendAndWait(ext, request.linkId, static_cast<uint16_t>(request.code), request.a, request.b, &data);
}

NTSTATUS QoptReadReply(QoptExtension& ext, Irp& irp) {
    if (irp.outputLength < sizeof(QoptCommandRequest)) return STATUS_INVALID_PARAMETER;
    const uint64_t maxLooks = BoardTimeoutUs(ext.lastCommandCode) + kWaitMarginUs;
    for (uint64_t look = 0;; ++look) {
        const uint32_t status = Fpga(ext, fpga::kStatus);
        if (status & fpga::kReplyReady) break;
        if ((status & fpga::kReplyTimeout) || look >= maxLooks) return STATUS_IO_TIMEOUT;
        KeStallExecutionProcessor(1);
    }
    const uint32_t reply = Fpga(ext, fpga::kReply);
    QoptCommandRequest out{reply >> 24, reply & 0xFFFF, Fpga(ext, fpga::kReplyParameter1),
                           Fpga(ext, fpga::kReplyParameter2)};
    SetFpga(ext, fpga::kStatus, Fpga(ext, fpga::kStatus) & ~fpga::kReplyReady);
    std::memcpy(irp.systemBuffer.data(), &out, sizeof out);
    irp.information = sizeof out;
    return STATUS_SUCCESS;
}

NTSTATUS QoptReadFifo(QoptExtension& ext, Irp& irp) {
    bool empty = true;
    for (int look = 0; look < 1000000; ++look) {
        if (!(Fpga(ext, fpga::kRxStatus) & fpga::kRxEmpty)) {
            empty = false;
            break;
        }
        KeStallExecutionProcessor(1);
    }
    if (empty) return STATUS_UNSUCCESSFUL;
    const uint32_t maxWords = irp.outputLength / 4;
    uint32_t words = 0;
    while (words < maxWords && !(Fpga(ext, fpga::kRxStatus) & fpga::kRxEmpty)) {
        PutLe32(irp.systemBuffer, 4 * size_t{words}, Fpga(ext, fpga::kRxData));
        ++words;
    }
    irp.information = 4 * uint64_t{words};
    return STATUS_SUCCESS;
}

}  // namespace qopt
