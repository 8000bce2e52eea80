/*
 * Turns the protocol's records into bytes and back, and maps what a camera answers to result
 * codes. Outgoing messages are filled in by the small builders and then laid out by
 * EncodeEthMessage; incoming bytes go through DecodeEthMessage, whose message is then given to the
 * check that fits the step of the exchange. Nothing here keeps state or touches a socket: the
 * caller owns every buffer and decides whether to wait for more bytes.
 */
#include "modules/ethernet/net/eth_wire.h"

#include <algorithm>

namespace kdx::eth {

EthMessage EthControlMessage(uint32_t code) {
    EthMessage m;
    m.Length = 8;
    m.Kind = kEthKindControl;
    m.Code = code;
    return m;
}

EthMessage EthControlMessage(uint32_t code, uint32_t value) {
    EthMessage m = EthControlMessage(code);
    // The length counts what follows the magic and length words: kind, code and value make 3 * 4 =
    // 12.
    m.Length = 12;
    m.Value = value;
    return m;
}

EthMessage EthCommandHeader(uint32_t requestLength, uint32_t capacity, uint32_t flags) {
    EthMessage m;
    m.Length = 16;
    m.Kind = kEthKindCommand;
    m.Code = requestLength;
    m.Value = capacity;
    m.Flags = flags;
    return m;
}

std::vector<uint8_t> EncodeEthMessage(const EthMessage& message) {
    const uint32_t length = std::min(message.Length, kEthMessageMaxLength);
    std::vector<uint8_t> bytes(8 + size_t{length}, 0);
    const uint32_t words[6] = {message.Magic, message.Length, message.Kind, message.Code, message.Value, message.Flags};
    // Ends at the sixth word or at the end of the buffer, whichever comes first. With Length 8 the
    // buffer has 16 bytes, so words 0 to 3 are written and Value and Flags are not sent.
    for (size_t w = 0; w < 6 && 4 * w + 4 <= bytes.size(); ++w) WriteLe32(bytes.data() + 4 * w, words[w]);
    return bytes;
}

EthErrorCode DecodeEthMessage(std::span<const uint8_t> bytes, EthMessage& message, size_t& used) {
    used = 0;
    if (bytes.size() < 4) return 0;
    if (ReadLe32(bytes.data()) != kEthMagic) return eth_error::kRecvMagic;
    if (bytes.size() < 8) return 0;
    const uint32_t length = ReadLe32(bytes.data() + 4);
    // The receive buffer holds one 48-byte message: a longer one is refused
    // before a byte of its body is taken. A message is whole words; a
    // length that would leave a broken word behind is refused too, not cut.
    if (length > kEthMessageMaxLength || length % 4 != 0) return eth_error::kRecvLength;
    if (bytes.size() < 8 + size_t{length}) return 0;
    // Reached only with a whole message at hand, so a refused or short input leaves the caller's
    // message as it was.
    message = EthMessage{};
    message.Magic = kEthMagic;
    message.Length = length;
    uint32_t* rest[4] = {&message.Kind, &message.Code, &message.Value, &message.Flags};
    for (size_t w = 0; w < 4; ++w)
        *rest[w] = (4 * w + 4 <= length) ? ReadLe32(bytes.data() + 8 + 4 * w) : 0;
    // Counts body words past the fourth too, though they are not kept: a 40-byte body gives 48,
    // and the next message starts there.
    used = 8 + size_t{length};
    return 0;
}

EthErrorCode CheckGreet(const EthMessage& greet) {
    if (greet.Kind != kEthKindControl || greet.Code != kEthGreet) return eth_error::kGreetInvalid;
    if (greet.Value == 1) return eth_error::kGreetRefused;
    return 0;
}

EthErrorCode CheckControlAnswer(const EthMessage& answer, uint32_t code) {
    if (answer.Kind != kEthKindControl || answer.Code != code) return eth_error::kSettingInvalid;
    return 0;
}

EthErrorCode CheckReplyHeader(const EthMessage& header, uint32_t capacity, uint32_t& replyLength) {
    replyLength = 0;
    if (header.Kind != kEthKindCommand) return eth_error::kReplyKind;
    // Read as signed, since 0xFFFFFFFF (-1) marks a failed command, whose error code is then in
    // Value.
    const auto length = static_cast<int32_t>(header.Code);
    if (length == -1) {
        using O = EthOperation;
        using C = EthComponent;
        using K = EthKind;
        switch (header.Value) {
        case 1: return MakeEthError(O::kCommandCommand, C::kDriver, K::kWrite);
        case 2: return MakeEthError(O::kCommandCommand, C::kDriver, K::kRead);
        case 3: return MakeEthError(O::kCommandCommand, C::kDriver, K::kTimeout);
        case 4: return MakeEthError(O::kCommandCommand, C::kDriver, K::kSelect);
        // An unlisted error, such as 7, is still a failure, only without a kind.
        default: return MakeEthError(O::kCommandCommand, C::kDriver, K::kNone);
        }
    }
    // The reply goes into the caller's buffer of the announced capacity: a
    // camera that announces more (or a negative length) is refused.
    if (length < 0 || static_cast<uint32_t>(length) > capacity) return eth_error::kReplyTooLong;
    replyLength = static_cast<uint32_t>(length);
    return 0;
}

std::array<uint8_t, kEthCommandBytes> EncodeEthCommand(const EthCommandRequest& command) {
    std::array<uint8_t, kEthCommandBytes> bytes{};
    bytes[0] = command.Code;
    WriteBe32(bytes.data() + 1, command.Param1);
    WriteBe32(bytes.data() + 5, command.Param2);
    return bytes;
}

EthCommandRequest DecodeEthCommand(const uint8_t* bytes) {
    return {bytes[0], ReadBe32(bytes + 1), ReadBe32(bytes + 5)};
}

void EncodeEthPacketHeader(const EthDataPacket& packet, uint8_t* header) {
    std::fill(header, header + kEthPacketHeaderBytes, uint8_t{0});
    WriteLe32(header, packet.Tag);
    WriteLe32(header + 4, packet.PacketNumber);
    WriteLe32(header + 8, packet.PacketCount);
    WriteLe32(header + 12, static_cast<uint32_t>(packet.Offset));
    WriteLe32(header + 16, static_cast<uint32_t>(packet.Length));
}

bool DecodeEthPacketHeader(std::span<const uint8_t> datagram, EthDataPacket& packet) {
    // The five words end at byte 20. Whether the full 128-byte header and the piece arrived is
    // tested by EthPlaceDatagram.
    if (datagram.size() < 20) return false;
    const uint8_t* p = datagram.data();
    packet.Tag = ReadLe32(p);
    packet.PacketNumber = ReadLe32(p + 4);
    packet.PacketCount = ReadLe32(p + 8);
    // Kept signed, so 0xFFFFFFFF becomes -1 and EthPlaceDatagram refuses it as negative.
    packet.Offset = static_cast<int32_t>(ReadLe32(p + 12));
    packet.Length = static_cast<int32_t>(ReadLe32(p + 16));
    return true;
}

}  // namespace kdx::eth
