// The viewer window's save in the running viewer, offscreen: an opened
// recording written again through the save form (driven by control id) in
// other formats, read back by libtiff, libpng, ffprobe and our header
// reader; saved over itself, shown again frame by frame from the saved set,
// a turned or mirrored view drawn as before with the Image dialog showing
// no turn; refused formats and titles write nothing.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tiffio.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "camera_control/files/cih.h"
#include "platform/debug_output.h"
#include "platform/staging_folder.h"
#include "platform/staging_journal.h"
#include "recording_container/recording_file_set.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/analog/recording_wave_data.h"
#include "viewer/analog/wave_data_file_io.h"
#include "viewer/playback/image_convert_dlg.h"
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
#include "tests/support/debug_lines.h"
#include "tests/support/folder_bits_decide.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::DebugLines;
using kdx::test::FolderBitsDecide;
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

// The pixels of an 8-bit view image, row by row, with its size.
struct ViewPixels {
    int width = 0, height = 0;
    std::vector<uchar> rows;
    bool operator==(const ViewPixels&) const = default;
};

void PrintTo(const ViewPixels& p, std::ostream* os) {
    *os << p.width << " x " << p.height << ", top row";
    for (size_t i = 0; i < p.rows.size() && i < static_cast<size_t>(p.width); ++i) *os << ' ' << int{p.rows[i]};
}

ViewPixels PixelsOf(const QImage& image) {
    ViewPixels p{image.width(), image.height(), {}};
    if (image.format() != QImage::Format_Indexed8) return p;
    for (int y = 0; y < image.height(); ++y)
        p.rows.insert(p.rows.end(), image.constScanLine(y), image.constScanLine(y) + image.width());
    return p;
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

    // Whether the view shows frame n of the scripted recording in any turn
    // or mirror: its pixel values, which no turn changes, sorted.
    static bool ShowsFrameTurnedAnyWay(const CKDXViewerFrameWnd* viewer, int n) {
        ViewPixels shown = PixelsOf(viewer->View()->Image());
        if (static_cast<int64_t>(shown.width) * shown.height != static_cast<int64_t>(kWidth) * kHeight) return false;
        std::vector<uchar> expected(static_cast<size_t>(kWidth) * kHeight);
        zvctest::TestRecording::FillFrame(expected.data(), n, kWidth, kHeight, 8);
        std::sort(expected.begin(), expected.end());
        std::sort(shown.rows.begin(), shown.rows.end());
        return shown.rows == expected;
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

// A window whose recording is viewed turned a quarter or mirrored top to
// bottom (set in the Image dialog), saved over itself: the saved pictures
// carry the turn, so the window draws the frame it shows and every other as
// it drew them before the save, and the Image dialog shows the view as
// Normal, no mirror.
TEST_F(ViewerSave, TurnedOrMirroredViewSavedOverItselfDrawsAsBeforeWithNoTurnLeft) {
    const struct {
        const char* name;
        int control;  // the Image dialog's control that turns the view
        int mode;
    } views[] = {{"turned 90 degrees", CKDXImageConvertDlg::kRotate90, 1},
                 {"mirrored top to bottom", CKDXImageConvertDlg::kVerticalMirror, 16}};
    const struct {
        const char* name;
        int format;
    } formats[] = {{"bmp", kFormatBmp}, {"tiff", kFormatTiff}, {"raw", kFormatRaw}};
    for (const auto& view : views) {
        for (const auto& format : formats) {
            SCOPED_TRACE(std::string(view.name) + ", saved as " + format.name);
            const std::filesystem::path dir = env_ / (std::string("turned-") + std::to_string(view.mode) + "-" + format.name);
            std::filesystem::create_directories(dir);
            ASSERT_EQ(source_.Save(dir.c_str(), "rec", 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
            CKDXViewerFrameWnd* viewer = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, dir / "rec.cih");
            ASSERT_NE(viewer, nullptr);
            ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(viewer, 0); }));
            {
                CKDXImageConvertDlg dialog(*main_, viewer);
                FindControl<QAbstractButton>(&dialog, view.control)->click();
                FindControl<QPushButton>(&dialog, CKDXImageConvertDlg::kOk)->click();
            }
            ASSERT_EQ(viewer->GetGeometricMode(), view.mode);

            // Each frame as the turned view draws it, and frame 2 shown.
            std::vector<ViewPixels> drawn;
            for (int frame : {0, 1, 2, 3, 4, 5, 2}) {
                viewer->DispatchPlayCommand(8, frame, 0, 0);
                ASSERT_TRUE(ProcessEventsUntil([&] {
                    return ShowsFrameTurnedAnyWay(viewer, frame) && !ShowsFrame(viewer, frame);
                })) << frame;
                if (drawn.size() < static_cast<size_t>(kFrames)) drawn.push_back(PixelsOf(viewer->View()->Image()));
            }
            ASSERT_EQ(drawn[0].width, view.mode == 1 ? kHeight : kWidth);

            const size_t before = Boxes().size();
            running_.boxes->Answer(kdx::viewer::IDYES);
            viewer->SetSaveFormat(format.format);
            AnswerSaveForm("rec", dir);
            ASSERT_TRUE(viewer->Commands().Execute(kViewerSaveCommand));
            ASSERT_EQ(Boxes().size(), before + 2);
            EXPECT_EQ(Boxes().back().text, kCompleted);
            EXPECT_EQ(viewer->Recording().GetFileFormat(), format.format) << "the saved files are read";

            // The frame shown after the save, then every frame.
            const int shown = viewer->Recording().GetInnerCurrentFrame();
            ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrameTurnedAnyWay(viewer, shown); })) << shown;
            EXPECT_EQ(PixelsOf(viewer->View()->Image()), drawn[static_cast<size_t>(shown)]) << "the shown frame";
            for (int frame = 0; frame < kFrames; ++frame) {
                viewer->DispatchPlayCommand(8, frame, 0, 0);
                ASSERT_TRUE(ProcessEventsUntil([&] { return ShowsFrameTurnedAnyWay(viewer, frame); })) << frame;
                EXPECT_EQ(PixelsOf(viewer->View()->Image()), drawn[static_cast<size_t>(frame)]) << frame;
            }

            // The Image dialog shows no turn and no mirror.
            EXPECT_EQ(viewer->GetGeometricMode(), 0);
            CKDXImageConvertDlg dialog(*main_, viewer);
            EXPECT_TRUE(FindControl<QRadioButton>(&dialog, CKDXImageConvertDlg::kNormal)->isChecked());
            for (int id : {CKDXImageConvertDlg::kRotate90, CKDXImageConvertDlg::kRotate180,
                           CKDXImageConvertDlg::kRotate270, CKDXImageConvertDlg::kHorizontalMirror,
                           CKDXImageConvertDlg::kVerticalMirror}) {
                EXPECT_FALSE(FindControl<QAbstractButton>(&dialog, id)->isChecked()) << id;
            }
        }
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

