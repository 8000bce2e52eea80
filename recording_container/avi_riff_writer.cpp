// AVI files of the plain and the extended form, written chunk by chunk with
// the headers and indexes completed at the end.
#include "recording_container/avi_riff_writer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace zvc::avi {

namespace {

constexpr uint64_t kPlainLimit = 0xFFFFFFF0ull;  // the RIFF size is 32 bits
// All 256 entries of 16 bytes (4096 bytes) are reserved from the start, however few parts get
// used, so the header keeps its length when it is rewritten at the end.
constexpr size_t kSuperIndexBytes = kIndexHeaderSize + 16 * AviRiffWriter::kMaxRiffParts;

// RIFF chunks start on even offsets, so an odd size takes one filler byte: 5 becomes 6, while 6
// stays 6.
uint64_t Padded(uint64_t size) { return size + (size & 1); }

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    PutU32(b, v);
    out.insert(out.end(), b, b + 4);
}

// Grows the buffer by `size` bytes, then lets Encode fill them in place. The position is kept as
// an index because resize may move the storage.
template <class R>
void AppendRecord(std::vector<uint8_t>& out, const R& record, size_t size) {
    const size_t at = out.size();
    out.resize(at + size);
    Encode(record, out.data() + at);
}

}  // namespace

std::vector<uint8_t> BitmapFormatBytes(const BITMAPINFOHEADER& header, const RGBQUAD* colours, size_t count) {
    std::vector<uint8_t> out;
    AppendRecord(out, header, kBitmapHeaderSize);
    for (size_t i = 0; i < count; ++i) {
        // Each colour is written byte by byte, so the file order does not depend on the struct's
        // layout; 256 colours add 1024 bytes.
        out.push_back(colours[i].rgbBlue);
        out.push_back(colours[i].rgbGreen);
        out.push_back(colours[i].rgbRed);
        out.push_back(colours[i].rgbReserved);
    }
    return out;
}

AviRiffWriter::~AviRiffWriter() { Discard(); }

// A file still being written is dropped first, even when the new format is then rejected.
bool AviRiffWriter::Open(const std::filesystem::path& target, const AviStreamFormat& format, AviForm form,
                         uint64_t riffBorder) {
    Discard();
    if (format.format.size() < kBitmapHeaderSize || format.format.size() > 0x100000 || format.width == 0 ||
        format.height == 0 || format.rate == 0 || format.scale == 0)
        return false;
    if (!file_.Open(target)) return false;
    // This is a second descriptor on the file that file_ has just made; the writes below go
    // through it, so a failure has to release both.
    fd_ = ::open(file_.TemporaryPath().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
        file_.Discard();
        return false;
    }
    form_ = form;
    format_ = format;
    // The upper bound keeps a part's sizes within their 32-bit fields; a border below 4096 is
    // raised to 4096.
    riffBorder_ = std::clamp<uint64_t>(riffBorder, 4096, kPlainLimit);
    pos_ = 0;
    totalFrames_ = 0;
    maxFrameSize_ = 0;
    samples_.clear();
    parts_.clear();
    failed_ = false;
    // The state must be reset before this: WriteHeaders takes an empty parts_ as the sign of the
    // first write, and BeginPart puts the movi list directly behind the header.
    if (!WriteHeaders() || !BeginPart(true)) {
        Discard();
        return false;
    }
    return true;
}

// Writes at a given position without touching pos_, so size fields can be filled in later while
// frames go on being appended. A short write is continued where it stopped; an error or zero bytes
// written gives false.
bool AviRiffWriter::WriteAt(uint64_t pos, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(pos));
        if (n <= 0) return false;
        p += n, pos += static_cast<uint64_t>(n), size -= static_cast<size_t>(n);
    }
    return true;
}

bool AviRiffWriter::Append(const void* data, size_t size) {
    if (!WriteAt(pos_, data, size)) return false;
    // pos_ moves only once the whole block is written, so after a failure it still marks the end
    // of the complete data.
    pos_ += size;
    return true;
}

bool AviRiffWriter::AppendChunkHeader(uint32_t id, uint32_t size) {
    uint8_t b[8];
    PutU32(b, id);
    PutU32(b + 4, size);
    return Append(b, sizeof b);
}

bool AviRiffWriter::AppendZeros(size_t size) {
    const std::vector<uint8_t> zeros(size, 0);
    return Append(zeros.data(), zeros.size());
}

