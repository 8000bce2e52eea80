// Display output of a recording: the current picture as a bottom-up DIB
// with the look-up tables applied, the trigger symbol that AVI saves stamp
// on frames, and the scene name and comment text of the recording header.
#include <algorithm>
#include <cstring>

#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data.h"

namespace {

// The picture a display call works on: the caller's pixels or the image's
// own buffer, described by the caller's description or the image's.
template <class T>
struct Picture {
    T* source = nullptr;
    int channels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t stride = 0;  // bytes (8-bit) or samples (16-bit) a row
    uint64_t total = 0;   // stride x height
};

// Fills `p`; false when there is no picture that can be shown, or the
// image's own buffer is smaller than its description says.
template <class T>
bool ResolvePicture(T* given, std::vector<T>& own, const BITMAPINFO* info, uint64_t maxBytes,
                    Picture<T>& p) {
    p.source = given ? given : own.data();
    if (!p.source || !CImageData::DescribePicture(info, p.channels, p.width, p.height))
        return false;
    p.stride = CImageData::RowBytes(p.width, p.channels * 8);
    p.total = p.stride * p.height;
    if (p.total * sizeof(T) > maxBytes) return false;
    return given || p.total <= own.size();
}

}  // namespace

const BITMAPINFO* CZvcData::DescriptionOr(const BITMAPINFO* info) const {
    return info ? info : reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
}

unsigned char* CZvcData::GetWindowsImage(unsigned char* image, BITMAPINFO* info) {
    // The copy never overlaps a worker thread's frame fill.
    auto lock = LockImage();
    // Frames that are not from an AVI file are stored top row first and are
    // turned into a bottom-up bitmap.
    if (!aviFrames_) return CImageData::GetWindowsImage(image, info);

    Picture<BYTE> p;
    if (!IsInit() || !ResolvePicture<BYTE>(image, imageBuffer_, DescriptionOr(info),
                                           kMaxImageBytes, p))
        return nullptr;
    // AVI frames are bottom-up already: shown as they are without tables,
    // else copied whole (padded rows) and passed through the tables.
    if (useLut_ != 1) return p.source;
    BYTE* out = DisplayWorkBuffer8(p.total);
    if (!out) return nullptr;
    CopyThroughLut8(p.source, out, p.width, p.height, p.channels, static_cast<size_t>(p.stride));
    return out;
}

unsigned short* CZvcData::GetWindows16BitImage(unsigned short* image, BITMAPINFO* info) {
    auto lock = LockImage();
    if (!aviFrames_) return CImageData::GetWindows16BitImage(image, info);

    Picture<uint16_t> p;
    if (!IsInit() || !is16Bit_ ||
        !ResolvePicture<uint16_t>(image, buffer16_, DescriptionOr(info), kMax16BitBytes, p))
        return nullptr;
    if (useLut_ != 1) return p.source;
    uint16_t* out = DisplayWorkBuffer16(p.total);
    if (!out) return nullptr;
    if (!CopyThroughLut16(p.source, out, p.width, p.height, p.channels, static_cast<size_t>(p.stride)))
        return nullptr;
    return out;
}

unsigned char* CZvcData::GetWindowsImageEx(unsigned char* image, BITMAPINFO* info) {
    if (aviFrames_) return GetWindowsImage(image, info);

    // The picture as stored, rows in their order.
    Picture<BYTE> p;
    if (!IsInit() ||
        !ResolvePicture<BYTE>(image, imageBuffer_, DescriptionOr(info), kMaxImageBytes, p))
        return nullptr;
    BYTE* out = DisplayWorkBuffer8(p.total);
    if (!out) return nullptr;
    if (useLut_ == 1)
        CopyThroughLut8(p.source, out, p.width, p.height, p.channels, static_cast<size_t>(p.stride));
    else
        std::memcpy(out, p.source, static_cast<size_t>(p.total));
    return out;
}

void CZvcData::TriggerSymbolOnAVI(unsigned char* image, int frame) {
    if (!triggerSymbolOnAvi_ || !image) return;
    const BITMAPINFOHEADER& hdr = bmpInfo_.bmiHeader;
    const int bytesPerPixel = hdr.biBitCount / 8;
    if (bytesPerPixel < 1 || hdr.biWidth <= 0 || hdr.biHeight <= 0) return;

    const FRAME_PARAMS f = GetInnerFrame();
    bool trigger = frame == f.Trigger;
    // In Random mode every segment of N frames has its own trigger frame.
    const int n = header_.randomFrames;
    if ((header_.triggerMode & kTriggerModeMask) == TRIGGER_RANDOM && n >= 1)
        trigger = frame >= f.Trigger && frame <= f.End && (frame - f.Trigger) % n == 0;
    const BYTE value = trigger ? 255 : 0;

    // A 5 x 5 block at the picture's top-left corner: the last rows of the
    // bottom-up bitmap, clipped to smaller pictures.
    const uint32_t w = static_cast<uint32_t>(hdr.biWidth);
    const uint32_t h = static_cast<uint32_t>(hdr.biHeight);
    const uint64_t stride = RowBytes(w, hdr.biBitCount);
    const uint32_t rows = std::min<uint32_t>(5, h);
    const size_t bytes = static_cast<size_t>(std::min<uint32_t>(5, w)) * bytesPerPixel;
    for (uint32_t r = 0; r < rows; ++r)
        std::memset(image + (h - 1 - r) * stride, value, bytes);
}

namespace {

// Copies at most 255 characters and a terminating zero into a header field.
void CopyText(char* field, const char* text) {
    const size_t n = strnlen(text, CZvcData::kTextBytes - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

}  // namespace

int CZvcData::SetSceneName(const char* text) {
    if (!text) return 0;
    CopyText(header_.sceneName, text);
    return 1;
}

int CZvcData::GetSceneName(char* out) const {
    if (!out) return 0;
    CopyText(out, header_.sceneName);
    return 1;
}

int CZvcData::SetCommentText(const char* text) {
    if (!text) return 0;
    CopyText(header_.commentText, text);
    if (partitionsOn_ && currentPartition_ >= 0 && currentPartition_ < kMaxPartitions) {
        if (auto& comment = partitionComments_[static_cast<size_t>(currentPartition_)])
            CopyText(comment.get(), text);
    }
    return 1;
}

int CZvcData::GetCommentText(char* out) const {
    if (!out) return 0;
    CopyText(out, header_.commentText);
    return 1;
}
