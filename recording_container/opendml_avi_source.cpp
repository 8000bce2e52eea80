// The frame source of an AVI 2.0 save.
#include "recording_container/opendml_avi_source.h"

#include <algorithm>
#include <cstring>

#include "recording_container/zvc_data.h"

// The frame count is rounded up so that the first frame always counts: 10 frames in steps of 3
// give (10 + 2) / 3 = 4, at offsets 0, 3, 6 and 9. A step or range below 1 gives 0, and the first
// FillBuffer then reports the end of the stream.
CVideoSourceFilter::CVideoSourceFilter(CZvcData& data, int width, int height, int bitCount,
                                       int rangeFrames, int64_t duration, int first, int step)
    : data_(data),
      width_(width),
      height_(height),
      bitCount_(bitCount),
      framesToDeliver_(step > 0 && rangeFrames > 0 ? (rangeFrames + step - 1) / step : 0),
      duration_(duration),
      step_(step),
      currentFrame_(first),
      pin_(*this) {}

size_t CVideoSourceStream::BufferSize() const {
    // A size of 0 makes GetMediaType return an empty type, which the writer's Open takes as a
    // failure.
    if (filter_.width_ <= 0 || filter_.height_ <= 0) return 0;
    return size_t{DibStride(static_cast<uint32_t>(filter_.width_), static_cast<uint32_t>(filter_.bitCount_))} *
           static_cast<size_t>(filter_.height_);
}

std::vector<uint8_t> CVideoSourceStream::GetMediaType() const {
    const int bits = filter_.bitCount_;
    if ((bits != 8 && bits != 16 && bits != 24) || BufferSize() == 0) return {};
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = filter_.width_;
    h.biHeight = filter_.height_;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(BufferSize());
    if (bits == 8) h.biClrUsed = 256;
    std::vector<uint8_t> type(sizeof h);
    std::memcpy(type.data(), &h, sizeof h);
    // The grey table follows the header directly, where the writer looks for it: 40 + 256 x 4 =
    // 1064 bytes for 8 bits, 40 bytes otherwise.
    if (bits == 8) {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<uint8_t>(i);
            type.insert(type.end(), {v, v, v, 0});
        }
    }
    return type;
}

HRESULT CVideoSourceStream::CheckMediaType(const BITMAPINFOHEADER& h) const {
    const bool kind = h.biCompression == BI_RGB && (h.biBitCount == 8 || h.biBitCount == 16 || h.biBitCount == 24);
    const bool size = h.biWidth == filter_.width_ && h.biHeight == filter_.height_;
    // The bit count must be one of the offered kinds and also the filter's own.
    return kind && size && h.biBitCount == filter_.bitCount_ ? S_OK : E_FAIL;
}

// The delivered count and the current frame move on only after a complete sample, so a failure
// leaves both at the frame that failed.
HRESULT CVideoSourceStream::FillBuffer(VideoSample& sample) {
    if (delivered_ >= filter_.framesToDeliver_) return S_FALSE;  // end of stream
    CZvcData& d = filter_.data_;
    const int frame = filter_.CurrentFrame();
    if (!d.SetSaveImageData(frame)) return E_FAIL;
    d.frameBeingSaved_ = frame;
    // Header data is stored by delivery number, not frame number: from frame 0 in steps of 3,
    // frame 6 is stored as 2.
    if (d.saveOutputCih_) d.StoreFrameHeaderData(static_cast<int>(delivered_));
    const BYTE* bits = nullptr;
    const BITMAPINFO* info = nullptr;
    // A caption that cannot be burnt in fails the frame: an unfilled
    // sample would be written as a picture.
    if (!d.SavePicture(bits, info) || bits == nullptr || info == nullptr) return E_FAIL;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Checked before the copy, which reads BufferSize() bytes and would run past the end of a
    // smaller picture.
    if (h.biWidth != filter_.width_ || h.biHeight != filter_.height_ || h.biBitCount != filter_.bitCount_) {
        return E_FAIL;
    }
    const size_t size = BufferSize();
    sample.data.assign(bits, bits + size);
    // Times come from the delivery number, so the step does not stretch them: at a duration of
    // 333333, sample 2 runs from 666666 to 999999.
    sample.start = delivered_ * filter_.duration_;
    sample.stop = sample.start + filter_.duration_;
    sample.syncPoint = true;
    ++delivered_;
    filter_.SetCurrentFrame(frame + filter_.step_);
    return S_OK;
}
