// The viewer window's save in the running viewer, offscreen: an opened
// recording written again through the save form (driven by control id) in
// other formats, read back by libtiff, libpng, ffprobe and our header
// reader; saved over itself, shown again frame by frame from the saved set;
// refused formats and titles write nothing.
#include <gtest/gtest.h>

#include <tiffio.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include "camera_control/files/cih.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/playback/save_engine.h"
#include "viewer/playback/tests/viewer_window_test_support.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/viewer_save.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/folder_dialogs.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using namespace kdx::viewer;

constexpr int kFrames = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr const char* kCompleted = "File save completed.   ";
constexpr const char* kTitleRefused = "A title can't contain any of the following characters:\n       \\/:*?\"<>|";

std::vector<std::string> FilesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        pclose(pipe);
    }
    return out;
}

class ViewerSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(running_.started);
        main_ = running_.frame;
        running_.app.SetFileDialogs(dialogs_);
        ASSERT_EQ(source_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(source_.SetFrames(kFrames, kWidth, kHeight, 8));
        const std::filesystem::path dir = env_ / "rec";
        std::filesystem::create_directories(dir);
        ASSERT_EQ(source_.Save(dir.c_str(), "rec", 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
        viewer_ = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, dir / "rec.cih");
        ASSERT_NE(viewer_, nullptr);
        out_ = env_ / "out";
        std::filesystem::create_directories(out_);
    }

    // The save form answers with `title` in `folder` (`out_` by default).
    void AnswerSaveForm(const std::string& title, std::filesystem::path folder = {}) {
        if (folder.empty()) folder = out_;
        running_.runner->Then([title, folder](QDialog& dialog) {
            FindControl<QLineEdit>(&dialog, kIdSaveTitleBox)->setText(QString::fromStdString(title));
            FindControl<QLineEdit>(&dialog, kIdFolderPathBox)->setText(QString::fromStdString(folder.string()));
            FindControl<QPushButton>(&dialog, kIdFolderSelect)->click();
            return dialog.result();
        });
    }

    std::vector<ScriptedMessageBox::Shown> Boxes() const { return running_.boxes->Boxes(); }

    static bool ShowsFrame(const CKDXViewerFrameWnd* viewer, int n) {
        return kdx::viewer::test::ShowsTestFrame(viewer, n, kWidth, kHeight);
    }

    AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
    CMainFrame* main_ = nullptr;
    zvctest::OwnerWindow owner_;
    zvctest::TestRecording source_;
    CKDXViewerFrameWnd* viewer_ = nullptr;
    std::filesystem::path out_;
};

TEST_F(ViewerSave, SavesAgainAsTiffWithAHeaderThatLibtiffAndOurReaderRead) {
    viewer_->SetSaveFormat(kFormatTiff);
    AnswerSaveForm("again");
    ASSERT_TRUE(viewer_->Commands().Execute(kViewerSaveCommand));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kCompleted);
    EXPECT_EQ(Boxes()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(viewer_->Title(), "again");
    EXPECT_EQ(viewer_->Folder(), out_.string()) << "the separator dropped";

    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((out_ / "again.cih").c_str(), &h), 1);
    EXPECT_EQ(h.totalFrame, kFrames);
    EXPECT_EQ(FilesOf(out_).size(), static_cast<size_t>(kFrames + 1));
    TIFF* tif = TIFFOpen((out_ / "again000001.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFClose(tif);
    EXPECT_EQ(width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(height, static_cast<uint32_t>(kHeight));
}

// The window's recording saved over itself (its own title in the folder it
// was opened from): the question before the files are replaced is answered
// Yes, and then the window reads the saved set, showing each of its frames
// as the window's commands step to it, with no box but the question and
// the completion, its title and folder kept.
TEST_F(ViewerSave, SavedOverItselfShowsEveryFrameOfTheSavedSet) {
    const struct {
        const char* name;
        int format;
        const char* firstPicture;  // the saved set's first picture
    } cases[] = {
        {"tiff", kFormatTiff, "rec000001.tif"},
        {"bmp", kFormatBmp, "rec000001.bmp"},
        {"raw", kFormatRaw, "rec000001.raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A BMP recording of its own for each format, opened in a window.
        const std::filesystem::path dir = env_ / (std::string("over-") + c.name);
        std::filesystem::create_directories(dir);
        ASSERT_EQ(source_.Save(dir.c_str(), "rec", 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
        CKDXViewerFrameWnd* viewer = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, dir / "rec.cih");
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
        // Its pictures read lazily: it needs the files it opened.
        viewer->DispatchPlayCommand(8, 2, 0, 0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 2); }));

        const size_t before = Boxes().size();
        running_.boxes->Answer(kdx::viewer::IDYES);
        viewer->SetSaveFormat(c.format);
        AnswerSaveForm("rec", dir);
        ASSERT_TRUE(viewer->Commands().Execute(kViewerSaveCommand));
        std::vector<ScriptedMessageBox::Shown> shown = Boxes();
        shown.erase(shown.begin(), shown.begin() + static_cast<ptrdiff_t>(before));
        ASSERT_EQ(shown.size(), 2u) << "the question and the completion, no error";
        EXPECT_EQ(shown[0].text, (dir / "rec.cih").string() + " already exists.\nDo you want to overwrite?");
        EXPECT_EQ(shown[0].style & kdx::viewer::MB_TYPEMASK, kdx::viewer::MB_YESNO);
        EXPECT_EQ(shown[1].text, kCompleted);
        EXPECT_EQ(viewer->Title(), "rec");
        EXPECT_EQ(viewer->Folder(), dir.string());
        EXPECT_TRUE(std::filesystem::exists(dir / c.firstPicture));
        EXPECT_EQ(FilesOf(dir).size(), static_cast<size_t>(kFrames + 1)) << "the header and the saved pictures only";
        EXPECT_EQ(viewer->Recording().GetFileFormat(), c.format) << "the saved files are read";

        // Every frame, stepped to from the first and back from the last.
        viewer->DispatchPlayCommand(5, 0, 0, 0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
        for (int frame = 1; frame < kFrames; ++frame) {
            viewer->DispatchPlayCommand(3, 0, 0, 0);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, frame); })) << frame;
        }
        for (int frame = kFrames - 1; frame >= 0; --frame) {
            viewer->DispatchPlayCommand(8, frame, 0, 0);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, frame); })) << frame;
        }
        EXPECT_EQ(Boxes().size(), before + 2) << "no box while the frames are read";
    }
}

