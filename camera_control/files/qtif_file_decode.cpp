// Decode of QTIF raw sensor data and its orientation workers.
#include "camera_control/files/qtif_file_decode.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "camera_control/image/bayer_demosaic.h"
#include "camera_control/files/camera_tiff_header.h"
#include "image_core/orientation.h"

namespace {

// The demosaic of one variant into packed blue-green-red pixels.
void DemosaicVariant(int sensorCode, int sharpness, int edgeLevel, uint32_t w, uint32_t h,
                     const uint8_t* raw, uint8_t* out, const uint8_t* lutR, const uint8_t* lutG,
                     const uint8_t* lutB) {
    // The planes stay empty unless edge enhancement runs; both demosaic calls receive them either
    // way.
    BayerWorkPlanes planes;
    if (sensorCode == 21 || sensorCode == 25 || sensorCode == 32) {
        // R G / G B filter with the decode colour matrix; codes 25 and 32
        // also enhance edges, on work planes sized from the picture (the
        // enhancement is skipped when they cannot be had).
        int matrix[9];
        GetDecodeColorMatrix(matrix);
        int edge = 0;
        // Code 21 shares the filter and matrix of 25 and 32 but is kept out here, so its edge
        // value stays 0 whatever the level.
        if (sensorCode != 21 && edgeLevel > 0) {
            try {
                // The product is formed in size_t, so a large picture does not wrap at 32 bits
                // before the planes are sized.
                planes.luma.resize(size_t{w} * h);
                planes.edge.resize(size_t{w} * h);
                // Set only once both planes exist: if the second resize throws, edge is still 0
                // and the demosaic runs without enhancement.
                edge = edgeLevel;
            } catch (const std::bad_alloc&) {
                // Gives back the first plane when only the second could not be allocated.
                planes = BayerWorkPlanes{};
            }
        }
        DemosaicBayer8(20, sharpness, edge, w, h, raw, out, lutR, lutG, lutB, matrix, planes);
    } else {
        // G R / B G filter, no colour matrix.
        DemosaicBayer8(18, sharpness, 0, w, h, raw, out, lutR, lutG, lutB, nullptr, planes);
    }
}

}  // namespace

// The bit count is pasted into the function name and also passed on as the pixel size, so one
// expansion yields five functions that differ only in their transform, such as
// QtifOrient8_Rotate90.
#define KDX_QTIF_ORIENT_DEFINE(bits)                                                           \
    void QtifOrient##bits##_Rotate90(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d) {  \
        OrientPackedPicture(OrientTransform::Rotate90, w, h, bits, s, d);                     \
    }                                                                                         \
    void QtifOrient##bits##_Rotate270(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d) { \
        OrientPackedPicture(OrientTransform::Rotate270, w, h, bits, s, d);                    \
    }                                                                                         \
    void QtifOrient##bits##_MirrorV(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d) {   \
        OrientPackedPicture(OrientTransform::MirrorV, w, h, bits, s, d);                      \
    }                                                                                         \
    void QtifOrient##bits##_R90andMH(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d) {  \
        OrientPackedPicture(OrientTransform::R90andMH, w, h, bits, s, d);                     \
    }                                                                                         \
    void QtifOrient##bits##_R90andMV(uint32_t w, uint32_t h, const uint8_t* s, uint8_t* d) {  \
        OrientPackedPicture(OrientTransform::R90andMV, w, h, bits, s, d);                     \
    }
KDX_QTIF_ORIENT_DEFINE(8)
KDX_QTIF_ORIENT_DEFINE(24)
#undef KDX_QTIF_ORIENT_DEFINE

bool OrientQtifImage(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination,
                     int bits, int code) {
    if (bits != 8 && bits != 24) return false;
    return OrientPackedPicture(OrientationTransformOf(code), width, height, bits, source, destination);
}