// The header of the first RIFF up to the "movi" list: avih, one strl with
// strh and strf (and in the extended form the super index), and the odml
// list. Written with zero counts at the start and again at the end.
bool AviRiffWriter::WriteHeaders() {
    const uint32_t firstFrames = parts_.empty() ? 0 : static_cast<uint32_t>(parts_.front().samples);
    const bool extended = form_ == AviForm::Extended;

    AviMainHeader main;
    // The 64-bit constant keeps the product from overflowing 32 bits. The quotient is rounded
    // down: rate 30 and scale 1 give 33333, rate 30000 and scale 1001 give 33366.
    main.dwMicroSecPerFrame = static_cast<uint32_t>(1000000ull * format_.scale / format_.rate);
    main.dwFlags = AVIF_HASINDEX;
    // In the extended form this field counts the first RIFF's frames, while dwLength and the dmlh
    // list carry the total.
    main.dwTotalFrames = extended ? firstFrames : totalFrames_;
    main.dwStreams = 1;
    main.dwSuggestedBufferSize = std::max(format_.suggestedBufferSize, maxFrameSize_);
    main.dwWidth = format_.width;
    main.dwHeight = format_.height;

    AviStreamHeader stream;
    stream.fccType = kVids;
    stream.fccHandler = format_.handler;
    stream.dwScale = format_.scale;
    stream.dwRate = format_.rate;
    stream.dwLength = totalFrames_;
    stream.dwSuggestedBufferSize = main.dwSuggestedBufferSize;
    stream.dwQuality = 0xFFFFFFFFu;
    // The rectangle's fields are signed 16-bit numbers, so a larger size is capped at 32767 here;
    // the main header keeps the full value.
    stream.rcFrame[2] = static_cast<int16_t>(std::min<uint32_t>(format_.width, 0x7FFF));
    stream.rcFrame[3] = static_cast<int16_t>(std::min<uint32_t>(format_.height, 0x7FFF));

    std::vector<uint8_t> strl;
    AppendU32(strl, kStrh);
    AppendU32(strl, kStreamHeaderSize);
    AppendRecord(strl, stream, kStreamHeaderSize);
    AppendU32(strl, kStrf);
    AppendU32(strl, static_cast<uint32_t>(format_.format.size()));
    strl.insert(strl.end(), format_.format.begin(), format_.format.end());
    // The filler byte is not counted in the strf size written above.
    if (format_.format.size() & 1) strl.push_back(0);
    if (extended) {
        superIndexPos_ = 12 + 12 + 8 + kMainHeaderSize + 12 + strl.size();
        AviIndexHeader super;
        super.wLongsPerEntry = 4;
        super.bIndexType = AVI_INDEX_OF_INDEXES;
        super.nEntriesInUse = static_cast<uint32_t>(parts_.size());
        super.dwChunkId = format_.chunkId;
        AppendU32(strl, kIndx);
        AppendU32(strl, kSuperIndexBytes);
        const size_t at = strl.size();
        AppendRecord(strl, super, kIndexHeaderSize);
        // Unused entries stay zero but still belong to the chunk; nEntriesInUse tells how many
        // count, which is 0 on the first write.
        strl.resize(at + kSuperIndexBytes, 0);
        for (size_t i = 0; i < parts_.size(); ++i) {
            // EndPart must have run for the part, as it sets these values. The position is an
            // absolute file offset, and the size includes the index chunk's own 8-byte header.
            AviSuperIndexEntry e{parts_[i].indexPos, parts_[i].indexSize, static_cast<uint32_t>(parts_[i].samples)};
            Encode(e, strl.data() + at + kIndexHeaderSize + 16 * i);
        }
    }

    std::vector<uint8_t> hdrl;
    AppendU32(hdrl, kAvih);
    AppendU32(hdrl, kMainHeaderSize);
    AppendRecord(hdrl, main, kMainHeaderSize);
    AppendU32(hdrl, kList);
    // A list's size covers its 4-byte type word and its contents, but not the list id and the size
    // field.
    AppendU32(hdrl, static_cast<uint32_t>(4 + strl.size()));
    AppendU32(hdrl, kStrl);
    hdrl.insert(hdrl.end(), strl.begin(), strl.end());
    if (extended) {
        AppendU32(hdrl, kList);
        AppendU32(hdrl, 4 + 8 + kExtendedHeaderSize);
        AppendU32(hdrl, kOdml);
        AppendU32(hdrl, kDmlh);
        AppendU32(hdrl, kExtendedHeaderSize);
        AppendU32(hdrl, totalFrames_);
        hdrl.resize(hdrl.size() + kExtendedHeaderSize - 4, 0);
    }

    std::vector<uint8_t> head;
    AppendU32(head, kRiff);
    AppendU32(head, 0);  // completed by EndPart
    AppendU32(head, kAvi);
    AppendU32(head, kList);
    AppendU32(head, static_cast<uint32_t>(4 + hdrl.size()));
    AppendU32(head, kHdrl);
    head.insert(head.end(), hdrl.begin(), hdrl.end());
    // The first write appends and so moves pos_ to the end of the header. The later rewrite must
    // come out at exactly the same length, because the movi list follows directly.
    if (parts_.empty()) return Append(head.data(), head.size());
    // Rewritten at the end around the first RIFF's size, set by EndPart.
    return WriteAt(0, head.data(), 4) && WriteAt(8, head.data() + 8, head.size() - 8);
}

