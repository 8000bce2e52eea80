// Raw sequences saved by a recording and opened again through their header:
// RAW and RAWW files carry no size of their own, so the header written with
// them must hold it, and RAWW frames (read as 16-bit samples) must come back
// as the pictures that were saved.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kReopenFrames = 4;
constexpr int kReopenHeight = 6;

// The picture's rows as the display output gives them, without padding.
std::vector<BYTE> PackedPicture(CZvcData& r) {
    const BITMAPINFOHEADER h = r.GetBmpInfo()->bmiHeader;
    const size_t row = static_cast<size_t>(h.biWidth) * (h.biBitCount / 8);
    const size_t stride = (row + 3) & ~size_t{3};
    const BYTE* bits = r.GetWindowsImage(nullptr, nullptr);
    std::vector<BYTE> out;
    if (!bits) return out;
    for (int y = 0; y < std::abs(h.biHeight); ++y)
        out.insert(out.end(), bits + y * stride, bits + y * stride + row);
    return out;
}

class FileReopenTest : public ::testing::Test {
protected:
    // A recording of kReopenFrames frames whose header holds no picture size (as
    // any recording that no camera or file described), saved as `format`.
    std::filesystem::path SaveSource(zvctest::SaveRecording& source, int width, int bitCount, int format) {
        EXPECT_EQ(source.Init(owner_.Hwnd()), 1);
        EXPECT_TRUE(source.SetFrames(kReopenFrames, width, kReopenHeight, bitCount));
        EXPECT_EQ(source.Header().imageWidth, 0);
        EXPECT_EQ(source.Save(dir_.Path().c_str(), "rec", 0, kReopenFrames - 1, 1, format, 0, nullptr, 1, 0, 0), 1);
        return dir_ / "rec.cih";
    }

    std::shared_ptr<kdx::testing::ScriptedUiServices> ui_ = std::make_shared<kdx::testing::ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    zvctest::OwnerWindow owner_;
    kdx::test::TempFolder dir_{"reopen"};
};

TEST_F(FileReopenTest, RawSequencesOpenWithTheSavedPictures) {
    const struct {
        int format;
        int width;
        int bitCount;
    } cases[] = {
        {CIH_FORMAT_RAW, 16, 8},  {CIH_FORMAT_RAW, 30, 8},  {CIH_FORMAT_RAW, 30, 24},
        {CIH_FORMAT_RAWW, 16, 8}, {CIH_FORMAT_RAWW, 30, 8}, {CIH_FORMAT_RAWW, 30, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.width << " wide, " << c.bitCount
                                        << " bits");
        zvctest::SaveRecording source;
        const std::filesystem::path cih = SaveSource(source, c.width, c.bitCount, c.format);
        CAMERAINFOHEADER h;
        ASSERT_EQ(CihFileLoad(cih.c_str(), &h), 1);
        EXPECT_EQ(h.imageWidth, c.width);
        EXPECT_EQ(h.imageHeight, kReopenHeight);
        EXPECT_EQ(source.Header().imageWidth, 0) << "the recording's own header stays";

        CZvcDataFromFile file;
        zvctest::OwnerWindow fileOwner;
        ASSERT_EQ(file.Init(fileOwner.Hwnd(), 0), 1);
        ASSERT_EQ(file.LoadCihFile(cih.c_str(), 0), 1);
        ASSERT_EQ(file.GetNumberOfFiles(), kReopenFrames);
        for (int f = 0; f < kReopenFrames; ++f) {
            ASSERT_EQ(file.SetDisplayImageData(f), 1) << f;
            ASSERT_EQ(source.SetDisplayImageData(f), 1);
            EXPECT_EQ(file.GetBmpInfo()->bmiHeader.biBitCount, c.bitCount);
            const std::vector<BYTE> got = PackedPicture(file);
            EXPECT_EQ(got.size(), static_cast<size_t>(c.width) * kReopenHeight * (c.bitCount / 8));
            EXPECT_TRUE(got == PackedPicture(source)) << "frame " << f;
        }
        file.Exit();
        source.Exit();
    }
    EXPECT_TRUE(owner_.Posted().empty());
}