TEST_F(ViewerSave, SkipSaveWritesEveryStepthFrameAsPng) {
    viewer_->SetSaveFormat(kFormatPng);
    viewer_->SetSkipSave(1);
    viewer_->SetFrameStep(3);
    AnswerSaveForm("skip");
    viewer_->OnFileSave();
    ASSERT_EQ(FilesOf(out_), (std::vector<std::string>{"skip.cih", "skip000001.png", "skip000002.png"}));
    // Frames 0 and 3: each picture carries its frame number in its rows.
    for (const auto& [name, frame] : {std::pair{"skip000001.png", 0}, std::pair{"skip000002.png", 3}}) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, (out_ / name).c_str())) << name;
        ASSERT_EQ(image.width, static_cast<png_uint_32>(kWidth));
        ASSERT_EQ(image.height, static_cast<png_uint_32>(kHeight));
        image.format = PNG_FORMAT_GRAY;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
        std::vector<BYTE> expected(static_cast<size_t>(kWidth) * kHeight);
        zvctest::TestRecording::FillFrame(expected.data(), frame, kWidth, kHeight, 8);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pixels.begin())) << name;
    }
}

TEST_F(ViewerSave, SavesAgainAsAnAviThatFfprobeReadsAtTheTableRate) {
    running_.Store([](KdxSettings& s) { s.AviFrameRate = 0; });
    MOVIE_PARAMS movie = viewer_->Recording().GetMovieParams();
    movie.PlayRate = 40;
    viewer_->Recording().SetMovieParams(movie);
    viewer_->SetSaveFormat(kFormatAvi);
    AnswerSaveForm("movie");
    viewer_->OnFileSave();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kCompleted);
    const std::string probe = Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                  "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                                  (out_ / "movie.avi").string() + "'");
    EXPECT_EQ(probe, "64,48,25/1,6\n");
}

TEST_F(ViewerSave, RefusedFormatsAndTitlesWriteNothingAndKeepTheNames) {
    // A recording opened from files that cannot be written again.
    for (int format : {kFormatPnm, kFormatQtif}) {
        viewer_->SetSaveFormat(format);
        viewer_->OnFileSave();
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().text, "Please choose a File Format.");
    }
    EXPECT_TRUE(running_.runner->Runs().empty()) << "no save form for those";

    viewer_->SetSaveFormat(kFormatBmp);
    for (const char* title : {"a;b", "   ", "", "x/y", "q?"}) {
        SCOPED_TRACE(title);
        AnswerSaveForm(title);
        viewer_->OnFileSave();
        EXPECT_EQ(Boxes().back().text, kTitleRefused);
        EXPECT_EQ(Boxes().back().style & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(viewer_->Title(), "rec");
        EXPECT_EQ(viewer_->Folder(), (env_ / "rec").string());
    }
    EXPECT_TRUE(FilesOf(out_).empty());

    // A cancelled form: nothing either.
    running_.runner->Then([](QDialog&) { return int(QDialog::Rejected); });
    const size_t boxes = Boxes().size();
    viewer_->OnFileSave();
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_TRUE(FilesOf(out_).empty());
}

