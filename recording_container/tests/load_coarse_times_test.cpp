// A lazily opened recording on a disk whose file times are whole seconds
// and whose freed inode numbers are given again at once (ext2 with
// 128-byte inodes, on a loop device). There a header replaced twice within
// one second can come back under the loaded one's inode number with the
// same size and times, and a header written again in place within the
// second keeps its times: neither may pass for the loaded recording. A
// change of the header's metadata alone within the second still leaves
// every frame shown.
//
// The program makes the disk image, then runs itself again in a mount
// namespace of its own with the image mounted (as root; the test skips
// where the system refuses the namespace, the loop device or the mount).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "recording_container/tests/support/lazy_load_bench.h"
#include "recording_container/tests/support/mounted_disk.h"

namespace {

namespace fs = std::filesystem;
using zvctest::ShownFrame;

constexpr int kWidth = 16, kHeight = 8;
// Recordings of 12 frames each, of the camera's frames 12 … 23, 24 … 35
// and 36 … 47: their headers are of one size, and each picture's rows
// tell its frame.
constexpr int kFrames = 12;
constexpr int kFirst[] = {12, 24, 36};

// Waits until the disk's clock has just begun a second, so what follows at
// once falls within one second of its times.
void WaitForTheStartOfASecond() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_nsec < 200'000'000) return;
    // A little past the second's start: the disk's clock is the coarse one.
    const timespec start{now.tv_sec + 1, 10'000'000};
    while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &start, nullptr) == EINTR) {
    }
}

// A camera of 48 frames whose recordings of kFrames are opened lazily.
struct Bench : zvctest::LazyLoadBench {
    Bench() : LazyLoadBench(48, kWidth, kHeight) {}
    // The camera's frames from `first` on saved as "shot" in `folder`.
    int Save(const fs::path& folder, int first, int format) {
        return LazyLoadBench::Save(folder, "shot", first, first + kFrames - 1, format);
    }
};

// Every frame a read error, read twice over.
std::vector<int> NoFrameTwice() { return std::vector<int>(2 * kFrames, -1); }

// On the disk mounted at `disk`: each change made within the second the
// recording was saved and opened in, in each format.
void CheckOnTheDisk(const fs::path& disk) {
    struct Change {
        const char* what;
        std::function<bool(Bench&, const fs::path& folder, int format)> make;
        bool shown;
    };
    const Change changes[] = {
        {"two saves of the title",
         [](Bench& b, const fs::path& folder, int format) {
             return b.Save(folder, kFirst[1], format) == 1 && b.Save(folder, kFirst[2], format) == 1;
         },
         false},
        {"the header written again in place, its size kept",
         [](Bench&, const fs::path& folder, int) { return zvctest::OneByteWrittenAgain(folder / "shot.cih"); }, false},
        {"chmod a-w of the header",
         [](Bench&, const fs::path& folder, int) { return ::chmod((folder / "shot.cih").c_str(), 0444) == 0; }, true},
    };
    const struct {
        const char* name;
        int code;
    } formats[] = {{"BMP", CIH_FORMAT_BMP}, {"RAW", CIH_FORMAT_RAW}, {"TIFF", CIH_FORMAT_TIFF}};
    int folders = 0;
    for (const auto& format : formats) {
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            const fs::path folder = disk / ("case" + std::to_string(folders++));
            ASSERT_TRUE(fs::create_directory(folder));
            Bench b;
            ASSERT_EQ(b.Save(folder, kFirst[0], format.code), 1);
            struct stat loaded {};
            ASSERT_EQ(::stat((folder / "shot.cih").c_str(), &loaded), 0);
            ASSERT_EQ(loaded.st_mtim.tv_nsec, 0) << "the disk keeps finer times than seconds";

            WaitForTheStartOfASecond();
            ASSERT_EQ(b.OpenLazily(folder / "shot.cih"), 1);
            ASSERT_EQ(b.file.GetInnerFrame().Total, kFrames);
            EXPECT_EQ(ShownFrame(b.file, 7), kFirst[0] + 7);
            ASSERT_TRUE(c.make(b, folder, format.code)) << "the change failed";
            struct stat now {};
            ASSERT_EQ(::stat((folder / "shot.cih").c_str(), &now), 0);
            // The header the saves left is of the loaded one's size.
            EXPECT_EQ(now.st_size, loaded.st_size);
            EXPECT_EQ(b.ShownTwice(kFrames), c.shown ? zvctest::FramesTwice(kFirst[0], kFrames) : NoFrameTwice());
        }
    }
}

TEST(LoadCoarseTimesTest, AHeaderReplacedOrWrittenAgainWithinTheSecondNeverPassesForTheLoadedOne) {
    zvctest::CheckOnOwnDisk(CheckOnTheDisk);
}

}  // namespace
