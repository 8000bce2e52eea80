/*
 * Checks how file names steer loading, saving and palette handling in CImageData. Pictures are
 * saved through the writer of each format and loaded again through LoadFile, which returns a
 * format number, or 0 when it refuses; SaveFile is tried with a list of extensions and judged by
 * file size and leading bytes. Further tests cover the names the writers and palette functions
 * derive from the caller's path. An image has to be initialised before it loads or saves anything,
 * and several tests depend on its 16-bit flag being set beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "camera_control/files/image_file_names.h"
#include "imagefiles_test_support.h"

namespace {

// A gentle gradient, so the JPEG copy stays close.
uint8_t Smooth(int x, int y, int c) { return static_cast<uint8_t>(60 + 8 * x + 12 * y + 40 * c); }

TEST(ImageFileDispatch, LoadFileChoosesTheReaderByExtensionWithoutCase) {
    ScratchFolder dir;
    FileTestImage source;
    // At 6 x 4 the gradient peaks at 60 + 40 + 36 + 80 = 216, so it never wraps round and gives
    // the JPEG coder no hard edge.
    SetPicture(source, 6, 4, 24, Smooth);
    ASSERT_EQ(source.SaveBmpFile((dir / "A.BMP").c_str()), 1);
    ASSERT_EQ(source.SaveTiffFile((dir / "a.tiff").c_str(), 0), 1);
    ASSERT_EQ(source.SaveJpegFile((dir / "a.JPG").c_str(), 90), 1);
    ASSERT_EQ(source.SavePnmFile((dir / "a.PPM").c_str(), 0), 1);
    ASSERT_EQ(source.SavePngFile((dir / "a.png").c_str(), 0, 8), 1);
    ASSERT_EQ(source.SaveRawFile((dir / "a.raw").c_str()), 1);
    fs::create_directories(dir.Path() / "shots.v2");
    // Both copies are valid bitmaps, so their refusal shows that the name decides and not the
    // content. The second has its only dot in the folder name, which must not be taken for an
    // extension.
    fs::copy_file(dir / "A.BMP", dir / "noext");
    fs::copy_file(dir / "A.BMP", dir / "shots.v2/frame");

    struct Case {
        const char* name;
        int format;
    } cases[] = {{"A.BMP", 1}, {"a.tiff", 2}, {"a.JPG", 3}, {"a.PPM", 5}, {"a.png", 12},
                 {"a.raw", 0}, {"noext", 0},  {"shots.v2/frame", 0}, {"missing.bmp", 0}};
    for (const auto& c : cases) {
        FileTestImage image;
        ASSERT_EQ(image.Init(16), 1);
        // Gives the image a mode other than 0, so that the check below proves the load resets it.
        image.GeometricConvertion(1);
        EXPECT_EQ(image.LoadFile((dir / c.name).c_str()), c.format) << c.name;
        // A refused file leaves no picture to compare.
        if (c.format == 0) continue;
        EXPECT_EQ(image.GetCurrentGeometricMode(), 0) << c.name;
        EXPECT_EQ(image.Is16BitImage(), 0) << c.name;
        ExpectPicture(image, 6, 4, 24, Smooth, c.format == 3 ? 12 : 0);
    }
    CImageData idle;
    EXPECT_EQ(idle.LoadFile((dir / "A.BMP").c_str()), 0);  // not initialised
}

TEST(ImageFileDispatch, SixteenBitPngSetsTheFlagAndEightBitClearsIt) {
    ScratchFolder dir;
    FileTestImage deep;
    // With 4 pixels a row there is no row padding, so the twelve samples below run on without
    // gaps.
    SetPicture(deep, 4, 3, 8, Pattern);
    deep.Set16BitFlag(1);
    uint16_t* samples = deep.Get16BitImageBuff();
    for (int i = 0; i < 12; ++i) samples[i] = static_cast<uint16_t>(1000 * i + 5);
    ASSERT_EQ(deep.SavePngFile((dir / "d.png").c_str(), 0, 16), 1);
    deep.Set16BitFlag(0);
    ASSERT_EQ(deep.SavePngFile((dir / "e.png").c_str(), 0, 8), 1);

    FileTestImage image;
    ASSERT_EQ(image.Init(16), 1);
    ASSERT_EQ(image.LoadFile((dir / "d.png").c_str()), 12);
    EXPECT_EQ(image.Is16BitImage(), 1);
    // Pixel (3, 2) is sample 2 x 4 + 3 = 11, hence 11 x 1000 + 5. A value cut down to 8 bits could
    // not reproduce it.
    EXPECT_EQ(Sample16At(image, 3, 2, 0), 11005);
    // Loads into the same object on purpose: the flag left by the first file has to be cleared.
    ASSERT_EQ(image.LoadFile((dir / "e.png").c_str()), 12);
    EXPECT_EQ(image.Is16BitImage(), 0);
}

TEST(ImageFileDispatch, PicturesWiderOrTallerThan4096AreRefused) {
    ScratchFolder dir;
    // 4096 is the last size accepted in either direction. Saving is expected to work beyond it, so
    // the limit belongs to loading.
    struct Case {
        int width, height, format;
    } cases[] = {{4097, 10, 0}, {10, 4097, 0}, {4096, 2, 1}, {2, 4096, 1}};
    for (const auto& c : cases) {
        FileTestImage source;
        SetPicture(source, c.width, c.height, 8, [](int x, int y, int) { return static_cast<uint8_t>(x ^ y); });
        ASSERT_EQ(source.SaveBmpFile((dir / "big.bmp").c_str()), 1);
        FileTestImage image;
        ASSERT_EQ(image.Init(16), 1);
        EXPECT_EQ(image.LoadFile((dir / "big.bmp").c_str()), c.format) << c.width << "x" << c.height;
    }
}

TEST(ImageFileDispatch, SaveFileChoosesTheWriterByExtension) {
    ScratchFolder dir;
    FileTestImage image;
    SetPicture(image, 5, 2, 24, Pattern);
    // The .raww case needs the flag, since that writer refuses a picture without 16-bit samples.
    // The .raw and .BMP sizes below show that those two still write 8-bit data.
    image.Set16BitFlag(1);
    struct Case {
        const char* name;
        int result;
        size_t bytes;  // expected size, 0: any
        const char* magic;
    } cases[] = {
        {"x.raww", 1, 2 * 3 * 5 * 2, nullptr},
        {"x.raw", 1, 3 * 5 * 2, nullptr},
        {"x.BMP", 1, 54 + 16 * 2, "BM"},
        {"x.tif", 1, 0, "II"},
        {"x.jpg", 1, 0, "\xFF\xD8"},
        {"x.ppm", 1, 0, "P6"},
        {"x.png", 1, 0, "\x89PNG"},
        {"x.gif", 0, 0, nullptr},
        {"x", 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        // a: compression or preset, b: depth or quality, c: text.
        const int b = std::string(c.name) == "x.jpg" ? 80 : 8;
        EXPECT_EQ(image.SaveFile((dir / c.name).c_str(), 0, b, 0), c.result) << c.name;
        if (!c.result) {
            // An extension without a writer must not leave an empty file.
            EXPECT_FALSE(fs::exists(dir / c.name)) << c.name;
            continue;
        }
        const std::string bytes = ReadText(dir / c.name);
        if (c.bytes) {
            EXPECT_EQ(bytes.size(), c.bytes) << c.name;
        }
        if (c.magic) {
            EXPECT_EQ(bytes.compare(0, std::strlen(c.magic), c.magic), 0) << c.name;
        }
    }
}

// A writer keeps a name that already ends in its own extension, in whatever case, and otherwise
// appends one. A foreign extension therefore stays: shot.bmp becomes shot.bmp.png, and a grey
// picture saved as x.ppm becomes x.ppm.pgm.
TEST(ImageFileDispatch, WritersAppendTheirExtensionAndKeepTheCallersName) {
    ScratchFolder dir;
    fs::create_directories(dir.Path() / "Pictures");
    fs::create_directories(dir.Path() / "Data.v1");
    FileTestImage grey;
    SetPicture(grey, 3, 3, 8, Pattern);
    ASSERT_EQ(grey.SaveJpegFile((dir / "Pictures/Shot").c_str(), 75), 1);
    ASSERT_EQ(grey.SavePnmFile((dir / "x.ppm").c_str(), 1), 1);
    ASSERT_EQ(grey.SaveBmpFile((dir / "Keep.Bmp").c_str()), 1);
    ASSERT_EQ(grey.SaveRawFile((dir / "Data.v1/pic").c_str()), 1);
    ASSERT_EQ(grey.SavePngFile((dir / "shot.bmp").c_str(), 0, 8), 1);
    // Listing the whole folder also exposes stray files and names whose case was changed.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir.Path()).string());
    // Directory iteration has no fixed order, so the names are sorted; capitals come before small
    // letters.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Data.v1/pic.raw", "Keep.Bmp", "Pictures/Shot.jpg",
                                               "shot.bmp.png", "x.ppm.pgm"}));
}

// Extensions the function knows, such as .avi, .raw and .CIH, are replaced regardless of case.
// Others, such as .dat and .tiff, are kept and .pal is added, and a dot in a folder name is not
// touched.
TEST(ImageFileDispatch, PaletteFileNamesFollowTheImageName) {
    using kdx::imagefile::PaletteFileName;
    const std::pair<const char*, const char*> cases[] = {
        {"seq.avi", "seq.pal"},       {"seq", "seq.pal"},         {"seq.dat", "seq.dat.pal"},
        {"Run/Seq.AVI", "Run/Seq.pal"}, {"a.raww", "a.pal"},       {"a.raw", "a.pal"},
        {"p.pal", "p.pal"},           {"t.tiff", "t.tiff.pal"},   {"dir.d/seq", "dir.d/seq.pal"},
        {"x.CIH", "x.pal"},
    };
    for (const auto& [image, palette] : cases) EXPECT_EQ(PaletteFileName(image), palette) << image;
}

TEST(ImageFileDispatch, PaletteFilesRoundTripBesideTheImage) {
    ScratchFolder dir;
    FileTestImage image;
    ASSERT_EQ(image.Init(16), 1);
    BYTE r[256], g[256], b[256];
    // Three different ramps, so that exchanged colour tables would be noticed.
    for (int i = 0; i < 256; ++i) {
        r[i] = static_cast<BYTE>(i);
        g[i] = static_cast<BYTE>(255 - i);
        b[i] = static_cast<BYTE>(i / 2);
    }
    ASSERT_EQ(image.Save8bitPaletteFile((dir / "seq.avi").c_str(), r, g, b), 1);
    EXPECT_EQ(ReadBytes(dir / "seq.pal").size(), 768u);
    BYTE r2[256] = {}, g2[256] = {}, b2[256] = {};
    // seq.bmp and seq.avi both lead to seq.pal, which is why this load finds the palette saved
    // above.
    ASSERT_EQ(image.Load8bitPaletteFile((dir / "seq.bmp").c_str(), r2, g2, b2), 1);
    EXPECT_EQ(std::memcmp(r, r2, 256), 0);
    EXPECT_EQ(std::memcmp(g, g2, 256), 0);
    EXPECT_EQ(std::memcmp(b, b2, 256), 0);

    std::vector<uint16_t> deep(1024);
    // The largest entry is 1023 x 64 = 65472, which still fits 16 bits.
    for (int i = 0; i < 1024; ++i) deep[i] = static_cast<uint16_t>(i * 64);
    ASSERT_EQ(image.Save16bitPaletteFile((dir / "d.cih").c_str(), deep.data(), deep.data(), deep.data(), 10), 1);
    // 10 bits mean 1024 entries of 2 bytes for each of three tables.
    EXPECT_EQ(ReadBytes(dir / "d.pal").size(), 3u * 2048);
    std::vector<uint16_t> back(3 * 1024);
    ASSERT_EQ(image.Load16bitPaletteFile((dir / "d").c_str(), back.data(), back.data() + 1024,
                                         back.data() + 2048, 10),
              1);
    EXPECT_EQ(back[1023], deep[1023]);
    EXPECT_EQ(back[2048 + 5], deep[5]);
    // Tables of 2^8 entries cannot take a 10-bit palette.
    std::vector<uint16_t> small(3 * 256, 7);
    EXPECT_EQ(image.Load16bitPaletteFile((dir / "d").c_str(), small.data(), small.data() + 256,
                                         small.data() + 512, 8),
              0);
    // The 7 put in beforehand must survive, so the size has to be checked before anything is
    // copied.
    EXPECT_EQ(small[255], 7);
    CImageData idle;
    EXPECT_EQ(idle.Save8bitPaletteFile((dir / "z").c_str(), r, g, b), 0);
    EXPECT_FALSE(fs::exists(dir / "z.pal"));
}

}  // namespace