// Starts a part with zero sizes that EndPart fills in. The first part uses the RIFF header that
// WriteHeaders has put at offset 0; a later part writes its own.
bool AviRiffWriter::BeginPart(bool first) {
    Part part;
    part.firstSample = samples_.size();
    if (first) {
        part.riffPos = 0;
    } else {
        part.riffPos = pos_;
        uint8_t b[12];
        PutU32(b, kRiff);
        PutU32(b + 4, 0);
        PutU32(b + 8, kAvix);
        if (!Append(b, sizeof b)) return false;
    }
    if (!AppendChunkHeader(kList, 0)) return false;
    // This is the offset of the type word, so the list's size field sits at moviPos - 4, where
    // EndPart completes it.
    part.moviPos = pos_;
    const uint32_t movi = kMovi;
    uint8_t b[4];
    PutU32(b, movi);
    if (!Append(b, 4)) return false;
    // Adding a part may reallocate parts_, so a Part reference taken before this call must not be
    // used after it.
    parts_.push_back(part);
    return true;
}

// Closes the current part: its standard index (extended form), the old
// index (plain form, and the first part of the extended form), and the
// sizes of its movi list and RIFF.
bool AviRiffWriter::EndPart() {
    Part& part = parts_.back();
    part.samples = samples_.size() - part.firstSample;
    if (form_ == AviForm::Extended) {
        part.indexPos = pos_;
        // Counts the 8-byte chunk header, the index header and 8 bytes a frame; the size field in
        // the chunk leaves out the first 8.
        part.indexSize = static_cast<uint32_t>(8 + kIndexHeaderSize + 8 * part.samples);
        std::vector<uint8_t> ix;
        AppendU32(ix, kStdIndex0);
        AppendU32(ix, part.indexSize - 8);
        AviIndexHeader h;
        h.wLongsPerEntry = 2;
        h.bIndexType = AVI_INDEX_OF_CHUNKS;
        h.nEntriesInUse = static_cast<uint32_t>(part.samples);
        h.dwChunkId = format_.chunkId;
        h.qwBaseOffset = part.moviPos;
        AppendRecord(ix, h, kIndexHeaderSize);
        for (size_t i = part.firstSample; i < samples_.size(); ++i) {
            const Sample& s = samples_[i];
            // Offsets are relative to qwBaseOffset and point at the frame's data: the first frame
            // of a part follows the 4-byte type word and its own 8-byte header, giving 12. The
            // delta flag shares the size word, whose top bit stays free because WriteFrame caps
            // sizes at 0x7FFFFFFF.
            AviStdIndexEntry e{static_cast<uint32_t>(s.dataPos - part.moviPos),
                               s.size | (s.key ? 0u : kStdIndexDeltaFrame)};
            AppendRecord(ix, e, 8);
        }
        if (!Append(ix.data(), ix.size())) return false;
    }
    uint8_t b[4];
    // Taken at this point, the list's size includes the standard index but not the old index,
    // which follows the list as a chunk of its own.
    PutU32(b, static_cast<uint32_t>(pos_ - part.moviPos));
    if (!WriteAt(part.moviPos - 4, b, 4)) return false;
    if (parts_.size() == 1) {
        std::vector<uint8_t> idx;
        AppendU32(idx, kIdx1);
        AppendU32(idx, static_cast<uint32_t>(16 * part.samples));
        // The first part starts at sample 0, so i indexes samples_ directly.
        for (size_t i = 0; i < part.samples; ++i) {
            const Sample& s = samples_[i];
            // The old index points at the chunk header instead of the data, so the file's first
            // frame has offset 4 here.
            AviOldIndexEntry e{format_.chunkId, s.key ? AVIIF_KEYFRAME : 0u,
                               static_cast<uint32_t>(s.dataPos - 8 - part.moviPos), s.size};
            AppendRecord(idx, e, 16);
        }
        if (!Append(idx.data(), idx.size())) return false;
    }
    PutU32(b, static_cast<uint32_t>(pos_ - part.riffPos - 8));
    return WriteAt(part.riffPos + 4, b, 4);
}