// A header that gives a size keeps it: the files are read with it.
TEST_F(FileReopenTest, AHeaderWithASizeKeepsIt) {
    zvctest::SaveRecording source;
    ASSERT_EQ(source.Init(owner_.Hwnd()), 1);
    ASSERT_TRUE(source.SetFrames(kReopenFrames, 16, kReopenHeight, 8));
    source.Header().imageWidth = 8;
    source.Header().imageHeight = 12;
    ASSERT_EQ(source.Save(dir_.Path().c_str(), "rec", 0, 0, 1, CIH_FORMAT_RAW, 0, nullptr, 1, 0, 0), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((dir_ / "rec.cih").c_str(), &h), 1);
    EXPECT_EQ(h.imageWidth, 8);
    EXPECT_EQ(h.imageHeight, 12);
    source.Exit();
}

// The 16-to-8-bit offset of an opened RAWW sequence: it starts at the one
// that takes the top eight effective bits from the header's side and depth,
// and every frame read afterwards is narrowed through the offset set then,
// saturated or wrapped by the clip-higher-bit flag.
TEST_F(FileReopenTest, TheBitOffsetNarrowsRawwFrames) {
    // 16-bit samples are the 8-bit ones times 256; saved on the lower side
    // as 10-bit data they are moved down by 6.
    zvctest::SaveRecording source;
    ASSERT_EQ(source.Init(owner_.Hwnd()), 1);
    ASSERT_TRUE(source.SetFrames(kReopenFrames, 16, kReopenHeight, 8));
    source.Header().effectiveBitDepth = 10;
    source.SetSaveRawwEffectiveSide(1);
    ASSERT_EQ(source.Save(dir_.Path().c_str(), "low", 0, kReopenFrames - 1, 1, CIH_FORMAT_RAWW, 0, nullptr, 1, 0, 0), 1);
    source.SetSaveRawwEffectiveSide(0);
    ASSERT_EQ(source.Save(dir_.Path().c_str(), "high", 0, kReopenFrames - 1, 1, CIH_FORMAT_RAWW, 0, nullptr, 1, 0, 0), 1);

    const struct {
        const char* title;
        int offset;    // as loaded
        int moveBy;    // what the 16-bit sample is, as a shift of the 8-bit one
    } sides[] = {{"low", 6, 2}, {"high", 0, 8}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.title);
        CZvcDataFromFile file;
        zvctest::OwnerWindow fileOwner;
        ASSERT_EQ(file.Init(fileOwner.Hwnd(), 0), 1);
        ASSERT_EQ(file.LoadCihFile((dir_ / (std::string(side.title) + ".cih")).c_str(), 0), 1);
        EXPECT_EQ(file.Get16to8BitOffset(), side.offset);
        ASSERT_EQ(source.SetDisplayImageData(2), 1);
        const std::vector<BYTE> saved = PackedPicture(source);

        // Offset 0 takes bits 15 ... 8, 8 the low eight bits.
        for (int offset : {0, 3, side.offset, 8}) {
            for (int clip : {1, 0}) {
                SCOPED_TRACE(testing::Message() << "offset " << offset << ", clip " << clip);
                file.Set16to8BitOffset(offset);
                file.SetClipHigherBit(clip);
                ASSERT_EQ(file.SetDisplayImageData(2), 1);
                const std::vector<BYTE> got = PackedPicture(file);
                ASSERT_EQ(got.size(), saved.size());
                std::vector<BYTE> expected(saved.size());
                for (size_t i = 0; i < saved.size(); ++i) {
                    const unsigned narrowed = (unsigned{saved[i]} << side.moveBy) >> (8 - offset);
                    expected[i] = static_cast<BYTE>(clip && narrowed > 255 ? 255 : narrowed & 0xFF);
                }
                EXPECT_TRUE(got == expected);
                if (offset == side.offset) {
                    EXPECT_TRUE(got == saved);
                }
            }
        }
        file.Exit();
    }
    source.Exit();
}

}  // namespace
