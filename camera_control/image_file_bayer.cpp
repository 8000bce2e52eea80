// The image object's raw Bayer files: a headerless mosaic, possibly turned
// by an OrientationMode, demosaiced into a colour picture of the file's
// size.
#include <algorithm>
#include <new>
#include <vector>

#include "camera_control/image_data.h"
#include "camera_control/image_file_raw_io.h"
#include "camera_control/image_file_support.h"
#include "modules/ieee1394/camera_logic/orientation.h"

using namespace kdx::imagefile;

namespace {

// The code whose transform undoes `code`'s; -1 for a code outside the
// table.
int InverseOrientation(int code) {
    // Codes listed together share one inverse. 1 and 4 undo each other; the other codes returned
    // here undo themselves.
    switch (code) {
        case 0:
        case 26: return 0;
        case 1:
        case 28: return 4;
        case 2:
        case 24: return 2;
        case 4:
        case 25: return 1;
        case 8:
        case 18: return 8;
        case 9:
        case 20: return 9;
        case 10:
        case 16: return 16;
        case 12:
        case 17: return 17;
        default: return -1;
    }
}

// Picture checks shared by both loaders.
bool IsLoadableMosaic(int headerBytes, int width, int height, int cameraType, int orientation) {
    // Runs before the loaders cast the sizes to unsigned, so a negative side cannot turn into a
    // huge one. Refusing codes without an inverse also means OrientImage is never given -1.
    return headerBytes >= 0 && cameraType >= 1 && width >= 1 && height >= 1 && width <= kMaxSide &&
           height <= kMaxSide && InverseOrientation(orientation) >= 0;
}

// Copies packed rows of `rowValues` values into rows of `step` values.
template <class T>
void PadRows(const T* packed, uint64_t rowValues, uint64_t height, T* rows, uint64_t step) {
    // Needs step >= rowValues. With 15 values in a step of 16, each row ends in one zero, which
    // also clears what an earlier picture left in a reused buffer.
    for (uint64_t y = 0; y < height; ++y) {
        T* row = rows + y * step;
        std::copy_n(packed + y * rowValues, rowValues, row);
        std::fill(row + rowValues, row + step, T{0});
    }
}

}  // namespace

