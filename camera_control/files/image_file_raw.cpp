// The image object's headerless raw files: RAW (8-bit) and RAWW (16-bit
// little-endian) pictures, grey or colour, interleaved or planar.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"
#include "camera_control/image/pixel_swizzle.h"
#include "camera_control/files/image_file_names.h"
#include "camera_control/files/image_file_raw_io.h"
#include "camera_control/files/image_file_support.h"
#include "platform/replace_file.h"

using namespace kdx::imagefile;

namespace {

// Bytes of file rows made before they are written. Each write call that
// grows a new file costs several microseconds here, and a large write lets
// the page cache take the data in large blocks: measured on 1024 x 1024
// colour frames, bands of 128 KB or 1 MB written as made were far slower
// (0.5x and 0.6x of a plain write) than the whole frame made first and
// written in one call (0.8x). So a frame up to this size goes out in one
// call, and only larger ones in bands, which also bounds the reused buffer.
constexpr uint64_t kRawBandBytes = 4 * 1024 * 1024;

// Writes a file of `rows` rows of `rowBytes` bytes through a new
// ReplaceFileWriter at `path`: make(row, to) makes file row `row` at `to`,
// a band of rows at a time into the reused `band`, each band written as it
// is made. False when anything failed.
template <class MakeRow>
bool WriteInBands(const std::string& path, std::vector<BYTE>& band, uint64_t rowBytes, uint64_t rows,
                  MakeRow make) {
    const uint64_t bandRows = std::max<uint64_t>(1, kRawBandBytes / rowBytes);
    try {
        const uint64_t bandBytes = rowBytes * std::min(bandRows, rows);
        if (band.size() < bandBytes) band.resize(static_cast<size_t>(bandBytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    kdx::ReplaceFileWriter writer;
    if (!writer.Open(path.c_str())) return false;
    for (uint64_t first = 0; first < rows; first += bandRows) {
        const uint64_t rowsHere = std::min(bandRows, rows - first);
        for (uint64_t i = 0; i < rowsHere; ++i) make(first + i, band.data() + i * rowBytes);
        if (!writer.Write(band.data(), static_cast<size_t>(rowsHere * rowBytes))) return false;
    }
    return writer.Commit();
}

// Samples (or bytes) of one pixel in the file for the layouts the loaders
// accept: planar colour files need a plane for each of blue, green and red.
bool IsReadableLayout(int perPixel, int interleaved) {
    if (perPixel < 1) return false;
    return perPixel == 1 || interleaved || perPixel >= 3;
}

// Places one file pixel of `perPixel` values (red first) into the three
// values of a colour picture (blue first).
template <class T>
void PlaceInterleaved(const T* in, int perPixel, T* out) {
    out[0] = perPixel >= 3 ? in[2] : T{0};
    out[1] = in[1];
    out[2] = in[0];
}

}  // namespace

int CImageData::LoadRawFile(const char* name, int headerBytes, int width, int height,
                            int bytesPerPixel, int interleaved) {
    if (!initialised_ || !name) return 0;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    if (!IsReadableLayout(bytesPerPixel, interleaved)) return 0;
    const bool colour = bytesPerPixel != 1;
    const int bitCount = colour ? 24 : 8;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t step = RowBytes(w, bitCount);
    if (step * h > static_cast<uint64_t>(kMaxImageBytes)) return 0;

    std::vector<uint8_t> data;
    if (!ReadRawData(name, headerBytes, w * static_cast<uint64_t>(bytesPerPixel) * h, data)) return 0;
    if (imageBuffer_.size() < step * h && !ReAllocateBuffer(static_cast<int>(step * h), 0)) return 0;

    BYTE* rows = imageBuffer_.data();
    std::memset(rows, 0, static_cast<size_t>(step * h));
    const uint64_t plane = w * h;
    for (uint64_t y = 0; y < h; ++y) {
        BYTE* row = rows + y * step;
        for (uint64_t x = 0; x < w; ++x) {
            const uint64_t pixel = y * w + x;
            if (!colour) {
                row[x] = data[pixel];
            } else if (interleaved) {
                PlaceInterleaved(data.data() + pixel * bytesPerPixel, bytesPerPixel, row + 3 * x);
            } else {
                for (int k = 0; k < 3; ++k) row[3 * x + k] = data[k * plane + pixel];
            }
        }
    }
    DescribeRawPicture(bmpInfo_, width, height, bitCount);
    currentGeometricMode_ = 0;
    return 1;
}

int CImageData::LoadRawwFile(const char* name, int headerBytes, int width, int height,
                             int samplesPerPixel, int interleaved) {
    if (!initialised_ || !name) return 0;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
    if (!IsReadableLayout(samplesPerPixel, interleaved)) return 0;
    const bool colour = samplesPerPixel != 1;
    const int bitCount = colour ? 24 : 8;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t step = RowSamples16(w, bitCount);
    if (2 * step * h > static_cast<uint64_t>(kMax16BitBytes)) return 0;

    std::vector<uint8_t> data;
    if (!ReadRawData(name, headerBytes, 2 * w * static_cast<uint64_t>(samplesPerPixel) * h, data))
        return 0;
    if (buffer16_.size() < step * h && !ReAllocate16BitBuffer(static_cast<int>(2 * step * h), 0))
        return 0;

    uint16_t* rows = buffer16_.data();
    std::fill(rows, rows + step * h, uint16_t{0});
    const uint64_t plane = w * h;
    auto sample = [&](uint64_t index) { return GetLE16(data.data() + 2 * index); };
    for (uint64_t y = 0; y < h; ++y) {
        uint16_t* row = rows + y * step;
        for (uint64_t x = 0; x < w; ++x) {
            const uint64_t pixel = y * w + x;
            if (!colour) {
                row[x] = sample(pixel);
            } else if (interleaved) {
                const uint64_t first = pixel * static_cast<uint64_t>(samplesPerPixel);
                uint16_t in[3] = {sample(first), sample(first + 1),
                                  samplesPerPixel >= 3 ? sample(first + 2) : uint16_t{0}};
                PlaceInterleaved(in, samplesPerPixel, row + 3 * x);
            } else {
                for (int k = 0; k < 3; ++k) row[3 * x + k] = sample(k * plane + pixel);
            }
        }
    }
    DescribeRawPicture(bmpInfo_, width, height, bitCount);
    currentGeometricMode_ = 0;
    is16Bit_ = 1;
    return 1;
}

int CImageData::SaveRawFile(const char* name) {
    if (!initialised_ || !name) return 0;
    const std::string path = WithOwnExtension(name, ".raw");
    const BYTE* rows = OwnPictureRows();
    if (!rows) return 0;
    const BITMAPINFOHEADER& hdr = bmpInfo_.bmiHeader;
    const int channels = hdr.biBitCount / 8;
    const uint64_t w = static_cast<uint64_t>(hdr.biWidth), h = static_cast<uint64_t>(hdr.biHeight);
    const uint64_t step = RowBytes(w, hdr.biBitCount);
    const uint64_t rowBytes = w * static_cast<uint64_t>(channels);
    // The file holds the rows top row first without padding, colour pixels
    // as red, green, blue, through the look-up tables when they are on
    // (blue, green, red maps one after the other).
    const BYTE* maps = useLut_ == 1 ? DisplayMaps8(channels) : nullptr;
    // Grey rows go out as they are, without a copy: as one block when they
    // have no padding, else gathered row by row.
    if (channels == 1 && !maps) {
        const bool packed = step == rowBytes;
        kdx::ReplaceFileWriter writer;
        const bool ok = writer.Open(path.c_str()) &&
                        writer.WriteRows(rows, static_cast<ptrdiff_t>(step),
                                         static_cast<size_t>(packed ? rowBytes * h : rowBytes),
                                         static_cast<size_t>(packed ? 1 : h)) &&
                        writer.Commit();
        return ok ? 1 : 0;
    }
    // Other pictures are made into the reused band of file rows.
    // (Captured by value: the byte stores could otherwise alias the
    // captures and force them to be read again for every pixel.)
    auto make = [=](uint64_t y, uint8_t* __restrict to) {
        const BYTE* __restrict in = rows + y * step;
        const BYTE* __restrict map = maps;
        if (channels == 1) {
            for (uint64_t x = 0; x < w; ++x) to[x] = map[in[x]];
        } else if (map) {
            for (uint64_t x = 0; x < rowBytes; x += 3) {
                to[x] = map[512 + in[x + 2]];
                to[x + 1] = map[256 + in[x + 1]];
                to[x + 2] = map[in[x]];
            }
        } else {
            SwapRedBlue(in, to, static_cast<size_t>(w));
        }
    };
    return WriteInBands(path, fileRows_, rowBytes, h, make) ? 1 : 0;
}

int CImageData::SaveRawwFile(const char* name, int bits, int shiftDown, const uint16_t* source) {
    if (!initialised_ || !name) return 0;
    if (shiftDown == 1 && (bits < 1 || bits > 16)) return 0;
    const int shift = shiftDown == 1 ? 16 - bits : 0;
    const BITMAPINFOHEADER& hdr = bmpInfo_.bmiHeader;
    // One sample a pixel for a grey picture, three for colour; the
    // description may also speak of the samples themselves (16 or 48 bits).
    const int bc = hdr.biBitCount;
    const int channels = (bc == 8 || bc == 16) ? 1 : (bc == 24 || bc == 48) ? 3 : 0;
    if (channels == 0 || hdr.biWidth <= 0 || hdr.biHeight <= 0) return 0;
    const std::string path = WithOwnExtension(name, ".raww");
    // Without a source the 16-bit display copy is written; both are
    // bottom-up in the 16-bit row layout.
    const uint16_t* rows = source ? source : GetWindows16BitImage();
    if (!rows) return 0;
    const uint64_t w = static_cast<uint64_t>(hdr.biWidth), h = static_cast<uint64_t>(hdr.biHeight);
    const uint64_t step = RowSamples16(w, 8 * channels);
    const uint64_t rowBytes = 2 * w * static_cast<uint64_t>(channels);
    // The file's rows, top row first, little-endian samples (colour red
    // first), are made into the reused band of file rows.
    auto make = [=](uint64_t y, uint8_t* to) {
        const uint16_t* row = rows + (h - 1 - y) * step;
        for (uint64_t x = 0; x < w; ++x) {
            const uint16_t* p = row + static_cast<uint64_t>(channels) * x;
            for (int k = channels == 1 ? 0 : 2; k >= 0; --k) {
                const auto v = static_cast<uint16_t>(p[k] >> shift);
                *to++ = static_cast<uint8_t>(v);
                *to++ = static_cast<uint8_t>(v >> 8);
            }
        }
    };
    return WriteInBands(path, fileRows_, rowBytes, h, make) ? 1 : 0;
}
