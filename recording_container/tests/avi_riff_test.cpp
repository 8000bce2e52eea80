// AVI files written by our RIFF writer, read by ffprobe and ffmpeg: the
// plain form with its palette and old index, and the extended form over
// several RIFF parts at a lowered border.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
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

// Our writer's files read back: every frame where the writer put it, over
// the old index, the super index of several parts, and the walk over the
// movi lists when the indexes are gone.
TEST(AviRiffReader, ReadsBackWhatTheWriterWrote) {
    kdx::test::TempFolder folder;
    const auto path = folder.Path() / "clip.avi";
    struct Case {
        AviForm form;
        uint64_t border;
        bool extended;
    } cases[] = {{AviForm::Plain, AviRiffWriter::kDefaultRiffBorder, false},
                 {AviForm::Extended, 16 * 1024, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(path, c.form, 20, c.border));
        AviRiffReader reader;
        ASSERT_TRUE(reader.Open(path));
        EXPECT_EQ(reader.IsExtended(), c.extended);
        EXPECT_EQ(reader.FrameCount(), 20u);
        EXPECT_EQ(reader.StreamHeader().dwRate, 30u);
        EXPECT_EQ(reader.Bitmap().biBitCount, 8);
        EXPECT_EQ(reader.Format().size(), 40u + 1024u);
        std::vector<uint8_t> frame;
        for (uint32_t i = 0; i < 20; ++i) {
            ASSERT_TRUE(reader.ReadFrame(i, frame));
            EXPECT_EQ(frame, Picture(static_cast<int>(i)));
        }
        EXPECT_FALSE(reader.ReadFrame(20, frame));
    }

    // Indexes overwritten: the frames are found in the movi lists.
    std::vector<uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const char* id : {"indx", "ix00"})
        for (size_t at = 0; (at = std::string(bytes.begin(), bytes.end()).find(id, at)) != std::string::npos; ++at)
            bytes[at] = 'X';
    { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }
    AviRiffReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.FrameCount(), 20u);
    std::vector<uint8_t> frame;
    ASSERT_TRUE(reader.ReadFrame(19, frame));
    EXPECT_EQ(frame, Picture(19));
}

// Files of the peer: ffmpeg's raw AVIs of 24-bit and palettised pictures,
// an odd width among them (rows padded to four bytes), decoded to the
// pictures ffmpeg itself decodes.
TEST(AviRiffReader, ReadsThePeersUncompressedFiles) {
    kdx::test::TempFolder folder;
    const auto path = (folder.Path() / "peer.avi").string();
    for (const char* pixFmt : {"bgr24", "pal8"}) {
        for (const char* size : {"64x48", "37x11"}) {
            SCOPED_TRACE(std::string(pixFmt) + " " + size);
            int status = 0;
            zvctest::RunCommand(std::string("ffmpeg -v error -y -f lavfi -i testsrc=s=") + size +
                                    ":r=10:d=0.5 -pix_fmt " + pixFmt + " -c:v rawvideo '" + path + "' 2>&1",
                                &status);
            ASSERT_EQ(status, 0);
            AviRiffReader reader;
            ASSERT_TRUE(reader.Open(path));
            ASSERT_EQ(reader.FrameCount(), 5u);
            auto decoder = MakeAviDecoder(reader.StreamHeader().fccHandler, reader.Format());
            ASSERT_TRUE(decoder);
            const BITMAPINFOHEADER& out = decoder->Output();
            const int channels = out.biBitCount / 8;
            const size_t rowBytes = static_cast<size_t>(out.biWidth) * channels;
            const size_t stride = DibStride(out.biWidth, out.biBitCount);
            // The peer's pictures: top row first, unpadded; 8-bit ones as
            // indexes followed by the palette.
            const auto peer = zvctest::DecodeFrames(path, channels == 1 ? "pal8" : "bgr24");
            const size_t peerFrame = rowBytes * out.biHeight + (channels == 1 ? 1024 : 0);
            ASSERT_EQ(peer.size(), 5 * peerFrame);
            std::vector<uint8_t> chunk, picture;
            for (uint32_t i = 0; i < 5; ++i) {
                ASSERT_TRUE(reader.ReadFrame(i, chunk));
                ASSERT_TRUE(decoder->Decode(chunk.data(), chunk.size(), picture));
                ASSERT_EQ(picture.size(), stride * out.biHeight);
                for (int y = 0; y < out.biHeight; ++y) {
                    const uint8_t* ours = picture.data() + (out.biHeight - 1 - y) * stride;
                    const uint8_t* theirs = peer.data() + i * peerFrame + y * rowBytes;
                    ASSERT_TRUE(std::equal(ours, ours + rowBytes, theirs)) << "frame " << i << " row " << y;
                }
                if (channels == 1) {
                    // Same colours behind the indexes.
                    const uint8_t* palette = peer.data() + i * peerFrame + rowBytes * out.biHeight;
                    for (int k = 0; k < 256; ++k) {
                        const RGBQUAD& c = decoder->OutputColours()[k];
                        const uint32_t argb = palette[4 * k] | palette[4 * k + 1] << 8 | palette[4 * k + 2] << 16;
                        EXPECT_EQ(argb, uint32_t(c.rgbBlue | c.rgbGreen << 8 | c.rgbRed << 16)) << k;
                    }
                }
            }
        }
    }
}