// Returns 1 once the picture is in place and 0 on any failure. The order matters: arguments and
// size are checked first, then the file is read and the work vectors allocated, and only then is
// the image buffer grown and written.
int CImageData::LoadRawBayerFile(const char* name, int headerBytes, int width, int height,
                                 int cameraType, int sharpness, int edgeLevel, int orientation,
                                 BYTE* redTable, BYTE* greenTable, BYTE* blueTable,
                                 int /*interleaved: the mosaic has one layout*/) {
    if (!initialised_ || !name) return 0;
    if (!IsLoadableMosaic(headerBytes, width, height, cameraType, orientation)) return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t step = RowBytes(w, 24);
    // Compared in 64 bits, ahead of the narrowing of step * h to int for the reallocation.
    if (step * h > static_cast<uint64_t>(kMaxImageBytes)) return 0;

    std::vector<uint8_t> mosaic;
    if (!ReadRawData(name, headerBytes, w * h, mosaic)) return 0;
    std::vector<uint8_t> identity, sensor, colour, turned;
    try {
        // One missing table is enough to replace all three by the identity, so a partial set has
        // no effect. The vector is declared outside the try block because the demosaic still reads
        // it afterwards.
        if (!redTable || !greenTable || !blueTable) {
            identity.resize(256);
            for (int i = 0; i < 256; ++i) identity[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
            redTable = greenTable = blueTable = identity.data();
        }
        colour.resize(static_cast<size_t>(3 * w * h));
        // Codes 0 and 26 need no turning. Leaving sensor empty for them is what selects the direct
        // branch further down.
        if (orientation != 0 && orientation != 26) {
            sensor.resize(mosaic.size());
            turned.resize(colour.size());
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The buffer is only ever grown here; a larger one from an earlier picture is reused.
    if (imageBuffer_.size() < step * h && !ReAllocateBuffer(static_cast<int>(step * h), 0)) return 0;

    if (sensor.empty()) {
        BayerToRGB8to24bit(cameraType, sharpness, edgeLevel, width, height, mosaic.data(),
                           colour.data(), redTable, greenTable, blueTable);
        PadRows(colour.data(), 3 * w, h, imageBuffer_.data(), step);
    } else {
        // The file holds the mosaic turned by `orientation`: turn it back to
        // the sensor's orientation, demosaic there and turn the colour
        // picture forward again, so it keeps the file's size.
        const bool transposes = OrientationTransposes(orientation);
        // A 640 x 480 file with a transposing code is demosaiced as 480 x 640 and comes out as 640
        // x 480 again. The pixel count is the same either way, so vectors sized from w * h fit
        // both shapes.
        const uint32_t sw = static_cast<uint32_t>(transposes ? h : w);
        const uint32_t sh = static_cast<uint32_t>(transposes ? w : h);
        OrientImage(InverseOrientation(orientation), static_cast<uint32_t>(w),
                    static_cast<uint32_t>(h), mosaic.data(), sensor.data(), 8);
        BayerToRGB8to24bit(cameraType, sharpness, edgeLevel, sw, sh, sensor.data(), colour.data(),
                           redTable, greenTable, blueTable);
        // The source size is now the sensor's, and a pixel is 24 bits instead of the mosaic's 8.
        // Rows stay packed through both turns; padding is added only in the final copy.
        OrientImage(orientation, sw, sh, colour.data(), turned.data(), 24);
        PadRows(turned.data(), 3 * w, h, imageBuffer_.data(), step);
    }
    DescribeRawPicture(bmpInfo_, width, height, 24);
    currentGeometricMode_ = 0;
    return 1;
}

// Takes the same course as the 8-bit loader, with two-byte samples, tables indexed by sample
// values of the given bit depth, and the 16-bit buffer as the target.
int CImageData::LoadRawwBayerFile(const char* name, int headerBytes, int width, int height,
                                  int cameraType, int sharpness, int edgeLevel, int orientation,
                                  int bits, int noShift, uint16_t* redTable, uint16_t* greenTable,
                                  uint16_t* blueTable, int /*interleaved*/) {
    if (!initialised_ || !name) return 0;
    if (!IsLoadableMosaic(headerBytes, width, height, cameraType, orientation)) return 0;
    // This range bounds the identity table below: 12 bits give 4096 entries, and 16 bits give
    // 65536, whose last value, 65535, still fits uint16_t.
    if (bits < 1 || bits > 16) return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t step = RowSamples16(w, 24);
    // step counts samples here, not bytes, hence the factor of 2.
    if (2 * step * h > static_cast<uint64_t>(kMax16BitBytes)) return 0;

    std::vector<uint8_t> bytes;
    if (!ReadRawData(name, headerBytes, 2 * w * h, bytes)) return 0;
    std::vector<uint16_t> mosaic, identity, sensor, colour, turned;
    try {
        mosaic.resize(static_cast<size_t>(w * h));
        // Sample i starts at byte 2 * i, so the 2 * w * h bytes read fill exactly w * h samples.
        for (size_t i = 0; i < mosaic.size(); ++i) mosaic[i] = GetLE16(bytes.data() + 2 * i);
        if (!redTable || !greenTable || !blueTable) {
            identity.resize(size_t{1} << bits);
            for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<uint16_t>(i);
            redTable = greenTable = blueTable = identity.data();
        }
        colour.resize(static_cast<size_t>(3 * w * h));
        if (orientation != 0 && orientation != 26) {
            sensor.resize(mosaic.size());
            turned.resize(colour.size());
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The buffer's size is compared in samples, but the reallocation is asked for in bytes.
    if (buffer16_.size() < step * h && !ReAllocate16BitBuffer(static_cast<int>(2 * step * h), 0))
        return 0;

    if (sensor.empty()) {
        BayerToRGB16to48bit(cameraType, sharpness, edgeLevel, width, height, mosaic.data(),
                            colour.data(), bits, noShift, redTable, greenTable, blueTable);
        PadRows(colour.data(), 3 * w, h, buffer16_.data(), step);
    } else {
        // Same turn back, demosaic and turn forward as for 8-bit files, with 16 bits per mosaic
        // value and 48 per colour pixel.
        const bool transposes = OrientationTransposes(orientation);
        const uint32_t sw = static_cast<uint32_t>(transposes ? h : w);
        const uint32_t sh = static_cast<uint32_t>(transposes ? w : h);
        OrientImage(InverseOrientation(orientation), static_cast<uint32_t>(w),
                    static_cast<uint32_t>(h), mosaic.data(), sensor.data(), 16);
        BayerToRGB16to48bit(cameraType, sharpness, edgeLevel, sw, sh, sensor.data(), colour.data(),
                            bits, noShift, redTable, greenTable, blueTable);
        OrientImage(orientation, sw, sh, colour.data(), turned.data(), 48);
        PadRows(turned.data(), 3 * w, h, buffer16_.data(), step);
    }
    // The depth is given as 24 although each stored pixel takes 48 bits; is16Bit_ records the
    // wider samples.
    DescribeRawPicture(bmpInfo_, width, height, 24);
    is16Bit_ = 1;
    currentGeometricMode_ = 0;
    return 1;
}
