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
#include "tests/support/child_peak_memory.h"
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

// RIFF pieces for files no writer of ours makes.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
std::vector<uint8_t> RiffChunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(id, id + 4);
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
    return out;
}
std::vector<uint8_t> RiffList(const char* id, const char* type, const std::vector<std::vector<uint8_t>>& items) {
    std::vector<uint8_t> data(type, type + 4);
    for (const auto& item : items) data.insert(data.end(), item.begin(), item.end());
    return RiffChunk(id, data);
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

// An extended file's super index whose entries all name one standard
// index: the reader takes that index once, so its frame list holds no more
// entries than the file holds index bytes, not entries times entries (here
// 2048 x 16384 frames, half a gigabyte of list). Read in a child, whose
// memory is measured.
TEST(AviRiffReader, ASuperIndexNamingOneIndexAgainListsItsFramesOnce) {
    kdx::test::TempFolder folder;
    const auto path = folder.Path() / "hostile.avi";
    constexpr uint32_t kSuperEntries = 2048, kStdEntries = 16384;
    std::vector<uint8_t> avih(56, 0), strh(56, 0), strf(40, 0);
    std::copy_n("vids", 4, strh.begin());
    strf[0] = 40;                  // biSize
    strf[4] = strf[8] = 4;         // 4 x 4
    strf[12] = 1, strf[14] = 8;    // planes, bits
    std::vector<uint8_t> frame = RiffChunk("00db", std::vector<uint8_t>(16, 7));

    // The standard index sits in the movi list after one frame; its
    // entries all name that frame.
    std::vector<uint8_t> stdIndex = {2, 0, 0, 1};  // longs per entry, sub type, type: index of chunks
    Put32(stdIndex, kStdEntries);
    stdIndex.insert(stdIndex.end(), {'0', '0', 'd', 'b'});
    const size_t superIndexBytes = 24 + 16 * size_t{kSuperEntries};
    // RIFF header 12, hdrl list 12 + avih 64 + strl list 12 + strh 64 + strf 48 + indx 8 + table
    const size_t hdrlEnd = 12 + 12 + 64 + 12 + 64 + 48 + 8 + superIndexBytes;
    const uint64_t moviData = hdrlEnd + 12;  // after the movi list header and type
    const uint64_t stdIndexAt = moviData + frame.size();
    Put32(stdIndex, static_cast<uint32_t>(moviData));  // base offset, low and high
    Put32(stdIndex, 0);
    Put32(stdIndex, 0);
    for (uint32_t k = 0; k < kStdEntries; ++k) {
        Put32(stdIndex, 8);  // the frame's data, from the base
        Put32(stdIndex, 16);
    }
    std::vector<uint8_t> superIndex = {4, 0, 0, 0};  // longs per entry, sub type, type: index of indexes
    Put32(superIndex, kSuperEntries);
    superIndex.insert(superIndex.end(), {'0', '0', 'd', 'b'});
    superIndex.resize(24, 0);
    for (uint32_t i = 0; i < kSuperEntries; ++i) {
        Put32(superIndex, static_cast<uint32_t>(stdIndexAt));
        Put32(superIndex, 0);
        Put32(superIndex, static_cast<uint32_t>(stdIndex.size() + 8));
        Put32(superIndex, kStdEntries);
    }
    const auto file = RiffList(
        "RIFF", "AVI ",
        {RiffList("LIST", "hdrl",
                  {RiffChunk("avih", avih),
                   RiffList("LIST", "strl", {RiffChunk("strh", strh), RiffChunk("strf", strf),
                                             RiffChunk("indx", superIndex)})}),
         RiffList("LIST", "movi", {frame, RiffChunk("ix00", stdIndex)})});
    ASSERT_EQ(std::string(file.begin() + stdIndexAt, file.begin() + stdIndexAt + 4), "ix00");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());

    const kdx::test::ChildPeak peak = kdx::test::RunInChild([&path] {
        AviRiffReader reader;
        std::vector<uint8_t> picture;
        if (!reader.Open(path) || !reader.ReadFrame(0, picture) || picture != std::vector<uint8_t>(16, 7)) return -1;
        return static_cast<int>(reader.FrameCount());
    });
    ASSERT_TRUE(peak.ran);
    EXPECT_EQ(peak.result, static_cast<int>(kStdEntries));
    EXPECT_LT(peak.growthKiB, 64 * 1024);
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
