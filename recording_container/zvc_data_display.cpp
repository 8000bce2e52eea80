// Display output of a recording: the current picture as a bottom-up DIB
// with the look-up tables applied, the trigger symbol that AVI saves stamp
// on frames, and the scene name and comment text of the recording header.
#include <algorithm>
#include <cstring>
#include <new>

#include "driver_api/driver_proc.h"
#include "recording_container/zvc_data.h"

namespace {

// Channels, width, height and row step of a described picture; false when
// it describes none that can be shown.
struct Picture {
    int channels = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t stride = 0;  // bytes (8-bit) or samples (16-bit) per row
};

bool Describe(const BITMAPINFO* info, Picture& p) {
    const BITMAPINFOHEADER& hdr = info->bmiHeader;
    p.channels = hdr.biBitCount / 8;
    if (p.channels != 1 && p.channels != 3) return false;
    if (hdr.biWidth <= 0 || hdr.biHeight <= 0) return false;
    p.width = static_cast<uint32_t>(hdr.biWidth);
    p.height = static_cast<uint32_t>(hdr.biHeight);
    p.stride = CImageData::RowBytes(p.width, hdr.biBitCount);
    return true;
}

template <class T>
bool GrowTo(std::vector<T>& v, uint64_t n) {
    if (v.size() >= n) return true;
    try {
        v.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

unsigned char* CZvcData::GetWindowsImage(unsigned char* image, BITMAPINFO* info) {
    // Frames that are not from an AVI file are stored top row first and are
    // turned into a bottom-up bitmap.
    if (!aviFrames_) return CImageData::GetWindowsImage(image, info);

    if (!IsInit()) return nullptr;
    const bool own = image == nullptr;
    unsigned char* source = own ? imageBuffer_.data() : image;
    const BITMAPINFO* described = info ? info : reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    Picture p;
    if (!source || !Describe(described, p)) return nullptr;
    const uint64_t total = p.stride * p.height;
    if (total > static_cast<uint64_t>(kMaxImageBytes)) return nullptr;
    if (own && total > imageBuffer_.size()) return nullptr;
    // AVI frames are bottom-up already: shown as they are without tables,
    // else copied whole (padded rows) and passed through the tables.
    if (useLut_ != 1) return source;
    if (!GrowTo(display8_, total)) return nullptr;
    std::memcpy(display8_.data(), source, static_cast<size_t>(total));
    ApplyLut8(display8_.data(), p.width, p.height, p.channels, static_cast<size_t>(p.stride));
    return display8_.data();
}

unsigned short* CZvcData::GetWindows16BitImage(unsigned short* image, BITMAPINFO* info) {
    if (!aviFrames_) return CImageData::GetWindows16BitImage(image, info);

    if (!IsInit() || !is16Bit_) return nullptr;
    const bool own = image == nullptr;
    unsigned short* source = own ? buffer16_.data() : image;
    const BITMAPINFO* described = info ? info : reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    Picture p;
    if (!source || !Describe(described, p)) return nullptr;
    const uint64_t total = p.stride * p.height;  // samples
    if (total * 2 > static_cast<uint64_t>(kMax16BitBytes)) return nullptr;
    if (own && total > buffer16_.size()) return nullptr;
    if (useLut_ != 1) return source;
    if (!GrowTo(display16_, total)) return nullptr;
    std::memcpy(display16_.data(), source, static_cast<size_t>(total) * 2);
    ApplyLut16(display16_.data(), p.width, p.height, p.channels, static_cast<size_t>(p.stride));
    return display16_.data();
}

unsigned char* CZvcData::GetWindowsImageEx(unsigned char* image, BITMAPINFO* info) {
    if (aviFrames_) return GetWindowsImage(image, info);

    // The picture as stored, rows in their order.
    if (!IsInit()) return nullptr;
    const bool own = image == nullptr;
    const unsigned char* source = own ? imageBuffer_.data() : image;
    const BITMAPINFO* described = info ? info : reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    Picture p;
    if (!source || !Describe(described, p)) return nullptr;
    const uint64_t total = p.stride * p.height;
    if (total > static_cast<uint64_t>(kMaxImageBytes)) return nullptr;
    if (own && total > imageBuffer_.size()) return nullptr;
    if (!GrowTo(display8_, total)) return nullptr;
    std::memcpy(display8_.data(), source, static_cast<size_t>(total));
    if (useLut_ == 1)
        ApplyLut8(display8_.data(), p.width, p.height, p.channels, static_cast<size_t>(p.stride));
    return display8_.data();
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