// ---- Why a save or an opening failed, on the box's second line ----

// Leaves in `dir` the hidden staging folder of a save of `title` cut short
// in its commit, made by a save's own staging folder in a process that
// then died, and widened so that others may write into it (as a copy back
// from another disk may leave it): the recovery may not touch it, and the
// title stays unsettled until the user looks. The hidden folder's name.
std::string LeaveUnsettled(const std::filesystem::path& dir, const std::string& title) {
    if (::chmod(dir.c_str(), 0755) != 0) return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        kdx::StagingFolder staging;
        ::_exit(staging.Open(dir, title, RecordingSetKind()) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(".kdx-save.", 0) == 0) name = entry.path().filename().string();
    if (name.empty()) return {};
    // The journal of a commit neither completed nor undone, cut before any
    // earlier file moved aside: the hidden folder holds none of them.
    std::ofstream(dir / name / kdx::staging::kJournal, std::ios::binary) << "cut short";
    if (::chmod((dir / name).c_str(), 0777) != 0) return {};
    return name;
}

// A save that fails for a cause the user can act on keeps "File save
// error !" and names the cause on the second line; the recording's
// failure cause and the debugger output name it too: a folder without
// write permission, and a title whose save cut short stands aside in a
// hidden folder (the box names that folder). Full and read-only disks,
// which need a disk of their own, are the library's table
// (SaveFailureCause) and the save engine's.
TEST_F(ViewerSave, AFailedSaveNamesItsCauseOnTheBoxsSecondLine) {
    struct Row {
        const char* name;
        // Makes `dir` fail the save of `title`; the cause expected, empty
        // when the row cannot be made here.
        std::function<std::string(const std::filesystem::path& dir, const std::string& title)> spoil;
        bool question;  // the save finds the earlier recording and asks first
        bool dropCapabilities;
    };
    const std::vector<Row> rows = {
        {"a folder without write permission",
         [](const std::filesystem::path& dir, const std::string&) {
             return ::chmod(dir.c_str(), 0555) == 0 ? std::string("No permission to write to the folder.")
                                                    : std::string();
         },
         false, true},
        {"an unsettled title",
         [this](const std::filesystem::path& dir, const std::string& title) {
             if (source_.Save(dir.c_str(), title.c_str(), 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0) != 1)
                 return std::string();
             const std::string hidden = LeaveUnsettled(dir, title);
             if (hidden.empty()) return std::string();
             return kdx::UnsettledText(dir, kdx::UnsettledSet{title, hidden, true, false});
         },
         true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path dir = env_ / (std::string("cause-") + std::to_string(&row - rows.data()));
        std::filesystem::create_directories(dir);
        const std::string cause = row.spoil(dir, "again");
        ASSERT_FALSE(cause.empty()) << "the row could not be made";
        const auto before = FilesOf(dir);
        const size_t shownBefore = Boxes().size();
        if (row.question) running_.boxes->Answer(kdx::viewer::IDYES);
        viewer_->SetSaveFormat(kFormatBmp);
        AnswerSaveForm("again", dir);
        DebugLines debug;
        {
            FolderBitsDecide bits;
            if (row.dropCapabilities) {
                ASSERT_TRUE(bits.Dropped());
            }
            ASSERT_TRUE(viewer_->Commands().Execute(kViewerSaveCommand));
        }
        std::vector<ScriptedMessageBox::Shown> shown = Boxes();
        shown.erase(shown.begin(), shown.begin() + static_cast<ptrdiff_t>(shownBefore));
        ASSERT_EQ(shown.size(), row.question ? 2u : 1u);
        EXPECT_EQ(shown.back().text, "File save error !\n" + cause);
        EXPECT_EQ(shown.back().style & MB_ICONMASK, kdx::viewer::MB_ICONEXCLAMATION);
        EXPECT_EQ(viewer_->Recording().GetErrorCode(), ZVC_ERROR_SAVE) << "the save's error code, as ever";
        EXPECT_EQ(viewer_->Recording().GetFailureCause(), cause);
        EXPECT_TRUE(debug.Holds("error " + std::to_string(ZVC_ERROR_SAVE) + ": " + cause));
        EXPECT_EQ(FilesOf(dir), before) << "nothing written, nothing removed";
        ::chmod(dir.c_str(), 0755);
    }
    // A save that then succeeds shows no cause left from the last.
    viewer_->SetSaveFormat(kFormatBmp);
    AnswerSaveForm("fine");
    ASSERT_TRUE(viewer_->Commands().Execute(kViewerSaveCommand));
    EXPECT_EQ(Boxes().back().text, kCompleted);
}

// An unsettled title's opening fails with the viewer's "File open error !"
// and the hidden folder, what it holds and what to do on the second line,
// as the library's failure cause and the debugger output also say; the
// folder keeps every file.
TEST_F(ViewerSave, AnUnsettledTitlesOpeningNamesTheHiddenFolder) {
    const std::filesystem::path dir = env_ / "unsettled";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(source_.Save(dir.c_str(), "held", 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    const std::string hidden = LeaveUnsettled(dir, "held");
    ASSERT_FALSE(hidden.empty());
    const std::string cause = kdx::UnsettledText(dir, kdx::UnsettledSet{"held", hidden, true, false});
    ASSERT_NE(cause.find((dir / hidden).string()), std::string::npos) << "the text names the hidden folder";
    const auto before = FilesOf(dir);
    const size_t shownBefore = Boxes().size();
    const int viewers = main_->GetViewerCount();
    DebugLines debug;
    EXPECT_EQ(kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, dir / "held.cih"), nullptr);
    ASSERT_EQ(Boxes().size(), shownBefore + 1);
    EXPECT_EQ(Boxes().back().text, "File open error !\n" + cause);
    EXPECT_EQ(Boxes().back().style & MB_ICONMASK, kdx::viewer::MB_ICONEXCLAMATION);
    EXPECT_TRUE(debug.Holds("error " + std::to_string(ZVC_ERROR_FILE_LOAD) + ": " + cause));
    EXPECT_EQ(main_->GetViewerCount(), viewers) << "the window that failed is closed";
    EXPECT_EQ(FilesOf(dir), before);
    // The library's own opening says the same.
    CZvcDataFromFile file;
    ASSERT_EQ(file.Init(owner_.Hwnd(), 0), 1);
    EXPECT_EQ(file.LoadCihFile((dir / "held.cih").c_str(), 0), 0);
    EXPECT_EQ(file.GetErrorCode(), ZVC_ERROR_FILE_LOAD);
    EXPECT_EQ(file.GetFailureCause(), cause);
    file.Exit();
}

}  // namespace
