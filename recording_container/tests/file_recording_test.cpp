// The file-fed recording: file lists and sorts, recordings opened from a
// .cih header (numbering, frame model, side data found beside the header),
// frame reads and the on-memory load. Frames are real PGM files whose pixels
// carry the frame's number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera_control/files/side_files.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/child_peak_memory.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_directory.h"

namespace {

namespace fs = std::filesystem;
using zvctest::OwnerWindow;

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// A grey 8 x 4 PGM whose every pixel is `value`.
void WritePgm(const fs::path& path, int value) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << kWidth << " " << kHeight << "\n255\n";
    const std::string pixels(kWidth * kHeight, static_cast<char>(value));
    out << pixels;
}

std::string NumberedName(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "title%06d.pgm", n);
    return text;
}

class FileRecordingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(r_.Init(owner_.Hwnd(), 0), 1); }
    void TearDown() override { r_.Exit(); }

    // A PGM sequence header of `frames` frames in the folder.
    CAMERAINFOHEADER Header(int frames) {
        CAMERAINFOHEADER h;
        CihClear(&h);
        h.fileFormat = CIH_FORMAT_PNM;
        h.colorBit = 8;
        h.totalFrame = frames;
        h.originalTotalFrame = frames;
        h.imageWidth = kWidth;
        h.imageHeight = kHeight;
        h.recordRate = 500;
        return h;
    }
    std::string SaveHeader(CAMERAINFOHEADER& h) {
        const std::string path = (dir_.Path() / "title.cih").string();
        EXPECT_EQ(CihFileSave(path.c_str(), &h), 1);
        return path;
    }
    // Takes the lines that start with `entry` out of a header file.
    static void DropEntry(const std::string& path, const std::string& entry) {
        std::ifstream in(path, std::ios::binary);
        std::string kept, line;
        while (std::getline(in, line))
            if (line.rfind(entry, 0) != 0) kept += line + "\n";
        in.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << kept;
    }
    // File names of the loaded list, without their folder.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < r_.GetNumberOfFiles(); ++i)
            names.push_back(fs::path(r_.GetFileName(i)).filename().string());
        return names;
    }
    int PixelShown() { return r_.GetImageBuff()[0]; }
    int LastError() {
        const auto posted = owner_.Posted();
        for (auto it = posted.rbegin(); it != posted.rend(); ++it)
            if (it->message == WM_ZVC_ERROR) return static_cast<int>(it->wParam);
        return 0;
    }

    OwnerWindow owner_;
    CZvcDataFromFile r_;
    kdx::test::TempFolder dir_{"file-recording"};
};

TEST_F(FileRecordingTest, KindAndNoLiveSource) {
    EXPECT_EQ(r_.IsKindOf(), 2u);
    EXPECT_EQ(r_.IsLive(), 0);
    EXPECT_EQ(r_.SetFrame(3), 0);
    EXPECT_EQ(r_.SetDisplayImageData(0), 0);
    EXPECT_EQ(r_.GetErrorCode(), ZVC_ERROR_NO_DATA);
}

TEST_F(FileRecordingTest, ListKeepsOnlyTheLastRunOfOneFormat) {
    struct Case {
        std::vector<const char*> names;
        int files;
        int format;
    };
    const Case cases[] = {
        {{"/d/a.pgm", "/d/b.PGM", "/d/c.png", "/d/d.png"}, 2, CIH_FORMAT_PNG},
        {{"/d/a.bmp", "/d/b.txt"}, 1, CZvcDataFromFile::kUnknownFormat},
        {{"/d/a.qtif", "/d/b.QTIF", "/d/c.tif"}, 1, CIH_FORMAT_TIFF},
        {{"/d/a.jpg", "/d/b.jpg", "/d/c.jpg"}, 3, CIH_FORMAT_JPEG},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(r_.LoadFiles(const_cast<const char**>(c.names.data()), static_cast<int>(c.names.size()), 0, 0), 1);
        EXPECT_EQ(r_.GetNumberOfFiles(), c.files) << c.names[0];
        EXPECT_EQ(r_.GetFileFormat(), c.format) << c.names[0];
        const FRAME_PARAMS f = r_.GetInnerFrame();
        EXPECT_EQ(f.Total, c.files);
        EXPECT_EQ(f.End, c.files - 1);
        EXPECT_EQ(r_.GetMovieParams().RecordRate, 30);
        EXPECT_EQ(r_.GetCameraInfoHeader().recordRate, 30);
    }
}