bool AviRiffWriter::WriteFrame(const void* data, size_t size, bool keyFrame) {
    // Once failed_ is set, further frames are refused and Finish fails as well, so Commit drops
    // the file instead of renaming it.
    if (fd_ < 0 || failed_ || size > 0x7FFFFFFF) return false;
    const uint64_t chunk = 8 + Padded(size);
    Part& part = parts_.back();
    const size_t inPart = samples_.size() - part.firstSample + 1;
    if (form_ == AviForm::Plain) {
        // Leaves room for the old index that EndPart will add: its 8-byte header and 16 bytes a
        // frame, this frame included.
        if (pos_ + chunk + 8 + 16 * (samples_.size() + 1) > kPlainLimit) return failed_ = true, false;
    } else {
        // The length the part would have if it were closed right after this frame, indexes
        // included.
        uint64_t grown = pos_ - part.riffPos + chunk + 8 + kIndexHeaderSize + 8 * inPart;
        if (parts_.size() == 1) grown += 8 + 16 * inPart;
        // A part takes its first frame whatever its size; otherwise a 5000-byte frame under a
        // 4096-byte border would leave an empty part behind.
        if (grown > riffBorder_ && inPart > 1) {
            if (parts_.size() >= kMaxRiffParts) return failed_ = true, false;
            if (!EndPart() || !BeginPart(false)) return failed_ = true, false;
        }
    }
    uint8_t head[8];
    PutU32(head, format_.chunkId);
    PutU32(head + 4, static_cast<uint32_t>(size));
    uint8_t pad = 0;
    // Header, data and filler go out in one call; the filler's length is 1 for an odd size and 0
    // otherwise.
    iovec io[3] = {{head, 8}, {const_cast<void*>(data), size}, {&pad, size & 1}};
    uint64_t at = pos_;
    size_t left = static_cast<size_t>(chunk);
    int first = 0;
    while (left > 0) {
        const ssize_t n = ::pwritev(fd_, io + first, 3 - first, static_cast<off_t>(at));
        if (n <= 0) return failed_ = true, false;
        at += static_cast<uint64_t>(n), left -= static_cast<size_t>(n);
        // After a short write the finished pieces are skipped and the next one is trimmed: if 10
        // bytes went out, the 8-byte header is done and the data resumes at its byte 2.
        size_t done = static_cast<size_t>(n);
        while (first < 3 && done >= io[first].iov_len) done -= io[first].iov_len, ++first;
        if (first < 3) {
            io[first].iov_base = static_cast<uint8_t*>(io[first].iov_base) + done;
            io[first].iov_len -= done;
        }
    }
    // This must come before pos_ advances, while pos_ is still the chunk's start and the data
    // begins 8 bytes on.
    samples_.push_back({pos_ + 8, static_cast<uint32_t>(size), keyFrame});
    pos_ += chunk;
    ++totalFrames_;
    maxFrameSize_ = std::max(maxFrameSize_, static_cast<uint32_t>(size));
    return true;
}

bool AviRiffWriter::Finish() {
    if (fd_ < 0 || failed_) return false;
    // EndPart goes first because the rewritten headers need the last part's frame count and index
    // position.
    if (!EndPart() || !WriteHeaders()) return false;
    const int fd = fd_;
    // Cleared before closing, so that a later Discard does not close the same descriptor again,
    // even if close reports an error.
    fd_ = -1;
    return ::close(fd) == 0;
}

bool AviRiffWriter::Commit() {
    if (!Finish()) {
        Discard();
        return false;
    }
    return file_.Commit();
}

bool AviRiffWriter::Commit(const std::filesystem::path& otherTarget) {
    if (!Finish()) {
        Discard();
        return false;
    }
    // Renamed by hand onto the other name; the writer's own descriptor of
    // the same file is flushed first when a file is replaced.
    const std::filesystem::path temp = file_.TemporaryPath();
    std::error_code ec;
    const bool replacing = std::filesystem::exists(otherTarget, ec);
    if (replacing) {
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced) {
            Discard();
            return false;
        }
    }
    // rename replaces an existing file in one step, but only within one file system; a target on
    // another one fails here.
    if (::rename(temp.c_str(), otherTarget.c_str()) != 0) {
        Discard();
        return false;
    }
    file_.Discard();  // the temporary name is gone; this closes its descriptor
    return true;
}

// May be called repeatedly and with nothing open. pos_ and totalFrames_ keep their values until
// the next successful start of a file.
void AviRiffWriter::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    file_.Discard();
    samples_.clear();
    parts_.clear();
}

}  // namespace zvc::avi
