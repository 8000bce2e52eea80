// Loads beside saves. A load of a recording that a commit is replacing
// answers with the earlier or the newer recording whole, never a mix, and
// a frame read after a load is the loaded recording's own picture or a
// read error, never another recording's. A header that is a FIFO, or
// larger than any save writes, is refused at once. Real saves write real
// files; the other process is a real one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/tests/support/loaded_frames.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "recording_container/zvc_data_from_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;
using zvctest::SaveRecording;
using zvctest::ShownFrame;

constexpr int kWidth = 16, kHeight = 8;
// Recording A is the camera's frames 0 … 29, B its frames 30 … 49: each
// picture's first row tells which frame of which recording it is.
constexpr int kFramesA = 30, kFramesB = 20;
// Longer than any answer takes on a loaded machine, short of a hang.
constexpr auto kAnswerLimit = std::chrono::seconds(60);

// Runs `call` on a thread of its own and waits a bounded time for its
// answer; none when it did not come. What the call uses it must own, so a
// call that hangs keeps it alive.
std::optional<int> AnswerWithin(std::function<int()> call) {
    auto task = std::make_shared<std::packaged_task<int()>>(std::move(call));
    std::future<int> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (answer.wait_for(kAnswerLimit) != std::future_status::ready) return std::nullopt;
    return answer.get();
}

// Everything a test's calls use, owned together so a call run on a thread
// of its own may outlive the test that gave up on it.
struct Bench {
    Bench() {
        camera.Init(owner.Hwnd());
        camera.SetFrames(kFramesA + kFramesB, kWidth, kHeight, 8, 0);
        camera.StoredParams().RecordRate = 500;
        file.Init(owner.Hwnd(), 0);
    }
    ~Bench() {
        file.Exit();
        camera.Exit();
    }
    // A save of recording A or B as `title`, without a question.
    int Save(bool b, const std::string& title, int format, bool divide = false) {
        camera.SetAviDivide(divide ? 1 : 0);
        return camera.Save(folder.Path().c_str(), title.c_str(), b ? kFramesA : 0,
                           b ? kFramesA + kFramesB - 1 : kFramesA - 1, 1, format, 0, nullptr, 1, 0, 0);
    }
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
    std::vector<int> Errors() const {
        return zvctest::PostedErrors(owner);
    }

    kdx::test::TempFolder folder{"load-beside"};
    std::shared_ptr<ScriptedUiServices> ui = std::make_shared<ScriptedUiServices>();
    kdx::ScopedUiServices installed{ui};
    OwnerWindow owner;
    SaveRecording camera;
    CZvcDataFromFile file;
};

class LoadBesideSaveTest : public ::testing::Test {
protected:
    std::shared_ptr<Bench> bench_ = std::make_shared<Bench>();
};

// A recording opened lazily, then replaced by a save of its title: its
// frames read afterwards are read errors for an image sequence (the files
// under its names are another recording's now) and its own for an AVI
// (the open file is read). A new load gives the newer recording whole.
TEST_F(LoadBesideSaveTest, AFrameReadAfterItsRecordingWasReplacedIsItsOwnOrAReadError) {
    struct Case {
        const char* what;
        int format;
        bool divide;
        bool ownFramesAfter;
    };
    for (const Case& c : {Case{"BMP", CIH_FORMAT_BMP, false, false}, Case{"TIFF", CIH_FORMAT_TIFF, false, false},
                          Case{"RAW", CIH_FORMAT_RAW, false, false}, Case{"AVI 2.0", CIH_FORMAT_AVI, false, true},
                          Case{"AVI", CIH_FORMAT_AVI, true, true}}) {
        SCOPED_TRACE(c.what);
        Bench& b = *bench_;
        ASSERT_EQ(b.Save(false, "shot", c.format, c.divide), 1);
        ASSERT_EQ(b.file.LoadCihFile(b.Path("shot.cih").c_str(), 0), 1);
        ASSERT_EQ(b.file.GetInnerFrame().Total, kFramesA);
        EXPECT_EQ(ShownFrame(b.file, 18), 18);
        const size_t errors = b.Errors().size();

        ASSERT_EQ(b.Save(true, "shot", c.format, c.divide), 1);
        for (int frame : {0, 18, 19}) {
            EXPECT_EQ(ShownFrame(b.file, frame), c.ownFramesAfter ? frame : -1) << frame;
        }
        if (!c.ownFramesAfter) {
            ASSERT_GT(b.Errors().size(), errors);
            EXPECT_EQ(b.Errors().back(), ZVC_ERROR_FILE_LOAD);
        }

        CZvcDataFromFile again;
        ASSERT_EQ(again.Init(b.owner.Hwnd(), 0), 1);
        ASSERT_EQ(again.LoadCihFile(b.Path("shot.cih").c_str(), 0), 1);
        EXPECT_EQ(again.GetInnerFrame().Total, kFramesB);
        EXPECT_EQ(ShownFrame(again, 18), kFramesA + 18);
        again.Exit();
        b.file.Exit();
        ASSERT_EQ(b.file.Init(b.owner.Hwnd(), 0), 1);
    }
}

