// AVI files written by our RIFF writer, read by ffprobe and ffmpeg: the
// plain form with its palette and old index, and the extended form over
// several RIFF parts at a lowered border.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording_container/avi_riff_writer.h"
#include "recording_container/tests/support/avi_peer.h"
#include "tests/support/temp_folder.h"

using namespace zvc::avi;

namespace {

constexpr int kWidth = 64, kHeight = 48;

AviStreamFormat GreyFormat(uint32_t rate = 30) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biSizeImage = kWidth * kHeight;
    h.biClrUsed = 256;
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    AviStreamFormat f;
    f.width = kWidth;
    f.height = kHeight;
    f.rate = rate;
    f.format = BitmapFormatBytes(h, grey.data(), grey.size());
    f.suggestedBufferSize = h.biSizeImage;
    return f;
}

// A picture whose every pixel holds the frame's number.
std::vector<uint8_t> Picture(int n) { return std::vector<uint8_t>(kWidth * kHeight, static_cast<uint8_t>(n)); }

bool WriteFile(const std::filesystem::path& path, AviForm form, int frames, uint64_t border,
               uint32_t* parts = nullptr) {
    AviRiffWriter w;
    if (!w.Open(path, GreyFormat(), form, border)) return false;
    for (int i = 0; i < frames; ++i)
        if (!w.WriteFrame(Picture(i).data(), kWidth * kHeight)) return false;
    if (parts) *parts = w.RiffParts();
    return w.Commit();
}

std::vector<int> DecodedFrameNumbers(const std::string& path) {
    // Palettised frames come out as their indexes followed by the palette.
    const auto bytes = zvctest::DecodeFrames(path, "pal8");
    const size_t frame = kWidth * kHeight + 1024;
    std::vector<int> numbers;
    for (size_t at = 0; at + frame <= bytes.size(); at += frame) numbers.push_back(bytes[at]);
    return numbers;
}

}  // namespace

TEST(AviRiffWriter, FormsAreReadByThePeerWithEveryFrame) {
    kdx::test::TempFolder folder;
    struct Case {
        AviForm form;
        uint64_t border;
        uint32_t parts;
    } cases[] = {{AviForm::Plain, AviRiffWriter::kDefaultRiffBorder, 1},
                 {AviForm::Extended, AviRiffWriter::kDefaultRiffBorder, 1},
                 {AviForm::Extended, 16 * 1024, 5}};
    for (const Case& c : cases) {
        const auto path = folder.Path() / "clip.avi";
        uint32_t parts = 0;
        ASSERT_TRUE(WriteFile(path, c.form, 20, c.border, &parts));
        EXPECT_EQ(parts, c.parts);
        const std::string probe = zvctest::ProbeVideo(path.string());
        EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=64\nheight=48"), std::string::npos) << probe;
        EXPECT_NE(probe.find("pix_fmt=pal8"), std::string::npos) << probe;
        EXPECT_NE(probe.find("r_frame_rate=30/1"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=20"), std::string::npos) << probe;
        std::vector<int> expected(20);
        for (int i = 0; i < 20; ++i) expected[i] = i;
        EXPECT_EQ(DecodedFrameNumbers(path.string()), expected);
    }
}

TEST(AviRiffWriter, DiscardAndFailureLeaveTheOldFile) {
    kdx::test::TempFolder folder;
    const auto path = folder.Path() / "clip.avi";
    { std::ofstream(path) << "old"; }
    {
        AviRiffWriter w;
        ASSERT_TRUE(w.Open(path, GreyFormat(), AviForm::Plain));
        ASSERT_TRUE(w.WriteFrame(Picture(1).data(), kWidth * kHeight));
    }  // abandoned: discarded
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    AviRiffWriter w;
    EXPECT_FALSE(w.Open(path, GreyFormat(0), AviForm::Plain)) << "a rate of 0 makes no stream";
    AviStreamFormat noHeader = GreyFormat();
    noHeader.format.resize(20);
    EXPECT_FALSE(w.Open(path, noHeader, AviForm::Plain));
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

TEST(AviRiffWriter, CommitUnderAnotherName) {
    kdx::test::TempFolder folder;
    AviRiffWriter w;
    ASSERT_TRUE(w.Open(folder.Path() / "a.avi", GreyFormat(), AviForm::Plain));
    ASSERT_TRUE(w.WriteFrame(Picture(7).data(), kWidth * kHeight));
    ASSERT_TRUE(w.Commit(folder.Path() / "a-00.avi"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "a.avi"));
    EXPECT_EQ(DecodedFrameNumbers((folder.Path() / "a-00.avi").string()), std::vector<int>{7});
}
