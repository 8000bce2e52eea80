// AVI files opened as file-fed recordings: files our saves write, files of
// the peer, AVI 2.0 files over several RIFF parts, wide and large files on
// the second path, a format block of 65,576 bytes, the on-memory load of
// every frame, and the save that must not write over the file being read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/avi_riff_writer.h"
#include "recording_container/tests/support/avi_peer.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace zvc::avi;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::TestRecording;

// Frames of `width` x `height` at 8 or 24 bits whose every row starts with
// the frame's number (the TestRecording pattern), bottom-up DIB rows.
std::vector<uint8_t> NumberedFrame(int n, int width, int height, int bits) {
    std::vector<uint8_t> rows(size_t{DibStride(width, bits)} * height);
    TestRecording::FillFrame(rows.data(), n, width, height, bits);
    return rows;
}

struct AviLayout {
    int width = 16, height = 8, bits = 8, frames = 6;
    AviForm form = AviForm::Plain;
    uint64_t border = AviRiffWriter::kDefaultRiffBorder;
    size_t formatExtra = 0;  // bytes after the colour table in "strf"
    int shortFrame = -1;     // a frame whose chunk is too short to decode
};

// An uncompressed AVI of numbered frames; 8-bit ones get a table whose
// entry i is (i, 255 - i, 7).
bool WriteAvi(const fs::path& path, const AviLayout& s) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = s.width;
    h.biHeight = s.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(s.bits);
    h.biSizeImage = DibStride(s.width, s.bits) * s.height;
    std::vector<RGBQUAD> table;
    if (s.bits == 8)
        for (int i = 0; i < 256; ++i) table.push_back({7, BYTE(255 - i), BYTE(i), 0});
    AviStreamFormat f;
    f.width = s.width;
    f.height = s.height;
    f.format = BitmapFormatBytes(h, table.data(), table.size());
    f.format.resize(f.format.size() + s.formatExtra, 0);
    AviRiffWriter w;
    if (!w.Open(path, f, s.form, s.border)) return false;
    for (int i = 0; i < s.frames; ++i) {
        const auto frame = NumberedFrame(i, s.width, s.height, s.bits);
        if (!w.WriteFrame(frame.data(), i == s.shortFrame ? 10 : frame.size())) return false;
    }
    return w.Commit();
}

class AviReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(r_.Init(owner_.Hwnd(), 0), 1); }
    void TearDown() override { r_.Exit(); }

    // The frame number each frame shows, read through the recording.
    std::vector<int> ShownFrames() {
        std::vector<int> numbers;
        for (int i = 0; i < r_.GetInnerFrame().Total; ++i) {
            if (!r_.SetDisplayImageData(i)) {
                numbers.push_back(-1);
                continue;
            }
            const BYTE* picture = r_.GetWindowsImage(nullptr, nullptr);
            numbers.push_back(picture ? TestRecording::FrameNumberOfRow(picture) : -1);
        }
        return numbers;
    }
    int Errors() {
        int n = 0;
        for (const MSG& m : owner_.Posted()) n += m.message == WM_ZVC_ERROR;
        return n;
    }

    kdx::test::TempFolder dir_{"avi-read"};
    std::shared_ptr<ScriptedUiServices> ui_ = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    CZvcDataFromFile r_;
};

std::vector<int> Range(int n) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i) v[i] = i;
    return v;
}

}  // namespace