// A load waits a bounded time for a commit's lock of the folder: held for
// good, the load fails with its file-load error; let go, it loads.
TEST_F(LoadBesideSaveTest, ALoadFailsWithItsErrorWhileTheFolderStaysLocked) {
    auto b = bench_;
    ASSERT_EQ(b->Save(false, "shot", CIH_FORMAT_BMP), 1);
    auto lock = std::make_shared<kdx::FolderLock>();
    {
        const int folder = ::open(b->folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(lock->Take(folder, kdx::FolderLock::Mode::Exclusive, 0), kdx::FolderLock::Result::Taken);
        ::close(folder);
    }
    const size_t errors = b->Errors().size();
    const auto answer = AnswerWithin([b] { return b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0); });
    ASSERT_TRUE(answer.has_value()) << "the load did not answer";
    EXPECT_EQ(*answer, 0);
    ASSERT_EQ(b->Errors().size(), errors + 1);
    EXPECT_EQ(b->Errors().back(), ZVC_ERROR_FILE_LOAD);
    lock->Release();
    EXPECT_EQ(b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0), 1);
    EXPECT_EQ(b->file.GetInnerFrame().Total, kFramesA);
}

// A FIFO named as the title's header neither hangs a load nor a save of
// the title: each answers at once.
TEST_F(LoadBesideSaveTest, AFifoNamedAsTheHeaderIsNoHeaderAndNothingWaitsOnIt) {
    auto b = bench_;
    ASSERT_EQ(::mkfifo(b->Path("shot.cih").c_str(), 0600), 0);
    auto answer = AnswerWithin([b] {
        CAMERAINFOHEADER h;
        return CihFileLoad(b->Path("shot.cih").c_str(), &h);
    });
    ASSERT_TRUE(answer.has_value()) << "reading the header did not answer";
    EXPECT_EQ(*answer, 0);
    answer = AnswerWithin([b] { return b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0); });
    ASSERT_TRUE(answer.has_value()) << "the load did not answer";
    EXPECT_EQ(*answer, 0);
    for (int noQuestion : {1, 0}) {
        SCOPED_TRACE(noQuestion);
        fs::remove(b->Path("shot.cih"));
        ASSERT_EQ(::mkfifo(b->Path("shot.cih").c_str(), 0600), 0);
        b->ui->AnswerQuestions({IDYES});
        answer = AnswerWithin([b, noQuestion] {
            return b->camera.Save(b->folder.Path().c_str(), "shot", 0, 2, 1, CIH_FORMAT_BMP, 0, nullptr, noQuestion,
                                  0, 0);
        });
        ASSERT_TRUE(answer.has_value()) << "the save did not answer";
        EXPECT_EQ(*answer, 1);
    }
    // What the save put in the FIFO's place is its recording.
    EXPECT_EQ(b->file.LoadCihFile(b->Path("shot.cih").c_str(), 0), 1);
    EXPECT_EQ(b->file.GetInnerFrame().Total, 3);
}

