// The AVI reader: RIFF parts, header lists, the video stream's headers and
// the frame index, each size checked against its parent and the file.
#include "recording_container/avi_riff_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace zvc::avi {

namespace {

// Opens an AVI file, walks its RIFF parts and header lists, and builds a list of frame positions
// and sizes for one video stream, the first it can use. Control runs from Open or OpenDescriptor
// to Parse, which first notes where headers, indexes and "movi" lists lie. It then tries the super
// index, the old index and a walk over the lists, stopping at the first that yields a frame. Reads
// go through ReadAt, which uses pread, so no file position is shared between calls. Chunks start
// at even offsets: 5 data bytes are followed by one pad byte.
uint64_t Padded(uint64_t size) { return size + (size & 1); }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

AviRiffReader::~AviRiffReader() { Close(); }

// Besides cleaning up, this is the first step of opening another file, so no old value may
// survive. A leftover haveStream_ would make ParseStreamList pass over the new video stream, and
// leftover frames_ would keep the fallback indexes from being tried.
void AviRiffReader::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileSize_ = 0;
    extended_ = false;
    haveStream_ = false;
    streamNumber_ = 0;
    main_ = {};
    stream_ = {};
    format_.clear();
    bitmap_ = {};
    superIndexPos_ = superIndexSize_ = 0;
    oldIndexPos_ = oldIndexSize_ = 0;
    firstMoviPos_ = 0;
    moviLists_.clear();
    frames_.clear();
}

bool AviRiffReader::Open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The previous file is dropped here too, so a failed Open leaves an empty reader.
        Close();
        return false;
    }
    return OpenDescriptor(fd);
}

// Ownership passes at once: on failure the descriptor is closed here, and the caller must not
// close it again. It must not be the descriptor the reader already holds, since Close runs first.
bool AviRiffReader::OpenDescriptor(int fd) {
    Close();
    fd_ = fd;
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !Parse()) {
        Close();
        return false;
    }
    return true;
}

bool AviRiffReader::ReadAt(uint64_t pos, void* data, size_t size) const {
    if (!Fits(pos, size)) return false;
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        // pread may give fewer bytes than asked, hence the loop. A result of 0 means the file has
        // become shorter than fileSize_ and counts as a failure.
        const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(pos));
        if (n <= 0) return false;
        p += n, pos += static_cast<uint64_t>(n), size -= static_cast<size_t>(n);
    }
    return true;
}

// The chunk header at `pos`, inside a parent that ends at `end`; false
// when the header does not fit. The chunk's size may still run past the
// parent: callers decide whether to clip it.
bool AviRiffReader::ChunkAt(uint64_t pos, uint64_t end, Chunk& c) const {
    uint8_t b[8];
    // The subtraction is unsigned, so pos > end has to be tested before it.
    if (pos > end || end - pos < 8 || !ReadAt(pos, b, 8)) return false;
    c.id = GetU32(b);
    c.size = GetU32(b + 4);
    c.pos = pos + 8;
    return true;
}

// Damage between chunks ends the walk but keeps what was found. The result is true even when
// frames_ stays empty, as long as a video stream was found.
bool AviRiffReader::Parse() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size < 12) return false;
    fileSize_ = static_cast<uint64_t>(st.st_size);

    uint64_t pos = 0;
    bool first = true;
    while (pos < fileSize_ && fileSize_ - pos >= 12) {
        uint8_t b[12];
        if (!ReadAt(pos, b, 12) || GetU32(b) != kRiff) break;
        const uint32_t form = GetU32(b + 8);
        if (first ? form != kAvi : form != kAvix) break;
        if (!first) extended_ = true;
        // The size field does not count its own 8-byte start: a part at 0 with size 1000 ends at
        // 1008. Clipping to the file lets a recording that was cut short still be walked.
        const uint64_t end = std::min<uint64_t>(pos + 8 + GetU32(b + 4), fileSize_);
        for (uint64_t at = pos + 12; at < end;) {
            Chunk c;
            if (!ChunkAt(at, end, c)) break;
            // Clipping to the part keeps the intact frames of a "movi" list whose stated size is
            // too large.
            const uint64_t dataEnd = std::min<uint64_t>(c.pos + c.size, end);
            if (c.id == kList && dataEnd - c.pos >= 4) {
                uint8_t type[4];
                if (!ReadAt(c.pos, type, 4)) break;
                const uint32_t listType = GetU32(type);
                if (first && listType == kHdrl && !ParseHeaderList(c.pos + 4, dataEnd)) return false;
                if (listType == kMovi) {
                    if (first && firstMoviPos_ == 0) firstMoviPos_ = c.pos;
                    moviLists_.emplace_back(c.pos + 4, dataEnd);
                }
            } else if (c.id == kIdx1 && first && c.pos + c.size <= end) {
                oldIndexPos_ = c.pos;
                oldIndexSize_ = c.size;
            }
            at = c.pos + Padded(c.size);
        }
        first = false;
        pos = Padded(end);
    }
    if (first || !haveStream_) return false;

    if (superIndexSize_) IndexFromSuperIndex();
    // Only the first part's old index is noted, so in an extended file it would miss the frames of
    // later parts. The walk comes last because it cannot tell key frames from others.
    if (frames_.empty() && oldIndexSize_ && !extended_) IndexFromOldIndex();
    if (frames_.empty()) IndexFromMovi();
    return true;
}