// Each kind of file opens with its frames. A frame whose chunk cannot be
// decoded tells the paths apart: the first posts the read error itself
// before the recording's own message, the second leaves it to the caller.
TEST_F(AviReadTest, FilesTakeTheirPathAndShowEveryFrame) {
    struct Case {
        const char* what;
        AviLayout layout;
        uint64_t sparseSize;  // 0: as written
        int errorsForABadFrame;
    } cases[] = {
        {"plain 8-bit", {}, 0, 2},
        {"plain 24-bit", {.bits = 24}, 0, 2},
        {"4096 wide", {.width = 4096, .height = 2}, 0, 2},
        {"4097 wide", {.width = 4097, .height = 2}, 0, 1},
        {"one byte below the limit", {}, 0x3FFFFFFE, 2},
        {"at the limit", {}, 0x3FFFFFFF, 1},
        {"AVI 2.0", {.form = AviForm::Extended}, 0, 1},
        {"AVI 2.0 of several parts", {.frames = 12, .form = AviForm::Extended, .border = 4096}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = dir_ / "clip.avi";
        AviLayout layout = c.layout;
        layout.shortFrame = layout.frames - 1;
        ASSERT_TRUE(WriteAvi(path, layout));
        if (c.sparseSize) {
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(c.sparseSize)), 0);
        }
        ASSERT_EQ(r_.LoadAviFile(path.c_str(), 0), 1);
        EXPECT_EQ(r_.GetFileFormat(), CIH_FORMAT_AVI);
        EXPECT_EQ(r_.GetNumberOfFiles(), 1);
        EXPECT_EQ(r_.GetInnerFrame().Total, layout.frames);
        const BITMAPINFOHEADER& info = r_.GetBmpInfo()->bmiHeader;
        EXPECT_EQ(info.biWidth, layout.width);
        EXPECT_EQ(info.biBitCount, layout.bits);
        if (layout.bits == 8) {
            // 8-bit pictures keep their colours.
            const RGBQUAD c9 = r_.GetBmpInfo()->bmiColors[9];
            EXPECT_EQ(c9.rgbRed, 9);
            EXPECT_EQ(c9.rgbGreen, 246);
            EXPECT_EQ(c9.rgbBlue, 7);
        }
        std::vector<int> expected = Range(layout.frames);
        expected.back() = -1;
        const int before = Errors();
        EXPECT_EQ(ShownFrames(), expected);
        EXPECT_EQ(Errors() - before, c.errorsForABadFrame);
        EXPECT_EQ(r_.GetCameraInfoHeader().imageWidth, layout.width);
        EXPECT_EQ(r_.GetCameraInfoHeader().recordRate, 30);
        r_.RemoveFiles();
    }
}

TEST_F(AviReadTest, AFormatBlockOf65576BytesStillGivesThePixels) {
    const fs::path path = dir_ / "clip.avi";
    ASSERT_TRUE(WriteAvi(path, {.formatExtra = 65576 - 40 - 1024}));
    ASSERT_EQ(r_.LoadAviFile(path.c_str(), 0), 1);
    EXPECT_EQ(ShownFrames(), Range(6));
    EXPECT_EQ(r_.GetBmpInfo()->bmiHeader.biClrUsed, 256u);
}

TEST_F(AviReadTest, UnreadableFilesAreRefused) {
    const fs::path path = dir_ / "clip.avi";
    { std::ofstream(path) << "RIFF\x04\0\0\0AVI not really"; }
    EXPECT_EQ(r_.LoadAviFile(path.c_str(), 0), 0);
    EXPECT_EQ(r_.LoadAviFile((dir_ / "missing.avi").c_str(), 0), 0);
    EXPECT_EQ(Errors(), 2);
    EXPECT_EQ(r_.IsData(), 0);
}

// The second path reads through the media layer: without it, files that
// need that path are refused, while plain files still open on the first.
TEST_F(AviReadTest, WithoutTheMediaLayerOnlyTheFirstPathOpens) {
    setenv("KDX_NO_MEDIA_LAYER", "1", 1);
    const fs::path path = dir_ / "clip.avi";
    const struct {
        const char* what;
        AviLayout layout;
        int result;
    } cases[] = {
        {"plain", {}, 1},
        {"AVI 2.0", {.form = AviForm::Extended}, 0},
        {"4097 wide", {.width = 4097, .height = 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAvi(path, c.layout));
        const int before = Errors();
        EXPECT_EQ(r_.LoadAviFile(path.c_str(), 0), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Errors() - before, 1);
            EXPECT_EQ(r_.GetErrorCode(), ZVC_ERROR_FILE_LOAD);
        } else {
            EXPECT_EQ(ShownFrames(), Range(c.layout.frames));
        }
        r_.RemoveFiles();
    }
    unsetenv("KDX_NO_MEDIA_LAYER");
    ASSERT_TRUE(WriteAvi(path, {.form = AviForm::Extended}));
    EXPECT_EQ(r_.LoadAviFile(path.c_str(), 0), 1);
}

