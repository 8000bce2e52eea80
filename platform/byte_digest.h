// The 128-bit FNV-1a digest of bytes given in any number of pieces: how a
// header's bytes are told again without keeping them. Its prime is odd, so
// each step maps the state one to one: bytes that differ in one place
// always end in another digest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdx {

struct Digest128 {
    uint64_t high = 0;
    uint64_t low = 0;
    bool operator==(const Digest128&) const = default;
};

class ByteDigest {
public:
    void Add(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            state_ ^= static_cast<unsigned char>(data[i]);
            state_ *= kPrime;
        }
    }
    Digest128 Value() const { return Digest128{static_cast<uint64_t>(state_ >> 64), static_cast<uint64_t>(state_)}; }

private:
    using Word = unsigned __int128;
    static constexpr Word kPrime = (Word{1} << 88) | 0x13b;
    Word state_ = (Word{0x6c62272e07bb0142} << 64) | 0x62b821756295c58d;
};

}  // namespace kdx
