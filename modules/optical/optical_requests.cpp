/*
 * Turns camera commands, replies, command data and FIFO reads into device-control requests to the
 * optical driver. Each OpticalIoctl function fills one driver structure and passes it to Request,
 * answering 1 or 0. The exchange functions pair a send step with a reply step and leave the
 * sequence and the attempts to RunCameraExchange. No handle outlives its request, so the send and
 * the reply of one exchange use separate handles.
 */
#include "modules/optical/optical_requests.h"

#include <cstring>
#include <vector>

#include "drivers/optical/qoptdrv_requests.h"
#include "modules/camera_logic/camera_exchange.h"
#include "platform/device_io.h"

namespace {

// One request on a handle of its own: open, one device-control request,
// close.
bool Request(const OpticalAddress& to, DWORD code, const void* in, size_t inSize, void* out, size_t outSize) {
    // A cleared slot has an empty path and fails here, before any open is tried.
    if (!to.devicePath || !*to.devicePath) return false;
    kdx::DeviceHandle device(CreateFileA(to.devicePath, GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device) return false;
    DWORD returned = 0;
    // Without an OVERLAPPED the call returns only once the request is done, so the buffers may
    // live on the caller's stack.
    return DeviceIoControl(device.Get(), code, in, static_cast<DWORD>(inSize), out, static_cast<DWORD>(outSize),
                           &returned, nullptr) != FALSE;
}

ExchangeSteps CommandSteps(const OpticalAddress& to) {
    return ExchangeSteps{[to](const CameraCommand& c) { return OpticalIoctlSendCommand(to, c) == 1; },
                         [to](CameraCommand& r) { return OpticalIoctlReadReply(to, r) == 1; }};
}

}  // namespace

int OpticalIoctlSendCommand(const OpticalAddress& to, const CameraCommand& command) {
    const QoptCommandRequest request{to.linkId, command.code & 0xFFFF, command.a, command.b};
    return Request(to, QOPT_IOCTL_SEND_COMMAND, &request, sizeof request, nullptr, 0) ? 1 : 0;
}

int OpticalIoctlReadReply(const OpticalAddress& to, CameraCommand& reply) {
    // Cleared first, so a failed read leaves zeros and not the values of an earlier reply.
    reply = CameraCommand{};
    QoptCommandRequest answer{};
    if (!Request(to, QOPT_IOCTL_READ_REPLY, nullptr, 0, &answer, sizeof answer)) return 0;
    reply = CameraCommand{answer.code & 0xFFFF, answer.a, answer.b};
    return 1;
}

int OpticalIoctlSendCommandData(const OpticalAddress& to, const CameraCommand& command,
                                std::span<const uint8_t> data) {
    const QoptDataCommand header{to.linkId, command.code & 0xFFFF, command.a, command.b,
                                 static_cast<uint32_t>(data.size())};
    // The vector starts zeroed, so any gap between the header and the data offset goes out as
    // zeros.
    std::vector<uint8_t> block(kQoptDataOffset + data.size());
    std::memcpy(block.data(), &header, sizeof header);
    if (!data.empty()) std::memcpy(block.data() + kQoptDataOffset, data.data(), data.size());
    return Request(to, QOPT_IOCTL_SEND_COMMAND_DATA, block.data(), block.size(), nullptr, 0) ? 1 : 0;
}

int OpticalIoctlReadFifoDma(const OpticalAddress& to, std::span<uint8_t> buffer) {
    // The buffer travels as an address inside the request, not as the output argument, so it must
    // stay valid until the call returns.
    const QoptFifoDmaRequest request{reinterpret_cast<uint64_t>(buffer.data()), static_cast<uint32_t>(buffer.size()),
                                     0};
    return Request(to, QOPT_IOCTL_READ_FIFO_DMA, &request, sizeof request, nullptr, 0) ? 1 : 0;
}

int OpticalCommandExchange(const OpticalAddress& to, CameraCommand& command) {
    return RunCameraExchange(command, ExchangeRules{ReplyRule::WriteEcho, kOpticalAttempts, 0}, CommandSteps(to));
}

int OpticalCommandExchangeSlow(const OpticalAddress& to, CameraCommand& command) {
    return RunCameraExchange(command, ExchangeRules{ReplyRule::WriteEcho, kOpticalAttempts, kSlowReplyPauseMs},
                             CommandSteps(to));
}

int SendOpticalData(const OpticalAddress& to, CameraCommand& command, std::span<const uint8_t> data) {
    // The span is only a view: the caller's bytes must last for the whole exchange, as each send
    // copies them again.
    const ExchangeSteps steps{
        [to, data](const CameraCommand& c) { return OpticalIoctlSendCommandData(to, c, data) == 1; },
        [to](CameraCommand& r) { return OpticalIoctlReadReply(to, r) == 1; }};
    return RunCameraExchange(command, ExchangeRules{ReplyRule::DataCommand, kOpticalAttempts, 0}, steps);
}
