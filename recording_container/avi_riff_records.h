// The fixed-width records of an AVI file (RIFF form "AVI "): the main and
// stream headers, the bitmap format of a video stream, the old index, and
// the records of the extended (OpenDML) form: the extended header, the
// super index and the standard index. Every field is little-endian in the
// file; the records are written and read field by field, never copied as
// structures, so the layout of this machine does not matter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "recording_container/zvc_records.h"

namespace zvc::avi {

constexpr uint32_t FourCC(const char (&s)[5]) { return MakeFourCC(s[0], s[1], s[2], s[3]); }

constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kAvi = FourCC("AVI ");
constexpr uint32_t kAvix = FourCC("AVIX");
constexpr uint32_t kHdrl = FourCC("hdrl");
constexpr uint32_t kAvih = FourCC("avih");
constexpr uint32_t kStrl = FourCC("strl");
constexpr uint32_t kStrh = FourCC("strh");
constexpr uint32_t kStrf = FourCC("strf");
constexpr uint32_t kIndx = FourCC("indx");
constexpr uint32_t kOdml = FourCC("odml");
constexpr uint32_t kDmlh = FourCC("dmlh");
constexpr uint32_t kMovi = FourCC("movi");
constexpr uint32_t kRec = FourCC("rec ");
constexpr uint32_t kIdx1 = FourCC("idx1");
constexpr uint32_t kVids = FourCC("vids");
constexpr uint32_t kDib = FourCC("DIB ");
// Chunk of stream 0 holding an uncompressed picture, and a compressed one.
constexpr uint32_t kChunkUncompressed = FourCC("00db");
constexpr uint32_t kChunkCompressed = FourCC("00dc");
constexpr uint32_t kStdIndex0 = FourCC("ix00");

// Main header flags.
constexpr uint32_t AVIF_HASINDEX = 0x00000010;
constexpr uint32_t AVIF_ISINTERLEAVED = 0x00000100;
// Old index flag of a key frame.
constexpr uint32_t AVIIF_KEYFRAME = 0x00000010;
// Index types of the extended form.
constexpr uint8_t AVI_INDEX_OF_INDEXES = 0x00;
constexpr uint8_t AVI_INDEX_OF_CHUNKS = 0x01;
// Size word of a standard index entry: set for a frame that is no key frame.
constexpr uint32_t kStdIndexDeltaFrame = 0x80000000u;

// "avih": 56 bytes.
struct AviMainHeader {
    uint32_t dwMicroSecPerFrame = 0;
    uint32_t dwMaxBytesPerSec = 0;
    uint32_t dwPaddingGranularity = 0;
    uint32_t dwFlags = 0;
    uint32_t dwTotalFrames = 0;
    uint32_t dwInitialFrames = 0;
    uint32_t dwStreams = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint32_t dwReserved[4] = {};
};
static_assert(sizeof(AviMainHeader) == 56);

// "strh": 56 bytes; the frame rectangle is four 16-bit values.
struct AviStreamHeader {
    uint32_t fccType = 0;
    uint32_t fccHandler = 0;
    uint32_t dwFlags = 0;
    uint16_t wPriority = 0;
    uint16_t wLanguage = 0;
    uint32_t dwInitialFrames = 0;
    uint32_t dwScale = 0;
    uint32_t dwRate = 0;
    uint32_t dwStart = 0;
    uint32_t dwLength = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwQuality = 0;
    uint32_t dwSampleSize = 0;
    int16_t rcFrame[4] = {};
};
static_assert(sizeof(AviStreamHeader) == 56);

// One entry of "idx1": 16 bytes; the offset counts from the "movi" type.
struct AviOldIndexEntry {
    uint32_t dwChunkId = 0;
    uint32_t dwFlags = 0;
    uint32_t dwOffset = 0;
    uint32_t dwSize = 0;
};
static_assert(sizeof(AviOldIndexEntry) == 16);

// "dmlh": the frame count of the whole file, padded to 248 bytes.
constexpr size_t kExtendedHeaderSize = 248;

// Header shared by "indx" and "ix00": 24 bytes. In a super index the last
// twelve bytes are reserved; in a standard index they hold the 64-bit base
// offset and a reserved word.
struct AviIndexHeader {
    uint16_t wLongsPerEntry = 0;
    uint8_t bIndexSubType = 0;
    uint8_t bIndexType = 0;
    uint32_t nEntriesInUse = 0;
    uint32_t dwChunkId = 0;
    uint64_t qwBaseOffset = 0;
    uint32_t dwReserved = 0;
};
constexpr size_t kIndexHeaderSize = 24;

// One entry of a super index: where a standard index chunk is, 16 bytes.
struct AviSuperIndexEntry {
    uint64_t qwOffset = 0;
    uint32_t dwSize = 0;
    uint32_t dwDuration = 0;
};
static_assert(sizeof(AviSuperIndexEntry) == 16);

// One entry of a standard index: the data of a chunk, 8 bytes.
struct AviStdIndexEntry {
    uint32_t dwOffset = 0;
    uint32_t dwSize = 0;
};
static_assert(sizeof(AviStdIndexEntry) == 8);

constexpr size_t kMainHeaderSize = 56;
constexpr size_t kStreamHeaderSize = 56;
constexpr size_t kBitmapHeaderSize = 40;

// Little-endian fields, byte by byte.
void PutU16(uint8_t* p, uint16_t v);
void PutU32(uint8_t* p, uint32_t v);
void PutU64(uint8_t* p, uint64_t v);
uint16_t GetU16(const uint8_t* p);
uint32_t GetU32(const uint8_t* p);
uint64_t GetU64(const uint8_t* p);

// Each Encode writes exactly the record's size at `out`; each Decode reads
// that many bytes at `in` (the caller has checked they are there).
void Encode(const AviMainHeader& h, uint8_t* out);
void Decode(const uint8_t* in, AviMainHeader& h);
void Encode(const AviStreamHeader& h, uint8_t* out);
void Decode(const uint8_t* in, AviStreamHeader& h);
void Encode(const AviOldIndexEntry& e, uint8_t* out);
void Decode(const uint8_t* in, AviOldIndexEntry& e);
void Encode(const AviIndexHeader& h, uint8_t* out);
void Decode(const uint8_t* in, AviIndexHeader& h);
void Encode(const AviSuperIndexEntry& e, uint8_t* out);
void Decode(const uint8_t* in, AviSuperIndexEntry& e);
void Encode(const AviStdIndexEntry& e, uint8_t* out);
void Decode(const uint8_t* in, AviStdIndexEntry& e);
void Encode(const BITMAPINFOHEADER& h, uint8_t* out);
void Decode(const uint8_t* in, BITMAPINFOHEADER& h);

}  // namespace zvc::avi
