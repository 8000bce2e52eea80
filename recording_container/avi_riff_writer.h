// Writes one video stream of already encoded frames as an AVI file: the
// plain form (one RIFF "AVI " with an "idx1" index) or the extended form
// (AVI 2.0: an "indx" super index, one "ix00" standard index per RIFF, the
// "dmlh" total frame count, and further RIFF "AVIX" parts whenever the
// current part would outgrow the RIFF border). The file is written under a
// temporary name beside the target and only renamed onto it by Commit, so
// a failed or abandoned write leaves an existing file untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/replace_file.h"
#include "recording_container/avi_riff_records.h"

namespace zvc::avi {

enum class AviForm { Plain, Extended };

// What the stream headers say about the frames.
struct AviStreamFormat {
    uint32_t width = 0;
    uint32_t height = 0;
    // strh handler: kDib for uncompressed pictures, else the codec's code.
    uint32_t handler = kDib;
    // Frames per second = rate / scale.
    uint32_t rate = 30;
    uint32_t scale = 1;
    // "strf": the BITMAPINFOHEADER (biCompression = the codec's code, 0 for
    // uncompressed) and the colour table, as bytes in file order.
    std::vector<uint8_t> format;
    // Size of the largest frame a reader needs a buffer for.
    uint32_t suggestedBufferSize = 0;
    // Chunk id of the frames: kChunkUncompressed ("00db") or
    // kChunkCompressed ("00dc").
    uint32_t chunkId = kChunkUncompressed;
};

// The "strf" bytes of a bitmap header followed by `colours` table entries.
std::vector<uint8_t> BitmapFormatBytes(const BITMAPINFOHEADER& header, const RGBQUAD* colours, size_t count);

class AviRiffWriter {
public:
    // RIFF border of the extended form: a part is closed before it grows
    // beyond this many bytes (1 GiB by default; tests lower it).
    static constexpr uint64_t kDefaultRiffBorder = 0x40000000ull;
    // Parts of one extended file (super index entries reserved in the
    // header).
    static constexpr uint32_t kMaxRiffParts = 256;

    AviRiffWriter() = default;
    ~AviRiffWriter();
    AviRiffWriter(const AviRiffWriter&) = delete;
    AviRiffWriter& operator=(const AviRiffWriter&) = delete;

    // Starts the file `target` (written under a temporary name) with the
    // headers of `format`. False when the file cannot be made or the format
    // is unusable (no bitmap header, zero size, zero rate or scale).
    bool Open(const std::filesystem::path& target, const AviStreamFormat& format, AviForm form,
              uint64_t riffBorder = kDefaultRiffBorder);
    // Appends one frame of `size` bytes as the next sample. The plain form
    // fails when the file would pass 4 GiB; the extended form when it would
    // need more than kMaxRiffParts parts.
    bool WriteFrame(const void* data, size_t size, bool keyFrame = true);
    // Bytes of the file so far (headers included).
    uint64_t BytesWritten() const { return pos_; }
    uint32_t FramesWritten() const { return totalFrames_; }
    // Number of RIFF parts so far (1 for the plain form).
    uint32_t RiffParts() const { return static_cast<uint32_t>(parts_.size()); }
    // Completes headers and indexes and renames the file onto the target
    // (or onto `otherTarget` when given). False on any failure; the target
    // then stays as it was.
    bool Commit();
    bool Commit(const std::filesystem::path& otherTarget);
    // Drops the file; the target stays as it was.
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }

private:
    struct Sample {
        uint64_t dataPos;  // file position of the chunk's data
        uint32_t size;
        bool key;
    };
    struct Part {
        uint64_t riffPos;  // position of "RIFF"
        uint64_t moviPos;  // position of the "movi" list type
        uint64_t indexPos = 0;
        uint32_t indexSize = 0;
        size_t firstSample = 0;
        size_t samples = 0;
    };

    bool WriteAt(uint64_t pos, const void* data, size_t size);
    bool Append(const void* data, size_t size);
    bool AppendChunkHeader(uint32_t id, uint32_t size);
    bool AppendZeros(size_t size);
    bool BeginPart(bool first);
    bool EndPart();
    bool WriteHeaders();
    bool Finish();

    kdx::ReplaceFileWriter file_;
    int fd_ = -1;
    AviForm form_ = AviForm::Plain;
    AviStreamFormat format_;
    uint64_t riffBorder_ = kDefaultRiffBorder;
    uint64_t pos_ = 0;
    uint64_t hdrlPos_ = 0;
    uint64_t superIndexPos_ = 0;
    uint64_t extendedHeaderPos_ = 0;
    uint32_t totalFrames_ = 0;
    uint32_t maxFrameSize_ = 0;
    std::vector<Sample> samples_;
    std::vector<Part> parts_;
    bool failed_ = false;
};

}  // namespace zvc::avi