TEST_F(FileRecordingTest, EmptyOrMissingFirstNameFails) {
    const char* empty[] = {""};
    EXPECT_EQ(r_.LoadFiles(empty, 1, 0, 0), 0);
    EXPECT_EQ(LastError(), ZVC_ERROR_FILE_LOAD);
    r_.SetVerifyExistFile(1);
    const std::string there = (dir_.Path() / "b.pgm").string();
    WritePgm(there, 1);
    const std::string missing = (dir_.Path() / "a.pgm").string();
    const char* names[] = {there.c_str(), missing.c_str()};
    EXPECT_EQ(r_.LoadFiles(names, 2, 0, 0), 1);  // a later failure keeps what was added
    EXPECT_EQ(r_.GetNumberOfFiles(), 1);
    const char* first[] = {missing.c_str()};
    EXPECT_EQ(r_.LoadFiles(first, 1, 0, 0), 0);
}

TEST_F(FileRecordingTest, SortsPutNegativeNumbersFirst) {
    const char* names[] = {"/d/a-00002.bmp", "/d/a000001.bmp", "/d/a-00001.bmp", "/d/a000003.bmp",
                           "/d/a000002.bmp"};
    ASSERT_EQ(r_.LoadFiles(names, 5, 1, 0), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a-00002.bmp", "a-00001.bmp", "a000001.bmp",
                                                 "a000002.bmp", "a000003.bmp"}));
    r_.SortFiles();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a-00001.bmp", "a-00002.bmp", "a000001.bmp",
                                                 "a000002.bmp", "a000003.bmp"}));
}

TEST_F(FileRecordingTest, FramesReadFromTheirFiles) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back((dir_.Path() / NumberedName(i + 1)).string());
        WritePgm(paths.back(), 10 + i);
    }
    const char* names[] = {paths[2].c_str(), paths[0].c_str(), paths[1].c_str()};
    ASSERT_EQ(r_.LoadFiles(names, 3, 1, 0), 1);
    ASSERT_EQ(r_.SetDisplayImageData(2), 1);
    EXPECT_EQ(PixelShown(), 12);
    EXPECT_EQ(r_.GetInnerCurrentFrame(), 2);
    EXPECT_EQ(r_.GetCameraInfoHeader().imageWidth, kWidth);
    bool sized = false;
    for (const MSG& m : owner_.Posted())
        sized |= m.message == WM_ZVC_IMAGESIZE && m.wParam == kWidth && m.lParam == kHeight;
    EXPECT_TRUE(sized);
    EXPECT_EQ(r_.SetDisplayImageData(3), 0);
    EXPECT_EQ(LastError(), ZVC_ERROR_FRAME_RANGE);
    fs::remove(paths[0]);
    EXPECT_EQ(r_.SetDisplayImageData(0), 0);
    EXPECT_EQ(LastError(), ZVC_ERROR_FILE_LOAD);
}

TEST_F(FileRecordingTest, OnMemoryLoadKeepsFramesAfterTheFilesGo) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back((dir_.Path() / NumberedName(i + 1)).string());
        WritePgm(paths.back(), 20 + i);
    }
    std::vector<const char*> names;
    for (const auto& p : paths) names.push_back(p.c_str());
    r_.SetUseOnMemory(1);
    ASSERT_EQ(r_.LoadFiles(names.data(), 4, 1, 0), 1);
    for (const auto& p : paths) fs::remove(p);
    for (int i : {3, 0, 2}) {
        ASSERT_EQ(r_.SetDisplayImageData(i), 1);
        EXPECT_EQ(PixelShown(), 20 + i);
    }
}

