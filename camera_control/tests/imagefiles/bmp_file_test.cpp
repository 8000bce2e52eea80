/*
 * Checks the reading and writing of bitmap files against bytes laid out by hand. BmpBytes builds a
 * file image in memory, a test writes it to a scratch folder, and ReadBmpToDib has to deliver
 * top-down rows and a filled header, growing the target through the buffer request when it is too
 * small. The other direction hands WriteDibToBmp a bottom-up picture and inspects the resulting
 * bytes, or reads them back. Because the builder computes offsets and strides itself, a mistake
 * shared by reader and writer still shows.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "camera_control/files/bmp_file.h"
#include "imagefiles_test_support.h"

namespace {

// Stores the low byte first, as bitmap headers require, whatever the byte order of the machine.
// The vector must already reach past at + 1.
void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// A bitmap file built by hand: headers, a grey palette for 8 bits, and
// rows (bottom row first) whose every byte is 10 x (stored row + 1).
struct BmpBytes {
    int32_t width = 5, height = 3;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    int32_t xPels = 0, yPels = 0;
    uint32_t infoSize = 40;
    int64_t offsetChange = 0;  // added to the right pixel offset
    size_t dropTail = 0;       // bytes cut from the end

    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, hence 16 bytes.
    uint32_t Stride() const { return ((static_cast<uint32_t>(width) * bitCount + 31) / 32) * 4; }
    std::vector<uint8_t> Build() const {
        const uint32_t palette = bitCount == 8 ? 1024 : 0;
        const uint32_t offset = 14 + infoSize + palette;
        // A negative height gets no pixel rows, since converting it to unsigned would ask for a
        // gigantic vector. The header below still carries the negative value.
        const uint32_t rows = height > 0 ? static_cast<uint32_t>(height) : 0;
        std::vector<uint8_t> v(offset + Stride() * rows, 0);
        v[0] = 'B';
        v[1] = 'M';
        // The size field is set before the tail is cut, so a shortened file still announces its
        // full length.
        Put32(v, 2, static_cast<uint32_t>(v.size()));
        Put32(v, 10, static_cast<uint32_t>(offset + offsetChange));
        Put32(v, 14, infoSize);
        Put32(v, 18, static_cast<uint32_t>(width));
        Put32(v, 22, static_cast<uint32_t>(height));
        Put16(v, 26, 1);
        Put16(v, 28, bitCount);
        Put32(v, 30, compression);
        Put32(v, 38, static_cast<uint32_t>(xPels));
        Put32(v, 42, static_cast<uint32_t>(yPels));
        // Entry i is the grey 255 - i, the reverse of the usual ramp, so a palette read from the
        // file cannot be mistaken for a default one. It starts right behind an information header
        // of any size.
        for (uint32_t i = 0; i < palette / 4; ++i)
            v[14 + infoSize + 4 * i] = v[15 + infoSize + 4 * i] = v[16 + infoSize + 4 * i] =
                static_cast<uint8_t>(255 - i);
        // The padding bytes get the row's value too, which lets a test see whether whole padded
        // rows are carried over.
        for (uint32_t r = 0; r < rows; ++r)
            std::memset(v.data() + offset + r * Stride(), static_cast<int>(10 * (r + 1)), Stride());
        v.resize(v.size() - dropTail);
        return v;
    }
};

TEST(BmpFile, RowsLandTopRowFirstAtThePaddedStride) {
    ScratchFolder dir;
    BmpBytes layout;  // 24-bit, 5 pixels wide: 15 bytes padded to 16
    WriteBytes(dir / "a.bmp", layout.Build());
    CImageData image;
    ASSERT_EQ(image.Init(4), 1);  // too small: the reader must grow it
    ImageBufferRequest request = image.MakeBufferRequest();
    BitmapInfo256 info{};
    ASSERT_EQ(ReadBmpToDib((dir / "a.bmp").c_str(), image.GetImageBuff(),
                           reinterpret_cast<BITMAPINFO*>(&info), &request),
              1);
    EXPECT_EQ(info.bmiHeader.biWidth, 5);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    // The builder leaves this header field at 0, so the 48 must have been worked out by the reader
    // as 16 x 3.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 48u);
    ASSERT_GE(image.GetImageBufferSize(), 48);
    // Fetched only after the read, because growing the image may have moved its buffer.
    const BYTE* buf = image.GetImageBuff();
    // The first row in the file is the bottom row: it lands in the last
    // buffer row.
    EXPECT_EQ(buf[2 * 16], 10);
    // This is the padding byte behind the 15 bytes of pixels; it arrives together with them.
    EXPECT_EQ(buf[2 * 16 + 15], 10);
    EXPECT_EQ(buf[0], 30);
    // Resolutions of 0 read as 2048.
    EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, 2048);
    EXPECT_EQ(info.bmiHeader.biYPelsPerMeter, 2048);

    // Values other than 0 must pass unchanged, even one as small as 1, and each axis on its own.
    layout.xPels = 3780;
    layout.yPels = 1;
    WriteBytes(dir / "b.bmp", layout.Build());
    ASSERT_EQ(ReadBmpToDib((dir / "b.bmp").c_str(), image.GetImageBuff(),
                           reinterpret_cast<BITMAPINFO*>(&info), &request),
              1);
    EXPECT_EQ(info.bmiHeader.biXPelsPerMeter, 3780);
    EXPECT_EQ(info.bmiHeader.biYPelsPerMeter, 1);
}

TEST(BmpFile, EightBitPaletteIsReadAfterTheInformationHeader) {
    ScratchFolder dir;
    BmpBytes layout;
    layout.bitCount = 8;
    // The palette now starts at 14 + 108 = 122. Reading it at the usual 54 would hit the zero
    // bytes of the longer header and make entry 0 black instead of 255.
    layout.infoSize = 108;  // a larger information header before the palette
    WriteBytes(dir / "p.bmp", layout.Build());
    CImageData image;
    ASSERT_EQ(image.Init(64), 1);
    ImageBufferRequest request = image.MakeBufferRequest();
    BitmapInfo256 info{};
    ASSERT_EQ(ReadBmpToDib((dir / "p.bmp").c_str(), image.GetImageBuff(),
                           reinterpret_cast<BITMAPINFO*>(&info), &request),
              1);
    // The caller gets the plain 40-byte header form, not the 108 of the file.
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biBitCount, 8);
    EXPECT_EQ(info.bmiColors[0].rgbRed, 255);
    EXPECT_EQ(info.bmiColors[255].rgbBlue, 0);
}

TEST(BmpFile, MalformedFilesAreRefused) {
    // One case uses either function: change alters the layout before the bytes are built, so the
    // other fields follow it, while patch damages finished bytes and leaves the rest contradicting
    // them.
    struct Case {
        const char* what;
        std::function<void(BmpBytes&)> change;
        std::function<void(std::vector<uint8_t>&)> patch;
    } cases[] = {
        {"not BM", {}, [](auto& v) { v[0] = 'X'; }},
        {"pixel offset inside the information header", [](auto& b) { b.offsetChange = -20; }, {}},
        {"palette of more than 256 entries",
         [](auto& b) {
             b.bitCount = 8;
             // Leaves 1024 + 64 bytes between header and pixels, room for 272 entries where the
             // caller's structure holds 256.
             b.offsetChange = 64;
         },
         {}},
        {"information header of 200 bytes",
         [](auto& b) { b.infoSize = 200; },
         {}},
        {"information header of 12 bytes", [](auto& b) { b.infoSize = 12; }, {}},
        {"information header larger than the header area", {}, [](auto& v) { Put32(v, 14, 200); }},
        {"run-length compressed", [](auto& b) { b.compression = 1; }, {}},
        {"4 bits a pixel", [](auto& b) { b.bitCount = 4; }, {}},
        {"12 bits a pixel", [](auto& b) { b.bitCount = 12; }, {}},
        {"top-down (negative height)", [](auto& b) { b.height = -3; }, {}},
        {"width 0", [](auto& b) { b.width = 0; }, {}},
        {"huge width", {}, [](auto& v) { Put32(v, 18, 0x40000000); }},
        {"huge height", {}, [](auto& v) { Put32(v, 22, 0x7FFFFFFF); }},
        {"rows cut short", [](auto& b) { b.dropTail = 5; }, {}},
        {"header cut short", {}, [](auto& v) { v.resize(30); }},
    };
    ScratchFolder dir;
    // The huge width guards against overflow: 0x40000000 x 24 bits is a multiple of 2^32, so a
    // stride computed in 32 bits would come out as 0 and the file would seem to fit.
    for (const auto& c : cases) {
        BmpBytes layout;
        // Calling an empty std::function throws, hence the test before each call.
        if (c.change) c.change(layout);
        std::vector<uint8_t> bytes = layout.Build();
        if (c.patch) c.patch(bytes);
        WriteBytes(dir / "bad.bmp", bytes);
        CImageData image;
        ASSERT_EQ(image.Init(64), 1);
        ImageBufferRequest request = image.MakeBufferRequest();
        BitmapInfo256 info{};
        EXPECT_EQ(ReadBmpToDib((dir / "bad.bmp").c_str(), image.GetImageBuff(),
                               reinterpret_cast<BITMAPINFO*>(&info), &request),
                  0)
            << c.what;
    }
    BitmapInfo256 info{};
    // The missing file has to end the call with 0 even though there is neither a buffer nor a
    // request.
    EXPECT_EQ(ReadBmpToDib((dir / "missing.bmp").c_str(), nullptr,
                           reinterpret_cast<BITMAPINFO*>(&info), nullptr),
              0);
}

TEST(BmpFile, RefusedGrowthWritesNothing) {
    ScratchFolder dir;
    BmpBytes layout;
    layout.width = 16;
    layout.height = 16;  // 768 bytes
    WriteBytes(dir / "a.bmp", layout.Build());
    RefusingBuffer small(100);
    BitmapInfo256 info{};
    // The rows need 48 x 16 = 768 bytes and the buffer holds 100, so the read depends on a growth
    // that is not granted.
    EXPECT_EQ(ReadBmpToDib((dir / "a.bmp").c_str(), small.data.data(),
                           reinterpret_cast<BITMAPINFO*>(&info), &small.request),
              0);
    EXPECT_TRUE(small.Untouched());
    // Without a request the buffer's size is unknown: nothing is read.
    EXPECT_EQ(ReadBmpToDib((dir / "a.bmp").c_str(), small.data.data(),
                           reinterpret_cast<BITMAPINFO*>(&info), nullptr),
              0);
    EXPECT_TRUE(small.Untouched());
}

TEST(BmpFile, WrittenHeadersAndRoundTrip) {
    ScratchFolder dir;
    for (int bitCount : {8, 24}) {
        CImageData image;
        SetPicture(image, 7, 5, bitCount, Pattern);
        const BYTE* dib = image.GetWindowsImage();
        ASSERT_NE(dib, nullptr);
        const std::string path = dir / "w.bmp";
        ASSERT_EQ(WriteDibToBmp(path.c_str(), dib, image.GetBmpInfo()), 1);
        const std::vector<uint8_t> v = ReadBytes(path);
        // 7 pixels take 7 bytes padded to 8, or 21 padded to 24; the files are therefore 1118 and
        // 174 bytes long.
        const uint32_t stride = bitCount == 8 ? 8 : 24;
        const uint32_t palette = bitCount == 8 ? 1024 : 0;
        ASSERT_EQ(v.size(), 54 + palette + stride * 5);
        EXPECT_EQ(v[0], 'B');
        EXPECT_EQ(v[1], 'M');
        // Two bytes of the field are enough here, as both file sizes lie below 65536.
        EXPECT_EQ(v[2] | v[3] << 8, static_cast<int>(v.size()));
        EXPECT_EQ(v[10] | v[11] << 8, static_cast<int>(54 + palette));
        EXPECT_EQ(v[28], bitCount);
        EXPECT_EQ(v[30], 0);  // uncompressed

        CImageData back;
        ASSERT_EQ(back.Init(16), 1);
        ImageBufferRequest request = back.MakeBufferRequest();
        ASSERT_EQ(ReadBmpToDib(path.c_str(), back.GetImageBuff(), back.GetBmpInfo(), &request), 1);
        ExpectPicture(back, 7, 5, bitCount, Pattern);
    }
}

TEST(BmpFile, OneBitFileTakesEachRowFromItsOwnSourceRow) {
    ScratchFolder dir;
    // 24-bit source, bottom-up: row 0 white, row 1 black, row 2 bright on
    // the left half only; one pixel of pure blue and one of pure red show
    // the luminance weights.
    const int w = 10, h = 3;
    // 10 pixels of 3 bytes are 30, padded to 32.
    const uint32_t srcStride = 32;
    std::vector<uint8_t> dib(srcStride * h, 0);
    for (int x = 0; x < w; ++x) {
        std::memset(&dib[3 * x], 255, 3);
        if (x < 5) std::memset(&dib[2 * srcStride + 3 * x], 200, 3);
    }
    // Red alone weighs about 0.299 x 255 = 76, which must count as dark, while the grey of 200
    // counts as bright.
    dib[2 * srcStride + 3 * 8 + 2] = 255;  // red: luminance 76
    BitmapInfo256 info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    // The 1 selects the kind of file to write; the source rows remain 24-bit.
    info.bmiHeader.biBitCount = 1;
    // The copy shows afterwards that the writer left the caller's header alone.
    const BitmapInfo256 before = info;
    ASSERT_EQ(WriteDibToBmp((dir / "m.bmp").c_str(), dib.data(),
                            reinterpret_cast<const BITMAPINFO*>(&info)),
              1);
    EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0);

    const std::vector<uint8_t> v = ReadBytes(dir / "m.bmp");
    // 14 + 40 bytes of headers and two palette entries of 4 make 62; each row of 10 bits is padded
    // to 4 bytes.
    ASSERT_EQ(v.size(), 62u + 4 * 3);
    EXPECT_EQ(v[10], 62);
    EXPECT_EQ(v[28], 1);
    const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    EXPECT_EQ(std::memcmp(&v[54], palette, 8), 0);
    const uint8_t* bits = &v[62];
    // The leftmost pixel sits in the highest bit, so ten white pixels fill one byte and the top
    // two bits of the next: 0xFF, 0xC0.
    EXPECT_EQ(bits[0], 0xFF);  // row 0: ten white pixels
    EXPECT_EQ(bits[1], 0xC0);
    EXPECT_EQ(bits[4], 0x00);  // row 1: black
    EXPECT_EQ(bits[5], 0x00);
    EXPECT_EQ(bits[8], 0xF8);  // row 2: five bright pixels, the red one dark
    EXPECT_EQ(bits[9], 0x00);
}

TEST(BmpFile, WriterRefusesWhatItCannotWrite) {
    ScratchFolder dir;
    CImageData image;
    SetPicture(image, 4, 4, 24, Pattern);
    BitmapInfo256 info{};
    // The bit count is altered in a copy, so the picture's own header stays valid for the last
    // check.
    std::memcpy(&info, image.GetBmpInfo(), sizeof info);
    const BYTE* dib = image.GetWindowsImage();
    for (int bits : {4, 16, 32}) {
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        EXPECT_EQ(WriteDibToBmp((dir / "x.bmp").c_str(), dib, reinterpret_cast<BITMAPINFO*>(&info)), 0)
            << bits;
    }
    // The refusal has to come before the file is created, or an empty one would be left behind.
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    EXPECT_EQ(WriteDibToBmp((dir / "no/such/folder.bmp").c_str(), dib, image.GetBmpInfo()), 0);
}

}  // namespace
