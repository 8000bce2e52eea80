// The public TIFF functions: every file we write is read by tiffinfo and by
// libtiff with the same pixels, and reads back into the caller's buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "camera_control/files/camera_tiff_header.h"
#include "camera_control/files/tiff_file.h"
#include "tests/support/child_peak_memory.h"
#include "tiff_test_support.h"

namespace {

using tifftest::Pattern;

// One picture to write and read back. bitCount is the DIB's pixel format and depth the width of a
// sample, so 24 with depth 16 means three 16-bit samples a pixel. The name becomes part of the
// test name, which must be unique and made of letters, digits or underscores.
struct RoundTrip {
    const char* name;
    int bitCount;
    int depth;  // 8 or 16
    int packBits;
    int width, height;
};

// A bottom-up caller picture: bytes for depth 8, 16-bit samples in the
// widened row layout for depth 16.
struct CallerPicture {
    // Of bytes and samples just the one matching the depth is filled. The empty one is passed to
    // the writer as a null pointer.
    BitmapInfo256 info;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> samples;
    uint64_t stride;  // bytes (depth 8) or samples (depth 16) a row

    CallerPicture(const RoundTrip& c) : info(tifftest::Describe(c.width, c.height, c.bitCount)) {
        // The same number serves both depths because the widened layout keeps the padding: 13 grey
        // pixels give 16 bytes or 16 samples, the latter 32 bytes long.
        stride = DibStride(c.width, c.bitCount);
        if (c.bitCount == 4)
            for (int i = 0; i < 16; ++i)
                info.bmiColors[i] = RGBQUAD{static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 5),
                                            static_cast<BYTE>(i * 11), 0};
        if (c.depth == 16) {
            samples.resize(stride * c.height);
            // The odd factor keeps samples distinct over 65536 consecutive indexes even though
            // they wrap, and varies both bytes of a sample. Padding is filled too, so padding that
            // slips into the file would show.
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<uint16_t>(i * 977 + 11);
        } else {
            bytes.resize(stride * c.height);
            for (uint64_t y = 0; y < static_cast<uint64_t>(c.height); ++y)
                for (uint64_t x = 0; x < stride; ++x)
                    bytes[y * stride + x] =
                        Pattern(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        }
    }
};

// Runs each TEST_P below once for every RoundTrip in the Pictures list, each time with a scratch
// folder of its own.
class TiffFile : public tifftest::ScratchDir, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(TiffFile, WritesWhatPeersReadAndReadsItBack) {
    const RoundTrip c = GetParam();
    CallerPicture pic(c);
    const std::string path = Path("pic.tif");
    ASSERT_EQ(1, WriteDibToTiff(path.c_str(), pic.bytes.empty() ? nullptr : pic.bytes.data(),
                                pic.samples.empty() ? nullptr : pic.samples.data(),
                                tifftest::AsInfo(pic.info), c.packBits, c.depth, 0, nullptr));
    EXPECT_TRUE(tifftest::TiffInfoAccepts(path));

    // libtiff's view: the top row first, red first, 16-bit samples as given.
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(static_cast<uint32_t>(c.width), p.width);
    EXPECT_EQ(static_cast<uint32_t>(c.height), p.height);
    EXPECT_EQ(c.packBits ? COMPRESSION_PACKBITS : COMPRESSION_NONE, p.compression);
    EXPECT_FALSE(p.hasVideoBorder);
    const int spp = c.bitCount == 24 ? 3 : 1;
    EXPECT_EQ(spp, p.samplesPerPixel);
    // A 24-bit picture has 8 bits a sample, while 1-bit and 4-bit pictures keep their own depth.
    EXPECT_EQ(c.depth == 16 ? 16 : std::min(c.bitCount, 8), p.bitsPerSample);
    // The bytes of a file row without DIB padding, rounded up to whole bytes: 21 bilevel pixels
    // give 3, 11 nibbles give 6, and 7 pixels of 16-bit colour give 42.
    const size_t scanline = (size_t(c.width) * spp * p.bitsPerSample + 7) / 8;
    for (int y = 0; y < c.height; ++y) {
        const int dy = c.height - 1 - y;
        ASSERT_EQ(scanline, p.rows[y].size());
        for (size_t i = 0; i < scanline; ++i) {
            size_t source = i;
            if (spp == 3) {
                // Finds the byte in the blue-first picture that belongs at file byte i. The sample
                // is mirrored within its pixel while the byte keeps its place within the sample.
                // With 8-bit samples byte 3 comes from 5; with 16-bit samples byte 1 comes from 5,
                // the same half of the red sample.
                const size_t sampleBytes = c.depth / 8, pixelBytes = 3 * sampleBytes;
                const size_t sample = (i % pixelBytes) / sampleBytes;
                source = i - sample * sampleBytes + (2 - sample) * sampleBytes;
            }
            const uint8_t want =
                c.depth == 16
                    ? reinterpret_cast<const uint8_t*>(pic.samples.data() + dy * pic.stride)[source]
                    : pic.bytes[dy * pic.stride + source];
            ASSERT_EQ(want, p.rows[y][i]) << "row " << y << " byte " << i;
        }
    }
    if (c.bitCount == 4) {
        ASSERT_EQ(16u, p.mapR.size());
        // Palette entry 7 has red 77, widened to 19789 in the file's 16-bit map.
        EXPECT_EQ(7 * 11 * 257, p.mapR[7]);
        EXPECT_EQ(7 * 5 * 257, p.mapG[7]);
        EXPECT_EQ(7 * 3 * 257, p.mapB[7]);
    }

