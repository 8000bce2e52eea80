// AVI 2.0 saves of a recording whose frames carry their number: the file
// the writer thread makes with each codec, read back by our reader and by
// ffprobe, the frame times, Stop and Cancel, and the failures that must
// leave an existing file alone.
//
// The program stands in for pthread_create and pthread_join, so that a test
// can hold the writer thread until its owner waits for it to end: before the
// thread runs at all, or at the load of a chosen frame. Every other thread
// starts and ends untouched.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/scripted_ui_services.h"
#include "platform/ui_services.h"
#include "recording_container/avi_codec_registry.h"
#include "recording_container/avi_frame_coder.h"
#include "recording_container/avi_riff_reader.h"
#include "recording_container/opendml_avi_source.h"
#include "recording_container/opendml_avi_writer.h"
#include "recording_container/tests/support/avi_peer.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/save_test_recording.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kdx::testing::ScriptedUiServices;
using zvctest::OwnerWindow;

constexpr int kWidth = 32, kHeight = 16;

// Writer threads held until their owner waits for them to end. The owner
// of a writer asks it to stop (Stop, Cancel) before it waits for it, and the
// writer looks for a stop before each frame: a writer held this way sees
// the stop at its next look, however the threads are scheduled.
class ThreadHolds {
public:
    // Where a thread can be held: before it runs anything, or at the load
    // of a frame (its number).
    static constexpr int kAtStart = -1;

    static ThreadHolds& Instance() {
        static ThreadHolds holds;
        return holds;
    }

    // The next thread started waits, before it runs anything, until it is
    // joined.
    void HoldNextThreadAtStart() {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNextStart_ = true;
    }
    bool TakeHoldAtStart() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(holdNextStart_, false);
    }

    // On the thread to hold: waits at `where` until another thread joins
    // this one.
    void HoldUntilJoined(int where) {
        const pthread_t self = pthread_self();
        std::unique_lock<std::mutex> lock(mutex_);
        held_.push_back(where);
        changed_.notify_all();
        changed_.wait(lock, [&] {
            return std::any_of(joining_.begin(), joining_.end(), [&](pthread_t t) { return pthread_equal(t, self); });
        });
        held_.erase(std::find(held_.begin(), held_.end(), where));
        released_.push_back(where);
    }

    // Waits until a thread is held at `where`; false when none is within a
    // minute (the writer failed before it got there).
    bool WaitUntilHeldAt(int where) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1),
                                 [&] { return std::find(held_.begin(), held_.end(), where) != held_.end(); });
    }

    // The places held threads were let go from since the last call, in
    // order.
    std::vector<int> TakeReleased() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(released_, {});
    }

    // pthread_join: the thread is being joined until the join returns.
    void Joining(pthread_t thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        joining_.push_back(thread);
        changed_.notify_all();
    }
    void Joined(pthread_t thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        joining_.erase(std::find_if(joining_.begin(), joining_.end(),
                                    [&](pthread_t t) { return pthread_equal(t, thread); }));
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdNextStart_ = false;
    std::vector<int> held_;
    std::vector<int> released_;
    std::vector<pthread_t> joining_;
};

// A recording whose frame `failAt` cannot be loaded, and whose frame
// `holdAt` is loaded on the writer thread only once the writer's owner
// waits for it to end.
class FailingRecording : public zvctest::SaveRecording {
public:
    int failAt = -1;
    int holdAt = -1;
    int SetSaveImageData(int frame) override {
        if (frame == failAt) return 0;
        if (frame == holdAt) ThreadHolds::Instance().HoldUntilJoined(frame);
        return zvctest::SaveRecording::SetSaveImageData(frame);
    }
};

// Scripted services whose progress windows show the position
// `showOnceHeldAt` (where the scripted user may press a button) only once
// a writer thread is held at the load of that frame, so that the press
// reaches the writer there. The saves of the tests start at frame 0: the
// position is the frame being loaded.
class HoldingUiServices : public ScriptedUiServices {
public:
    int showOnceHeldAt = -1;

