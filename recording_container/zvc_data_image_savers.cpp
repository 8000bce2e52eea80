// The current picture of a recording saved as one file per format: TIFF,
// JPEG, PBM/PGM/PPM, RAW, RAWW, PNG and QTIF. Each saver settles the file
// name (the format's extension appended when the name lacks it; folder and
// name keep their case), burns the caption in when it is on (never for a
// raw Bayer picture, never into RAW or RAWW) and hands the pixels to the
// image-file writers of the camera-control code.
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/image_file_names.h"
#include "camera_control/files/image_file_support.h"
#include "camera_control/files/jpeg_file.h"
#include "camera_control/files/png_file.h"
#include "camera_control/files/pnm_file.h"
#include "camera_control/files/qtif_file.h"
#include "camera_control/files/tiff_file.h"
#include "recording_container/zvc_data.h"

using kdx::imagefile::WithOwnExtension;

namespace {

// A copy of a 16-bit picture with every sample shifted left, so that
// `effectiveBits` low bits become the top bits. The copy keeps the
// picture's row layout, which the writers expect.
std::vector<uint16_t> ShiftedToTop(const uint16_t* pixels, const BITMAPINFO* info, int effectiveBits) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const size_t samples = static_cast<size_t>(CImageData::RowSamples16(static_cast<uint64_t>(h.biWidth), h.biBitCount) *
                                               static_cast<uint64_t>(h.biHeight));
    std::vector<uint16_t> copy(pixels, pixels + samples);
    const int shift = (effectiveBits >= 1 && effectiveBits <= 16) ? 16 - effectiveBits : 0;
    if (shift)
        for (uint16_t& v : copy) v = static_cast<uint16_t>(v << shift);
    return copy;
}

// Rows of a bottom-up picture written top row first without padding,
// colour pixels turned from blue, green, red to red, green, blue, each
// value passed through `convert`.
template <class T, class Convert>
std::vector<T> TopDownRows(const T* pixels, uint64_t width, uint64_t height, int channels,
                           uint64_t stride, Convert convert) {
    const uint64_t rowValues = width * static_cast<uint64_t>(channels);
    std::vector<T> out(static_cast<size_t>(rowValues * height));
    for (uint64_t y = 0; y < height; ++y) {
        const T* in = pixels + (height - 1 - y) * stride;
        T* to = out.data() + y * rowValues;
        if (channels == 1) {
            for (uint64_t x = 0; x < width; ++x) to[x] = convert(in[x]);
        } else {
            for (uint64_t x = 0; x < rowValues; x += 3) {
                to[x] = convert(in[x + 2]);
                to[x + 1] = convert(in[x + 1]);
                to[x + 2] = convert(in[x]);
            }
        }
    }
    return out;
}

}  // namespace

template <class T>
bool CZvcData::SavePicture(const T*& bits, const BITMAPINFO*& info) {
    constexpr bool deep = sizeof(T) == 2;
    if (textEmbedding_ && !bayerSave_) {
        if (!(deep ? SetSaveImage16BitTextEmbedding(0, 0) : SetSaveImageTextEmbedding(0, 0))) return false;
        if constexpr (deep)
            bits = GetTextEmbedding16BitBuffer();
        else
            bits = GetTextEmbeddingBuffer();
        info = GetTextEmbeddingBmpInfo();
        if (bits && info) return true;
    }
    if constexpr (deep)
        bits = GetWindows16BitImage(nullptr, nullptr);
    else
        bits = GetWindowsImage(nullptr, nullptr);
    info = reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
    return bits != nullptr;
}

template bool CZvcData::SavePicture<BYTE>(const BYTE*&, const BITMAPINFO*&);
template bool CZvcData::SavePicture<uint16_t>(const uint16_t*&, const BITMAPINFO*&);

int CZvcData::SaveJpegFile(const char* path, int quality) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    const std::string name = WithOwnExtension(path, ".jpg");
    const BYTE* bits;
    const BITMAPINFO* info;
    if (!SavePicture(bits, info)) return 0;
    return WriteDibToJpeg(name.c_str(), bits, info, quality);
}

int CZvcData::SavePnmFile(const char* path, int ascii) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    const int bitCount = bmpInfo_.bmiHeader.biBitCount;
    const std::string name = WithOwnExtension(path, bitCount == 8 ? ".pgm" : bitCount == 1 ? ".pbm" : ".ppm");
    const BYTE* bits;
    const BITMAPINFO* info;
    if (!SavePicture(bits, info)) return 0;
    return WriteDibToPnm(name.c_str(), bits, info, ascii);
}

int CZvcData::SaveTiffFile(const char* path, int compression, int depth, int dataSide) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    if (depth != 8 && depth != 16) depth = 8;
    const std::string name = WithOwnExtension(path, ".tif");
    CCameraTiffHeader hdr;
    const bool withHeader = FillTiffSaveHeader(hdr);
    const BITMAPINFO* info;
    if (depth == 8) {
        const BYTE* bits;
        if (!SavePicture(bits, info)) return 0;
        return WriteDibToTiff(name.c_str(), bits, nullptr, info, compression, 8, metadataVariant_,
                              withHeader ? &hdr : nullptr);
    }
    const uint16_t* bits;
    if (!SavePicture(bits, info)) return 0;
    std::vector<uint16_t> shifted;
    if (dataSide == 1) {
        shifted = ShiftedToTop(bits, info, header_.effectiveBitDepth);
        bits = shifted.data();
    }
    return WriteDibToTiff(name.c_str(), nullptr, bits, info, compression, 16, metadataVariant_,
                          withHeader ? &hdr : nullptr);
}