bool AviRiffReader::ParseHeaderList(uint64_t pos, uint64_t end) {
    uint32_t streams = 0;
    while (pos < end) {
        Chunk c;
        if (!ChunkAt(pos, end, c)) break;
        if (c.pos + c.size > end) break;  // a header chunk must fit its list
        if (c.id == kAvih && c.size >= kMainHeaderSize) {
            uint8_t b[kMainHeaderSize];
            if (!ReadAt(c.pos, b, sizeof b)) return false;
            Decode(b, main_);
        } else if (c.id == kList && c.size >= 4) {
            uint8_t type[4];
            if (!ReadAt(c.pos, type, 4)) return false;
            const uint32_t listType = GetU32(type);
            // Every stream list is counted, not just video, because chunk ids use this number.
            // With audio first and video second, the video stream is 1 and its chunks begin with
            // "01".
            if (listType == kStrl && !ParseStreamList(c.pos + 4, c.pos + c.size, streams++)) return false;
            if (listType == kOdml) extended_ = true;
        }
        pos = c.pos + Padded(c.size);
    }
    return true;
}

// "strh" must come before "strf" and "indx", which are ignored until a video header is seen.
// haveStream_ turns true only once a format is read, so a video stream without a usable one leaves
// the place to the next, which overwrites stream_.
bool AviRiffReader::ParseStreamList(uint64_t pos, uint64_t end, uint32_t streamNumber) {
    AviStreamHeader header;
    bool video = false;
    while (pos < end) {
        Chunk c;
        if (!ChunkAt(pos, end, c) || c.pos + c.size > end) break;
        if (c.id == kStrh && c.size >= kStreamHeaderSize) {
            uint8_t b[kStreamHeaderSize];
            if (!ReadAt(c.pos, b, sizeof b)) return false;
            Decode(b, header);
            video = header.fccType == kVids && !haveStream_;
            if (video) {
                stream_ = header;
                streamNumber_ = streamNumber;
            }
        } else if (video && c.id == kStrf && c.size >= kBitmapHeaderSize && c.size <= kMaxFormatBytes) {
            format_.resize(c.size);
            if (!ReadAt(c.pos, format_.data(), format_.size())) return false;
            Decode(format_.data(), bitmap_);
            // Chunk ids hold the stream number as two decimal digits, so IsOurChunk could never
            // match stream 100 or above.
            haveStream_ = streamNumber < 100;
        } else if (video && c.id == kIndx && c.size >= kIndexHeaderSize) {
            superIndexPos_ = c.pos;
            superIndexSize_ = c.size;
        }
        pos = c.pos + Padded(c.size);
    }
    // An index noted for a stream that was not accepted must not be used for a later one.
    if (!haveStream_) superIndexPos_ = superIndexSize_ = 0;
    return true;
}

// The id's first character is its lowest byte. For stream 1, "01dc" gives 0 * 10 + 1 = 1 and ends
// in 'd', 'c', so it matches; "01wb" does not.
bool AviRiffReader::IsOurChunk(uint32_t id) const {
    const uint8_t c0 = static_cast<uint8_t>(id), c1 = static_cast<uint8_t>(id >> 8);
    const uint8_t c2 = static_cast<uint8_t>(id >> 16), c3 = static_cast<uint8_t>(id >> 24);
    if (!IsDigit(c0) || !IsDigit(c1) || static_cast<uint32_t>((c0 - '0') * 10 + (c1 - '0')) != streamNumber_)
        return false;
    return c2 == 'd' && (c3 == 'b' || c3 == 'c');
}

