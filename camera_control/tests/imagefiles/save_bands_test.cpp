// The sequence-save writers against files built byte by byte in the test:
// RAW and BMP from the image object (top-down rows, with and without
// look-up tables, which send a BMP through the bottom-up display copy) and
// BMP from a caller's bottom-up rows, on pictures whose rows are padded or
// not and whose sizes run past the writers' bands (the last band part
// full) and past the rows one gathered system call takes. QTIF written from
// the caller's rows is compared with the file written from a copy of them;
// 16-bit RAW from 16-bit rows against its reference.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "camera_control/files/bmp_file.h"
#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/qtif_file.h"
#include "camera_control/tests/imagefiles/imagefiles_test_support.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The bitmap file of a picture given top row first: headers, palette (grey
// pictures), then the rows bottom row first, each sample through `map`
// (sample index in the pixel: blue 0, green 1, red 2) and the padding as it
// is.
template <class Map>
std::vector<uint8_t> ReferenceBmp(const BITMAPINFO* bmi, const uint8_t* topRow, Map map) {
    const BITMAPINFOHEADER& in = bmi->bmiHeader;
    const int c = in.biBitCount / 8;
    const size_t w = static_cast<size_t>(in.biWidth), h = static_cast<size_t>(in.biHeight);
    const size_t stride = CImageData::RowBytes(w, in.biBitCount);
    const uint32_t palette = c == 1 ? 1024 : 0;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<uint32_t>(54 + palette + stride * h));
    Put32(out, 0);
    Put32(out, 54 + palette);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(in.biWidth));
    Put32(out, static_cast<uint32_t>(in.biHeight));
    Put16(out, 1);
    Put16(out, in.biBitCount);
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(stride * h));
    Put32(out, static_cast<uint32_t>(in.biXPelsPerMeter));
    Put32(out, static_cast<uint32_t>(in.biYPelsPerMeter));
    Put32(out, in.biClrUsed);
    Put32(out, in.biClrImportant);
    for (uint32_t i = 0; i < palette / 4; ++i) {
        const RGBQUAD& q = bmi->bmiColors[i];
        out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, q.rgbReserved});
    }
    for (size_t y = h; y-- > 0;) {
        const uint8_t* row = topRow + y * stride;
        for (size_t i = 0; i < stride; ++i) out.push_back(i < w * c ? map(static_cast<int>(i % c), row[i]) : row[i]);
    }
    return out;
}

// The RAW file of a picture: rows top row first without padding, colour
// pixels red first, each value through `map` (0 red or grey, 1 green, 2
// blue).
template <class Map>
std::vector<uint8_t> ReferenceRaw(const BITMAPINFOHEADER& in, const uint8_t* topRow, Map map) {
    const int c = in.biBitCount / 8;
    const size_t w = static_cast<size_t>(in.biWidth), h = static_cast<size_t>(in.biHeight);
    const size_t stride = CImageData::RowBytes(w, in.biBitCount);
    std::vector<uint8_t> out;
    out.reserve(w * h * c);
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const uint8_t* p = topRow + y * stride + x * c;
            if (c == 1) {
                out.push_back(map(0, p[0]));
            } else {
                out.push_back(map(0, p[2]));
                out.push_back(map(1, p[1]));
                out.push_back(map(2, p[0]));
            }
        }
    return out;
}

// Pictures of one row; rows padded and not; 1024 rows (one gathered system
// call with the header) and one more; and pictures past the RAW band of
// 4 MB (grey through tables, colour), the last band part full.
struct Case {
    int bitCount, w, h;
};
const Case kCases[] = {
    {8, 1, 1},     {24, 1, 1},    {8, 5, 3},     {24, 7, 2},     {8, 1024, 1024}, {8, 1023, 1025},
    {24, 1024, 1024}, {24, 1021, 1025}, {8, 2049, 2100}, {24, 1283, 1100}, {8, 4096, 1100},
};

