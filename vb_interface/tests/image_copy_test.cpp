// The copy-out helpers against real image objects: exact byte counts into
// caller arrays of exactly the header's size (an overrun shows under the
// address sanitizer), odd widths whose library rows are padded, headers
// that the library's buffers cannot hold, and the 44-byte header record.
#include <cstdint>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "zvc4vb_loader.h"

namespace {

BITMAPINFO Header(int32_t width, int32_t height, uint16_t bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    return info;
}

std::vector<unsigned char> Pattern(size_t n) {
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 7 + i / 251) & 0xFF);
    return v;
}

class Zvc4VBImageCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.Loaded());
        ASSERT_EQ(VB(lib_, ImageData)(), 1);
        ASSERT_EQ(VB(lib_, InitImageData)(1024), 1);
    }

    // The current image described as width x height at `bits`, its buffer
    // grown to hold it.
    void Describe(int32_t width, int32_t height, uint16_t bits) {
        ASSERT_EQ(VB(lib_, ReAllocateBuffer)(width * height * 4 + 1024, 1), 1);
        // The caller's record is exactly the 44-byte header, on the heap so
        // that reading past it shows.
        auto record = std::make_unique<BITMAPINFO>(Header(width, height, bits));
        ASSERT_EQ(VB(lib_, SetBmpInfo)(record.get()), 1);
    }

    vbtest::LoadedZvc4VB lib_;
};

TEST_F(Zvc4VBImageCopyTest, FullPictureCopiesExactlyWidthTimesHeightPixels) {
    struct Case {
        uint16_t bits;
        size_t bytes;
    };
    for (const Case c : {Case{24, 737280}, Case{8, 245760}}) {
        Describe(512, 480, c.bits);
        const std::vector<unsigned char> in = Pattern(c.bytes);
        ASSERT_EQ(VB(lib_, SetImageData)(in.data()), 1) << c.bits;
        std::vector<unsigned char> out(c.bytes);  // exactly the caller's array
        ASSERT_EQ(VB(lib_, GetImageData)(out.data()), 1) << c.bits;
        EXPECT_EQ(out, in) << c.bits;

        BITMAPINFO header{};
        ASSERT_EQ(VB(lib_, GetBmpInfo)(&header), 1);
        EXPECT_EQ(header.bmiHeader.biWidth, 512);
        EXPECT_EQ(header.bmiHeader.biHeight, 480);
        EXPECT_EQ(header.bmiHeader.biBitCount, c.bits);
    }
}

TEST_F(Zvc4VBImageCopyTest, OddWidthRowsArrivePackedAndUnflipped) {
    // A 5 x 3 grey picture: the library pads each row to 8 bytes.
    kdx::test::TempFolder folder("vb_copy");
    const std::string file = (folder.Path() / "odd.raw").string();
    const std::vector<unsigned char> pixels = Pattern(15);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    ASSERT_EQ(VB(lib_, LoadRawFile)(file.c_str(), 0, 5, 3, 1, 0), 1);

    std::vector<unsigned char> out(15);
    ASSERT_EQ(VB(lib_, GetImageData)(out.data()), 1);
    EXPECT_EQ(out, pixels);

    // The display copy is bottom-up, rows packed the same way.
    std::vector<unsigned char> shown(15);
    ASSERT_EQ(VB(lib_, GetWindowsImage)(shown.data(), nullptr, nullptr), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(shown[static_cast<size_t>(y * 5 + x)], pixels[static_cast<size_t>((2 - y) * 5 + x)]);
}

TEST_F(Zvc4VBImageCopyTest, SixteenBitDisplayCopyOfAnOddWidthPicture) {
    kdx::test::TempFolder folder("vb_copy16");
    const std::string file = (folder.Path() / "odd.raww").string();
    std::vector<uint16_t> samples(7 * 2);
    std::iota(samples.begin(), samples.end(), uint16_t{1000});
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));

    std::vector<unsigned short> shown(samples.size());
    EXPECT_EQ(VB(lib_, GetWindows16BitImage)(shown.data(), nullptr, nullptr), 0);  // not 16-bit yet
    ASSERT_EQ(VB(lib_, LoadRawwFile)(file.c_str(), 0, 7, 2, 1, 0), 1);
    ASSERT_EQ(VB(lib_, Is16BitImage)(), 1);
    ASSERT_EQ(VB(lib_, GetWindows16BitImage)(shown.data(), nullptr, nullptr), 1);
    for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(shown[static_cast<size_t>(x)], samples[static_cast<size_t>(7 + x)]);
        EXPECT_EQ(shown[static_cast<size_t>(7 + x)], samples[static_cast<size_t>(x)]);
    }
}

TEST_F(Zvc4VBImageCopyTest, HeaderLargerThanTheBufferCopiesNothing) {
    // The header is accepted, but the buffer stays at 1024 bytes.
    auto record = std::make_unique<BITMAPINFO>(Header(512, 480, 24));
    ASSERT_EQ(VB(lib_, SetBmpInfo)(record.get()), 1);
    std::vector<unsigned char> out(737280, 0xAB);
    EXPECT_EQ(VB(lib_, GetImageData)(out.data()), 0);
    EXPECT_EQ(VB(lib_, SetImageData)(out.data()), 0);
    EXPECT_EQ(out.front(), 0xAB);

    // A caller's header for the display copy of the image's own buffer.
    Describe(8, 8, 8);
    BITMAPINFO big = Header(512, 480, 8);
    EXPECT_EQ(VB(lib_, GetWindowsImage)(out.data(), nullptr, &big), 0);
    EXPECT_EQ(out.front(), 0xAB);
}

TEST_F(Zvc4VBImageCopyTest, HeadersWithoutAPictureOrWithOtherBitCounts) {
    Describe(8, 8, 8);
    std::vector<unsigned char> out(64, 0xAB);
    struct Case {
        BITMAPINFO header;
        int answer;
    };
    const Case cases[] = {
        {Header(8, -8, 8), 1},  // no picture: nothing copied, still 1
        {Header(0, 8, 24), 1},
        {Header(-8, 8, 8), 1},
        {Header(8, 8, 16), 0},  // not a picture the helpers copy
        {Header(8, 8, 32), 0},
    };
    for (const Case& c : cases) {
        BITMAPINFO header = c.header;
        EXPECT_EQ(VB(lib_, GetWindowsImage)(out.data(), nullptr, &header), c.answer)
            << header.bmiHeader.biWidth << "x" << header.bmiHeader.biHeight;
    }
    EXPECT_EQ(out.front(), 0xAB);

    // The image's own picture at an unsupported bit count is refused too.
    auto record = std::make_unique<BITMAPINFO>(Header(8, 8, 16));
    ASSERT_EQ(VB(lib_, SetBmpInfo)(record.get()), 1);
    EXPECT_EQ(VB(lib_, GetImageData)(out.data()), 0);
    EXPECT_EQ(out.front(), 0xAB);
}

TEST_F(Zvc4VBImageCopyTest, BufferExportsAnswerOneOrZero) {
    EXPECT_EQ(VB(lib_, ReAllocateBuffer)(4096, 1), 1);
    EXPECT_EQ(VB(lib_, ReAllocate16BitBuffer)(4096, 1), 1);
    EXPECT_EQ(VB(lib_, ReAllocateBuffer)(-5, 1), 0);
    EXPECT_EQ(VB(lib_, ExitImageData)(), 1);
    BITMAPINFO header{};
    EXPECT_EQ(VB(lib_, GetBmpInfo)(&header), 0);  // no header after Exit
    EXPECT_EQ(VB(lib_, ReAllocateBuffer)(4096, 1), 0);
}

}  // namespace