// A recording with one analog board's wave data beside it, saved as an AVI
// divided into three parts: each part gets the wave data of its frames,
// and the header names the new wave data.
TEST_F(ViewerSave, DividedAviGetsOneSetOfWaveFilesPerPart) {
    const std::filesystem::path dir = env_ / "rec";
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((dir / "rec.cih").c_str(), &h), 1);
    h.analogBoardMode = CIH_ANALOG_PCI3525;
    h.analogBoardNum = 1;
    ASSERT_EQ(CihFileSave((dir / "rec.cih").c_str(), &h), 1);
    // Two samples a frame, the value of each sample its index.
    AnalogSampleRecord record{};
    record.rate = static_cast<float>(h.recordRate * 2);
    record.channels = 1;
    const int held = 2 * kFrames;
    std::vector<float> samples(held);
    for (int i = 0; i < held; ++i) samples[static_cast<size_t>(i)] = static_cast<float>(i);
    ASSERT_TRUE(WriteWaveDataFile(WaveDataFileName((dir / "rec").string(), 1), record, samples, held, h.recordRate, 0,
                                  kFrames - 1, 1));
    CKDXViewerFrameWnd* viewer = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, dir / "rec.cih");
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->GetWaveData(), nullptr);

    // Room for two 64 x 48 frames a part.
    viewer->Recording().SetAviDivide(1);
    viewer->Recording().SetAviDivideBorder(0x100000 + 3 * kWidth * kHeight - 1);
    viewer->SetSaveFormat(kFormatAvi);
    AnswerSaveForm("movie");
    viewer->OnFileSave();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, kCompleted);
    ASSERT_EQ(viewer->Recording().GetNumberOfAviDivide(), 3);
    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(part);
        char title[32];
        std::snprintf(title, sizeof title, "movie-%02d", part);
        AnalogSampleRecord read{};
        std::vector<float> data;
        ASSERT_TRUE(ReadWaveDataFile(WaveDataFileName(out_.string(), title, 1), read, data));
        ASSERT_EQ(read.samples, 4);
        EXPECT_EQ(data[0], static_cast<float>(4 * part)) << "the part's first frame";
    }
    ASSERT_EQ(CihFileLoad((out_ / "movie-00.cih").c_str(), &h), 1);
    EXPECT_STREQ(h.analogBoardFile, "movie.wvd");
}

TEST_F(ViewerSave, MissingWaveDataIsReportedInPlaceOfCompletion) {
    const std::filesystem::path dir = env_ / "rec";
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad((dir / "rec.cih").c_str(), &h), 1);
    h.analogBoardMode = CIH_ANALOG_PCI3525;
    h.analogBoardNum = 1;
    ASSERT_EQ(CihFileSave((dir / "rec.cih").c_str(), &h), 1);
    CKDXViewerFrameWnd* viewer = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, dir / "rec.cih");
    ASSERT_NE(viewer, nullptr);
    viewer->SetSaveFormat(kFormatBmp);
    AnswerSaveForm("nowave");
    viewer->OnFileSave();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Analog Board Save Error");
    EXPECT_EQ(Boxes()[0].style & MB_ICONMASK, kdx::viewer::MB_ICONEXCLAMATION);
    EXPECT_TRUE(std::filesystem::exists(out_ / "nowave.cih")) << "the pictures are saved";
}

TEST(ViewerSaveRules, FilterPerFormat) {
    EXPECT_EQ(ViewerSaveFilter(kFormatPng),
              "Png File (*.png, *.PNG)|*.png;*.PNG;*.cih;*.CIH|Show Folders Only|.|All Files (*.*)|*.*|");
    EXPECT_EQ(ViewerSaveFilter(kFormatPnm), "");
    EXPECT_EQ(ViewerSaveFilter(kFormatQtif), "");
    EXPECT_TRUE(ViewerSaveTitleAccepted(" a b "));
}

TEST(ViewerSaveRules, FolderOfTheChoosersAnswer) {
    EXPECT_EQ(ViewerSaveFolder("/data/run/"), "/data/run");
    EXPECT_EQ(ViewerSaveFolder("/"), "/");  // the root, not the working folder
    EXPECT_EQ(ViewerSaveFolder(""), "");
}

}  // namespace
