// Helpers of the TIFF and QTIF tests: a scratch folder, the peer checks
// (tiffinfo and libtiff reading our files) and small picture builders.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"
#include "platform/win_types.h"
#include "tests/support/temp_folder.h"

namespace tifftest {

class ScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = folder_.Path();
        ASSERT_FALSE(dir_.empty());
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Files in the folder (to see that failed writes leave nothing).
    size_t FileCount() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++n;
        return n;
    }

    kdx::test::TempFolder folder_{"tiff"};
    std::filesystem::path dir_;
};

// tiffinfo reads the file (with its strips) and reports no error.
inline ::testing::AssertionResult TiffInfoAccepts(const std::string& path) {
    const std::string command = "tiffinfo -D '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "cannot run tiffinfo";
    std::string output;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0 || output.find("rror") != std::string::npos)
        return ::testing::AssertionFailure() << "tiffinfo status " << status << ":\n" << output;
    return ::testing::AssertionSuccess();
}

// What libtiff itself reads from a file.
struct LibtiffPicture {
    bool ok = false;
    uint32_t width = 0, height = 0;
    uint16_t bitsPerSample = 0, samplesPerPixel = 0, photometric = 0, compression = 0;
    std::vector<std::vector<uint8_t>> rows;  // scanlines, top row first
    std::vector<uint16_t> mapR, mapG, mapB;  // colour map, when present
    std::vector<uint8_t> videoBorder;        // bytes of tag 34071
    bool hasVideoBorder = false;
};

LibtiffPicture ReadWithLibtiff(const std::string& path);

// Writes a TIFF straight through libtiff, for reader tests: one strip a
// row of the given top-down scanlines.
struct RawTiffLayout {
    RawTiffLayout(uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photo,
                uint16_t planarConfig = PLANARCONFIG_CONTIG)
        : width(w), height(h), bitsPerSample(bps), samplesPerPixel(spp), photometric(photo),
          planar(planarConfig) {}
    uint32_t width, height;
    uint16_t bitsPerSample, samplesPerPixel, photometric;
    uint16_t planar;
    std::vector<uint16_t> mapR, mapG, mapB;  // written when not empty
};
bool WriteRawTiff(const std::string& path, const RawTiffLayout& layout,
                  const std::vector<std::vector<uint8_t>>& rows);

// A pattern byte that differs by position and plane.
inline uint8_t Pattern(uint32_t x, uint32_t y, uint32_t k = 0) {
    return static_cast<uint8_t>(x * 7 + y * 13 + k * 101 + 3);
}

// A description block for a bottom-up picture, grey palette.
inline BitmapInfo256 Describe(int width, int height, int bitCount) {
    BitmapInfo256 info{};
    BITMAPINFOHEADER& h = info.bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biSizeImage = static_cast<DWORD>(DibStride(width, bitCount) * height);
    h.biClrUsed = bitCount <= 8 ? (1u << bitCount) : 0;
    for (int i = 0; i < 256; ++i)
        info.bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i),
                                    static_cast<BYTE>(i), 0};
    return info;
}

inline const BITMAPINFO* AsInfo(const BitmapInfo256& info) {
    return reinterpret_cast<const BITMAPINFO*>(&info);
}
inline BITMAPINFO* AsInfo(BitmapInfo256& info) { return reinterpret_cast<BITMAPINFO*>(&info); }

// A caller's buffer with the size the request reports, grown through the
// request's callback as the image object grows its buffers.
struct BufferOwner {
    std::vector<uint8_t> bytes8;
    std::vector<uint16_t> samples16;
    int calls = 0;
    int lastBytes = 0;
    int lastBits = 0;

    static int Grow(void* context, int bytes, void** buffer, int bits) {
        auto* self = static_cast<BufferOwner*>(context);
        ++self->calls;
        self->lastBytes = bytes;
        self->lastBits = bits;
        if (bits == 8) {
            self->bytes8.assign(static_cast<size_t>(bytes), 0xEE);
            *buffer = self->bytes8.data();
        } else {
            self->samples16.assign((static_cast<size_t>(bytes) + 1) / 2, 0xEEEE);
            *buffer = self->samples16.data();
        }
        return 1;
    }
    ImageBufferRequest Request() {
        return ImageBufferRequest{&Grow, static_cast<int>(bytes8.size()), this,
                                  static_cast<int>(samples16.size() * 2)};
    }
};

}  // namespace tifftest