// Works row by row on the picture bytes alone; the padding at the end of each destination row is
// not written. For a 24-bit picture 5 pixels wide with a stride of 16, 15 bytes are mapped and the
// last one keeps its value.
void ApplyLutToRaw(const uint8_t* source, uint8_t* destination, const BITMAPINFOHEADER& header,
                   uint64_t stride, const uint8_t* lutR, const uint8_t* lutG, const uint8_t* lutB) {
    // A negative height, which marks a top-down DIB, also ends here with nothing written.
    if (header.biWidth <= 0 || header.biHeight <= 0) return;
    const uint64_t w = static_cast<uint64_t>(header.biWidth);
    const uint64_t h = static_cast<uint64_t>(header.biHeight);
    const bool colour = header.biBitCount == 24;
    const uint64_t used = colour ? 3 * w : w;
    for (uint64_t y = 0; y < h; ++y) {
        const uint8_t* s = source + y * stride;
        uint8_t* d = destination + y * stride;
        // lutR alone decides between copying and mapping: without it the rows are copied even if
        // lutG or lutB is given.
        if (!lutR) {
            std::memcpy(d, s, static_cast<size_t>(used));
        } else if (!colour) {
            for (uint64_t x = 0; x < w; ++x) d[x] = lutR[s[x]];
        } else {
            // A missing blue or green table falls back to the red one, so a single table can serve
            // all three channels.
            const uint8_t* tb = lutB ? lutB : lutR;
            const uint8_t* tg = lutG ? lutG : lutR;
            for (uint64_t x = 0; x < w; ++x) {
                d[3 * x] = tb[s[3 * x]];
                d[3 * x + 1] = tg[s[3 * x + 1]];
                d[3 * x + 2] = lutR[s[3 * x + 2]];
            }
        }
    }
}

// The colour filter pattern depends on where a pixel sat on the sensor, so a turned mosaic cannot
// be demosaiced as stored. The method undoes the turn on the 8-bit data, demosaics, and applies
// the turn again to the 24-bit result.
bool DecodeQtifRaw(const uint8_t* raw, uint8_t* destination, BITMAPINFOHEADER& header,
                   int sensorCode, int sharpness, int edgeLevel, int geometricCode,
                   const uint8_t* lutR, const uint8_t* lutG, const uint8_t* lutB) {
    if (!raw || !destination || header.biWidth <= 0 || header.biHeight <= 0) return false;
    const uint32_t w = static_cast<uint32_t>(header.biWidth);
    const uint32_t h = static_cast<uint32_t>(header.biHeight);
    // These two codes mean no turn, so the demosaic writes straight to the destination without
    // scratch pictures.
    if (geometricCode == 0 || geometricCode == 26) {
        DemosaicVariant(sensorCode, sharpness, edgeLevel, w, h, raw, destination, lutR, lutG,
                        lutB);
        return true;
    }
    // Looked up before the header or destination is touched, so an unknown code leaves both as
    // they were.
    const int inverse = OrientationInverseCode(geometricCode);
    if (inverse < 0) return false;

    // Back to the sensor's orientation, demosaic there, and turn the colour
    // picture forward again.
    std::vector<uint8_t> mosaic, colour;
    try {
        // A turn keeps the number of pixels, so these sizes fit the picture in either orientation.
        mosaic.resize(size_t{w} * h);
        colour.resize(size_t{w} * h * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    OrientQtifImage(w, h, raw, mosaic.data(), 8, inverse);
    const bool transposes = OrientationTransposes(geometricCode);
    uint32_t sw = w, sh = h;
    // A stored 640 x 480 picture with a transposing code was 480 x 640 on the sensor: the demosaic
    // runs with sw 480 and sh 640, and the final turn yields 640 x 480 again.
    if (transposes) {
        std::swap(sw, sh);
        std::swap(header.biWidth, header.biHeight);
    }
    DemosaicVariant(sensorCode, sharpness, edgeLevel, sw, sh, mosaic.data(), colour.data(), lutR,
                    lutG, lutB);
    OrientQtifImage(sw, sh, colour.data(), destination, 24, geometricCode);
    // Undoes the swap above, so the caller's header again describes the stored picture.
    if (transposes) std::swap(header.biWidth, header.biHeight);
    return true;
}
