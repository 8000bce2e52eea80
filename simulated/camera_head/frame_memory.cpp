#include "simulated/camera_head/frame_memory.h"

#include <algorithm>

namespace kdx::sim {

std::vector<uint16_t> FramePixels(uint32_t width, uint32_t height, uint32_t seed, uint32_t rowStep) {
    if (rowStep == 0) rowStep = 1;
    const uint32_t rows = height / rowStep;
    std::vector<uint16_t> pixels(size_t{width} * rows);
    for (uint32_t i = 0; i < rows; ++i)
        for (uint32_t x = 0; x < width; ++x) pixels[size_t{i} * width + x] = FramePatternPixel(x, i * rowStep, seed);
    return pixels;
}

uint32_t ReverseBits32(uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i, v >>= 1) r = r << 1 | (v & 1);
    return r;
}

std::vector<uint8_t> FrameRecord(uint32_t seed) {
    std::vector<uint8_t> record(kFrameRecordBytes, 0);
    auto put = [&record](uint32_t word, uint32_t v) {
        for (int b = 0; b < 4; ++b) record[word * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    for (uint32_t k = 0; k < 10; ++k) {
        const uint32_t inputs = ((seed + k) & 0x3F) | (seed & 0x3FF) << 6;
        put(10 * k, ReverseBits32(inputs));
        put(10 * k + 1, seed);
        put(10 * k + 5, (seed + k) & 0x1F);
    }
    return record;
}

std::vector<uint8_t> NetworkFrameRecord(uint32_t seed) {
    const std::vector<uint8_t> full = FrameRecord(seed);
    std::vector<uint8_t> record(kNetworkFrameRecordBytes, 0);
    for (uint32_t k = 0; k < 10; ++k) {
        std::copy_n(full.begin() + 40 * k, 4, record.begin() + 8 * k);
        std::copy_n(full.begin() + 40 * k + 20, 4, record.begin() + 8 * k + 4);
    }
    return record;
}

}  // namespace kdx::sim