// Numbering of a header-driven sequence: the first five names, or a failed
// load with no files.
TEST_F(FileRecordingTest, HeaderNumbering) {
    struct Case {
        const char* what;
        bool displayedNames;
        int adjust;
        int start;
        int step;
        int trigger;
        std::vector<int> numbers;  // empty: the load fails
    };
    const Case cases[] = {
        {"no displayed names", false, 2, -40, 1, 0, {1, 2, 3, 4, 5}},
        {"adjust off, start -5, step 2", true, 0, -5, 2, 0, {-3, -2, -1, 1, 2}},
        {"adjust off, start 0", true, 0, 0, 1, 0, {0, 1, 2, 3, 4}},
        {"adjust off, start 6, step 4", true, 0, 6, 4, 0, {2, 3, 4, 5, 6}},
        {"adjust on, start -3 before trigger 0", true, 1, -3, 1, 0, {-3, -2, -1, 1, 2}},
        {"adjust on, trigger 1", true, 1, 1, 1, 1, {1, 2, 3, 4, 5}},
        // Start counted from 0 before the trigger, key from 1 after it:
        // 30 frames before the key are 15 saved frames.
        {"adjust on, key after the trigger, step 2", true, 1, -20, 2, 11, {-15, -14, -13, -12, -11}},
        {"adjust on, start after the key, step 3", true, 1, 7, 3, 1, {3, 4, 5, 6, 7}},
        {"no adjust entry", true, 2, 0, 1, 0, {}},
        {"save step 0", false, 2, 0, 0, 0, {}},
        {"save step -2", true, 0, -5, -2, 0, {}},
    };
    for (const Case& c : cases) {
        CAMERAINFOHEADER h = Header(5);
        h.saveFileNamesDisplayed = c.displayedNames;
        h.adjustTriggerPoint = c.adjust;
        h.startFrame = c.start;
        h.saveStep = c.step;
        h.correctTriggerFrame = c.trigger;
        const std::string cih = SaveHeader(h);
        if (c.adjust == 2) DropEntry(cih, "Adjust Trigger Point");
        for (int n : c.numbers) WritePgm(dir_.Path() / NumberedName(n), 1);
        const int result = r_.LoadCihFile(cih.c_str(), 0);
        for (int n : c.numbers) fs::remove(dir_.Path() / NumberedName(n));
        if (c.numbers.empty()) {
            EXPECT_EQ(result, 0) << c.what;
            continue;
        }
        ASSERT_EQ(result, 1) << c.what;
        std::vector<std::string> expected;
        for (int n : c.numbers) expected.push_back(NumberedName(n));
        EXPECT_EQ(Names(), expected) << c.what;
        EXPECT_EQ(r_.GetDisplayedFrameNumberSave(), c.displayedNames ? 1 : 0) << c.what;
        EXPECT_EQ(r_.GetCihLoaded(), 0) << c.what;
    }
}

TEST_F(FileRecordingTest, HeaderFrameModel) {
    CAMERAINFOHEADER h = Header(10);
    h.saveFileNamesDisplayed = true;
    h.adjustTriggerPoint = 1;
    h.startFrame = -5;
    h.saveStep = 2;
    h.correctTriggerFrame = 0;
    WritePgm(dir_.Path() / NumberedName(7), 1);  // the last frame of -3 .. -1, 1 .. 7
    ASSERT_EQ(r_.LoadCihFile(SaveHeader(h).c_str(), 0), 1);
    const FRAME_PARAMS f = r_.GetInnerFrame();
    EXPECT_EQ(f.Start, 0);
    EXPECT_EQ(f.End, 9);
    EXPECT_EQ(f.Total, 10);
    EXPECT_EQ(f.AreaTotal, 10);
    EXPECT_EQ(f.Trigger, 5);
    EXPECT_EQ(f.Key, 3);  // (0 - -5) / 2 rounded up
    EXPECT_EQ(r_.GetUseKeyFrame(), 1);
    EXPECT_EQ(r_.GetMovieParams().RecordRate, 500);
    EXPECT_EQ(r_.GetMovieParams().SkipRate, 2);
    EXPECT_EQ(r_.GetFileFormat(), CIH_FORMAT_PNM);
}

TEST_F(FileRecordingTest, UnreadableFormatsFail) {
    for (int format : {6, 7, 8, 10, 0, 14}) {
        CAMERAINFOHEADER h = Header(3);
        h.fileFormat = format;
        EXPECT_EQ(r_.LoadCihFile(SaveHeader(h).c_str(), 0), 0) << format;
        EXPECT_EQ(r_.GetNumberOfFiles(), 0) << format;
    }
    CAMERAINFOHEADER h = Header(3);
    h.fileFormat = CIH_FORMAT_AVI;
    EXPECT_EQ(r_.LoadCihFile(SaveHeader(h).c_str(), 0), 0);
    EXPECT_EQ(LastError(), ZVC_ERROR_FILE_LOAD);
    EXPECT_EQ(r_.LoadCihFile((dir_.Path() / "none.cih").c_str(), 0), 0);
}

