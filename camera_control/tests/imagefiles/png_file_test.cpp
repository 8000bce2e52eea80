/*
 * Tests the PNG reader and writer with files from three sources: libpng called directly, the
 * writer under test, and chunks put together by hand. Reads go through ReadPngToDib or the image
 * object's LoadFile, and the pixels are compared with the formula that made them. Written files
 * are taken apart by ParseChunks and RowFilters, so filters and header fields are checked without
 * the reader's help. ReadPngToDib and WriteDibToPng return 1 for success and 0 for refusal.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "camera_control/files/png_file.h"
#include "imagefiles_test_support.h"
#include "tests/support/child_peak_memory.h"

namespace {

// Writes a PNG with libpng directly: rows of raw PNG samples (big-endian
// for 16 bits), as another encoder would.
void WriteReferencePng(const std::string& path, int w, int h, int colourType, int depth,
                       const std::vector<std::vector<uint8_t>>& rows) {
    // `rows` must hold h rows, each at least as long as the colour type and depth need. libpng
    // gets only a pointer and cannot check the length.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette picture needs its PLTE chunk ahead of the image data. With two entries, only the
    // indices 0 and 1 are valid in the rows.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    png_write_info(png, info);
    for (const auto& row : rows) png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// An encoder may split one zlib stream over several IDAT chunks, so a single one cannot be
// inflated alone. That is why their data are joined.
struct PngChunks {
    std::map<std::string, std::vector<uint8_t>> first;  // first chunk of each type
    std::vector<uint8_t> idat;                           // all IDAT data joined
};

PngChunks ParseChunks(const std::vector<uint8_t>& file) {
    PngChunks out;
    // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: length, type
    // and CRC. IHDR with 13 data bytes therefore ends at 8 + 25 = 33, where the next chunk starts.
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t len = uint32_t{file[at]} << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        std::vector<uint8_t> data(file.begin() + at + 8, file.begin() + at + 8 + len);
        if (type == "IDAT") out.idat.insert(out.idat.end(), data.begin(), data.end());
        // emplace leaves an existing entry alone, so the first chunk of a type wins. It moves the
        // data away, so the IDAT bytes have to be appended before it.
        out.first.emplace(type, std::move(data));
        at += 12 + len;
    }
    return out;
}

// The filter type byte of every row of the inflated image data.
std::vector<int> RowFilters(const PngChunks& chunks, size_t rowBytes, int rows) {
    // Each row is stored with one filter byte in front of its samples. For 40 colour pixels that
    // is 121 bytes a row, and byte r * 121 is the filter of row r. This holds only for pictures
    // that are not interlaced.
    std::vector<uint8_t> raw((rowBytes + 1) * rows);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, chunks.idat.data(), chunks.idat.size()), Z_OK);
    std::vector<int> filters;
    for (int r = 0; r < rows; ++r) filters.push_back(raw[r * (rowBytes + 1)]);
    return filters;
}

TEST(PngFile, SixteenBitGreyReadsLittleEndianIntoTheDeepBuffer) {
    ScratchFolder dir;
    const int w = 64, h = 48;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(2 * w));
    // The largest value is 63 * 1000 + 47 * 7 + 1 = 63330, so nothing wraps in 16 bits. Swapped
    // bytes would show at once: the 1 at (0, 0) would read as 256.
    auto value = [](int x, int y) { return static_cast<uint16_t>(x * 1000 + y * 7 + 1); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rows[y][2 * x] = static_cast<uint8_t>(value(x, y) >> 8);
            rows[y][2 * x + 1] = static_cast<uint8_t>(value(x, y));
        }
    WriteReferencePng(dir / "g16.png", w, h, PNG_COLOR_TYPE_GRAY, 16, rows);

    CImageData image;
    ASSERT_EQ(image.Init(16), 1);  // both buffers must grow
    ImageBufferRequest request = image.MakeBufferRequest();
    int depth = 0;
    ASSERT_EQ(ReadPngToDib((dir / "g16.png").c_str(), image.GetImageBuff(),
                           image.Get16BitImageBuff(), image.GetBmpInfo(), &depth, &request),
              1);
    EXPECT_EQ(depth, 16);
    const BITMAPINFOHEADER& hdr = image.GetBmpInfo()->bmiHeader;
    // The header still describes an 8-bit grey picture, with its size counted as one byte per
    // pixel. Only the returned depth tells that the samples are in the 16-bit buffer.
    EXPECT_EQ(hdr.biBitCount, 8);
    EXPECT_EQ(hdr.biClrUsed, 256u);
    EXPECT_EQ(hdr.biSizeImage, static_cast<DWORD>(w * h));
    EXPECT_EQ(image.GetBmpInfo()->bmiColors[77].rgbRed, 77);
    for (int y : {0, 17, h - 1})
        for (int x : {0, 5, w - 1}) EXPECT_EQ(Sample16At(image, x, y, 0), value(x, y)) << x << "," << y;
}

TEST(PngFile, EightBitColourAndLowDepthGreyRead) {
    ScratchFolder dir;
    // Five colour pixels take 15 bytes, which the bitmap pads to 16, so a reader that ignored the
    // padding would shift every row after the first.
    const int w = 5, h = 3;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(3 * w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rows[y][3 * x + c] = Pattern(x, y, 2 - c);  // red first
    WriteReferencePng(dir / "rgb.png", w, h, PNG_COLOR_TYPE_RGB, 8, rows);
    CImageData image;
    ASSERT_EQ(image.Init(4), 1);
    ImageBufferRequest request = image.MakeBufferRequest();
    int depth = 0;
    // No 16-bit buffer is passed, since samples of 8 bits or fewer do not need one.
    ASSERT_EQ(ReadPngToDib((dir / "rgb.png").c_str(), image.GetImageBuff(), nullptr,
                           image.GetBmpInfo(), &depth, &request),
              1);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(image.GetBmpInfo()->bmiHeader.biClrUsed, 0u);
    ExpectPicture(image, w, h, 24, Pattern);  // blue, green, red at the padded stride

    // A 1-bit grey PNG widens to 8 bits: 0 and 255.
    std::vector<std::vector<uint8_t>> bits(2, std::vector<uint8_t>(1));
    // Pixels are packed from the highest bit down, so a row of four uses only the upper half of
    // its byte.
    bits[0][0] = 0xA0;  // 1 0 1 0
    bits[1][0] = 0x50;  // 0 1 0 1
    WriteReferencePng(dir / "g1.png", 4, 2, PNG_COLOR_TYPE_GRAY, 1, bits);
    // The first read needed 48 bytes where 4 were asked for at the start, so the request is made
    // again to describe the buffer as it is now.
    request = image.MakeBufferRequest();
    ASSERT_EQ(ReadPngToDib((dir / "g1.png").c_str(), image.GetImageBuff(), nullptr,
                           image.GetBmpInfo(), &depth, &request),
              1);
    EXPECT_EQ(depth, 8);
    ExpectPicture(image, 4, 2, 8, [](int x, int y, int) { return ((x + y) % 2 == 0) ? 255 : 0; });
}

TEST(PngFile, PaletteAlphaAndBrokenFilesAreRefused) {
    ScratchFolder dir;
    // One set of rows serves all three colour types: two RGBA pixels need the full 8 bytes, the
    // others fewer. The value 1 is also a valid palette index.
    std::vector<std::vector<uint8_t>> rows(2, std::vector<uint8_t>(8, 1));
    WriteReferencePng(dir / "pal.png", 2, 2, PNG_COLOR_TYPE_PALETTE, 8, rows);
    WriteReferencePng(dir / "ga.png", 2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, rows);
    WriteReferencePng(dir / "rgba.png", 2, 2, PNG_COLOR_TYPE_RGBA, 8, rows);
    WriteBytes(dir / "notpng.png", {'h', 'e', 'l', 'l', 'o'});
    std::vector<std::vector<uint8_t>> big(64, std::vector<uint8_t>(64, 9));
    WriteReferencePng(dir / "big.png", 64, 64, PNG_COLOR_TYPE_GRAY, 8, big);
    std::vector<uint8_t> truncated = ReadBytes(dir / "big.png");
    truncated.resize(truncated.size() / 2);
    WriteBytes(dir / "cut.png", truncated);
    for (const char* name : {"pal.png", "ga.png", "rgba.png", "notpng.png", "cut.png", "none.png"}) {
        CImageData image;
        // Room for 16384 bytes is more than the 64 * 64 of the largest picture here, so the
        // refusals come from the files and not from the buffer.
        ASSERT_EQ(image.Init(16384), 1);
        ImageBufferRequest request = image.MakeBufferRequest();
        int depth = 0;
        EXPECT_EQ(ReadPngToDib((dir / name).c_str(), image.GetImageBuff(), image.Get16BitImageBuff(),
                               image.GetBmpInfo(), &depth, &request),
                  0)
            << name;
    }
    // Growth refused: nothing written past the buffer.
    RefusingBuffer small(100);
    BitmapInfo256 info{};
    int depth = 0;
    EXPECT_EQ(ReadPngToDib((dir / "big.png").c_str(), small.data.data(), nullptr,
                           reinterpret_cast<BITMAPINFO*>(&info), &depth, &small.request),
              0);
    // The picture needs 4096 bytes and only 100 are offered. Not one of them may change either, so
    // the size must be settled before the first row is stored.
    EXPECT_TRUE(small.Untouched());
}

// A chunk as it stands in a file: length, type, data, CRC. `claimed`
// replaces the length field (the data stay as given).
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data, uint32_t claimed) {
    std::vector<uint8_t> out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(claimed >> shift));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length. A chunk with a false `claimed` thus
    // still carries the right CRC for the bytes it really holds.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
    return out;
}
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
    return Chunk(type, data, static_cast<uint32_t>(data.size()));
}

// The file with `chunks` put right after its IHDR chunk.
std::vector<uint8_t> WithChunksAfterHeader(std::vector<uint8_t> file, const std::vector<uint8_t>& chunks) {
    // The offset is the signature (8) plus the whole IHDR chunk (4 + 4 + 13 + 4 = 25). IHDR must
    // stay first, and gAMA is only allowed ahead of the image data.
    file.insert(file.begin() + 8 + 25, chunks.begin(), chunks.end());
    return file;
}

// A chunk that claims nearly 2 GB in a file of a few hundred bytes is not
// read into memory, whatever its type: the read fails at the file's end
// with no more memory than a small picture takes. Each file is loaded in a
// child through the image object, whose memory is measured.
TEST(PngFile, AChunkLongerThanTheFileTakesNoMemory) {
    ScratchFolder dir;
    std::vector<std::vector<uint8_t>> rows(4, std::vector<uint8_t>(4, 9));
    WriteReferencePng(dir / "small.png", 4, 4, PNG_COLOR_TYPE_GRAY, 8, rows);
    const std::vector<uint8_t> small = ReadBytes(dir / "small.png");
    const std::vector<uint8_t> body(100, 'k');
    // The lower-case first letter marks these types as ancillary, which a decoder may pass over.
    // prVt is a private type, so it stands for chunks that libpng does not know.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL", "eXIf", "iCCP", "prVt"}) {
        const std::string name = dir / (std::string(type) + ".png");
        std::vector<uint8_t> file(small.begin(), small.begin() + 8 + 25);
        const std::vector<uint8_t> hostile = Chunk(type, body, 0x7ffffff0u);
        // Dropping the last 4 bytes removes the CRC. The file is then 33 + 108 = 141 bytes long,
        // while the chunk claims 0x7ffffff0.
        file.insert(file.end(), hostile.begin(), hostile.end() - 4);  // the file ends inside the chunk
        WriteBytes(name, file);
        // Each type gets its own child process, so the peak of one load cannot hide or add to that
        // of another.
        const kdx::test::ChildPeak peak = kdx::test::RunInChild([&name] {
            CImageData image;
            // A failed set-up returns -1, which keeps it apart from the 0 expected of a refused
            // load.
            if (image.Init(16) != 1) return -1;
            return image.LoadFile(name.c_str());
        });
        ASSERT_TRUE(peak.ran) << type;
        EXPECT_EQ(peak.result, 0) << type;
        // The limit is 64 MiB: ample for a 4 x 4 picture, yet far below the claimed length, so
        // reserving memory by that length would fail here.
        EXPECT_LT(peak.growthKiB, 64 * 1024) << type;
    }
}

// Text, profile and private chunks of a real file are passed over: the
// picture reads as without them.
TEST(PngFile, AncillaryChunksAreSkippedAndThePictureReads) {
    ScratchFolder dir;
    const int w = 6, h = 3;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rows[y][x] = Pattern(x, y, 0);
    WriteReferencePng(dir / "plain.png", w, h, PNG_COLOR_TYPE_GRAY, 8, rows);
    // A tEXt chunk holds a keyword, a zero byte and then the text. The 200,000 characters make it
    // far larger than the 6 x 3 picture it precedes.
    std::vector<uint8_t> text = {'T', 'i', 't', 'l', 'e', 0};
    text.insert(text.end(), 200'000, 'x');
    std::vector<uint8_t> chunks = Chunk("tEXt", text);
    for (const auto& extra : {Chunk("prVt", std::vector<uint8_t>(5000, 1)), Chunk("gAMA", {0, 0, 0xb1, 0x8f})})
        chunks.insert(chunks.end(), extra.begin(), extra.end());
    WriteBytes(dir / "text.png", WithChunksAfterHeader(ReadBytes(dir / "plain.png"), chunks));

    CImageData image;
    ASSERT_EQ(image.Init(4), 1);
    ASSERT_EQ(image.LoadFile((dir / "text.png").c_str()), 12);  // PNG
    ExpectPicture(image, w, h, 8, [](int x, int y, int) { return Pattern(x, y, 0); });
}

TEST(PngFile, PresetsChooseFiltersAndSbitCarriesTheDepth) {
    ScratchFolder dir;
    FileTestImage image;
    const int w = 40, h = 30;
    SetPicture(image, w, h, 24, [](int x, int y, int c) { return static_cast<uint8_t>(x * 3 + y * 5 + c); });
    const BYTE* dib = image.GetWindowsImage();
    ASSERT_NE(dib, nullptr);

    ASSERT_EQ(WriteDibToPng((dir / "p1.png").c_str(), dib, nullptr, image.GetBmpInfo(), 1, 8), 1);
    PngChunks p1 = ParseChunks(ReadBytes(dir / "p1.png"));
    // Preset 1 must leave all rows unfiltered, which is filter type 0. Preset 2 below only has to
    // filter at least one row, as the choice for each row is left open.
    for (int f : RowFilters(p1, 3 * w, h)) EXPECT_EQ(f, 0);
    ASSERT_EQ(p1.first["sBIT"].size(), 3u);
    EXPECT_EQ(p1.first["sBIT"][0], 8);
    // In IHDR, width and height take four bytes each, so the bit depth is byte 8 and the colour
    // type byte 9.
    EXPECT_EQ(p1.first["IHDR"][8], 8);  // depth
    EXPECT_EQ(p1.first["IHDR"][9], 2);  // RGB

    ASSERT_EQ(WriteDibToPng((dir / "p2.png").c_str(), dib, nullptr, image.GetBmpInfo(), 2, 8), 1);
    int filtered = 0;
    for (int f : RowFilters(ParseChunks(ReadBytes(dir / "p2.png")), 3 * w, h)) filtered += f != 0;
    EXPECT_GT(filtered, 0);

    // Depth 10: 16-bit samples, ten of them significant.
    image.Set16BitFlag(1);
    // The size is in bytes: 40 pixels of 3 channels make 120 samples a row, at two bytes each. The
    // largest sample written is 29 * 30 + 119 = 989, which fits in ten bits.
    uint16_t* deep = image.ReAllocate16BitBuffer(2 * 120 * h, 0);
    ASSERT_NE(deep, nullptr);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) deep[y * 120 + i] = static_cast<uint16_t>(y * 30 + i);
    const uint16_t* dib16 = image.GetWindows16BitImage();
    ASSERT_NE(dib16, nullptr);
    ASSERT_EQ(WriteDibToPng((dir / "d10.png").c_str(), nullptr, dib16, image.GetBmpInfo(), 0, 10), 1);
    PngChunks d10 = ParseChunks(ReadBytes(dir / "d10.png"));
    // PNG stores colour samples in 8 or 16 bits only, so depth 10 goes into 16-bit samples and
    // sBIT records how many bits count.
    EXPECT_EQ(d10.first["IHDR"][8], 16);
    EXPECT_EQ(d10.first["sBIT"][0], 10);

    CImageData back;
    ASSERT_EQ(back.Init(16), 1);
    ImageBufferRequest request = back.MakeBufferRequest();
    int depth = 0;
    ASSERT_EQ(ReadPngToDib((dir / "d10.png").c_str(), back.GetImageBuff(), back.Get16BitImageBuff(),
                           back.GetBmpInfo(), &depth, &request),
              1);
    // The reader reports the stored sample size and not the 10 from sBIT. The values must come
    // back unscaled: (13, 29), channel 2, gives 870 + 39 + 2 = 911.
    EXPECT_EQ(depth, 16);
    for (int y : {0, h - 1})
        for (int x : {0, 13, w - 1})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(Sample16At(back, x, y, c), y * 30 + 3 * x + c) << x << "," << y << "," << c;
}

TEST(PngFile, WriterRefusesBadArguments) {
    ScratchFolder dir;
    CImageData image;
    SetPicture(image, 4, 4, 8, Pattern);
    const BYTE* dib = image.GetWindowsImage();
    const std::string path = dir / "x.png";
    struct Case {
        int preset, depth;
    } cases[] = {{0, 7}, {0, 17}, {-1, 8}, {3, 8}, {0, 16}};  // depth 16 without 16-bit samples
    for (const auto& c : cases)
        EXPECT_EQ(WriteDibToPng(path.c_str(), dib, nullptr, image.GetBmpInfo(), c.preset, c.depth), 0)
            << c.preset << " " << c.depth;
    BitmapInfo256 info{};
    // BITMAPINFO declares a single colour, so the copy uses the size of the 256-colour struct to
    // bring the whole palette along. Only the bit count then differs from a picture the writer
    // takes.
    std::memcpy(&info, image.GetBmpInfo(), sizeof info);
    info.bmiHeader.biBitCount = 32;
    EXPECT_EQ(WriteDibToPng(path.c_str(), dib, nullptr, reinterpret_cast<BITMAPINFO*>(&info), 0, 8), 0);
    // All the refused calls share one path, so this single check shows that none of them left a
    // file behind.
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