    std::unique_ptr<kdx::ProgressWindow> CreateProgressWindow(const kdx::ProgressWindowSetup& setup,
                                                              kdx::ProgressWindowEvents& events) override {
        auto window = ScriptedUiServices::CreateProgressWindow(setup, events);
        if (!window) return window;
        return std::make_unique<Window>(std::move(window), showOnceHeldAt);
    }

private:
    class Window : public kdx::ProgressWindow {
    public:
        Window(std::unique_ptr<kdx::ProgressWindow> shown, int heldAt) : shown_(std::move(shown)), heldAt_(heldAt) {}
        void SetRange(int low, int high) override { shown_->SetRange(low, high); }
        void SetPos(int position) override {
            if (position == heldAt_) {
                EXPECT_TRUE(ThreadHolds::Instance().WaitUntilHeldAt(position));
            }
            shown_->SetPos(position);
        }
        void SetControlText(int id, const std::string& text) override { shown_->SetControlText(id, text); }
        std::string GetControlText(int id) const override { return shown_->GetControlText(id); }
        void ShowControl(int id, bool show) override { shown_->ShowControl(id, show); }
        void MoveControl(int id, int x, int y) override { shown_->MoveControl(id, x, y); }
        SIZE ClientSize() const override { return shown_->ClientSize(); }

    private:
        std::unique_ptr<kdx::ProgressWindow> shown_;
        int heldAt_;
    };
};

}  // namespace

// A thread started after HoldNextThreadAtStart waits before it runs.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*),
                              void* arg) noexcept {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!ThreadHolds::Instance().TakeHoldAtStart()) return real(thread, attr, routine, arg);
    struct Start {
        void* (*routine)(void*);
        void* arg;
    };
    auto* start = new Start{routine, arg};
    auto held = [](void* p) -> void* {
        const Start s = *static_cast<Start*>(p);
        delete static_cast<Start*>(p);
        ThreadHolds::Instance().HoldUntilJoined(ThreadHolds::kAtStart);
        return s.routine(s.arg);
    };
    const int result = real(thread, attr, held, start);
    if (result != 0) delete start;
    return result;
}

// A join lets the joined thread go from its hold.
extern "C" int pthread_join(pthread_t thread, void** value) {
    using Join = int (*)(pthread_t, void**);
    static const auto real = reinterpret_cast<Join>(::dlsym(RTLD_NEXT, "pthread_join"));
    ThreadHolds::Instance().Joining(thread);
    const int result = real(thread, value);
    ThreadHolds::Instance().Joined(thread);
    return result;
}

namespace {

class OpenDmlAviSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("KDX_NO_MEDIA_LAYER");
        ASSERT_EQ(r_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(r_.SetFrames(12, kWidth, kHeight, 8, 0));
        r_.SetAviDivide(0);
    }
    void TearDown() override {
        unsetenv("KDX_NO_MEDIA_LAYER");
        r_.Exit();
    }