TEST_F(FileRecordingTest, VerifyExistenceStopsAtTheFirstMissingFile) {
    for (int n = 1; n <= 20; ++n)
        if (n != 12) WritePgm(dir_.Path() / NumberedName(n), n);
    CAMERAINFOHEADER h = Header(20);
    const std::string cih = SaveHeader(h);
    r_.SetVerifyExistFile(1);
    ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 11);
    r_.SetVerifyExistFile(0);
    ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 20);
    EXPECT_EQ(r_.SetDisplayImageData(11), 0);
    EXPECT_EQ(LastError(), ZVC_ERROR_FILE_LOAD);
    ASSERT_EQ(r_.SetDisplayImageData(12), 1);
    EXPECT_EQ(PixelShown(), 13);
}

// A header's total is a claim. The recording ends with the last frame file
// that exists; without any, a header kept for its side data keeps no more
// frames than its files hold bytes, and a header with neither fails. Side
// buffers take what their files hold.
TEST_F(FileRecordingTest, AnAbsurdTotalIsBoundedByWhatExists) {
    CAMERAINFOHEADER h = Header(5'000'000);
    h.trvaMode = CIH_TRVA_FILE;
    std::strcpy(h.trvaFileName, "title.trv");
    h.irigMode = CIH_IRIG_FILE;
    std::strcpy(h.irigFileName, "title.irg");
    const std::string cih = SaveHeader(h);
    ASSERT_LT(fs::file_size(cih), 4096u);
    EXPECT_EQ(r_.LoadCihFile(cih.c_str(), 0), 0) << "neither a frame nor a side file";
    EXPECT_EQ(r_.GetNumberOfFiles(), 0);
    EXPECT_EQ(r_.GetTrvaFrameCount(), 0) << "no side file, no buffer";
    EXPECT_EQ(r_.GetIrigFrameCount(), 0);

    // Side data only: the frames are the header's, bounded by the records
    // the side data hold.
    std::vector<TRVA_PARAMS> trva(3);
    trva[2].analogA[0] = 7.0f;
    ASSERT_EQ(CihTrvaFileSave((dir_.Path() / "title.trv").c_str(), trva.data(),
                              static_cast<int>(trva.size() * sizeof(TRVA_PARAMS))), 1);
    ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);
    EXPECT_EQ(r_.GetEnableTRVA(), 1);
    ASSERT_EQ(r_.GetTrvaFrameCount(), 3) << "sized by the file, not by the header";
    EXPECT_FLOAT_EQ(r_.GetTrvaBuffer()[2].analogA[0], 7.0f);
    EXPECT_EQ(r_.GetIrigFrameCount(), 0);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 3) << "one frame for each TRVA record";
    EXPECT_EQ(r_.GetInnerTotalFrame(), r_.GetNumberOfFiles());

    // Frame files 1, 2 and 4: the recording ends with frame 4, the missing
    // third fails only when it is read.
    for (int n : {1, 2, 4}) WritePgm(dir_.Path() / NumberedName(n), n);
    WritePgm(dir_.Path() / "title00005.pgm", 5);     // not a name the save writes
    WritePgm(dir_.Path() / "title000006.ppm", 6);    // another format
    ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);
    EXPECT_EQ(r_.GetInnerTotalFrame(), 4);
    EXPECT_EQ(r_.GetTrvaFrameCount(), 3);
    EXPECT_EQ(r_.SetDisplayImageData(2), 0);
    ASSERT_EQ(r_.SetDisplayImageData(3), 1);
    EXPECT_EQ(PixelShown(), 4);
}

