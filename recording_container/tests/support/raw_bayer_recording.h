// A raw Bayer recording on disk for the re-save tests: 10-bit RAWW mosaics
// title000001.raww ... of a colour camera, whose samples differ by frame
// and pixel, the 10-bit palette title.pal they are decoded with (three
// tables of 1024 entries) and the header title.cih naming it.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera_control/files/cih.h"
#include "camera_control/files/side_files.h"

namespace zvctest {

struct RawBayerRecording {
    std::array<std::vector<uint16_t>, 3> tables;  // the palette's entries
    std::vector<BYTE> palette10;                  // the palette file's bytes
    bool written = false;
};

inline RawBayerRecording WriteRawBayerRecording(const std::filesystem::path& folder, int width, int height,
                                                int frames) {
    RawBayerRecording r;
    for (int n = 1; n <= frames; ++n) {
        std::string words;
        for (int i = 0; i < width * height; ++i) {
            const int v = (n * 100 + i * 7) & 0x3FF;
            words += static_cast<char>(v & 0xFF);
            words += static_cast<char>(v >> 8);
        }
        char name[32];
        std::snprintf(name, sizeof name, "title%06d.raww", n);
        std::ofstream(folder / name, std::ios::binary) << words;
    }
    for (size_t c = 0; c < 3; ++c)
        for (uint16_t i = 0; i < 1024; ++i) {
            r.tables[c].push_back(static_cast<uint16_t>((c * 100 + i) & 0x3FF));
            r.palette10.push_back(static_cast<BYTE>(r.tables[c].back() & 0xFF));
            r.palette10.push_back(static_cast<BYTE>(r.tables[c].back() >> 8));
        }
    if (CihPaletteFileSave((folder / "title.pal").c_str(), r.palette10.data(), static_cast<int>(r.palette10.size())) !=
        1)
        return r;
    CAMERAINFOHEADER h;
    CihClear(&h);
    h.fileFormat = CIH_FORMAT_RAWW;
    h.colorBit = 16;
    h.totalFrame = frames;
    h.imageWidth = width;
    h.imageHeight = height;
    h.recordRate = 500;
    h.effectiveBitDepth = 10;
    h.effectiveBitSide = 1;
    h.isRawBayer = true;
    h.isColor = true;
    std::snprintf(h.cameraType, sizeof h.cameraType, "QUILLOX-RUR 120KC");
    h.paletteMode = CIH_PALETTE_10BIT;
    std::snprintf(h.paletteFileName, sizeof h.paletteFileName, "title.pal");
    r.written = CihFileSave((folder / "title.cih").c_str(), &h) == 1;
    return r;
}

}  // namespace zvctest
