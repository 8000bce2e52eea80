// Field-by-field little-endian coding of the AVI records.
#include "recording_container/avi_riff_records.h"

#include <type_traits>

namespace zvc::avi {

// Converts the AVI header and index structures to and from their bytes in the file, using shifts
// so that neither the machine's byte order nor structure padding matters. An Encode or Decode
// overload hands its record to Fields, the one place where the file order is written down. Fields
// calls back for each member, and a Writer or Reader moves its pointer on by that member's width.
// Both directions share the one list, so they cannot disagree about the layout. No buffer length
// is checked here.
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Starts from the last byte, which is the highest, and shifts it up as lower ones join: bytes 34
// 12 00 00 give 0x1234.
uint32_t GetU32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

namespace {

// Walks a record's fields in file order, writing or reading each.
struct Writer {
    uint8_t* p;
    // The member's type picks the overload and with it the width in the file, so changing a type
    // in a record structure changes the file layout.
    void operator()(uint32_t v) { PutU32(p, v), p += 4; }
    void operator()(uint16_t v) { PutU16(p, v), p += 2; }
    void operator()(int16_t v) { PutU16(p, static_cast<uint16_t>(v)), p += 2; }
    void operator()(int32_t v) { PutU32(p, static_cast<uint32_t>(v)), p += 4; }
    void operator()(uint64_t v) { PutU64(p, v), p += 8; }
    void operator()(uint8_t v) { *p++ = v; }
};
struct Reader {
    const uint8_t* p;
    void operator()(uint32_t& v) { v = GetU32(p), p += 4; }
    void operator()(uint16_t& v) { v = GetU16(p), p += 2; }
    void operator()(int16_t& v) { v = static_cast<int16_t>(GetU16(p)), p += 2; }
    // The cast keeps the bits, so negative values survive: bytes 10 FF FF FF are 0xFFFFFF10, read
    // as -240.
    void operator()(int32_t& v) { v = static_cast<int32_t>(GetU32(p)), p += 4; }
    void operator()(uint64_t& v) { v = GetU64(p), p += 8; }
    void operator()(uint8_t& v) { v = *p++; }
};

// H is const when encoding and plain when decoding, hence the remove_const_t in each test. The
// comma operator runs left to right, which fixes the order of the calls; moving a member here
// moves it in the file for both directions.
template <class H, class F>
void Fields(H& h, F&& f) {
    if constexpr (std::is_same_v<std::remove_const_t<H>, AviMainHeader>) {
        f(h.dwMicroSecPerFrame), f(h.dwMaxBytesPerSec), f(h.dwPaddingGranularity), f(h.dwFlags);
        f(h.dwTotalFrames), f(h.dwInitialFrames), f(h.dwStreams), f(h.dwSuggestedBufferSize);
        f(h.dwWidth), f(h.dwHeight);
        for (auto& r : h.dwReserved) f(r);
    } else if constexpr (std::is_same_v<std::remove_const_t<H>, AviStreamHeader>) {
        f(h.fccType), f(h.fccHandler), f(h.dwFlags), f(h.wPriority), f(h.wLanguage);
        f(h.dwInitialFrames), f(h.dwScale), f(h.dwRate), f(h.dwStart), f(h.dwLength);
        f(h.dwSuggestedBufferSize), f(h.dwQuality), f(h.dwSampleSize);
        for (auto& r : h.rcFrame) f(r);
    } else if constexpr (std::is_same_v<std::remove_const_t<H>, AviOldIndexEntry>) {
        f(h.dwChunkId), f(h.dwFlags), f(h.dwOffset), f(h.dwSize);
    } else if constexpr (std::is_same_v<std::remove_const_t<H>, AviIndexHeader>) {
        // 2 + 1 + 1 + 4 + 4 + 8 + 4 = 24 bytes, which is kIndexHeaderSize. In memory, alignment
        // can make the structure larger, so sizeof must not stand in for that constant.
        f(h.wLongsPerEntry), f(h.bIndexSubType), f(h.bIndexType), f(h.nEntriesInUse), f(h.dwChunkId);
        f(h.qwBaseOffset), f(h.dwReserved);
    } else if constexpr (std::is_same_v<std::remove_const_t<H>, AviSuperIndexEntry>) {
        f(h.qwOffset), f(h.dwSize), f(h.dwDuration);
    } else if constexpr (std::is_same_v<std::remove_const_t<H>, AviStdIndexEntry>) {
        f(h.dwOffset), f(h.dwSize);
    } else {
        // A record type without a branch of its own stops the build here instead of being coded as
        // a bitmap header.
        static_assert(std::is_same_v<std::remove_const_t<H>, BITMAPINFOHEADER>);
        f(h.biSize), f(h.biWidth), f(h.biHeight), f(h.biPlanes), f(h.biBitCount), f(h.biCompression);
        f(h.biSizeImage), f(h.biXPelsPerMeter), f(h.biYPelsPerMeter), f(h.biClrUsed), f(h.biClrImportant);
    }
}

template <class H>
void EncodeFields(const H& h, uint8_t* out) {
    Writer w{out};
    // Taking the member by value drops its const, and auto keeps its exact type, so the Writer
    // overload of the right width is chosen.
    Fields(h, [&w](auto v) { w(v); });
}
template <class H>
void DecodeFields(const uint8_t* in, H& h) {
    Reader r{in};
    // The reference is needed here: the Reader must store into the record itself, not into a copy.
    Fields(h, [&r](auto& v) { r(v); });
}

}  // namespace

void Encode(const AviMainHeader& h, uint8_t* out) { EncodeFields(h, out); }
// Decoding cannot fail and accepts whatever values the bytes hold, so sizes, counts and offsets
// must be checked by whoever uses them.
void Decode(const uint8_t* in, AviMainHeader& h) { DecodeFields(in, h); }
void Encode(const AviStreamHeader& h, uint8_t* out) { EncodeFields(h, out); }
void Decode(const uint8_t* in, AviStreamHeader& h) { DecodeFields(in, h); }
void Encode(const AviOldIndexEntry& e, uint8_t* out) { EncodeFields(e, out); }
void Decode(const uint8_t* in, AviOldIndexEntry& e) { DecodeFields(in, e); }
void Encode(const AviIndexHeader& h, uint8_t* out) { EncodeFields(h, out); }
void Decode(const uint8_t* in, AviIndexHeader& h) { DecodeFields(in, h); }
void Encode(const AviSuperIndexEntry& e, uint8_t* out) { EncodeFields(e, out); }
void Decode(const uint8_t* in, AviSuperIndexEntry& e) { DecodeFields(in, e); }
void Encode(const AviStdIndexEntry& e, uint8_t* out) { EncodeFields(e, out); }
void Decode(const uint8_t* in, AviStdIndexEntry& e) { DecodeFields(in, e); }
void Encode(const BITMAPINFOHEADER& h, uint8_t* out) { EncodeFields(h, out); }
void Decode(const uint8_t* in, BITMAPINFOHEADER& h) { DecodeFields(in, h); }

}  // namespace zvc::avi