// A header file larger than any save writes is refused without being
// read; so is it by a save of the title, whose earlier recording it is not.
TEST_F(LoadBesideSaveTest, AHeaderLargerThanAnySaveWritesIsRefused) {
    Bench& b = *bench_;
    ASSERT_EQ(b.Save(false, "shot", CIH_FORMAT_BMP), 1);
    CAMERAINFOHEADER h;
    ASSERT_EQ(CihFileLoad(b.Path("shot.cih").c_str(), &h), 1);
    // The same header with room for data blocks no save makes (a sparse
    // file: no disk is spent on it).
    ASSERT_EQ(::truncate(b.Path("shot.cih").c_str(), kCihMaxFileBytes + 1), 0);
    EXPECT_EQ(CihFileLoad(b.Path("shot.cih").c_str(), &h), 0);
    EXPECT_EQ(b.file.LoadCihFile(b.Path("shot.cih").c_str(), 0), 0);
    // Its pictures are no recording's a shorter save replaces.
    ASSERT_EQ(b.camera.Save(b.folder.Path().c_str(), "shot", 0, 0, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    EXPECT_TRUE(fs::exists(b.Path("shot000002.bmp")));
    EXPECT_TRUE(fs::exists(b.Path("shot000030.bmp")));
    EXPECT_LT(fs::file_size(b.Path("shot.cih")), 64u * 1024);
}

// Relative to its folder a header is read only as the file of its name:
// a link of the name is not followed there, so a save's rule never reads
// another folder's recording as the title's. A user who opens a header by
// a link loads what it points to.
TEST_F(LoadBesideSaveTest, AHeaderReadRelativeToItsFolderIsNoLinkOfItsName) {
    Bench& b = *bench_;
    kdx::test::TempFolder elsewhere("load-beside-elsewhere");
    ASSERT_EQ(b.camera.Save(elsewhere.Path().c_str(), "shot", 0, 2, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
    fs::create_symlink(elsewhere / "shot.cih", b.Path("shot.cih"));
    const int folder = ::open(b.folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    CAMERAINFOHEADER h;
    EXPECT_EQ(CihFileLoadAt(folder, "shot.cih", &h), 0);
    EXPECT_EQ(CihFileLoadAt(folder, "missing.cih", &h), 0);
    ::close(folder);
    EXPECT_EQ(CihFileLoad(b.Path("shot.cih").c_str(), &h), 1);
    EXPECT_EQ(h.totalFrame, 3);
}

// Another process saves the title again and again, recording A and B in
// turn; this one loads it and reads its frames meanwhile. A load answers 1
// only with A or B whole, and every frame read is the loaded recording's
// own or a read error.
TEST_F(LoadBesideSaveTest, ALoadBesideSavesInAnotherProcessGetsOneRecordingWhole) {
    struct Case {
        const char* what;
        int format;
        int onMemory;
    };
    for (const Case& c : {Case{"BMP", CIH_FORMAT_BMP, 0}, Case{"TIFF", CIH_FORMAT_TIFF, 0},
                          Case{"RAW", CIH_FORMAT_RAW, 0}, Case{"BMP on memory", CIH_FORMAT_BMP, 1}}) {
        SCOPED_TRACE(c.what);
        Bench& b = *bench_;
        int ready[2], stop[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            // The saver: A, B, A, ... until told to stop (the pipe closed),
            // at most a bounded number of times.
            ::close(ready[0]);
            ::close(stop[1]);
            for (int round = 0; round < 20000; ++round) {
                pollfd told{stop[0], POLLIN, 0};
                if (::poll(&told, 1, 0) != 0) break;
                const int saved = b.Save(round % 2 == 1, "shot", c.format);
                if (round == 0) {
                    const char byte = static_cast<char>(saved);
                    if (::write(ready[1], &byte, 1) != 1) break;
                }
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        char first = 0;
        const bool started = ::read(ready[0], &first, 1) == 1 && first == 1;
        ::close(ready[0]);

        int loads = 0, refused = 0, seenA = 0, seenB = 0, readErrors = 0;
        while (started && loads < 5000 && (loads < 60 || seenA < 3 || seenB < 3)) {
            ++loads;
            CZvcDataFromFile r;
            ASSERT_EQ(r.Init(b.owner.Hwnd(), 0), 1);
            r.SetUseOnMemory(c.onMemory);
            if (r.LoadCihFile(b.Path("shot.cih").c_str(), 0) != 1) {
                ++refused;
                continue;
            }
            const int total = r.GetInnerFrame().Total;
            ASSERT_TRUE(total == kFramesA || total == kFramesB) << "a load gave " << total << " frames";
            const int offset = total == kFramesA ? 0 : kFramesA;
            (total == kFramesA ? seenA : seenB)++;
            for (int frame = 0; frame < total; ++frame) {
                const int shown = ShownFrame(r, frame);
                if (shown == -1) {
                    ++readErrors;
                    continue;
                }
                ASSERT_EQ(shown, frame + offset) << "frame " << frame << " of a " << total << "-frame load";
            }
            r.Exit();
        }
        ::close(stop[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(started) << "the saver's first save failed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_GE(seenA, 3);
        EXPECT_GE(seenB, 3);
        RecordProperty(std::string(c.what) + " loads", loads);
        std::printf("%s: %d loads, %d refused, %d of A, %d of B, %d frame read errors\n", c.what, loads, refused,
                    seenA, seenB, readErrors);
    }
}

}  // namespace