// A header kept for its analog boards alone lists no more frames than the
// board files hold samples (4 bytes at least a frame), or 65536 while they
// hold fewer (the viewer reads them on first use), whatever its total and
// however large the header itself is. Loaded in a child, whose memory is
// measured.
TEST_F(FileRecordingTest, AnalogBoardsAloneListNoMoreFramesThanTheirFilesHold) {
    CAMERAINFOHEADER h = Header(100'000'000);
    h.analogBoardMode = CIH_ANALOG_AD12_16U;
    std::strcpy(h.analogBoardFile, "title.wvd");
    h.analogBoardNum = 3;
    const std::string cih = SaveHeader(h);
    {
        // Lines of no known entry make a header of 8 MB.
        std::ofstream out(cih, std::ios::binary | std::ios::app);
        const std::string line = "Comment Line : " + std::string(100, 'x') + "\n";
        for (size_t bytes = 0; bytes < (8u << 20); bytes += line.size()) out << line;
    }
    const fs::path board1 = dir_.Path() / "title_01.wvd", board2 = dir_.Path() / "title_02.wvd";
    const fs::path board4 = dir_.Path() / "title_04.wvd";  // after a gap: not one of the boards
    struct Case {
        const char* what;
        uintmax_t bytes1, bytes2, bytes4;
        int result, frames;
    };
    const Case cases[] = {
        {"no board file", 0, 0, 0, 1, 65536},
        {"board files of fewer samples", 400, 4000, 0, 1, 65536},
        {"the larger board file counts", 300'000, 400'000, 0, 1, 100'000},
        {"a board after a gap is not read", 300'000, 0, 4'000'000, 1, 75'000},
    };
    for (const Case& c : cases) {
        for (const auto& [path, bytes] : {std::pair{board1, c.bytes1}, {board2, c.bytes2}, {board4, c.bytes4}}) {
            fs::remove(path);
            if (bytes) std::ofstream(path, std::ios::binary) << std::string(bytes, '\0');
        }
        const kdx::test::ChildPeak peak = kdx::test::RunInChild([&cih, &c] {
            OwnerWindow owner;
            CZvcDataFromFile r;
            if (r.Init(owner.Hwnd(), 0) != 1) return -1;
            const int result = r.LoadCihFile(cih.c_str(), 0);
            const bool listed = r.GetNumberOfFiles() == c.frames && r.GetInnerTotalFrame() == c.frames;
            r.Exit();
            return listed ? result : -2;
        });
        ASSERT_TRUE(peak.ran) << c.what;
        EXPECT_EQ(peak.result, c.result) << c.what;
        // Far below the gigabytes of one listed frame a header byte.
        EXPECT_LT(peak.growthKiB, 128 * 1024) << c.what;
    }
}

// Side files are found beside the header whatever the working directory,
// and only by their file name.
TEST_F(FileRecordingTest, SideFilesFromTheHeadersFolder) {
    constexpr int kFrames = 4;
    for (int n = 1; n <= kFrames; ++n) WritePgm(dir_.Path() / NumberedName(n), n);
    std::vector<TRVA_PARAMS> trva(kFrames);
    std::vector<IRIGLIB_TIMECODE> irig(kFrames - 1);  // short: the last frame has none
    for (int i = 0; i < kFrames; ++i) trva[i].analogA[0] = 1.5f * static_cast<float>(i);
    for (size_t i = 0; i < irig.size(); ++i) {
        irig[i].year = 2026;
        irig[i].second = static_cast<uint8_t>(10 + i);
    }
    ASSERT_EQ(CihTrvaFileSave((dir_.Path() / "title.trv").c_str(), trva.data(),
                              static_cast<int>(trva.size() * sizeof(TRVA_PARAMS))), 1);
    ASSERT_EQ(CihIrigFileSave((dir_.Path() / "title.irg").c_str(), irig.data(),
                              static_cast<int>(irig.size() * sizeof(IRIGLIB_TIMECODE))), 1);
    CAMERAINFOHEADER h = Header(kFrames);
    h.trvaMode = CIH_TRVA_FILE;
    std::strcpy(h.trvaFileName, "../../elsewhere/title.trv");
    h.irigMode = CIH_IRIG_FILE;
    std::strcpy(h.irigFileName, "title.irg");
    const std::string cih = SaveHeader(h);

    kdx::test::TempFolder other("file-recording-cwd");
    kdx::test::WorkingDirectory cwd(other.Path());
    ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);
    EXPECT_EQ(r_.GetEnableTRVA(), 1);
    EXPECT_EQ(r_.GetEnableIRIG(), 1);
    ASSERT_EQ(r_.GetTrvaFrameCount(), kFrames);
    EXPECT_FLOAT_EQ(r_.GetTrvaBuffer()[3].analogA[0], 4.5f);
    ASSERT_EQ(r_.SetDisplayImageData(2), 1);
    EXPECT_EQ(r_.GetTimeCodeFromFrame(0, 0).second, 12);
    ASSERT_EQ(r_.SetDisplayImageData(3), 1);  // the short file left zeros
    EXPECT_EQ(r_.GetTimeCodeFromFrame(1, 0).second, 0);
}

