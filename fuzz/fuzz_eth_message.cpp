// The framed messages of the Ethernet camera protocol as the host reads
// them from a connection: the input is a byte stream of messages (the first
// four bytes give the reply capacity the host announced). Each message
// taken is 8 to 48 bytes, gives back its words when written again, and the
// host's checks of greet, control answers and reply headers never let a
// reply length past the capacity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "modules/ethernet/net/eth_wire.h"

using namespace kdx::eth;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t capacity = ReadLe32(data);
    std::span<const uint8_t> stream(data + 4, size - 4);
    while (!stream.empty()) {
        EthMessage m;
        size_t used = 0;
        const EthErrorCode r = DecodeEthMessage(stream, m, used);
        if (r != 0) {
            KDX_FUZZ_CHECK(r == eth_error::kRecvMagic || r == eth_error::kRecvLength);
            KDX_FUZZ_CHECK(used == 0);
            break;
        }
        if (used == 0) break;  // a partial message
        KDX_FUZZ_CHECK(used >= 8 && used <= kEthMessageMaxBytes && used <= stream.size());
        KDX_FUZZ_CHECK(m.Magic == kEthMagic && m.Length + 8 == used);

        const auto again = EncodeEthMessage(m);
        KDX_FUZZ_CHECK(again.size() == used);
        const size_t known = std::min<size_t>(used, 24);
        KDX_FUZZ_CHECK(std::equal(again.begin(), again.begin() + known, stream.begin()));

        const EthErrorCode greet = CheckGreet(m);
        KDX_FUZZ_CHECK(greet == 0 || greet == eth_error::kGreetInvalid || greet == eth_error::kGreetRefused);
        const EthErrorCode answer = CheckControlAnswer(m, kEthCheck);
        KDX_FUZZ_CHECK(answer == 0 || answer == eth_error::kSettingInvalid);
        uint32_t replyLength = 0xFFFFFFFF;
        const EthErrorCode reply = CheckReplyHeader(m, capacity, replyLength);
        if (reply == 0) {
            KDX_FUZZ_CHECK(replyLength <= capacity);
            KDX_FUZZ_CHECK(m.Kind == kEthKindCommand && replyLength == m.Code);
        } else {
            KDX_FUZZ_CHECK(replyLength == 0);
            KDX_FUZZ_CHECK((reply >> 24) == 0x43);
        }
        stream = stream.subspan(used);
    }
    return 0;
}
