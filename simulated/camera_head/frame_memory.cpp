/*
 * Derives the pixels, clock time and data records of a simulated frame from its seed alone, so the
 * same seed gives the same bytes whenever it is asked for. The seed becomes a time of day, the
 * time becomes ten 5-bit groups, and each group goes into one of a record's ten blocks. The short
 * network record is cut from the full one, so the two agree.
 */
#include "simulated/camera_head/frame_memory.h"

#include <algorithm>

namespace kdx::sim {

std::vector<uint16_t> FramePixels(uint32_t width, uint32_t height, uint32_t seed, uint32_t rowStep) {
    if (rowStep == 0) rowStep = 1;
    // Rounds down: height 10 with step 4 gives two rows, 0 and 4. PackFramePattern10 counts its
    // rows the same way, and its packed bytes must match these pixels.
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

IrigTime FrameIrigTime(uint32_t seed) {
    // Starts at 10:20:30 on day 123 and adds one millisecond per seed: seed 1500 gives 10:20:31
    // and 500000 microseconds. The 64-bit arithmetic keeps large seeds from wrapping.
    uint64_t us = ((uint64_t{10} * 60 + 20) * 60 + 30) * 1000000 + uint64_t{seed} * 1000;
    IrigTime t;
    t.microseconds = static_cast<uint32_t>(us % 1000000);
    uint64_t s = us / 1000000;
    t.second = static_cast<uint32_t>(s % 60);
    t.minute = static_cast<uint32_t>(s / 60 % 60);
    t.hour = static_cast<uint32_t>(s / 3600 % 24);
    t.dayOfYear = 123 + static_cast<uint32_t>(s / 86400);
    return t;
}

std::vector<uint32_t> IrigGroups(const IrigTime& time) {
    // One second earlier, borrowing through minute and hour.
    uint32_t second = time.second, minute = time.minute, hour = time.hour, day = time.dayOfYear;
    if (second > 0) {
        --second;
    } else {
        second = 59;
        if (minute > 0) {
            --minute;
        } else {
            minute = 59;
            hour = hour > 0 ? hour - 1 : (--day, 23u);
        }
    }
    const uint32_t dayHundreds = day / 100 % 4, dayTens = day / 10 % 10, dayUnits = day % 10;
    const uint32_t hourTens = hour / 10, hourUnits = hour % 10;
    const uint32_t minuteTens = minute / 10, minuteUnits = minute % 10;
    const uint32_t secondTens = second / 10, secondUnits = second % 10;
    const uint32_t ms = time.microseconds / 1000 % 1024, sub = time.microseconds % 1000;
    std::vector<uint32_t> g(10, 0);
    // Digits straddle the groups: day 123 gives 9 here (1 << 3 | 2 >> 1) and 3 in the next group.
    g[0] = dayHundreds << 3 | dayTens >> 1;
    g[1] = (dayTens & 1) << 4 | dayUnits;
    g[2] = hourTens << 3 | hourUnits >> 1;
    g[3] = (hourUnits & 1) << 4 | minuteTens << 1 | minuteUnits >> 3;
    g[4] = (minuteUnits & 7) << 2 | secondTens >> 1;
    g[5] = (secondTens & 1) << 4 | secondUnits;
    g[6] = ms >> 5;
    g[7] = ms & 31;
    g[8] = sub >> 5;
    g[9] = sub & 31;
    for (uint32_t& v : g) v &= 31;
    return g;
}

std::vector<uint8_t> FrameRecord(uint32_t seed) {
    std::vector<uint8_t> record(kFrameRecordBytes, 0);
    auto put = [&record](uint32_t word, uint32_t v) {
        for (int b = 0; b < 4; ++b) record[word * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    const std::vector<uint32_t> irig = IrigGroups(FrameIrigTime(seed));
    for (uint32_t k = 0; k < 10; ++k) {
        // For seed 1 and block 0 this is 65, which reversed is 0x82000000.
        const uint32_t inputs = ((seed + k) & 0x3F) | (seed & 0x3FF) << 6;
        put(10 * k, ReverseBits32(inputs));
        put(10 * k + 1, seed);
        put(10 * k + 5, irig[k]);
    }
    return record;
}

std::vector<uint8_t> NetworkFrameRecord(uint32_t seed) {
    const std::vector<uint8_t> full = FrameRecord(seed);
    std::vector<uint8_t> record(kNetworkFrameRecordBytes, 0);
    for (uint32_t k = 0; k < 10; ++k) {
        std::copy_n(full.begin() + 40 * k, 4, record.begin() + 8 * k);
        // Byte 20 of a 40-byte block is its word 5, the time group; the seed in word 1 is not
        // carried over.
        std::copy_n(full.begin() + 40 * k + 20, 4, record.begin() + 8 * k + 4);
    }
    return record;
}

}  // namespace kdx::sim