void AviRiffReader::IndexFromSuperIndex() {
    uint8_t b[kIndexHeaderSize];
    if (!ReadAt(superIndexPos_, b, sizeof b)) return;
    AviIndexHeader super;
    Decode(b, super);
    if (super.wLongsPerEntry != 4 || super.bIndexType != AVI_INDEX_OF_INDEXES) return;
    // The stated count is limited to what the chunk can hold: 1048 bytes leave room for (1048 -
    // 24) / 16 = 64 entries.
    const uint32_t entries = std::min<uint32_t>(super.nEntriesInUse, (superIndexSize_ - kIndexHeaderSize) / 16);
    std::vector<uint8_t> table(static_cast<size_t>(entries) * 16);
    if (!ReadAt(superIndexPos_ + kIndexHeaderSize, table.data(), table.size())) return;
    // The standard indexes of a file are chunks of their own: together they
    // never hold more bytes than the file. Entries that name one index again
    // (or overlapping ones) stop there, so the frame list stays within what
    // the file can hold instead of growing with entries times entries.
    uint64_t indexBytes = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        AviSuperIndexEntry e;
        Decode(table.data() + 16 * i, e);
        Chunk c;
        // qwOffset names the index chunk's header, not its data. An entry that does not lead to a
        // usable index is skipped and the rest are still tried.
        if (!ChunkAt(e.qwOffset, fileSize_, c) || c.size < kIndexHeaderSize || !Fits(c.pos, c.size)) continue;
        uint8_t h[kIndexHeaderSize];
        if (!ReadAt(c.pos, h, sizeof h)) continue;
        AviIndexHeader std;
        Decode(h, std);
        if (std.wLongsPerEntry != 2 || std.bIndexType != AVI_INDEX_OF_CHUNKS || std.bIndexSubType != 0) continue;
        const uint32_t count = std::min<uint32_t>(std.nEntriesInUse, (c.size - kIndexHeaderSize) / 8);
        indexBytes += uint64_t{count} * 8;
        if (indexBytes > fileSize_) break;
        std::vector<uint8_t> list(static_cast<size_t>(count) * 8);
        if (!ReadAt(c.pos + kIndexHeaderSize, list.data(), list.size())) continue;
        for (uint32_t k = 0; k < count; ++k) {
            AviStdIndexEntry s;
            Decode(list.data() + 8 * k, s);
            // Tested before the addition, so a huge base cannot wrap round to a small position
            // that Fits would accept.
            if (std.qwBaseOffset > fileSize_) break;
            const uint64_t at = std.qwBaseOffset + s.dwOffset;
            // The top bit is a flag, not part of the size: 0x80000400 is a frame of 0x400 bytes
            // that is no key frame. These offsets point at the data itself, so no 8 is added as in
            // the old index.
            const uint32_t size = s.dwSize & ~kStdIndexDeltaFrame;
            if (Fits(at, size)) frames_.push_back({at, size, (s.dwSize & kStdIndexDeltaFrame) == 0});
        }
    }
}

void AviRiffReader::IndexFromOldIndex() {
    const uint32_t entries = oldIndexSize_ / 16;
    std::vector<uint8_t> table(static_cast<size_t>(entries) * 16);
    if (!ReadAt(oldIndexPos_, table.data(), table.size())) return;
    // Offsets count from the "movi" type as a rule, but some writers give
    // file positions: the first entry of the stream tells which.
    uint64_t base = firstMoviPos_;
    bool baseKnown = false;
    for (uint32_t i = 0; i < entries; ++i) {
        AviOldIndexEntry e;
        Decode(table.data() + 16 * i, e);
        if (!IsOurChunk(e.dwChunkId)) continue;
        // Decided once, by looking for the chunk id at both places. With "movi" at 2048 and an
        // offset of 2052, position 4100 does not show the id but 2052 does, so base becomes 0. If
        // neither matches, offsets stay relative.
        if (!baseKnown) {
            Chunk c;
            if (!(ChunkAt(firstMoviPos_ + e.dwOffset, fileSize_, c) && c.id == e.dwChunkId) &&
                ChunkAt(e.dwOffset, fileSize_, c) && c.id == e.dwChunkId)
                base = 0;
            baseKnown = true;
        }
        // Old index offsets name the chunk header, so 8 skips to the data: 2048 + 4 + 8 = 2060.
        const uint64_t at = base + e.dwOffset + 8;
        if (Fits(at, e.dwSize)) frames_.push_back({at, e.dwSize, (e.dwFlags & AVIIF_KEYFRAME) != 0});
    }
}

// The lists are in file order, so frame numbers run on from one RIFF part to the next.
void AviRiffReader::IndexFromMovi() {
    for (const auto& [begin, end] : moviLists_) WalkMovi(begin, end, 0);
}

// "rec " lists are entered one level deep only, which bounds the recursion however lists are
// nested. Frames are marked as key frames because a chunk header carries no such flag.
void AviRiffReader::WalkMovi(uint64_t pos, uint64_t end, int depth) {
    while (pos < end) {
        Chunk c;
        if (!ChunkAt(pos, end, c)) return;
        if (c.id == kList && depth == 0 && c.size >= 4 && c.pos + c.size <= end) {
            uint8_t type[4];
            if (ReadAt(c.pos, type, 4) && GetU32(type) == kRec) WalkMovi(c.pos + 4, c.pos + c.size, depth + 1);
        } else if (IsOurChunk(c.id) && c.pos + c.size <= end) {
            frames_.push_back({c.pos, c.size, true});
        }
        pos = c.pos + Padded(c.size);
    }
}

bool AviRiffReader::ReadFrame(uint32_t index, std::vector<uint8_t>& out) const {
    if (index >= frames_.size()) return false;
    // An empty chunk repeats the frame before it.
    uint32_t i = index;
    while (i > 0 && frames_[i].size == 0) --i;
    // With sizes 900, 0, 0, index 2 steps back to frame 0 and gives its 900 bytes. If frame 0 is
    // empty too, there is nothing to repeat and the call fails.
    const AviFrameEntry& e = frames_[i];
    if (e.size == 0 || !Fits(e.pos, e.size)) return false;
    out.resize(e.size);
    return ReadAt(e.pos, out.data(), e.size);
}

}  // namespace zvc::avi