TEST_F(FileRecordingTest, EveryFrameIrigInTheHeaderIsBounded) {
    constexpr int kFrames = 3;
    for (int n = 1; n <= kFrames; ++n) WritePgm(dir_.Path() / NumberedName(n), n);
    CAMERAINFOHEADER h = Header(kFrames);
    h.dateYear = 2024;
    h.irigMode = CIH_IRIG_EVERY_FRAME;
    ASSERT_EQ(CihAllocateIRIGBuffer(&h, 2 * kCihIrigBytesPerFrame), 1);  // two frames only
    const BYTE second[] = {0, 60, 0, 5, 0, 6, 0, 7, 0, 3, 0, 4};  // day 60, 05:06:07.003004
    std::memcpy(h.irigData.data() + kCihIrigBytesPerFrame, second, sizeof second);
    ASSERT_EQ(r_.LoadCihFile(SaveHeader(h).c_str(), 0), 1);
    ASSERT_EQ(r_.GetEnableIRIG(), 1);
    ASSERT_EQ(r_.SetDisplayImageData(1), 1);
    IRIGLIB_TIMECODE t = r_.GetTimeCodeFromFrame(2, 0);
    EXPECT_EQ(t.dayOfYear, 60);
    EXPECT_EQ(t.hour, 5);
    EXPECT_EQ(t.minute, 6);
    EXPECT_EQ(t.second, 7);
    EXPECT_EQ(t.microseconds, 3004);
    EXPECT_EQ(t.month, 2);  // 2024 is a leap year: day 60 is 29 February
    EXPECT_EQ(t.day, 29);
    // The third frame lies outside the data: it has no time code of its own.
    ASSERT_EQ(r_.SetDisplayImageData(2), 1);
    EXPECT_EQ(r_.GetTimeCodeFromFrame(2, 0).second, 7);
}

// A recording opened from its header saves again, every second frame, and
// the saved header opens with the frames it names.
TEST_F(FileRecordingTest, ResaveWithStepReadsBack) {
    constexpr int kFrames = 6;
    for (int n = 1; n <= kFrames; ++n) WritePgm(dir_.Path() / NumberedName(n), 30 + n);
    CAMERAINFOHEADER h = Header(kFrames);
    ASSERT_EQ(r_.LoadCihFile(SaveHeader(h).c_str(), 0), 1);
    kdx::test::TempFolder out("file-recording-out");
    ASSERT_EQ(r_.Save(out.Path().c_str(), "copy", 0, kFrames - 1, 2, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);

    CZvcDataFromFile again;
    ASSERT_EQ(again.Init(owner_.Hwnd(), 0), 1);
    ASSERT_EQ(again.LoadCihFile((out.Path() / "copy.cih").c_str(), 0), 1);
    EXPECT_EQ(again.GetFileFormat(), CIH_FORMAT_BMP);
    ASSERT_EQ(again.GetInnerTotalFrame(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(again.SetDisplayImageData(i), 1);
        EXPECT_EQ(again.GetImageBuff()[0], 31 + 2 * i) << i;
    }
    EXPECT_EQ(again.GetCameraInfoHeader().saveStep, 2);
    again.Exit();
}

// Raw frames are read with the header's size; the palette of a raw Bayer
// recording is found beside the header by its file name only.
TEST_F(FileRecordingTest, RawFramesAndTheBayerPalette) {
    for (int n = 1; n <= 2; ++n)
        std::ofstream(dir_.Path() / ("title00000" + std::to_string(n) + ".raw"), std::ios::binary)
            << std::string(kWidth * kHeight, static_cast<char>(40 + n));
    std::vector<BYTE> palette(768);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<BYTE>(i / 3);
    ASSERT_EQ(CihPaletteFileSave((dir_.Path() / "title.pal").c_str(), palette.data(), 768), 1);
    CAMERAINFOHEADER h = Header(2);
    h.fileFormat = CIH_FORMAT_RAW;
    h.isRawBayer = true;
    h.paletteMode = CIH_PALETTE_8BIT;
    std::strcpy(h.paletteFileName, "/somewhere/else/title.pal");
    const std::string cih = SaveHeader(h);

    kdx::test::TempFolder other("file-recording-cwd");
    kdx::test::WorkingDirectory cwd(other.Path());
    ASSERT_EQ(r_.LoadCihFile(cih.c_str(), 0), 1);
    ASSERT_EQ(r_.SetDisplayImageData(1), 1);
    EXPECT_EQ(PixelShown(), 42);
    EXPECT_EQ(r_.LoadBayerLut(nullptr), 1);

    fs::remove(dir_.Path() / "title.pal");
    EXPECT_EQ(r_.LoadBayerLut(nullptr), 0);
    h.isRawBayer = false;
    ASSERT_EQ(r_.LoadCihFile(SaveHeader(h).c_str(), 0), 1);
    EXPECT_EQ(r_.LoadBayerLut(nullptr), 0);
}

}  // namespace