    int Save(int start, int end, int step = 1, int showProgress = 0) {
        return r_.Save(dir_.Path().c_str(), "title", start, end, step, CIH_FORMAT_AVI, 0, nullptr, 1,
                       showProgress, 0);
    }
    fs::path File() const { return dir_ / "title.avi"; }
    std::vector<int> Errors() {
        return zvctest::PostedErrors(owner_);
    }
    // Frame numbers of the saved file's frames, decoded by the stream's
    // own decoder (ours for compressed streams).
    std::vector<int> FrameNumbers(std::vector<std::vector<uint8_t>>* pictures = nullptr) {
        zvc::avi::AviRiffReader reader;
        if (!reader.Open(File())) return {-1};
        auto decoder = zvc::avi::MakeAviDecoder(reader.StreamHeader().fccHandler, reader.Format());
        if (!decoder) return {-2};
        std::vector<int> numbers;
        std::vector<uint8_t> chunk, picture;
        for (uint32_t i = 0; i < reader.FrameCount(); ++i) {
            if (!reader.ReadFrame(i, chunk) || !decoder->Decode(chunk.data(), chunk.size(), picture)) {
                numbers.push_back(-1);
                continue;
            }
            // The number sits at the start of the first stored row.
            numbers.push_back(decoder->Output().biBitCount == 8
                                  ? zvctest::TestRecording::FrameNumberOfRow(picture.data())
                                  : -3);
            if (pictures) pictures->push_back(picture);
        }
        return numbers;
    }
    // A writer of the recording's 8-bit frames 0 .. frames - 1 into File().
    void DescribeFrames(COpenDMLAviWriter& writer, int frames) {
        writer.m_path = File().string();
        writer.m_width = kWidth;
        writer.m_height = kHeight;
        writer.m_bitCount = 8;
        writer.m_frames = frames;
        writer.m_duration = 333333;
        writer.m_data = &r_;
        writer.m_currentFrame = 0;
        writer.m_step = 1;
    }
    void WriteOldFile() {
        std::ofstream(File(), std::ios::binary) << "old contents";
    }
    std::string FileText() {
        std::ifstream in(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kdx::test::TempFolder dir_{"avi2-save"};
    std::shared_ptr<HoldingUiServices> ui_ = std::make_shared<HoldingUiServices>();
    kdx::ScopedUiServices installed_{ui_};
    OwnerWindow owner_;
    FailingRecording r_;
};

TEST_F(OpenDmlAviSaveTest, UncompressedFramesWithTheGreyTableOrTwentyFourBits) {
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        ASSERT_TRUE(r_.SetFrames(12, kWidth, kHeight, bits, 0));
        ASSERT_EQ(Save(0, 11), 1);
        EXPECT_TRUE(fs::exists(dir_ / "title.cih"));
        zvc::avi::AviRiffReader reader;
        ASSERT_TRUE(reader.Open(File()));
        EXPECT_TRUE(reader.IsExtended());
        EXPECT_EQ(reader.FrameCount(), 12u);
        EXPECT_EQ(reader.Bitmap().biBitCount, bits);
        EXPECT_EQ(reader.Bitmap().biCompression, BI_RGB);
        if (bits == 8) {
            ASSERT_EQ(reader.Format().size(), 40u + 1024u);
            for (int i : {0, 77, 255}) {
                const uint8_t* c = reader.Format().data() + 40 + 4 * i;
                EXPECT_EQ(c[0], i);
                EXPECT_EQ(c[1], i);
                EXPECT_EQ(c[2], i);
            }
            std::vector<int> expected;
            for (int f = 0; f < 12; ++f) expected.push_back(f);
            EXPECT_EQ(FrameNumbers(), expected);
        }
        const std::string probe = zvctest::ProbeVideo(File().string());
        EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=32"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=12"), std::string::npos) << probe;
    }
}

TEST_F(OpenDmlAviSaveTest, FrameDurationFollowsThePlayRate) {
    struct Case {
        int rate;
        uint32_t duration;
    };
    for (const Case c : {Case{30, 333333}, Case{7, 1428571}}) {
        r_.SetSaveAviPlayrate(c.rate);
        ASSERT_EQ(Save(0, 3), 1);
        zvc::avi::AviRiffReader reader;
        ASSERT_TRUE(reader.Open(File()));
        EXPECT_EQ(reader.StreamHeader().dwScale, c.duration);
        EXPECT_EQ(reader.StreamHeader().dwRate, 10000000u);
    }
    // A rate below 1 makes no stream: the save fails before writing.
    r_.SetSaveAviPlayrate(0);
    fs::remove(File());
    EXPECT_EQ(Save(0, 3), 0);
    EXPECT_EQ(Errors().back(), -11);
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(OpenDmlAviSaveTest, StepDeliversEveryThirdFrameAtConsecutiveTimes) {
    ASSERT_EQ(Save(0, 9, 3), 1);
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{0, 3, 6, 9}));

    // The pin's stamps: sample n lasts from n to n + 1 durations.
    r_.AllocTextEmbeddingBuffer(0, 0, 0);
    CVideoSourceFilter source(r_, kWidth, kHeight, 8, 10, 333333, 0, 3);
    VideoSample sample;
    for (int n = 0; n < 4; ++n) {
        ASSERT_EQ(source.Pin().FillBuffer(sample), S_OK) << n;
        EXPECT_EQ(sample.start, n * 333333);
        EXPECT_EQ(sample.stop, (n + 1) * 333333);
        EXPECT_TRUE(sample.syncPoint);
        EXPECT_EQ(zvctest::TestRecording::FrameNumberOfRow(sample.data.data()), n * 3);
    }
    EXPECT_EQ(source.Pin().FillBuffer(sample), S_FALSE);
    // The one media type: the picture of the filter's size, nothing else.
    BITMAPINFOHEADER h{};
    std::memcpy(&h, source.Pin().GetMediaType().data(), sizeof h);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(source.Pin().CheckMediaType(h), S_OK);
    h.biWidth = 31;
    EXPECT_EQ(source.Pin().CheckMediaType(h), E_FAIL);
    r_.FreeTextEmbeddingBuffer();
}

