// Display copies of the image object's picture (bottom-up DIBs with the
// look-up tables applied to the copy only), drawing into a window, and the
// 16-bit to 8-bit conversion.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "camera_control/image/image_data.h"
#include "camera_control/image/sample_narrow.h"
#include "platform/draw_surface.h"

namespace {

// Copies h rows of `stride` values in reverse order: source row 0 becomes
// the last row of the destination.
template <class T>
void CopyRowsReversed(const T* src, T* dst, size_t stride, uint32_t h) {
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(dst + (size_t{h} - 1 - y) * stride, src + size_t{y} * stride,
                    stride * sizeof(T));
}

// Copies h rows of `stride` values with the look-up maps applied on the
// way (in reverse row order when `reversed`): `channels` maps of `levels`
// entries, the first for the first sample of a pixel (blue, or grey). Row
// padding is copied unchanged.
template <class T>
void CopyRowsThroughMaps(const T* src, T* dst, size_t stride, uint32_t w, uint32_t h, int channels,
                         const T* maps, size_t levels, bool reversed) {
    const size_t samples = size_t{w} * static_cast<size_t>(channels);
    for (uint32_t y = 0; y < h; ++y) {
        const T* __restrict in = src + size_t{y} * stride;
        T* __restrict out = dst + (reversed ? size_t{h} - 1 - y : size_t{y}) * stride;
        if (channels == 1) {
            const T* __restrict map = maps;
            // Eight lookups are loaded before any of them is stored: written
            // one by one, each store keeps the next load waiting, and the
            // loop runs about a third slower.
            size_t x = 0;
            for (; x + 8 <= samples; x += 8) {
                const T a0 = map[in[x]], a1 = map[in[x + 1]], a2 = map[in[x + 2]], a3 = map[in[x + 3]];
                const T a4 = map[in[x + 4]], a5 = map[in[x + 5]], a6 = map[in[x + 6]], a7 = map[in[x + 7]];
                out[x] = a0;
                out[x + 1] = a1;
                out[x + 2] = a2;
                out[x + 3] = a3;
                out[x + 4] = a4;
                out[x + 5] = a5;
                out[x + 6] = a6;
                out[x + 7] = a7;
            }
            for (; x < samples; ++x) out[x] = map[in[x]];
        } else {
            const T* __restrict mb = maps;
            const T* __restrict mg = maps + levels;
            const T* __restrict mr = maps + 2 * levels;
            for (size_t x = 0; x < samples; x += 3) {
                out[x] = mb[in[x]];
                out[x + 1] = mg[in[x + 1]];
                out[x + 2] = mr[in[x + 2]];
            }
        }
        std::memcpy(out + samples, in + samples, (stride - samples) * sizeof(T));
    }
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

// The picture a description speaks of: channels, width, height, or false
// when it describes none that can be shown.
bool DescribedPicture(const BITMAPINFO* info, int& channels, uint32_t& w, uint32_t& h) {
    const BITMAPINFOHEADER& hdr = info->bmiHeader;
    channels = hdr.biBitCount / 8;
    if (channels != 1 && channels != 3) return false;
    if (hdr.biWidth <= 0 || hdr.biHeight <= 0) return false;
    w = static_cast<uint32_t>(hdr.biWidth);
    h = static_cast<uint32_t>(hdr.biHeight);
    return true;
}

}  // namespace

BYTE* CImageData::DisplayWorkBuffer8(uint64_t bytes) {
    return GrowTo(display8_, bytes) ? display8_.data() : nullptr;
}

uint16_t* CImageData::DisplayWorkBuffer16(uint64_t samples) {
    return GrowTo(display16_, samples) ? display16_.data() : nullptr;
}

bool CImageData::DescribePicture(const BITMAPINFO* info, int& channels, uint32_t& w,
                                 uint32_t& h) {
    return DescribedPicture(info, channels, w, h);
}

void CImageData::CopyThroughLut8(const BYTE* source, BYTE* destination, uint32_t width, uint32_t height,
                                 int channels, size_t stride) {
    CopyRowsThroughMaps(source, destination, stride, width, height, channels, DisplayMaps8(channels), 256, false);
}

bool CImageData::CopyThroughLut16(const uint16_t* source, uint16_t* destination, uint32_t width,
                                  uint32_t height, int channels, size_t stride) {
    const uint16_t* maps = DisplayMaps16(channels);
    if (!maps) return false;
    CopyRowsThroughMaps(source, destination, stride, width, height, channels, maps,
                        size_t{CLutControl::kMaxLevel}, false);
    return true;
}

const BYTE* CImageData::DisplayMaps8(int channels) {
    // Value i maps to table entry i; only entries 0 ... 255 are used, and
    // an entry outside the byte range saturates. The tables may be set
    // directly, so these small maps are made afresh for each copy.
    const int tableOf[3] = {2, 1, 0};  // blue, green, red
    for (int c = 0; c < channels; ++c) {
        const int* table = lut_.GetTable(channels == 1 ? CLutControl::kAllTables : tableOf[c]);
        for (int i = 0; i < 256; ++i) maps8_[c][i] = static_cast<BYTE>(std::clamp(table[i], 0, 255));
    }
    return maps8_[0];
}

const BYTE* CImageData::OwnPictureRows() const {
    if (!initialised_ || imageBuffer_.empty()) return nullptr;
    int c;
    uint32_t w, h;
    if (!DescribedPicture(reinterpret_cast<const BITMAPINFO*>(&bmpInfo_), c, w, h)) return nullptr;
    const uint64_t total = RowBytes(w, c * 8) * h;
    if (total > static_cast<uint64_t>(kMaxImageBytes) || total > imageBuffer_.size()) return nullptr;
    return imageBuffer_.data();
}

BYTE* CImageData::GetWindowsImage(const BYTE* source, const BITMAPINFO* info) {
    if (!initialised_) return nullptr;
    const bool ownPicture = source == nullptr;
    if (!source) source = imageBuffer_.data();
    if (!info) info = reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    if (!source) return nullptr;
    int c;
    uint32_t w, h;
    if (!DescribedPicture(info, c, w, h)) return nullptr;
    const uint64_t stride = RowBytes(w, c * 8);
    const uint64_t total = stride * h;
    if (total > static_cast<uint64_t>(kMaxImageBytes)) return nullptr;
    // The object's own buffer must hold the picture it is said to hold.
    if (ownPicture && total > imageBuffer_.size()) return nullptr;
    if (!GrowTo(display8_, total)) return nullptr;

    if (useLut_ == 1)
        CopyRowsThroughMaps(source, display8_.data(), static_cast<size_t>(stride), w, h, c,
                            DisplayMaps8(c), 256, true);
    else
        CopyRowsReversed(source, display8_.data(), static_cast<size_t>(stride), h);
    return display8_.data();
}

const uint16_t* CImageData::DisplayMaps16(int channels) {
    // Tables of 65536 levels made from the 8-bit parameters: brightness and
    // contrast scaled by 256, the same gamma. Made again only when the
    // parameters they come from change.
    DeepMapsKey key;
    key.channels = channels;
    for (int n = 0; n < channels; ++n) {
        const int index = channels == 1 ? CLutControl::kAllTables : n;
        key.brightness[n] = lut_.GetBrightness(index);
        key.contrast[n] = lut_.GetContrast(index);
        key.gamma[n] = lut_.GetGamma(index);
    }
    if (deepMaps_.empty() || !(key == deepMapsKey_)) {
        deepMaps_.clear();
        CLutControl deep;
        deep.SetLevel(CLutControl::kMaxLevel);
        deep.SetAutoUpdateTable(0);
        std::vector<uint16_t> maps(static_cast<size_t>(channels) * CLutControl::kMaxLevel);
        const int tableOf[3] = {2, 1, 0};  // blue, green, red
        for (int c = 0; c < channels; ++c) {
            const int n = channels == 1 ? 0 : tableOf[c];
            deep.SetBrightness(key.brightness[n] * 256, n);
            deep.SetContrast(key.contrast[n] * 256, n);
            deep.SetGamma(key.gamma[n], n);
            deep.UpdateTable(n);
            const int* table = deep.GetTable(n);
            uint16_t* map = maps.data() + size_t(c) * CLutControl::kMaxLevel;
            for (int i = 0; i < CLutControl::kMaxLevel; ++i)
                map[i] = static_cast<uint16_t>(std::clamp(table[i], 0, 65535));
        }
        deepMaps_ = std::move(maps);
        deepMapsKey_ = key;
    }
    return deepMaps_.data();
}

uint16_t* CImageData::GetWindows16BitImage(const uint16_t* source, const BITMAPINFO* info) {
    if (!initialised_ || !is16Bit_) return nullptr;
    const bool ownPicture = source == nullptr;
    if (!source) source = buffer16_.data();
    if (!info) info = reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    if (!source) return nullptr;
    int c;
    uint32_t w, h;
    if (!DescribedPicture(info, c, w, h)) return nullptr;
    // Rows of the 16-bit layout: the 8-bit row step, widened.
    const uint64_t stride = RowSamples16(w, c * 8);
    const uint64_t total = stride * h;
    if (total * 2 > static_cast<uint64_t>(kMax16BitBytes)) return nullptr;
    if (ownPicture && total > buffer16_.size()) return nullptr;
    if (!GrowTo(display16_, total)) return nullptr;

    if (useLut_ == 1) {
        const uint16_t* maps = DisplayMaps16(c);
        if (!maps) return nullptr;
        CopyRowsThroughMaps(source, display16_.data(), static_cast<size_t>(stride), w, h, c, maps,
                            CLutControl::kMaxLevel, true);
    } else {
        CopyRowsReversed(source, display16_.data(), static_cast<size_t>(stride), h);
    }
    return display16_.data();
}

int CImageData::DrawImage(HWND window, int x, int y, double zoom, const RECT* sourceRect,
                          const BYTE* image, const BITMAPINFO* info) {
    if (!initialised_ || !(zoom > 0.0)) return 0;
    if (!image && imageBuffer_.empty()) return 0;
    // The display copy below takes the object's own picture when image is
    // null, so it is checked against the buffer that holds it.
    const BITMAPINFO* picture = info ? info : reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    std::shared_ptr<kdx::DrawSurface> surface = kdx::FindDrawSurface(window);
    if (!surface) return 0;

    const int64_t width = picture->bmiHeader.biWidth;
    const int64_t height = picture->bmiHeader.biHeight;
    // Source rectangle, inclusive pixel coordinates, top-down.
    int64_t left, top, right, bottom;
    if (sourceRect) {
        left = sourceRect->left;
        top = sourceRect->top;
        right = std::min<int64_t>(sourceRect->right, width - 1);
        bottom = std::min<int64_t>(sourceRect->bottom, height - 1);
        if (left >= right) left = right - 1;
        if (top >= bottom) top = bottom - 1;
        left = std::max<int64_t>(left, 0);
        top = std::max<int64_t>(top, 0);
    } else {
        left = 0;
        top = 0;
        right = width - 1;
        bottom = height - 1;
    }

    // Clip rectangle in window coordinates, two pixels beyond the scaled
    // source rectangle, kept inside the drawn area.
    int32_t clientW = 0, clientH = 0;
    surface->GetClientSize(clientW, clientH);
    auto tr = [](double v) { return static_cast<int64_t>(std::trunc(v)); };
    RECT clip;
    clip.left = static_cast<LONG>(std::max<int64_t>(tr(x + zoom * left) - 2, x));
    clip.top = static_cast<LONG>(std::max<int64_t>(tr(y + zoom * top) - 2, y));
    clip.right =
        static_cast<LONG>(std::min<int64_t>(tr(x + zoom * right) + 2, int64_t{x} + clientW));
    clip.bottom =
        static_cast<LONG>(std::min<int64_t>(tr(y + zoom * bottom) + 2, int64_t{y} + clientH));

    const int64_t sw = right - left + 1;
    const int64_t sh = bottom - top + 1;
    const BYTE* bits = GetWindowsImage(image, info);
    if (!bits) return 0;
    surface->SetClipRect(clip);
    surface->StretchDib(x, y, static_cast<int32_t>(tr(sw * zoom)),
                        static_cast<int32_t>(tr(sh * zoom)), static_cast<int32_t>(left),
                        static_cast<int32_t>(height - sh - top), static_cast<int32_t>(sw),
                        static_cast<int32_t>(sh), bits, picture);
    surface->ClearClipRect();
    return 1;
}

int CImageData::Convert16to8BitImage(int windowBits, int saturate) {
    if (!initialised_) return 0;
    const BITMAPINFOHEADER& hdr = bmpInfo_.bmiHeader;
    const int c = hdr.biBitCount / 8;
    if (hdr.biWidth < 0 || hdr.biHeight < 0) return 0;
    const uint64_t rowBytes = RowBytes(static_cast<uint64_t>(hdr.biWidth), hdr.biBitCount);
    const uint64_t need = rowBytes * static_cast<uint64_t>(hdr.biHeight);
    const uint64_t grow = std::max<uint64_t>(need, hdr.biSizeImage);
    if (grow > static_cast<uint64_t>(kMaxImageBytes)) return 0;
    if (imageBuffer_.size() < grow && !ReAllocateBuffer(static_cast<int>(grow), 0)) return 0;
    // The 16-bit rows are the 8-bit rows widened; the buffer must hold them.
    if (buffer16_.size() < need) return 0;

    // Shift (8 - windowBits) modulo 32: windowBits 8 takes the low eight
    // bits, 6 the bits 9 ... 2, 4 the bits 11 ... 4.
    const unsigned k = static_cast<unsigned>(8 - windowBits) & 31u;
    const size_t samples = static_cast<size_t>(c) * static_cast<size_t>(hdr.biWidth);
    for (uint64_t yy = 0; yy < static_cast<uint64_t>(hdr.biHeight); ++yy) {
        const uint16_t* in = buffer16_.data() + yy * rowBytes;
        BYTE* out = imageBuffer_.data() + yy * rowBytes;
        NarrowSamples(in, out, samples, k, saturate != 0);
    }
    return 1;
}