TEST(SaveBands, RawAndBmpFilesMatchTheReferenceInEveryRowOrder) {
    ScratchFolder dir;
    std::mt19937 rng(31);
    for (const Case& k : kCases) {
        CImageData image;
        RandomPicture(image, k.w, k.h, k.bitCount, rng);
        std::vector<int> tables(3 * 256);
        for (auto& e : tables) e = static_cast<int>(rng() % 300) - 20;
        ASSERT_EQ(image.SetLut(tables.data(), 4), 1);
        const int c = k.bitCount / 8;
        // Table of a value: red (or grey) 0, green 1, blue 2.
        auto table = [&](int t, uint8_t v) { return static_cast<uint8_t>(std::clamp(tables[t * 256 + v], 0, 255)); };
        auto same = [](int, uint8_t v) { return v; };
        auto rawMap = [&](int t, uint8_t v) { return table(t, v); };
        auto bmpMap = [&](int sample, uint8_t v) { return table(c == 1 ? 0 : 2 - sample, v); };
        const BYTE* pixels = image.GetImageBuff();
        const BITMAPINFO* bmi = image.GetBmpInfo();
        const std::string what = std::to_string(k.bitCount) + " bits " + std::to_string(k.w) + " x " + std::to_string(k.h);

        for (int lut : {0, 1}) {
            image.SetUseLut(lut);
            ASSERT_EQ(image.SaveFile((dir / "frame.raw").c_str(), 0, 0, 0), 1) << what;
            ASSERT_EQ(image.SaveFile((dir / "frame.bmp").c_str(), 0, 0, 0), 1) << what;
            const auto raw = ReadBytes(dir / "frame.raw");
            const auto bmp = ReadBytes(dir / "frame.bmp");
            if (lut) {
                EXPECT_TRUE(raw == ReferenceRaw(bmi->bmiHeader, pixels, rawMap)) << what << " RAW with tables";
                EXPECT_TRUE(bmp == ReferenceBmp(bmi, pixels, bmpMap)) << what << " BMP with tables";
            } else {
                EXPECT_TRUE(raw == ReferenceRaw(bmi->bmiHeader, pixels, same)) << what << " RAW";
                EXPECT_TRUE(bmp == ReferenceBmp(bmi, pixels, same)) << what << " BMP";
            }
        }

        // The same picture handed over bottom row first.
        const size_t stride = CImageData::RowBytes(k.w, k.bitCount);
        std::vector<uint8_t> bottomUp(stride * k.h);
        for (int y = 0; y < k.h; ++y)
            std::memcpy(bottomUp.data() + (k.h - 1 - y) * stride, pixels + y * stride, stride);
        ASSERT_EQ(WriteDibToBmp((dir / "dib.bmp").c_str(), bottomUp.data(), bmi), 1) << what;
        EXPECT_TRUE(ReadBytes(dir / "dib.bmp") == ReferenceBmp(bmi, pixels, same)) << what << " BMP from a DIB";
    }
}

// A write that fails part way through a large frame (the process's file
// size limit here) fails the save, whichever thread met the failure, and
// leaves neither the file nor a temporary one behind.
TEST(SaveBands, AWriteFailingPartWayFailsTheSaveAndLeavesNoFile) {
    ScratchFolder dir;
    std::mt19937 rng(7);
    struct rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    for (const int bitCount : {8, 24}) {
        CImageData image;
        RandomPicture(image, 1024, 1024, bitCount, rng);
        std::vector<int> tables(3 * 256, 9);
        ASSERT_EQ(image.SetLut(tables.data(), 4), 1);
        for (const int lut : {0, 1}) {
            image.SetUseLut(lut);
            struct rlimit small = old;
            small.rlim_cur = 300 * 1024;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const int raw = image.SaveFile((dir / "frame.raw").c_str(), 0, 0, 0);
            const int bmp = image.SaveFile((dir / "frame.bmp").c_str(), 0, 0, 0);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
            const std::string what = std::to_string(bitCount) + " bits, tables " + std::to_string(lut);
            EXPECT_EQ(raw, 0) << what;
            EXPECT_EQ(bmp, 0) << what;
            EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << what;
        }
    }
    std::signal(SIGXFSZ, oldSignal);
}

