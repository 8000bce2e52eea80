// The image object's raw Bayer files: a headerless mosaic, possibly turned
// by an OrientationMode, demosaiced into a colour picture of the file's
// size.
#include <algorithm>
#include <new>
#include <vector>

#include "camera_control/image/image_data.h"
#include "camera_control/files/image_file_raw_io.h"
#include "camera_control/files/image_file_support.h"
#include "image_core/orientation.h"

using namespace kdx::imagefile;

namespace {

// Picture checks shared by both loaders.
bool IsLoadableMosaic(int headerBytes, int width, int height, int cameraType, int orientation) {
    return headerBytes >= 0 && cameraType >= 1 && width >= 1 && height >= 1 && width <= kMaxSide &&
           height <= kMaxSide && OrientationInverseCode(orientation) >= 0;
}

// Copies packed rows of `rowValues` values into rows of `step` values.
template <class T>
void PadRows(const T* packed, uint64_t rowValues, uint64_t height, T* rows, uint64_t step) {
    for (uint64_t y = 0; y < height; ++y) {
        T* row = rows + y * step;
        std::copy_n(packed + y * rowValues, rowValues, row);
        std::fill(row + rowValues, row + step, T{0});
    }
}

// Demosaics a mosaic stored turned by `orientation` into colour pixels of
// the file's size, packed rows: the mosaic is turned back to the sensor's
// orientation (the demosaic needs its filter pattern there), demosaiced,
// and the colour picture turned forward again. `demosaic(width, height,
// mosaic, colour)` runs the demosaic of the depth; `mosaicBits` and
// `colourBits` are the pixel sizes of the turns. `colour` holds 3 x w x h
// values and receives the result.
template <class T, class Demosaic>
bool DemosaicInFileOrientation(int orientation, uint32_t w, uint32_t h,
                               const std::vector<T>& mosaic, std::vector<T>& colour,
                               int mosaicBits, int colourBits, Demosaic demosaic) {
    if (orientation == ORIENT_NONE || orientation == ORIENT_NONE_ALT) {
        demosaic(w, h, mosaic.data(), colour.data());
        return true;
    }
    std::vector<T> sensor, turned;
    try {
        sensor.resize(mosaic.size());
        turned.resize(colour.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool transposes = OrientationTransposes(orientation);
    const uint32_t sw = transposes ? h : w;
    const uint32_t sh = transposes ? w : h;
    OrientImage(OrientationInverseCode(orientation), w, h, mosaic.data(), sensor.data(),
                mosaicBits);
    demosaic(sw, sh, sensor.data(), turned.data());
    OrientImage(orientation, sw, sh, turned.data(), colour.data(), colourBits);
    return true;
}

// An identity table of `entries` values, for a loader given no tables.
template <class T>
std::vector<T> IdentityTable(size_t entries) {
    std::vector<T> table(entries);
    for (size_t i = 0; i < entries; ++i) table[i] = static_cast<T>(i);
    return table;
}

}  // namespace

int CImageData::LoadRawBayerFile(const char* name, int headerBytes, int width, int height,
                                 int cameraType, int sharpness, int edgeLevel, int orientation,
                                 BYTE* redTable, BYTE* greenTable, BYTE* blueTable,
                                 int /*interleaved: the mosaic has one layout*/) {
    if (!initialised_ || !name) return 0;
    if (!IsLoadableMosaic(headerBytes, width, height, cameraType, orientation)) return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t step = RowBytes(w, 24);
    if (step * h > static_cast<uint64_t>(kMaxImageBytes)) return 0;

    std::vector<uint8_t> mosaic;
    if (!ReadRawData(name, headerBytes, w * h, mosaic)) return 0;
    // The picture is made in a work area first, so a failure leaves the
    // object's buffer and description as they were.
    std::vector<uint8_t> identity, colour;
    try {
        if (!redTable || !greenTable || !blueTable) {
            identity = IdentityTable<uint8_t>(256);
            redTable = greenTable = blueTable = identity.data();
        }
        colour.resize(static_cast<size_t>(3 * w * h));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    auto demosaic = [&](uint32_t sw, uint32_t sh, const uint8_t* in, uint8_t* out) {
        BayerToRGB8to24bit(cameraType, sharpness, edgeLevel, sw, sh, in, out, redTable, greenTable,
                           blueTable);
    };
    if (!DemosaicInFileOrientation(orientation, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                   mosaic, colour, 8, 24, demosaic))
        return 0;
    if (imageBuffer_.size() < step * h && !ReAllocateBuffer(static_cast<int>(step * h), 0)) return 0;
    PadRows(colour.data(), 3 * w, h, imageBuffer_.data(), step);
    DescribeRawPicture(bmpInfo_, width, height, 24);
    currentGeometricMode_ = 0;
    return 1;
}

int CImageData::LoadRawwBayerFile(const char* name, int headerBytes, int width, int height,
                                  int cameraType, int sharpness, int edgeLevel, int orientation,
                                  int bits, int noShift, uint16_t* redTable, uint16_t* greenTable,
                                  uint16_t* blueTable, int /*interleaved*/) {
    if (!initialised_ || !name) return 0;
    if (!IsLoadableMosaic(headerBytes, width, height, cameraType, orientation)) return 0;
    if (bits < 1 || bits > 16) return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t step = RowSamples16(w, 24);
    if (2 * step * h > static_cast<uint64_t>(kMax16BitBytes)) return 0;

    std::vector<uint8_t> bytes;
    if (!ReadRawData(name, headerBytes, 2 * w * h, bytes)) return 0;
    std::vector<uint16_t> mosaic, identity, colour;
    try {
        mosaic.resize(static_cast<size_t>(w * h));
        for (size_t i = 0; i < mosaic.size(); ++i) mosaic[i] = GetLE16(bytes.data() + 2 * i);
        if (!redTable || !greenTable || !blueTable) {
            identity = IdentityTable<uint16_t>(size_t{1} << bits);
            redTable = greenTable = blueTable = identity.data();
        }
        colour.resize(static_cast<size_t>(3 * w * h));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    auto demosaic = [&](uint32_t sw, uint32_t sh, const uint16_t* in, uint16_t* out) {
        BayerToRGB16to48bit(cameraType, sharpness, edgeLevel, sw, sh, in, out, bits, noShift,
                            redTable, greenTable, blueTable);
    };
    if (!DemosaicInFileOrientation(orientation, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                   mosaic, colour, 16, 48, demosaic))
        return 0;
    if (buffer16_.size() < step * h && !ReAllocate16BitBuffer(static_cast<int>(2 * step * h), 0))
        return 0;
    PadRows(colour.data(), 3 * w, h, buffer16_.data(), step);
    DescribeRawPicture(bmpInfo_, width, height, 24);
    is16Bit_ = 1;
    currentGeometricMode_ = 0;
    return 1;
}
