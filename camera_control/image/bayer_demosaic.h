// Bayer demosaic: turns a raw mosaic (one sample a pixel behind a 2 x 2
// colour filter) into colour pixels. Every pixel's two missing colours are
// interpolated from its neighbours, the colours are optionally sharpened,
// passed through per-channel tables, optionally edge-enhanced and, for the
// R G / G B filter, corrected by a colour matrix.
//
// Mosaic: width x height samples, packed rows, top row first. Output:
// width x height pixels of blue, green, red, packed rows (3 x width samples
// a row). The image object's BayerToRGB8to24bit / BayerToRGB16to48bit run
// these with its colour matrix and work planes.
#pragma once

#include <cstdint>
#include <vector>

// Camera type codes and the filter pattern they select.
enum class BayerPattern {
    None,  // no interpolation
    RGGB,  // R G / G B: codes 20, 34, 42 (the colour matrix applies)
    GRBG,  // G R / B G: codes 18, 22
};
BayerPattern BayerPatternOf(int cameraType);

// The luminance and edge planes of the edge enhancement, one value a
// pixel; grown on first use and kept between calls.
struct BayerWorkPlanes {
    std::vector<int32_t> luma;
    std::vector<int32_t> edge;
};

// sharpness 3 ... 10 sharpens; edgeLevel > 0 enhances edges; matrix is the
// nine ints m0 ... m8 (m0 = -1 or null: none). Null tables act as identity.
void DemosaicBayer8(int cameraType, int sharpness, int edgeLevel, uint32_t width, uint32_t height,
                    const uint8_t* mosaic, uint8_t* output, const uint8_t* redTable,
                    const uint8_t* greenTable, const uint8_t* blueTable, const int* matrix,
                    BayerWorkPlanes& planes);

// The 16-bit form: the samples carry `bits` significant bits in the top of
// the word unless noShift is set (then they are used as they are); values
// are limited to 10 bits in the sharpening, edge and matrix steps; tables
// have 2^bits entries. A bit depth outside 1 ... 16 does nothing.
void DemosaicBayer16(int cameraType, int sharpness, int edgeLevel, uint32_t width, uint32_t height,
                     const uint16_t* mosaic, uint16_t* output, int bits, int noShift,
                     const uint16_t* redTable, const uint16_t* greenTable,
                     const uint16_t* blueTable, const int* matrix, BayerWorkPlanes& planes);

// How the demosaic runs: the general path (every switch tested per pixel,
// the reference) or the fast path (the switches resolved once per frame),
// portable, with SSSE3 rows, with AVX2 rows (and SSSE3 for the rest of a
// row), or with the widest SIMD rows the processor offers; the two
// functions above take the last. A SIMD route the processor lacks runs the
// next narrower one. The fast routes split the inner rows into `bands`
// row bands run on the shared worker pool (1: all on the calling thread);
// the two functions above do so for frames large enough to gain from it.
// All give the same output.
enum class DemosaicRoute { General, Fast, FastSsse3, FastAvx2, FastSimd };
void DemosaicBayer8Along(DemosaicRoute route, int cameraType, int sharpness, int edgeLevel, uint32_t width,
                         uint32_t height, const uint8_t* mosaic, uint8_t* output, const uint8_t* redTable,
                         const uint8_t* greenTable, const uint8_t* blueTable, const int* matrix,
                         BayerWorkPlanes& planes, unsigned bands = 1);
void DemosaicBayer16Along(DemosaicRoute route, int cameraType, int sharpness, int edgeLevel, uint32_t width,
                          uint32_t height, const uint16_t* mosaic, uint16_t* output, int bits, int noShift,
                          const uint16_t* redTable, const uint16_t* greenTable, const uint16_t* blueTable,
                          const int* matrix, BayerWorkPlanes& planes, unsigned bands = 1);