// 16-bit RAW from bottom-up 16-bit rows (padded as the 8-bit rows are):
// top row first, little-endian, colour red first, shifted down or not, on
// pictures past the band (the last band part full).
TEST(SaveBands, RawwFilesMatchTheReference) {
    ScratchFolder dir;
    std::mt19937 rng(33);
    const Case cases[] = {{8, 1, 1}, {24, 3, 2}, {8, 2049, 1100}, {24, 1283, 600}};
    for (const Case& k : cases) {
        CImageData image;
        RandomPicture(image, k.w, k.h, k.bitCount, rng);
        const int c = k.bitCount / 8;
        const size_t step = CImageData::RowSamples16(k.w, k.bitCount);
        std::vector<uint16_t> source(step * k.h);
        for (auto& v : source) v = static_cast<uint16_t>(rng());
        for (int shiftDown : {0, 1}) {
            const int shift = shiftDown ? 16 - 12 : 0;
            ASSERT_EQ(image.SaveRawwFile((dir / "frame.raww").c_str(), 12, shiftDown, source.data()), 1);
            std::vector<uint8_t> want;
            for (int y = 0; y < k.h; ++y)
                for (int x = 0; x < k.w; ++x)
                    for (int s = c - 1; s >= 0; --s) {
                        const uint16_t v = source[(k.h - 1 - y) * step + size_t(x) * c + s] >> shift;
                        want.push_back(static_cast<uint8_t>(v));
                        want.push_back(static_cast<uint8_t>(v >> 8));
                    }
            EXPECT_TRUE(ReadBytes(dir / "frame.raww") == want)
                << k.bitCount << " bits " << k.w << " x " << k.h << " shift " << shift;
        }
    }
}

// QTIF from the caller's rows in place against the file from a copy of the
// picture, for palette and colour pictures, padded rows, and a description
// whose image size ends inside the picture (rows past it written as zero).
TEST(SaveBands, QtifFromTheCallersRowsEqualsTheCopiedPicture) {
    ScratchFolder dir;
    std::mt19937 rng(32);
    const CCameraTiffHeader hdr;
    uint8_t lutR[256], lutG[256], lutB[256];
    for (int i = 0; i < 256; ++i) {
        lutR[i] = static_cast<uint8_t>(255 - i);
        lutG[i] = static_cast<uint8_t>(i / 2);
        lutB[i] = static_cast<uint8_t>(i * 3);
    }
    struct QtifCase {
        int bitCount, w, h;
        uint32_t sizeImage;  // 0: the whole picture
        bool tables;
    };
    const QtifCase cases[] = {
        {8, 1, 1, 0, false},      {8, 333, 257, 0, true}, {24, 301, 129, 0, false},
        {24, 64, 300, 0, true},   {8, 99, 40, 1000, false}, {24, 17, 9, 211, false},
    };
    for (const QtifCase& k : cases) {
        CImageData image;
        RandomPicture(image, k.w, k.h, k.bitCount, rng);
        BitmapInfo256 info{};
        std::memcpy(&info, image.GetBmpInfo(), sizeof info);
        info.bmiHeader.biSizeImage = k.sizeImage;
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&info);
        const uint8_t* r = k.tables ? lutR : nullptr;
        const uint8_t* g = k.tables ? lutG : nullptr;
        const uint8_t* b = k.tables ? lutB : nullptr;
        const std::string what = std::to_string(k.bitCount) + " bits " + std::to_string(k.w) + " x " + std::to_string(k.h);

        ASSERT_EQ(WriteDibToQtif((dir / "rows.qtif").c_str(), image.GetImageBuff(), bmi, r, g, b, &hdr), 1) << what;
        const std::optional<DibBlock> copy = CopyDibFromCaller(bmi, image.GetImageBuff(), false);
        ASSERT_TRUE(copy) << what;
        ASSERT_EQ(SaveDibAsQtif((dir / "copy.qtif").c_str(), *copy, r, g, b, &hdr), 1) << what;
        const auto rows = ReadBytes(dir / "rows.qtif");
        EXPECT_FALSE(rows.empty()) << what;
        EXPECT_TRUE(rows == ReadBytes(dir / "copy.qtif")) << what;
    }
}

}  // namespace
