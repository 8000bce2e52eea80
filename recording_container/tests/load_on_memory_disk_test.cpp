// A recording loaded into memory from a disk that is taken away while it
// is shown (a stick the user pulls out once the frames are in memory): the
// recording keeps no file of the disk open, so the disk unmounts, and
// every frame still shows. A recording opened lazily reads its frames from
// the disk and keeps its header open: that disk stays busy.
//
// The program runs itself again in a mount namespace of its own with a
// disk image mounted (as root; the test skips where the system refuses the
// namespace, the loop device or the mount).
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "recording_container/tests/support/lazy_load_bench.h"
#include "recording_container/tests/support/mounted_disk.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 16, kHeight = 8;
constexpr int kFrames = 10;

struct Bench : zvctest::LazyLoadBench {
    Bench() : LazyLoadBench(kFrames, kWidth, kHeight) {}
    int Save(const fs::path& folder, int format) {
        return LazyLoadBench::Save(folder, "shot", 0, kFrames - 1, format);
    }
};

void CheckOnTheDisk(const fs::path& disk) {
    const struct {
        const char* name;
        int code;
    } formats[] = {{"BMP", CIH_FORMAT_BMP}, {"TIFF", CIH_FORMAT_TIFF}, {"RAW", CIH_FORMAT_RAW}, {"AVI", CIH_FORMAT_AVI}};
    {
        Bench lazy;
        ASSERT_TRUE(fs::create_directory(disk / "lazy"));
        ASSERT_EQ(lazy.Save(disk / "lazy", CIH_FORMAT_BMP), 1);
        ASSERT_EQ(lazy.OpenLazily(disk / "lazy" / "shot.cih"), 1);
        EXPECT_EQ(zvctest::ShownFrame(lazy.file, 3), 3);
        EXPECT_EQ(::umount2(disk.c_str(), 0), -1) << "a lazily opened recording leaves its disk busy";
        EXPECT_EQ(errno, EBUSY);
    }
    std::vector<std::unique_ptr<Bench>> loaded;
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        const fs::path folder = disk / format.name;
        ASSERT_TRUE(fs::create_directory(folder));
        auto b = std::make_unique<Bench>();
        ASSERT_EQ(b->Save(folder, format.code), 1);
        ASSERT_EQ(b->OpenIntoMemory(folder / "shot.cih"), 1);
        ASSERT_EQ(b->file.GetInnerFrame().Total, kFrames);
        loaded.push_back(std::move(b));
    }
    ASSERT_EQ(::umount2(disk.c_str(), 0), 0) << "the disk stays busy: " << std::strerror(errno);
    for (size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(formats[i].name);
        EXPECT_EQ(loaded[i]->ShownTwice(kFrames), zvctest::FramesTwice(0, kFrames));
    }
}

TEST(LoadOnMemoryDiskTest, TheDiskOfARecordingLoadedIntoMemoryUnmountsWhileItsFramesStillShow) {
    zvctest::CheckOnOwnDisk(CheckOnTheDisk);
}

}  // namespace
