// Partitions and event frames of the camera container over the scripted
// camera module.
#include <gtest/gtest.h>

#include <cstdio>

#include "recording_container/tests/support/scripted_container.h"

namespace {

using zvctest::ScriptedContainer;

// Checks the partition table, the event marker list and the partition comment slots of a recording
// opened on camera 1 of the scripted module. Tests set the camera's cached capability record or
// its scripted properties first, call the container, then read back the header, the entries or the
// buffers. That order matters, because the container consults those capabilities at the moment of
// the call.
class CameraPartitionTest : public zvctest::ScriptedContainerTest {};

TEST_F(CameraPartitionTest, DisplayRangesOfTheEntries) {
    ScriptedContainer& r = Open();
    r.SetPartitions(3, 0);
    // The fifth value picks the origin: 0 measures from the third value, 1 from the fourth.
    // Display numbers skip zero, so offsets from 0 up gain one: 90 - 100 stays -10, 120 - 100
    // becomes 21, and the next entry's 50 - 50 becomes 1.
    r.Entry(1) = ZvcPartitionEntry{90, 120, 100, 0, 0};
    r.Entry(2) = ZvcPartitionEntry{50, 60, 0, 50, 1};
    int starts[4] = {7, 7, 7, 7};
    int ends[4] = {7, 7, 7, 7};
    r.GetPartitionDisplayFrame(starts, ends, 4);
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(ends[0], 0x7FFFFFFF);
    EXPECT_EQ(starts[1], -10);
    EXPECT_EQ(ends[1], 21);
    EXPECT_EQ(starts[2], 1);
    EXPECT_EQ(ends[2], 11);
    EXPECT_EQ(starts[3], 7);  // beyond the partition count: untouched
}

TEST_F(CameraPartitionTest, EventMarkersByTriggerMode) {
    struct Case {
        int mode;
        int n;
        int f;
        int k;
        int expected;
    };
    // Random adds whole segments, (3 - 1) x 100 + 5 = 205. Random-centre counts from the segment's
    // middle with N / 2 rounded down, 2 x 101 - 50 - 3 = 149. Start ignores the block and keeps
    // 17.
    for (const Case c : {Case{TRIGGER_RANDOM, 100, 5, 3, 205}, Case{TRIGGER_RANDOM_CENTER, 101, -3, 2, 149},
                         Case{TRIGGER_START, 100, 17, 4, 17}}) {
        SCOPED_TRACE(c.expected);
        ScriptedContainer& r = Open();
        r.Camera().ParamsEx().HaveEventFrame = 1;
        for (int i = 1; i <= 10; ++i) {
            scripted::Camera(1).IndexedProperty(CP_EVENT_FRAME, i, 0).IndexedProperty(CP_EVENT_BLOCK, i, 0);
        }
        // Marker index 2 holds the event.
        scripted::Camera(1).IndexedProperty(CP_EVENT_FRAME, 3, c.f).IndexedProperty(CP_EVENT_BLOCK, 3, c.k);
        CAMERAINFOHEADER* h = r.GetCameraInfoHeaderAddress();
        h->triggerMode = c.mode;
        h->randomFrames = c.n;
        ASSERT_EQ(r.UpdateEventFrameList(), 1);
        EXPECT_EQ(h->eventFrames[2], c.expected);
        EXPECT_EQ(h->eventFrames[0], 0);
        // Camera markers count from 1 and header slots from 0. The count reaches through the last
        // marker set, so the two zero slots before it are included.
        EXPECT_EQ(h->eventMarkerCount, 3);
        // The container goes before the module it uses, and the script is reset last so that no
        // marker carries over to the next case.
        container_.reset();
        camtest::ReleaseModules();
        scripted::Reset();
    }
}

TEST_F(CameraPartitionTest, WithoutTheCapabilityTheEventListIsLeftAlone) {
    ScriptedContainer& r = Open();
    r.Camera().ParamsEx().HaveEventFrame = 0;
    // A stale count shows that the refusal returns before clearing anything.
    r.GetCameraInfoHeaderAddress()->eventMarkerCount = 4;
    EXPECT_EQ(r.UpdateEventFrameList(), 0);
    EXPECT_EQ(r.GetCameraInfoHeader().eventMarkerCount, 4);
}

TEST_F(CameraPartitionTest, CommentSlotsFollowThePartitionCount) {
    ScriptedContainer& r = Open();
    r.SetPartitions(3, 0);
    r.ReAllocPartitionCommentTextBuffer();
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(r.GetPartitionCommentBuffer(i), nullptr) << i;
        EXPECT_STREQ(r.GetPartitionCommentBuffer(i), "");
    }
    for (int i = 3; i < 256; ++i) ASSERT_EQ(r.GetPartitionCommentBuffer(i), nullptr) << i;
}

TEST_F(CameraPartitionTest, PartitionCountFromTheCameraIsCappedAtTheTable) {
    // Made without opening, so the capability record can be changed before InitCamera reads it.
    ScriptedContainer& r = Make();
    ASSERT_EQ(r.Camera().Init(1), ZVC_SUCCESS);
    CAMERA_PARAMS_EX& x = r.Camera().ParamsEx();
    x.HavePartition = 1;
    x.PartitionBlockCount = 1000;
    x.Partition = 300;
    ASSERT_EQ(r.InitCamera(1), 1);
    EXPECT_EQ(r.PartitionCount(), 256);
    // The current index lies outside the table: no entry is written.
    r.SetInnerAreaStartFrame(5);
    r.SetUseKeyFrame(1);
    r.RefreshPartitionInnerFrame();
    EXPECT_EQ(r.GetInnerAreaStartFrame(), 5);
    EXPECT_NE(r.GetPartitionCommentBuffer(255), nullptr);
}

TEST_F(CameraPartitionTest, SwitchingWhileLiveKeepsTheFrameModelAndClearsSideData) {
    ScriptedContainer& r = Open();
    r.SetPartitions(4, 0);
    r.ReAllocPartitionCommentTextBuffer();
    std::snprintf(r.GetPartitionCommentBuffer(1), 256, "second");
    r.Camera().ParamsEx().HavePartition = 1;
    scripted::Camera(1).Property(CP_PARTITION, 1);
    // Side data of the old partition.
    r.TrvaFlags().at(0) = 1;
    r.IrigFlags().at(3) = 1;
    const FRAME_PARAMS before = r.GetInnerFrame();
    r.SetLive(1);
    // The argument counts from 1: partition 2 is index 1, whose comment slot was filled above.
    ASSERT_EQ(r.SetPartition(2), 1);
    EXPECT_EQ(r.CurrentPartitionIndex(), 1);
    EXPECT_STREQ(r.GetCameraInfoHeader().commentText, "second");
    const FRAME_PARAMS after = r.GetInnerFrame();
    EXPECT_EQ(after.End, before.End);
    EXPECT_EQ(after.Trigger, before.Trigger);
    for (int i = 0; i < r.GetTrvaFrameCount(); ++i) EXPECT_EQ(r.GetTrvaLoadedFlags()[i], 0);
    for (int i = 0; i < r.GetIrigFrameCount(); ++i) EXPECT_EQ(r.GetIrigLoadedFlags()[i], 0);
}

}  // namespace
