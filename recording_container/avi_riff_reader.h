// Reads the video stream of an AVI file, plain or extended (AVI 2.0): the
// headers, the stream format and where each frame's chunk lies, from the
// super index and its standard indexes, else the old index, else a walk
// over the "movi" lists. The file is outside input: every size, offset and
// count is checked against the file before it is used, so a damaged file
// gives fewer frames or none, never a read outside the file or a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "recording_container/avi_riff_records.h"

namespace zvc::avi {

struct AviFrameEntry {
    uint64_t pos = 0;  // file position of the chunk's data
    uint32_t size = 0;
    bool key = true;
};

class AviRiffReader {
public:
    // Largest "strf" block taken (a bitmap header with a colour table is
    // far smaller; some codecs keep a little more).
    static constexpr uint32_t kMaxFormatBytes = 0x20000;

    AviRiffReader() = default;
    ~AviRiffReader();
    AviRiffReader(const AviRiffReader&) = delete;
    AviRiffReader& operator=(const AviRiffReader&) = delete;

    // Opens the file and reads its headers and frame index. False when it
    // is no AVI file, holds no video stream or is unreadable.
    bool Open(const std::filesystem::path& path);
    // The same over a descriptor the reader then owns.
    bool OpenDescriptor(int fd);
    void Close();

    uint64_t FileSize() const { return fileSize_; }
    // The file has the extended form (an "odml" list, a super index or
    // "AVIX" parts).
    bool IsExtended() const { return extended_; }
    const AviMainHeader& MainHeader() const { return main_; }
    const AviStreamHeader& StreamHeader() const { return stream_; }
    // The video stream's "strf" bytes and the bitmap header at their start.
    const std::vector<uint8_t>& Format() const { return format_; }
    const BITMAPINFOHEADER& Bitmap() const { return bitmap_; }
    uint32_t FrameCount() const { return static_cast<uint32_t>(frames_.size()); }
    const std::vector<AviFrameEntry>& Frames() const { return frames_; }
    // The chunk bytes of frame `index`; an empty chunk (a repeated frame)
    // gives the nearest earlier frame that has data. False outside the
    // frames or when the read fails.
    bool ReadFrame(uint32_t index, std::vector<uint8_t>& out) const;

private:
    struct Chunk {
        uint32_t id = 0;
        uint32_t size = 0;
        uint64_t pos = 0;  // of the data (after the 8-byte header)
    };
    bool ReadAt(uint64_t pos, void* data, size_t size) const;
    bool ChunkAt(uint64_t pos, uint64_t end, Chunk& c) const;
    bool Parse();
    bool ParseHeaderList(uint64_t pos, uint64_t end);
    bool ParseStreamList(uint64_t pos, uint64_t end, uint32_t streamNumber);
    void IndexFromSuperIndex();
    void IndexFromOldIndex();
    void IndexFromMovi();
    void WalkMovi(uint64_t pos, uint64_t end, int depth);
    bool IsOurChunk(uint32_t id) const;
    bool Fits(uint64_t pos, uint64_t size) const { return pos <= fileSize_ && size <= fileSize_ - pos; }

    int fd_ = -1;
    uint64_t fileSize_ = 0;
    bool extended_ = false;
    bool haveStream_ = false;
    uint32_t streamNumber_ = 0;
    AviMainHeader main_{};
    AviStreamHeader stream_{};
    std::vector<uint8_t> format_;
    BITMAPINFOHEADER bitmap_{};
    uint64_t superIndexPos_ = 0;
    uint32_t superIndexSize_ = 0;
    uint64_t oldIndexPos_ = 0;
    uint32_t oldIndexSize_ = 0;
    uint64_t firstMoviPos_ = 0;  // the "movi" type of the first RIFF
    std::vector<std::pair<uint64_t, uint64_t>> moviLists_;  // data begin, end
    std::vector<AviFrameEntry> frames_;
};

}  // namespace zvc::avi