int CZvcData::SavePngFile(const char* path, int compression, int depth, int dataSide) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    const std::string name = WithOwnExtension(path, ".png");
    const BITMAPINFO* info;
    if (depth == 16) {
        const uint16_t* bits;
        if (!SavePicture(bits, info)) return 0;
        std::vector<uint16_t> shifted;
        if (dataSide == 1) {
            shifted = ShiftedToTop(bits, info, header_.effectiveBitDepth);
            bits = shifted.data();
        }
        return WriteDibToPng(name.c_str(), nullptr, bits, info, compression, 16);
    }
    const BYTE* bits;
    if (depth == 8) {
        if (!SavePicture(bits, info)) return 0;
    } else {
        // Other depths: the plain picture, the depth passed on as given.
        bits = GetWindowsImage(nullptr, nullptr);
        info = reinterpret_cast<const BITMAPINFO*>(&bmpInfo_);
        if (!bits) return 0;
    }
    return WriteDibToPng(name.c_str(), bits, nullptr, info, compression, depth);
}

int CZvcData::SaveQtifFile(const char* path, unsigned char* table0, unsigned char* table1,
                           unsigned char* table2) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    const std::string name = WithOwnExtension(path, ".qtif");
    CCameraTiffHeader hdr;
    if (cameraParamsEx_.HaveChromaMode == 0) cameraParamsEx_.ChromaMode = 0;
    if (cameraParams_.RecordRate < 1) return 0;
    hdr.SetCameraParams(&cameraParams_, &cameraParamsEx_, currentFrameNumber_);
    if (cameraParams_.EnableTRVA && trvaBlock_) hdr.SetQtifTrvaData(trvaBlock_);
    if (cameraParams_.EnableIRIG) {
        hdr.SetQtifIrigTime(irigTime_);
    } else {
        // Without IRIG the record takes an all-zero date and time; the
        // image's own recording time stays as it is.
        hdr.SetQtifTime(std::tm{});
    }
    const BYTE* bits;
    const BITMAPINFO* info;
    if (!SavePicture(bits, info)) return 0;
    return WriteDibToQtif(name.c_str(), bits, info, table0, table1, table2, &hdr);
}

int CZvcData::SaveRawFile(const char* path) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    // Grey and colour pictures only (a 1-bit or 32-bit picture is refused).
    if (h.biBitCount != 8 && h.biBitCount != 24) return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    const std::string name = WithOwnExtension(path, ".raw");
    const BYTE* bits = GetWindowsImage(nullptr, nullptr);
    if (!bits) return 0;
    const uint64_t w = static_cast<uint64_t>(h.biWidth), hgt = static_cast<uint64_t>(h.biHeight);
    std::vector<BYTE> rows;
    try {
        rows = TopDownRows<BYTE>(bits, w, hgt, h.biBitCount / 8, RowBytes(w, h.biBitCount),
                                 [](BYTE v) { return v; });
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return kdx::imagefile::WriteWholeFile(name.c_str(), rows.data(), rows.size()) ? 1 : 0;
}

int CZvcData::SaveRawwFile(const char* path, int effectiveBits, int fileSide, int dataSide) {
    if (!IsInit() || imageBuffer_.empty() || !path) return 0;
    const BITMAPINFOHEADER& h = bmpInfo_.bmiHeader;
    if (h.biBitCount != 8 && h.biBitCount != 24) return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0) return 0;
    const std::string name = WithOwnExtension(path, ".raww");
    // Lower-side data into a higher-side file move up, and the other way.
    int left = 0, right = 0;
    if (effectiveBits >= 1 && effectiveBits <= 16) {
        if (dataSide == 1 && fileSide == 0) left = 16 - effectiveBits;
        if (dataSide == 0 && fileSide == 1) right = 16 - effectiveBits;
    }
    const uint16_t* bits = GetWindows16BitImage(nullptr, nullptr);
    if (!bits) return 0;
    const uint64_t w = static_cast<uint64_t>(h.biWidth), hgt = static_cast<uint64_t>(h.biHeight);
    std::vector<uint8_t> bytes;
    try {
        const std::vector<uint16_t> rows = TopDownRows<uint16_t>(
            bits, w, hgt, h.biBitCount / 8, RowSamples16(w, h.biBitCount),
            [&](uint16_t v) { return static_cast<uint16_t>((v << left) >> right); });
        bytes.reserve(rows.size() * 2);
        for (uint16_t v : rows) kdx::imagefile::PutLE16(bytes, v);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return kdx::imagefile::WriteWholeFile(name.c_str(), bytes.data(), bytes.size()) ? 1 : 0;
}