// Every codec of the registry: the peer reads the file, our reader and
// decoder give the frames back (exactly when the codec is lossless).
TEST_F(OpenDmlAviSaveTest, EveryCodecRoundTrips) {
    const char* names[] = {"rawvideo", "mjpeg", "huffyuv", "ffv1", "mpeg4"};
    std::vector<std::vector<uint8_t>> reference;
    for (int codec = 0; codec < zvc::avi::AviCodecCount(); ++codec) {
        SCOPED_TRACE(codec);
        r_.SetSaveOpenDMLAviCodecNo(codec);
        r_.SetSaveOpenDMLAviQuality(1.0);
        ASSERT_EQ(Save(0, 5), 1);
        const std::string probe = zvctest::ProbeVideo(File().string());
        EXPECT_NE(probe.find(std::string("codec_name=") + names[codec]), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=6"), std::string::npos) << probe;
        std::vector<std::vector<uint8_t>> pictures;
        const std::vector<int> numbers = FrameNumbers(&pictures);
        ASSERT_EQ(pictures.size(), 6u);
        if (codec == 0) reference = pictures;
        if (zvc::avi::AviCodecAt(codec)->lossless && pictures[0].size() == reference[0].size()) {
            EXPECT_EQ(pictures, reference);
            EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        }
    }
}

TEST_F(OpenDmlAviSaveTest, FailuresLeaveAnExistingFileAlone) {
    // A frame that cannot be loaded on the writer thread.
    WriteOldFile();
    r_.failAt = 4;
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    EXPECT_EQ(FileText(), "old contents");
    r_.failAt = -1;

    // No media layer: -11 before anything is written.
    setenv("KDX_NO_MEDIA_LAYER", "1", 1);
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(Errors(), (std::vector<int>{-11, -11}));
    EXPECT_EQ(FileText(), "old contents");
    unsetenv("KDX_NO_MEDIA_LAYER");

    // A codec number the registry does not have.
    r_.SetSaveOpenDMLAviCodecNo(zvc::avi::AviCodecCount());
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(FileText(), "old contents");

    // Out of range: -13.
    r_.SetSaveOpenDMLAviCodecNo(0);
    EXPECT_EQ(Save(0, 12), 0);
    EXPECT_EQ(Errors().back(), -13);
}

TEST_F(OpenDmlAviSaveTest, CancelKeepsTheOldFileAndStopKeepsTheFramesWritten) {
    // The user presses the button while the writer loads frame 3.
    WriteOldFile();
    r_.holdAt = 3;
    ui_->showOnceHeldAt = 3;
    ui_->PressCancelAt(3);
    EXPECT_EQ(Save(0, 11, 1, 1), 2);
    EXPECT_EQ(ThreadHolds::Instance().TakeReleased(), std::vector<int>{3});
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(FileText(), "old contents");
    EXPECT_FALSE(fs::exists(dir_ / "title.cih"));

    ui_->PressCancelAt(-1);
    ui_->ClearLog();
    ui_->PressStopAt(3);
    EXPECT_EQ(Save(0, 11, 1, 1), 3);
    EXPECT_EQ(ThreadHolds::Instance().TakeReleased(), std::vector<int>{3});
    // Frames 0-3 were delivered before the stop took effect at frame 3.
    EXPECT_EQ(FrameNumbers(), (std::vector<int>{0, 1, 2, 3}));
    CAMERAINFOHEADER h{};
    ASSERT_EQ(CihFileLoad((dir_ / "title.cih").c_str(), &h), 1);
}

// A side file that cannot be written fails the save with the save error,
// and no header names it.
TEST_F(OpenDmlAviSaveTest, ASideFileThatCannotBeWrittenFailsTheSave) {
    r_.Header().irigMode = CIH_IRIG_FILE;
    r_.AllocIrigBuffer(12);
    fs::create_directory(dir_ / "title.irg");
    EXPECT_EQ(Save(0, 9), 0);
    EXPECT_EQ(Errors(), std::vector<int>{-11});
    EXPECT_FALSE(fs::exists(dir_ / "title.cih"));
}

// A stop keeps the frames written before it, and leaves no other file.
// Stopped before its first frame was written, the save writes nothing: an
// earlier file of the name stays as it was. The writer thread is held,
// before it runs or at the load of frame 1, until Stop waits for it: the
// stop comes first, every time.
TEST_F(OpenDmlAviSaveTest, AStopBeforeTheFirstFrameKeepsTheEarlierFile) {
    struct Case {
        const char* what;
        int heldAt;
        std::vector<int> frames;  // of the file made; none: the earlier file stays
    };
    const Case cases[] = {
        {"before the first frame", ThreadHolds::kAtStart, {}},
        {"at the load of frame 1", 1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteOldFile();
        COpenDMLAviWriter writer;
        DescribeFrames(writer, 12);
        r_.AllocTextEmbeddingBuffer(0, 0, 0);
        if (c.heldAt == ThreadHolds::kAtStart) ThreadHolds::Instance().HoldNextThreadAtStart();
        r_.holdAt = c.heldAt;
        ASSERT_EQ(writer.Open(), S_OK);
        ASSERT_TRUE(ThreadHolds::Instance().WaitUntilHeldAt(c.heldAt));
        ASSERT_EQ(writer.Stop(), S_OK);
        r_.holdAt = -1;
        r_.FreeTextEmbeddingBuffer();
        EXPECT_EQ(ThreadHolds::Instance().TakeReleased(), std::vector<int>{c.heldAt})
            << "the writer was held until Stop waited for it";
        EXPECT_EQ(writer.m_currentFrame, static_cast<int>(c.frames.size()));
        if (c.frames.empty()) {
            EXPECT_EQ(FileText(), "old contents");
        } else {
            EXPECT_EQ(FrameNumbers(), c.frames);
        }
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"title.avi"});
    }
}

