// The read-out path of a connected DintNet host: data segments from the
// camera, in any order, numbering and length, arrive while the caller
// waits for, copies out, borrows and gives back messages, without sockets.
// Whatever arrives, a message handed out is never longer than the receive
// buffer nor than the caller's buffer, a borrowed message is readable to
// its last byte, the library only answers the camera with well-formed
// datagrams and its states stay its own.
//
// Input: byte 0 picks the mode and the payload size, byte 1 the receive
// buffer's size; then operations, each an opcode byte and its bytes:
//   data:    flags (last segment, sequence step back 0-3 ahead), block,
//            length in 8-byte units, the payload bytes
//   wait, receive (buffer size in 16-byte units), borrow, give back,
//   cancel wait.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dint_fuzz_support.h"
#include "gige_interface/dint_messages.h"

namespace {

using namespace kdx::dint;
using kdx::fuzz::DintCameraAddress;
using kdx::fuzz::kDintCameraPort;

// Reads every byte of a message handed out, so that a length past its
// buffer is seen by the address checks.
uint32_t Touch(const char* data, int length) {
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) sum += static_cast<uint8_t>(data[i]);
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t pos = 0;
    DintSettings settings;
    settings.mode = (data[pos] & 1) ? kModeDirectHost : kModeStrictHost;
    settings.payloadSize = 8 * (1 + (data[pos++] >> 1));  // 8 .. 1024
    settings.packetSize = static_cast<int32_t>(settings.payloadSize) + kPacketOverhead;
    settings.bufferSize = 64u * (1u + data[pos++] % 64u);   // 64 .. 4096
    settings.dsCountMax = 4;
    settings.leTimer = 5;
    settings.receivePort = 3000;

    kdx::fuzz::DintBench bench(settings, 1);
    DintLibrary& library = bench.library;
    int handle = 0;
    int err = 0;
    auto c = bench.Connect(0, handle);
    c->peerPort = kDintCameraPort;
    c->sendState = kSendIdle;
    c->receiveState = kReceiveIdle;
    library.Table().Fill(c);

    std::vector<uint8_t> copy;
    while (pos < size) {
        const uint8_t op = data[pos++];
        int length = -1;
        switch (op % 6) {
        case 0: {
            if (pos + 3 > size) break;
            const uint8_t flags = data[pos];
            const uint16_t block = data[pos + 1];
            const size_t n = std::min<size_t>(8u * data[pos + 2], size - pos - 3);
            pos += 3;
            DintHeader header;
            header.handle = static_cast<uint16_t>(handle);
            header.command = (flags & 1) ? kDataEnd : kDataSegment;
            header.sequence = static_cast<uint16_t>(c->expectedSequence.load() + ((flags >> 1) & 3) - 1);
            header.block = block;
            header.length = static_cast<uint16_t>(n);
            const std::vector<uint8_t> datagram = EncodeDatagram(header, data + pos, n);
            pos += n;
            library.Dispatch(datagram.data(), datagram.size(), DintCameraAddress(0), kDintCameraPort);
            break;
        }
        case 1:
            if (WaitMessage(library, handle, 0, &length, err) == 0)
                KDX_FUZZ_CHECK(length > 0 && static_cast<uint32_t>(length) <= settings.bufferSize);
            break;
        case 2: {
            if (pos >= size) break;
            // Exactly the caller's size, so a copy past it is seen.
            copy.assign(16u * data[pos++], 0);
            if (ReceiveMessage(library, handle, copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()),
                               &length, err) == 0)
                KDX_FUZZ_CHECK(length > 0 && static_cast<size_t>(length) <= copy.size() &&
                               static_cast<uint32_t>(length) <= settings.bufferSize);
            break;
        }
        case 3: {
            char* message = nullptr;
            if (BorrowMessage(library, handle, &message, &length, err) == 0) {
                KDX_FUZZ_CHECK(message != nullptr && length > 0 &&
                               static_cast<uint32_t>(length) <= settings.bufferSize);
                (void)Touch(message, length);
            }
            break;
        }
        case 4: GiveBackMessage(library, handle, err); break;
        default: CancelWait(library, handle, err); break;
        }
    }

    const int32_t receive = c->receiveState.load();
    KDX_FUZZ_CHECK(receive == kReceiveIdle || receive == kReceiveArriving || receive == kReceiveResendAsked ||
                   receive == kReceiveFailed);
    KDX_FUZZ_CHECK(c->readIndex >= 0 && static_cast<size_t>(c->readIndex) < c->ring.size());
    KDX_FUZZ_CHECK(c->writeIndex >= 0 && static_cast<size_t>(c->writeIndex) < c->ring.size());
    library.StopStallTimer(*c);
    return 0;
}