    // Our reader gives the picture top row first, the same row layout.
    tifftest::BufferOwner owner;
    ImageBufferRequest request = owner.Request();
    BitmapInfo256 back{};
    int bits = 0;
    // Both buffer pointers are null, so the reader has to obtain the memory through the request,
    // and exactly once.
    ASSERT_EQ(1, ReadTiffToDib(path.c_str(), nullptr, nullptr, tifftest::AsInfo(back), &bits,
                               &request, nullptr));
    EXPECT_EQ(c.depth == 16 ? 16 : std::min(c.bitCount, 8), bits);
    EXPECT_EQ(1, owner.calls);
    EXPECT_EQ(c.depth == 16 ? 16 : 8, owner.lastBits);
    EXPECT_EQ(c.width, back.bmiHeader.biWidth);
    // The description gives the pixel format, 8 or 24, even for 16-bit samples. The caller learns
    // the sample depth from bits alone.
    EXPECT_EQ(c.bitCount, back.bmiHeader.biBitCount);
    for (int y = 0; y < c.height; ++y) {
        const int dy = c.height - 1 - y;
        if (c.depth == 16) {
            // The pointers step in samples while memcmp counts bytes. Comparing scanline bytes
            // leaves the padding out.
            ASSERT_EQ(0, std::memcmp(owner.samples16.data() + y * pic.stride,
                                     pic.samples.data() + dy * pic.stride, scanline))
                << "row " << y;
        } else {
            ASSERT_EQ(0, std::memcmp(owner.bytes8.data() + y * pic.stride,
                                     pic.bytes.data() + dy * pic.stride, scanline))
                << "row " << y;
        }
    }
    if (c.bitCount == 4) {
        EXPECT_EQ(7 * 11, back.bmiColors[7].rgbRed);
    }
}

// The sizes include rows that need padding, such as 13 grey pixels or 30 colour pixels, and rows
// that need none, such as 64 and 16 grey pixels. PackBits is used with bytes, nibbles, colour and
// 16-bit samples.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TiffFile,
    ::testing::Values(RoundTrip{"grey", 8, 8, 0, 13, 7}, RoundTrip{"greyPacked", 8, 8, 1, 64, 40},
                      RoundTrip{"colour", 24, 8, 0, 13, 7},
                      RoundTrip{"colourPacked", 24, 8, 1, 30, 9},
                      RoundTrip{"bilevel", 1, 8, 0, 21, 5}, RoundTrip{"nibbles", 4, 8, 1, 11, 6},
                      RoundTrip{"grey16", 8, 16, 0, 13, 7},
                      RoundTrip{"grey16Packed", 8, 16, 1, 16, 300},
                      RoundTrip{"colour16", 24, 16, 0, 7, 5}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// A description whose biSizeImage ends inside the picture: the rows past it
// are written as zeros and the caller's memory past it is never read (the
// buffer ends there, so a sanitizer run sees any read beyond it).
TEST_P(TiffFile, ShortImageSizeWritesZerosAndReadsNoFurther) {
    const RoundTrip c = GetParam();
    CallerPicture pic(c);
    const size_t sampleBytes = c.depth / 8;
    const size_t strideBytes = pic.stride * sampleBytes;
    // Two and a half rows of the 8-bit layout (doubled for 16-bit samples).
    const size_t given = (2 * pic.stride + pic.stride / 2) & ~size_t{1};
    BitmapInfo256 info = pic.info;
    // biSizeImage counts the 8-bit layout, so for 16-bit samples the memory really given is twice
    // this number of bytes.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(given);
    const uint8_t* full = c.depth == 16 ? reinterpret_cast<const uint8_t*>(pic.samples.data()) : pic.bytes.data();
    const std::vector<uint8_t> exact(full, full + given * sampleBytes);
    const std::string path = Path("short.tif");
    ASSERT_EQ(1, WriteDibToTiff(path.c_str(), c.depth == 8 ? exact.data() : nullptr,
                                c.depth == 16 ? reinterpret_cast<const uint16_t*>(exact.data()) : nullptr,
                                tifftest::AsInfo(info), c.packBits, c.depth, 0, nullptr));
    tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(path);
    ASSERT_TRUE(p.ok);
    const int spp = c.bitCount == 24 ? 3 : 1;
    for (int y = 0; y < c.height; ++y) {
        // The DIB starts with the bottom row, so the bytes that were given fill the bottom of the
        // picture and the file's upper rows are the ones that turn to zeros.
        const size_t at = static_cast<size_t>(c.height - 1 - y) * strideBytes;
        for (size_t i = 0; i < p.rows[y].size(); ++i) {
            size_t source = i;
            if (spp == 3) {
                const size_t pixelBytes = 3 * sampleBytes, sample = (i % pixelBytes) / sampleBytes;
                source = i - sample * sampleBytes + (2 - sample) * sampleBytes;
            }
            // The limit can fall inside a row. For the 13 x 7 grey picture file row 4 starts at
            // byte 32 of 40: its first 8 pixels are the caller's and the other 5 are zero.
            const uint8_t want = at + source < exact.size() ? exact[at + source] : 0;
            ASSERT_EQ(want, p.rows[y][i]) << "row " << y << " byte " << i;
        }
    }
}

// These tests run once on pictures of their own, so the fixture takes no RoundTrip parameter.
class TiffFileRecords : public tifftest::ScratchDir {};

TEST_F(TiffFileRecords, RecordTypesAndTheReaderIgnoringThem) {
    RoundTrip c{"colour", 24, 8, 0, 8, 4};
    CallerPicture pic(c);
    CCameraTiffHeader hdr;
    // Record lengths, indexed by the type passed to the writer.
    const size_t sizes[] = {127, 34, 40};
    for (int type = 0; type < 3; ++type) {
        const std::string path = Path("rec" + std::to_string(type) + ".tif");
        ASSERT_EQ(1, WriteDibToTiff(path.c_str(), pic.bytes.data(), nullptr,
                                    tifftest::AsInfo(pic.info), 0, 8, type, &hdr));
        EXPECT_TRUE(tifftest::TiffInfoAccepts(path));
        tifftest::LibtiffPicture p = tifftest::ReadWithLibtiff(path);
        ASSERT_TRUE(p.hasVideoBorder);
        ASSERT_EQ(sizes[type], p.videoBorder.size());
        if (type == 0) {
            EXPECT_EQ(0, std::memcmp(p.videoBorder.data(), "TALVERN", 7));
            EXPECT_EQ(1, p.videoBorder[10]);  // 24-bit colour
        } else {
            // Types 1 and 2 begin with 4 and 5.
            EXPECT_EQ(type + 3, p.videoBorder[0]);
        }

        tifftest::BufferOwner owner;
        ImageBufferRequest request = owner.Request();
        BitmapInfo256 back{};
        int bits = 0;
        CCameraTiffHeader readHdr;
        ASSERT_EQ(1, ReadTiffToDib(path.c_str(), nullptr, nullptr, tifftest::AsInfo(back), &bits,
                                   &request, &readHdr));
        // The picture is 4 rows high, so the first row delivered is DIB row 3. Eight colour pixels
        // fill its 24 bytes without padding.
        EXPECT_EQ(0, std::memcmp(owner.bytes8.data(), pic.bytes.data() + 3 * pic.stride, 24));
        // The caller's header stays at version 0 whichever record the file carries: this reader
        // takes nothing from it.
        EXPECT_EQ(0, readHdr.version);
    }
    // A grey picture's maker record says "not 24-bit colour".
    RoundTrip g{"grey", 8, 8, 0, 8, 4};
    CallerPicture grey(g);
    ASSERT_EQ(1, WriteDibToTiff(Path("g.tif").c_str(), grey.bytes.data(), nullptr,
                                tifftest::AsInfo(grey.info), 0, 8, 0, &hdr));
    EXPECT_EQ(2, tifftest::ReadWithLibtiff(Path("g.tif")).videoBorder[10]);
}

TEST_F(TiffFileRecords, RefusalsAndBadFiles) {
    RoundTrip c{"grey", 8, 8, 0, 8, 4};
    CallerPicture pic(c);
    const BITMAPINFO* info = tifftest::AsInfo(pic.info);
    // Each refusal below changes one thing in a call that otherwise works, as the later writes of
    // ok.tif and good.tif with the same picture show.
    EXPECT_EQ(0, WriteDibToTiff(nullptr, pic.bytes.data(), nullptr, info, 0, 8, 0, nullptr));
    EXPECT_EQ(0, WriteDibToTiff(Path("a.tif").c_str(), pic.bytes.data(), nullptr, nullptr, 0, 8,
                                0, nullptr));
    // 16-bit samples asked for but not given, and the other way round.
    EXPECT_EQ(0, WriteDibToTiff(Path("a.tif").c_str(), pic.bytes.data(), nullptr, info, 0, 16, 0,
                                nullptr));
    std::vector<uint16_t> samples(64);
    EXPECT_EQ(0, WriteDibToTiff(Path("a.tif").c_str(), nullptr, samples.data(), info, 0, 8, 0,
                                nullptr));
    BitmapInfo256 odd = pic.info;
    odd.bmiHeader.biBitCount = 32;
    EXPECT_EQ(0, WriteDibToTiff(Path("a.tif").c_str(), pic.bytes.data(), nullptr,
                                tifftest::AsInfo(odd), 0, 8, 0, nullptr));
    // 16-bit samples of a bilevel picture have no layout.
    odd.bmiHeader.biBitCount = 1;
    EXPECT_EQ(0, WriteDibToTiff(Path("a.tif").c_str(), nullptr, samples.data(),
                                tifftest::AsInfo(odd), 0, 16, 0, nullptr));
    // Covers the refusals so far: none may leave a file, not even an empty one.
    EXPECT_EQ(0u, FileCount());

    // Not a TIFF, a truncated TIFF, and a reader without a request.
    ASSERT_EQ(1, WriteDibToTiff(Path("ok.tif").c_str(), pic.bytes.data(), nullptr, info, 0, 8, 0,
                                nullptr));
    // The 8-byte file header and 32 bytes of pixels already take 40 bytes, so a file cut to this
    // length cannot also hold its directory.
    std::filesystem::resize_file(Path("ok.tif"), 40);
    {
        // The inner block writes and closes the file before the reader opens it, so the text is on
        // disk by then.
        FILE* f = std::fopen(Path("text.tif").c_str(), "wb");
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    tifftest::BufferOwner owner;
    ImageBufferRequest request = owner.Request();
    BitmapInfo256 back{};
    int bits = 0;
    for (const char* name : {"ok.tif", "text.tif", "missing.tif"})
        EXPECT_EQ(0, ReadTiffToDib(Path(name).c_str(), nullptr, nullptr, tifftest::AsInfo(back),
                                   &bits, &request, nullptr))
            << name;
    // A file that cannot be read must fail before the owner is asked for memory.
    EXPECT_EQ(0, owner.calls);

    ASSERT_EQ(1, WriteDibToTiff(Path("good.tif").c_str(), pic.bytes.data(), nullptr, info, 0, 8, 0,
                                nullptr));
    // The file is good, but without a request the reader does not know how large the buffer is, so
    // it refuses.
    EXPECT_EQ(0, ReadTiffToDib(Path("good.tif").c_str(), owner.bytes8.data(), nullptr,
                               tifftest::AsInfo(back), &bits, nullptr, nullptr));
    // A buffer already large enough is used as it is.
    std::vector<uint8_t> big(64, 0);
    // The picture needs 32 bytes and the request states 64, so Grow must not be called and the
    // pixels go straight into big.
    ImageBufferRequest enough{&tifftest::BufferOwner::Grow, 64, &owner, 0};
    ASSERT_EQ(1, ReadTiffToDib(Path("good.tif").c_str(), big.data(), nullptr,
                               tifftest::AsInfo(back), &bits, &enough, nullptr));
    EXPECT_EQ(0, owner.calls);
    // Byte 24 begins DIB row 3, the top row, which is delivered first.
    EXPECT_EQ(pic.bytes[3 * 8], big[0]);
}

}  // namespace

namespace {

// A little-endian TIFF of one directory of (tag, type, count, value)
// entries, followed by `tail` zero bytes; values are 4 bytes in place.
std::vector<uint8_t> SmallTiff(std::vector<std::array<uint32_t, 4>> entries, size_t tail) {
    // TIFF wants directory entries in ascending tag order. Arrays compare by their first element
    // first, so sorting orders them by tag, and callers may list entries freely.
    std::sort(entries.begin(), entries.end());
    // The byte order mark, the number 42 and the offset of the directory, which follows directly
    // at byte 8.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(entries.size()), 2);
    for (const auto& [tag, type, count, value] : entries) {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        // A single 16-bit value sits in the first two bytes of the 4-byte value field and two zero
        // bytes fill it up, keeping each entry at 12 bytes. For a count too large to fit, the
        // field is an offset into the file.
        put(value, type == 3 && count == 1 ? 2 : 4);
        if (type == 3 && count == 1) put(0, 2);
    }
    // A next-directory offset of 0 ends the chain.
    put(0, 4);
    out.resize(out.size() + tail, 0);
    return out;
}

}  // namespace

// Directories that claim more than the file holds (a strip of 2 GB, a
// private tag of 2 GB, two billion strip offsets) are read without taking
// that memory: the load fails with little more than the picture's buffer.
// Each file is loaded in a child through the image object, whose memory is
// measured.
TEST_F(TiffFileRecords, ClaimsBeyondTheFileTakeNoMemory) {
    constexpr uint32_t kShort = 3, kLong = 4, kByte = 1;
    // The tags common to the cases: a 4096 x 4096 grey picture of 8 bits, uncompressed, one sample
    // a pixel. Decoded it takes 16 MiB, though the whole file is under 300 bytes.
    const std::vector<std::array<uint32_t, 4>> picture = {
        {256, kShort, 1, 4096}, {257, kShort, 1, 4096}, {258, kShort, 1, 8},
        {259, kShort, 1, 1},    {262, kShort, 1, 1},    {277, kShort, 1, 1}};
    struct Case {
        const char* name;
        std::vector<std::array<uint32_t, 4>> more;
    };
    // Each case overstates one thing. The strip claims 2147483647 bytes at offset 200. The private
    // tag claims almost as many, while its strip of 16 bytes lies within the file. In the last
    // case both strip arrays claim 0x3ffffff0 entries of 4 bytes, just under 4 GiB each, where one
    // row a strip would need 4096.
    const Case cases[] = {
        {"strip.tif", {{273, kLong, 1, 200}, {278, kLong, 1, 4096}, {279, kLong, 1, 0x7fffffff}}},
        {"tag.tif",
         {{273, kLong, 1, 200}, {278, kLong, 1, 4096}, {279, kLong, 1, 16}, {kVideoBorderDataTag, kByte, 0x7ffffff0, 8}}},
        {"offsets.tif", {{273, kLong, 0x3ffffff0, 8}, {278, kLong, 1, 1}, {279, kLong, 0x3ffffff0, 8}}},
    };
    for (const Case& c : cases) {
        std::vector<std::array<uint32_t, 4>> entries = picture;
        entries.insert(entries.end(), c.more.begin(), c.more.end());
        const std::vector<uint8_t> bytes = SmallTiff(entries, 100);
        const std::string path = Path(c.name);
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
        }
        const kdx::test::ChildPeak peak = kdx::test::RunInChild([&path] {
            CImageData image;
            // A failed Init returns -1, so it cannot be mistaken for the 0 of a refused load that
            // the test expects.
            if (image.Init(16) != 1) return -1;
            return image.LoadFile(path.c_str());
        });
        ASSERT_TRUE(peak.ran) << c.name;
        EXPECT_EQ(peak.result, 0) << c.name;
        // 64 MiB leaves room for the 16 MiB picture and some working memory, yet is far below the
        // smallest claim of about 2 GiB, so honouring a claim in touched memory would fail here.
        EXPECT_LT(peak.growthKiB, 64 * 1024) << c.name;
    }
}