// A file past the RIFF border continues in further RIFF parts, which the
// peer and our reader follow.
TEST_F(OpenDmlAviSaveTest, AFileOverTheRiffBorderHasSeveralParts) {
    ASSERT_TRUE(r_.SetFrames(40, kWidth, kHeight, 8, 0));
    COpenDMLAviWriter writer;
    DescribeFrames(writer, 40);
    writer.m_riffBorder = 8 * 1024;
    r_.AllocTextEmbeddingBuffer(0, 0, 0);
    ASSERT_EQ(writer.Open(), S_OK);
    int done = 0;
    while (!done) ASSERT_EQ(writer.PollEvents(&done), S_OK);
    EXPECT_EQ(writer.m_currentFrame, 40);
    r_.FreeTextEmbeddingBuffer();
    zvc::avi::AviRiffReader reader;
    ASSERT_TRUE(reader.Open(File()));
    EXPECT_EQ(reader.FrameCount(), 40u);
    const std::string probe = zvctest::ProbeVideo(File().string());
    EXPECT_NE(probe.find("nb_read_frames=40"), std::string::npos) << probe;
    std::vector<int> expected;
    for (int f = 0; f < 40; ++f) expected.push_back(f);
    EXPECT_EQ(FrameNumbers(), expected);
}

}  // namespace