TEST_F(AviReadTest, OnMemoryLoadingReadsEveryFrame) {
    const fs::path path = dir_ / "clip.avi";
    ASSERT_TRUE(WriteAvi(path, {.frames = 100}));
    r_.SetUseOnMemory(1);
    ASSERT_EQ(r_.LoadAviFile(path.c_str(), 1), 1);
    EXPECT_EQ(r_.GetInnerFrame().Total, 100);
    EXPECT_EQ(ShownFrames(), Range(100));
    EXPECT_FALSE(ui_->IsWindowShown());

    // Cancel seen after the third frame: three frames, result 3.
    ui_->PressCancelAt(1);
    ASSERT_EQ(r_.LoadAviFile(path.c_str(), 1), 3);
    EXPECT_EQ(ShownFrames(), Range(3));
}

TEST_F(AviReadTest, SavedRecordingsOpenAgainAndAreNotWrittenOver) {
    zvctest::SaveRecording saved;
    ASSERT_EQ(saved.Init(owner_.Hwnd()), 1);
    ASSERT_TRUE(saved.SetFrames(5, 16, 8, 24, 0));
    saved.SetAviDivide(1);
    ASSERT_EQ(saved.Save(dir_.Path().c_str(), "title", 0, 4, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 0, 0), 1);
    saved.Exit();

    // Through its header, as the viewer opens it.
    ASSERT_EQ(r_.LoadCihFile((dir_ / "title.cih").c_str(), 0), 1);
    EXPECT_EQ(ShownFrames(), Range(5));
    EXPECT_EQ(r_.GetCihLoaded(), 0);

    const auto before = fs::last_write_time(dir_ / "title.avi");
    r_.SetAviDivide(1);
    EXPECT_EQ(r_.Save(dir_.Path().c_str(), "title", 0, 4, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 0, 0), 0);
    EXPECT_EQ(fs::last_write_time(dir_ / "title.avi"), before);
    // Another name re-saves it; the copy reads the same.
    ASSERT_EQ(r_.Save(dir_.Path().c_str(), "copy", 1, 3, 1, CIH_FORMAT_AVI, 0, nullptr, 1, 0, 0), 1);
    CZvcDataFromFile copy;
    ASSERT_EQ(copy.Init(owner_.Hwnd(), 0), 1);
    ASSERT_EQ(copy.LoadAviFile((dir_ / "copy.avi").c_str(), 0), 1);
    EXPECT_EQ(copy.GetInnerFrame().Total, 3);
    ASSERT_EQ(copy.SetDisplayImageData(0), 1);
    EXPECT_EQ(TestRecording::FrameNumberOfRow(copy.GetWindowsImage(nullptr, nullptr)), 1);
    copy.Exit();
}

// ffmpeg's own uncompressed files open as recordings.
TEST_F(AviReadTest, ThePeersFilesOpenAsRecordings) {
    const fs::path path = dir_ / "peer.avi";
    for (const char* pixFmt : {"bgr24", "pal8"}) {
        SCOPED_TRACE(pixFmt);
        int status = 0;
        zvctest::RunCommand(std::string("ffmpeg -v error -y -f lavfi -i testsrc=s=40x30:r=10:d=0.7 -pix_fmt ") +
                                pixFmt + " -c:v rawvideo '" + path.string() + "' 2>&1",
                            &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(r_.LoadAviFile(path.c_str(), 0), 1);
        EXPECT_EQ(r_.GetInnerFrame().Total, 7);
        EXPECT_EQ(r_.GetBmpInfo()->bmiHeader.biBitCount, std::string(pixFmt) == "pal8" ? 8 : 24);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(r_.SetDisplayImageData(i), 1);
    }
}
