// Helpers of the image-file tests: a scratch folder, whole-file access,
// pictures built pixel by pixel in an image object, and reader buffers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "camera_control/image/image_data.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class ScratchFolder {
public:
    std::string operator/(const std::string& name) const { return (folder_ / name).string(); }
    const fs::path& Path() const { return folder_.Path(); }

private:
    kdx::test::TempFolder folder_{"imagefiles"};
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The image object as the container's classes see it: they may set the
// 16-bit flag.
class FileTestImage : public CImageData {
public:
    void Set16BitFlag(int on) { is16Bit_ = on; }
    using CImageData::BayerToRGB16to48bit;
    using CImageData::BayerToRGB8to24bit;
};

// A pixel value by position and channel (blue 0, green 1, red 2).
using PixelFn = std::function<uint8_t(int x, int y, int c)>;

// Makes the object hold a top-down picture of the given size and bit count
// (8 or 24) with the given pixels.
inline void SetPicture(CImageData& image, int width, int height, int bitCount, const PixelFn& px) {
    if (!image.IsInit()) {
        ASSERT_EQ(image.Init(64), 1);
    }
    BitmapInfo256 info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    for (int i = 0; i < 256; ++i) info.bmiColors[i].rgbBlue = static_cast<BYTE>(i);
    ASSERT_EQ(image.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)), 1);
    const int channels = bitCount / 8;
    const uint64_t stride = CImageData::RowBytes(static_cast<uint64_t>(width), bitCount);
    BYTE* buffer = image.ReAllocateBuffer(static_cast<int>(stride * height), 0);
    ASSERT_NE(buffer, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                buffer[y * stride + x * channels + c] = px(x, y, c);
}

// Pixel of the object's top-down 8-bit picture.
inline uint8_t PixelAt(CImageData& image, int x, int y, int c) {
    const BITMAPINFOHEADER& h = image.GetBmpInfo()->bmiHeader;
    const uint64_t stride = CImageData::RowBytes(static_cast<uint64_t>(h.biWidth), h.biBitCount);
    return image.GetImageBuff()[y * stride + x * (h.biBitCount / 8) + c];
}

// Sample of the object's top-down 16-bit picture.
inline uint16_t Sample16At(CImageData& image, int x, int y, int c) {
    const BITMAPINFOHEADER& h = image.GetBmpInfo()->bmiHeader;
    const uint64_t step =
        CImageData::RowSamples16(static_cast<uint64_t>(h.biWidth), h.biBitCount);
    return image.Get16BitImageBuff()[y * step + x * (h.biBitCount / 8) + c];
}

// Checks that the object holds exactly the picture `px` describes.
inline void ExpectPicture(CImageData& image, int width, int height, int bitCount, const PixelFn& px,
                          int tolerance = 0) {
    int w = 0, h = 0;
    image.GetImageSize(w, h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    ASSERT_EQ(image.GetBmpInfo()->bmiHeader.biBitCount, bitCount);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bitCount / 8; ++c) {
                const int got = PixelAt(image, x, y, c), want = px(x, y, c);
                if (std::abs(got - want) > tolerance && ++mismatches < 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") channel " << c << ": " << got
                                  << " != " << want;
            }
    EXPECT_EQ(mismatches, 0);
}

// A random picture of w x h, grey (8) or colour (24), padding included.
inline void RandomPicture(CImageData& image, int w, int h, int bitCount, std::mt19937& rng) {
    const size_t bytes = CImageData::RowBytes(w, bitCount) * h;
    ASSERT_EQ(image.Init(static_cast<int>(bytes)), 1);
    BitmapInfo256 info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
    info.bmiHeader.biXPelsPerMeter = 3000;
    info.bmiHeader.biYPelsPerMeter = 4000;
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    ASSERT_EQ(image.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)), 1);
    BYTE* pixels = image.GetImageBuff();
    for (size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<BYTE>(rng());
}

// A picture that tells rows, columns and channels apart.
inline uint8_t Pattern(int x, int y, int c) { return static_cast<uint8_t>(x * 7 + y * 31 + c * 80 + 3); }

// A reader buffer that does not grow: its callback refuses, and a guard
// after the reader's bytes shows any write past them.
struct RefusingBuffer {
    explicit RefusingBuffer(int bytes) : data(static_cast<size_t>(bytes) + 64, 0xA5) {
        request.callback = [](void*, int, void**, int) { return 0; };
        request.imageBufferSize = bytes;
        request.image16BufferSize = bytes;
        request.context = nullptr;
    }
    bool Untouched() const {
        for (uint8_t b : data)
            if (b != 0xA5) return false;
        return true;
    }
    std::vector<uint8_t> data;
    ImageBufferRequest request{};
};
