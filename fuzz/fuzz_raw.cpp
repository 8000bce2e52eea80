// Headerless raw files: RAW (8-bit) and RAWW (16-bit little-endian) grey
// or colour pictures, interleaved or planar, and raw Bayer mosaics of 8 or
// 16 bits demosaiced into colour. The first eight input bytes choose the
// loader and its arguments; the rest is the file:
//   0  bits 0-1 loader (RAW, RAWW, RAW Bayer, RAWW Bayer), bit 2
//      interleaved, bit 3 own colour tables, bit 4 no shift, bit 5 a
//      colour matrix
//   1  width (0 ... 24)      2  height (0 ... 24)
//   3  bytes or samples a pixel (0 ... 4), or the Bayer camera type
//   4  orientation code      5  header bytes to skip (0 ... 15)
//   6  sharpness and edge level              7  Bayer bits (0 ... 16)
// A load succeeds exactly when the arguments are usable and the file holds
// header and data; then the picture is described consistently and fits
// the object's buffers, RAW and RAWW pixels are the file's in the order
// the layout gives, and the picture saved as RAW or RAWW loads back to the
// same pixels or samples. A failed load keeps the object's description.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "image_fuzz_support.h"

using namespace kdx::fuzz;

namespace {

constexpr size_t kArgumentBytes = 8;

enum Loader { kRaw, kRaww, kRawBayer, kRawwBayer };

// Camera types of both filter patterns, one without a filter, and codes
// the demosaic does not know.
constexpr int kCameraTypes[] = {0, 1, 18, 20, 22, 34, 42, 7, 255};
// Every orientation code the Bayer loaders undo, and some they refuse.
constexpr int kOrientations[] = {0, 26, 1, 28, 2, 24, 4, 25, 8, 18, 9, 20, 10, 16, 12, 17, 3, 27, -1};

struct Arguments {
    Loader loader;
    bool interleaved, ownTables, noShift, matrix;
    int width, height, perPixel, cameraType, orientation, headerBytes, sharpness, edgeLevel, bits;
};

Arguments Decode(const uint8_t* a) {
    Arguments r{};
    r.loader = static_cast<Loader>(a[0] & 3);
    r.interleaved = (a[0] >> 2) & 1;
    r.ownTables = (a[0] >> 3) & 1;
    r.noShift = (a[0] >> 4) & 1;
    r.matrix = (a[0] >> 5) & 1;
    r.width = a[1] % 25;
    r.height = a[2] % 25;
    r.perPixel = a[3] % 5;
    r.cameraType = kCameraTypes[a[3] % std::size(kCameraTypes)];
    r.orientation = kOrientations[a[4] % std::size(kOrientations)];
    r.headerBytes = a[5] % 16;
    r.sharpness = a[6] % 12;
    r.edgeLevel = (a[6] >> 4) % 3;
    r.bits = a[7] % 17;
    return r;
}

bool IsKnownOrientation(int code) {
    for (size_t i = 0; i + 3 < std::size(kOrientations); ++i)
        if (kOrientations[i] == code) return true;
    return false;
}

// Whether the loader must succeed on a file of `fileBytes` bytes.
bool ShouldLoad(const Arguments& a, uint64_t fileBytes) {
    if (a.width < 1 || a.height < 1) return false;
    const uint64_t pixels = static_cast<uint64_t>(a.width) * static_cast<uint64_t>(a.height);
    switch (a.loader) {
        case kRaw:
        case kRaww: {
            if (a.perPixel < 1 || (a.perPixel == 2 && !a.interleaved)) return false;
            const uint64_t sampleBytes = a.loader == kRaw ? 1 : 2;
            return fileBytes >= static_cast<uint64_t>(a.headerBytes) + pixels * a.perPixel * sampleBytes;
        }
        case kRawBayer:
        case kRawwBayer: {
            if (a.cameraType < 1 || !IsKnownOrientation(a.orientation)) return false;
            if (a.loader == kRawwBayer && (a.bits < 1 || a.bits > 16)) return false;
            const uint64_t sampleBytes = a.loader == kRawBayer ? 1 : 2;
            return fileBytes >= static_cast<uint64_t>(a.headerBytes) + pixels * sampleBytes;
        }
    }
    return false;
}

// RAW and RAWW pixels are the file's: grey rows as they are, colour pixels
// from red, green(, blue) values interleaved, or from a blue, a green and
// a red plane.
void CheckPlacement(const ImageUnderTest& image, const Arguments& a, const uint8_t* file) {
    const bool wide = a.loader == kRaww;
    const bool colour = a.perPixel != 1;
    const uint64_t w = static_cast<uint64_t>(a.width), h = static_cast<uint64_t>(a.height);
    const uint64_t step = CImageData::RowBytes(w, colour ? 24 : 8);
    const uint8_t* body = file + a.headerBytes;
    auto value = [&](uint64_t index) -> unsigned {
        return wide ? kdx::imagefile::GetLE16(body + 2 * index) : body[index];
    };
    auto held = [&](uint64_t y, uint64_t position) -> unsigned {
        return wide ? image.Pixels16()[y * step + position] : image.Pixels()[y * step + position];
    };
    for (uint64_t y = 0; y < h; ++y) {
        for (uint64_t x = 0; x < w; ++x) {
            const uint64_t pixel = y * w + x;
            if (!colour) {
                KDX_FUZZ_CHECK(held(y, x) == value(pixel));
                continue;
            }
            unsigned red, green, blue;
            if (a.interleaved) {
                const uint64_t first = pixel * static_cast<uint64_t>(a.perPixel);
                red = value(first);
                green = value(first + 1);
                blue = a.perPixel >= 3 ? value(first + 2) : 0;
            } else {
                // Planes in the picture's own order: blue, green, red.
                blue = value(pixel);
                green = value(w * h + pixel);
                red = value(2 * w * h + pixel);
            }
            KDX_FUZZ_CHECK(held(y, 3 * x) == blue && held(y, 3 * x + 1) == green && held(y, 3 * x + 2) == red);
        }
    }
}

int Load(ImageUnderTest& image, const Arguments& a, const char* path) {
    std::vector<uint8_t> tables8;
    std::vector<uint16_t> tables16;
    if (a.matrix) image.SetColorMatrix(600, 50, 30, 40, 560, 20, 10, 70, 580);
    switch (a.loader) {
        case kRaw: return image.LoadRawFile(path, a.headerBytes, a.width, a.height, a.perPixel, a.interleaved);
        case kRaww: return image.LoadRawwFile(path, a.headerBytes, a.width, a.height, a.perPixel, a.interleaved);
        case kRawBayer: {
            uint8_t* t[3] = {nullptr, nullptr, nullptr};
            if (a.ownTables) {
                tables8.resize(3 * 256);
                for (size_t i = 0; i < tables8.size(); ++i) tables8[i] = static_cast<uint8_t>(255 - i % 256);
                for (int k = 0; k < 3; ++k) t[k] = tables8.data() + 256 * k;
            }
            return image.LoadRawBayerFile(path, a.headerBytes, a.width, a.height, a.cameraType, a.sharpness,
                                          a.edgeLevel, a.orientation, t[0], t[1], t[2], a.interleaved);
        }
        case kRawwBayer: {
            uint16_t* t[3] = {nullptr, nullptr, nullptr};
            if (a.ownTables && a.bits >= 1 && a.bits <= 16) {
                const size_t entries = size_t{1} << a.bits;
                tables16.resize(3 * entries);
                for (size_t i = 0; i < tables16.size(); ++i)
                    tables16[i] = static_cast<uint16_t>(entries - 1 - i % entries);
                for (int k = 0; k < 3; ++k) t[k] = tables16.data() + entries * k;
            }
            return image.LoadRawwBayerFile(path, a.headerBytes, a.width, a.height, a.cameraType, a.sharpness,
                                           a.edgeLevel, a.orientation, a.bits, a.noShift, t[0], t[1], t[2],
                                           a.interleaved);
        }
    }
    return 0;
}

// The picture saved as RAW (8-bit) or RAWW (16-bit, unshifted) and loaded
// back with its own size and layout.
void CheckSaveAndLoadAgain(ImageUnderTest& image, bool sixteen) {
    const BITMAPINFOHEADER& h = image.Header();
    const int perPixel = h.biBitCount == 24 ? 3 : 1;
    TempFile saved(nullptr, 0, sixteen ? ".raww" : ".raw");
    ImageUnderTest again;
    if (sixteen) {
        KDX_FUZZ_CHECK(image.SaveRawwFile(saved.Path(), 16, 0, nullptr) == 1);
        KDX_FUZZ_CHECK(again.LoadRawwFile(saved.Path(), 0, h.biWidth, h.biHeight, perPixel, 1) == 1);
    } else {
        KDX_FUZZ_CHECK(image.SaveRawFile(saved.Path()) == 1);
        KDX_FUZZ_CHECK(again.LoadRawFile(saved.Path(), 0, h.biWidth, h.biHeight, perPixel, 1) == 1);
    }
    CheckSamePicture(image, again, sixteen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kArgumentBytes) return 0;
    const Arguments a = Decode(data);
    const uint8_t* file = data + kArgumentBytes;
    const size_t fileBytes = size - kArgumentBytes;
    TempFile input(file, fileBytes, a.loader == kRaw || a.loader == kRawBayer ? ".raw" : ".raww");

    ImageUnderTest image;
    const BitmapInfo256 before = image.Info();
    const int loaded = Load(image, a, input.Path());
    KDX_FUZZ_CHECK(loaded == (ShouldLoad(a, fileBytes) ? 1 : 0));
    if (!loaded) {
        KDX_FUZZ_CHECK(SameDescription(image.Info(), before));
        CheckBuffersHoldPicture(image);
        return 0;
    }

    const bool sixteen = a.loader == kRaww || a.loader == kRawwBayer;
    KDX_FUZZ_CHECK(image.Is16BitImage() == (sixteen ? 1 : 0));
    const BITMAPINFOHEADER& h = image.Header();
    KDX_FUZZ_CHECK(h.biWidth == a.width && h.biHeight == a.height);
    const bool colour = a.loader == kRawBayer || a.loader == kRawwBayer || a.perPixel != 1;
    KDX_FUZZ_CHECK(h.biBitCount == (colour ? 24 : 8));
    KDX_FUZZ_CHECK(h.biClrUsed == (colour ? 0u : 256u));
    CheckLoadedPicture(image, {8, 24});
    if (a.loader == kRaw || a.loader == kRaww) CheckPlacement(image, a, file);
    CheckSaveAndLoadAgain(image, sixteen);
    return 0;
}
