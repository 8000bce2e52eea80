// UDP datagrams placed into one transfer as the host's data thread does:
// the input is the reply length (2 bytes) and then datagrams, each led by
// its own 2-byte size. No piece is written outside the reply (the bytes
// around it are checked), at most 1024 packet numbers are listed missing,
// a datagram of another transfer changes nothing, and a transfer that ended
// takes nothing more.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "modules/ethernet/net/eth_transfer.h"

using namespace kdx::eth;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t length = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> memory(length + 2 * kGuard, 0xA5);
    EthUdpTransfer transfer;
    transfer.Start(memory.data() + kGuard, length);
    size_t at = 2;
    while (at + 2 <= size && !transfer.Complete && !transfer.Refused) {
        const size_t n = std::min<size_t>(size - at - 2, size_t(data[at]) | size_t(data[at + 1]) << 8);
        at += 2;
        const uint32_t before = transfer.MissingCount;
        const std::vector<uint8_t> was = memory;
        const EthPieceResult r = EthPlaceDatagram(transfer, std::span<const uint8_t>(data + at, n));
        at += n;
        if (r == EthPieceResult::kIgnored) KDX_FUZZ_CHECK(memory == was && transfer.MissingCount == before);
        KDX_FUZZ_CHECK(transfer.MissingCount <= kEthMaxMissing && transfer.MissingCount >= before);
        KDX_FUZZ_CHECK((r == EthPieceResult::kRefused) == transfer.Refused);
        KDX_FUZZ_CHECK((r == EthPieceResult::kComplete) == transfer.Complete);
        if (r == EthPieceResult::kRefused) KDX_FUZZ_CHECK(transfer.MissingCount == before);
    }
    for (size_t i = 0; i < kGuard; ++i) {
        KDX_FUZZ_CHECK(memory[i] == 0xA5);
        KDX_FUZZ_CHECK(memory[kGuard + length + i] == 0xA5);
    }
    return 0;
}
