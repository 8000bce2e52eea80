// Received DintNet datagrams: arbitrary bytes from arbitrary senders into
// the dispatcher, with connections set up in every send and receive state,
// on the host side and the device side, without sockets. Whatever arrives,
// the library only answers with well-formed datagrams to a connection's own
// device, leaves every state one of its states, and never reads past a
// datagram.
//
// Input: byte 0 picks the mode; byte 1 the number of connections (0-4),
// then 4 bytes per connection (send state, receive state, last command,
// connected, and a message of the host's in progress with its highest
// block); then datagrams, each a 16-bit length, a sender byte (which
// connection's address, and whether from its port) and the bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <arpa/inet.h>

#include "dint_fuzz_support.h"

namespace {

using namespace kdx::dint;
using kdx::fuzz::DintCameraAddress;
using kdx::fuzz::kDintCameraPort;

constexpr int32_t kSendStates[] = {kSendFailed, kSendClosed, kSendIdle, kSendSending, kSendWaiting,
                                   kSendAnswered, kSendResendAsked, kSendKeepAliveOpen, kSendLinkLost};
constexpr int32_t kReceiveStates[] = {kReceiveFailed, kReceiveClosed, kReceiveClosing, kReceiveIdle,
                                      kReceiveLinkLost, kReceiveArriving, kReceiveResendAsked,
                                      kReceiveReinitialising};
constexpr uint32_t kCommands[] = {kQuery, kConnect, kReinitialise, kClose, kKeepAlive, 0};
constexpr uint32_t kModes[] = {0, 1, 11, 5};
bool OneOf(int32_t value, const int32_t* begin, const int32_t* end) { return std::find(begin, end, value) != end; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t pos = 0;
    DintSettings settings;
    settings.mode = kModes[data[pos++] % 4];
    settings.bufferSize = 0x10000;
    settings.packetSize = 1458;
    settings.payloadSize = 1400;
    settings.dsCountMax = 8;
    settings.sendCompleteTimer = 1;  // an answer held while sending waits at most this long
    settings.leTimer = 5;
    settings.receivePort = 3000;

    kdx::fuzz::DintBench bench(settings, 4);
    DintLibrary& library = bench.library;

    const int connections = data[pos++] % 5;
    for (int i = 0; i < connections && pos + 4 <= size; ++i, pos += 4) {
        int handle = 0;
        auto c = bench.Connect(i, handle);
        c->sendState = kSendStates[data[pos] % std::size(kSendStates)];
        c->receiveState = kReceiveStates[data[pos + 1] % std::size(kReceiveStates)];
        c->lastCommand = kCommands[data[pos + 2] % std::size(kCommands)];
        if (data[pos + 3] & 1) c->peerPort = kDintCameraPort;
        if (data[pos + 3] & 2) {
            // A message of the host's in progress, up to some block, for
            // resend requests to rewind.
            c->messageLength = static_cast<int32_t>(settings.bufferSize);
            c->messageInProgress = true;
            c->highestBlockSent = static_cast<uint16_t>(data[pos + 3] >> 2);
            c->sendBlock = c->highestBlockSent.load();
        }
        library.Table().Fill(c);
    }

    while (pos + 3 <= size) {
        const size_t length = std::min<size_t>((data[pos] << 8) | data[pos + 1], size - pos - 3);
        const uint8_t sender = data[pos + 2];
        pos += 3;
        // The exact bytes, so a read past them is seen.
        std::vector<uint8_t> datagram(data + pos, data + pos + length);
        pos += length;
        const uint32_t address = (sender & 0x80) ? htonl(0x7F000063u) : DintCameraAddress(sender & 3);
        const uint16_t port = (sender & 0x40) ? 4321 : kDintCameraPort;
        library.Dispatch(datagram.data(), datagram.size(), address, port);
    }

    for (int h = 0; h < 8; ++h) {
        if (auto c = library.Table().Get(h)) {
            KDX_FUZZ_CHECK(OneOf(c->sendState.load(), std::begin(kSendStates), std::end(kSendStates)));
            KDX_FUZZ_CHECK(OneOf(c->receiveState.load(), std::begin(kReceiveStates), std::end(kReceiveStates)));
            KDX_FUZZ_CHECK(c->payloadSize.load() > 0 && c->payloadSize.load() <= c->blockSize);
            // A resend request never rewinds past what was sent.
            KDX_FUZZ_CHECK(c->sendBlock.load() <= std::max<uint16_t>(c->highestBlockSent.load(), 1));
            library.StopStallTimer(*c);
        }
    }
    return 0;
}
