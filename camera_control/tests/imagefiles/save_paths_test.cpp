// The RAW and BMP saves written straight from the picture's rows, against
// the files the display-copy path writes, on random pictures of odd sizes
// (rows with and without padding), grey and colour, with and without
// look-up tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "camera_control/tests/imagefiles/imagefiles_test_support.h"

namespace {

// Widths with and without row padding; the last pictures span several of
// the bands the saves write at a time (the last band part full) and more
// rows than one gathered write takes.
struct Size {
    int w, h;
};
const Size kSizes[] = {{1, 2}, {3, 4}, {4, 5}, {17, 3}, {64, 5}, {301, 2}, {1000, 600}, {1501, 1100}};

TEST(SavePaths, BmpFromTheRowsEqualsTheDisplayCopyFile) {
    ScratchFolder dir;
    std::mt19937 rng(21);
    for (int bitCount : {8, 24}) {
        for (const auto [w, h] : kSizes) {
            CImageData image;
            RandomPicture(image, w, h, bitCount, rng);
            image.SetUseLut(0);
            ASSERT_EQ(image.SaveFile((dir / "direct.bmp").c_str(), 0, 0, 0), 1);
            // Identity tables send the save through the display copy.
            std::vector<int> identity(3 * 256);
            for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<int>(i % 256);
            ASSERT_EQ(image.SetLut(identity.data(), 4), 1);
            image.SetUseLut(1);
            ASSERT_EQ(image.SaveFile((dir / "copied.bmp").c_str(), 0, 0, 0), 1);
            const auto direct = ReadBytes(dir / "direct.bmp");
            EXPECT_FALSE(direct.empty());
            EXPECT_EQ(direct, ReadBytes(dir / "copied.bmp")) << bitCount << " bits, width " << w;
        }
    }
}

TEST(SavePaths, RawFromTheRowsIsTopDownRedFirstThroughTheTables) {
    ScratchFolder dir;
    std::mt19937 rng(22);
    for (int bitCount : {8, 24}) {
        for (const auto [w, h] : kSizes) {
            for (int lut : {0, 1}) {
                CImageData image;
                RandomPicture(image, w, h, bitCount, rng);
                std::vector<int> tables(3 * 256);
                for (auto& e : tables) e = static_cast<int>(rng() % 300) - 20;
                ASSERT_EQ(image.SetLut(tables.data(), 4), 1);
                image.SetUseLut(lut);
                ASSERT_EQ(image.SaveFile((dir / "frame.raw").c_str(), 0, 0, 0), 1);

                const int c = bitCount / 8;
                const size_t step = CImageData::RowBytes(w, bitCount);
                const BYTE* pixels = image.GetImageBuff();
                std::vector<uint8_t> want;
                auto through = [&](int table, BYTE v) {
                    return lut ? static_cast<uint8_t>(std::clamp(tables[size_t(table) * 256 + v], 0, 255)) : v;
                };
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const BYTE* p = pixels + y * step + size_t(x) * c;
                        if (c == 1) {
                            want.push_back(through(0, p[0]));
                        } else {  // red, green, blue from blue, green, red
                            want.push_back(through(0, p[2]));
                            want.push_back(through(1, p[1]));
                            want.push_back(through(2, p[0]));
                        }
                    }
                EXPECT_EQ(ReadBytes(dir / "frame.raw"), want) << bitCount << " bits, width " << w << " lut " << lut;
            }
        }
    }
}

TEST(SavePaths, DescriptionLargerThanTheBufferSavesNothing) {
    ScratchFolder dir;
    CImageData image;
    std::mt19937 rng(23);
    RandomPicture(image, 16, 4, 8, rng);
    BitmapInfo256 info{};
    std::memcpy(&info, image.GetBmpInfo(), sizeof info);
    info.bmiHeader.biHeight = 400;
    ASSERT_EQ(image.SetBmpInfo(reinterpret_cast<const BITMAPINFO*>(&info)), 1);
    image.ReAllocateBuffer(64, 1);
    for (const char* name : {"big.bmp", "big.raw"}) {
        EXPECT_EQ(image.SaveFile((dir / name).c_str(), 0, 0, 0), 0) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

}  // namespace
