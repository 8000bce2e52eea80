// Frame record, display numbers, times and the day-of-year conversion of a
// recording, and its on-memory store.
#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "recording_container/tests/support/test_recording.h"

namespace {

using zvctest::TestRecording;

// Builds a frame record whose area covers the whole range. Both ends count, so 0 to 200 gives a
// total of 201. The tests overwrite single fields afterwards where they need an area of its own or
// a wrong total.
FRAME_PARAMS Frames(int start, int end, int current, int trigger, int key = 0) {
    FRAME_PARAMS f{};
    f.Start = start;
    f.End = end;
    f.Total = end - start + 1;
    f.AreaStart = start;
    f.AreaEnd = end;
    f.AreaTotal = f.Total;
    f.Current = current;
    f.Trigger = trigger;
    f.Key = key;
    return f;
}

// The current frame is a stored position, while the trigger is counted in unskipped frames and
// must be divided by the skip rate first. Trigger 101 with skip 2 gives reference 51, because 51 *
// 2 = 102 is the first stored frame not before 101. Trigger -7 gives -3, so negative triggers also
// round toward the larger number and not away from zero.
TEST(FrameModel, DisplayNumbersFromTriggerAndSkip) {
    struct Case {
        int trigger, skip, current, flag, expected;
    };
    const Case cases[] = {
        // No frame 0 with flag 0: the trigger frame is 1, the one before -1.
        {100, 1, 100, 0, 1},
        {100, 1, 99, 0, -1},
        {100, 1, 0, 0, -100},
        {100, 1, 100, 1, 0},
        {100, 1, 99, 1, -1},
        {100, 1, 0, 1, -100},
        // The reference is the trigger rounded up to a stored frame.
        {101, 2, 51, 1, 0},
        {100, 3, 34, 1, 0},
        {-7, 2, -3, 1, 0},
        // A skip rate below 1 counts as 1.
        {100, 0, 100, 1, 0},
        {100, -3, 100, 1, 0},
    };
    for (const Case& c : cases) {
        TestRecording r;
        r.SetSkip(c.skip);
        EXPECT_EQ(r.GetDisplayCurrentFrame(Frames(0, 1000, c.current, c.trigger), c.flag), c.expected)
            << "trigger " << c.trigger << " skip " << c.skip << " current " << c.current;
    }
}

// The reference is the key frame while its use is switched on, and the trigger otherwise. With
// flag 0, differences of zero or more are raised by one: key 10 against trigger 5 shows as 10 - 5
// + 1 = 6, while trigger 5 against key 10 stays at -5.
TEST(FrameModel, KeyFrameNumbering) {
    TestRecording r;
    r.SetUseKeyFrame(1);
    const FRAME_PARAMS f = Frames(0, 200, 10, 5, 10);
    EXPECT_EQ(r.GetDisplayKeyFrame(f, 0), 1);
    EXPECT_EQ(r.GetDisplayKeyFrame(f, 1), 0);
    EXPECT_EQ(r.GetDisplayTriggerFrame(f, 0), -5);
    EXPECT_EQ(r.GetDisplayCurrentFrame(f, 0), 1);
    EXPECT_EQ(r.GetDisplayStartFrame(f, 0), -10);

    r.SetUseKeyFrame(0);
    EXPECT_EQ(r.GetDisplayTriggerFrame(f, 0), 1);
    EXPECT_EQ(r.GetDisplayTriggerFrame(f, 1), 0);
    EXPECT_EQ(r.GetDisplayKeyFrame(f, 0), 6);
    const FRAME_PARAMS d = r.GetDisplayFrame(f, 0);
    EXPECT_EQ(d.Start, -5);
    EXPECT_EQ(d.End, 196);
    // The total is a count and is not renumbered: -5 to -1 and 1 to 196 make 5 + 196 = 201 frames,
    // as number 0 is left out.
    EXPECT_EQ(d.Total, 201);
    EXPECT_EQ(d.Current, 6);
}

// Inner frames count from the display start, and with flag 0 positive numbers lose one for the
// absent 0: 50 + 100 - 1 = 149, but -10 + 100 = 90. Totals are made anew from the converted ends,
// so the 151 that the helper stores becomes 150.
TEST(FrameModel, DisplayToInnerFrames) {
    TestRecording r;
    FRAME_PARAMS display = Frames(-100, 50, 1, 1, -1);
    display.AreaStart = -10;
    display.AreaEnd = 10;
    const FRAME_PARAMS inner = r.DisplayFrameToInnerFrame(display, 0);
    EXPECT_EQ(inner.Start, 0);
    EXPECT_EQ(inner.End, 149);
    EXPECT_EQ(inner.Total, 150);
    EXPECT_EQ(inner.AreaStart, 90);
    EXPECT_EQ(inner.AreaEnd, 109);
    EXPECT_EQ(inner.AreaTotal, 20);
    EXPECT_EQ(inner.Current, 100);
    EXPECT_EQ(inner.Trigger, 100);
    EXPECT_EQ(inner.Key, 99);
    // With frame 0 present nothing is skipped.
    EXPECT_EQ(r.DisplayFrameToInnerFrame(display, 1).End, 150);
}

// At 1000 frames a second one frame lasts 1 ms, so the expected values can be read as frame
// counts. The random modes take the distance from the trigger modulo the random count: 250 mod 100
// = 50, less half the count for RandomC (0) and less the manual count 30 for RandomM (20). RandomR
// starts from 370 - 20 = 350, which again leaves 50.
TEST(FrameModel, TimesByTriggerMode) {
    struct Case {
        const char* name;
        int mode, random, randomManual, lowToHigh, highToLow, delay;
        int current, trigger, unit;
        double expected;
    };
    // In the plain two-stage rows the ratio multiplies the whole distance, 100 * 8 = 800 ms. In
    // the 1/4 H row frame 300 already counts as slow: 299 single steps plus 101 steps of four give
    // 299 + 404 = 703.
    const Case cases[] = {
        {"start s", TRIGGER_START, -1, 0, -1, -1, -1, 500, 0, 1, 0.5},
        {"start ms", TRIGGER_START, -1, 0, -1, -1, -1, 500, 0, 2, 500.0},
        {"start us", TRIGGER_START, -1, 0, -1, -1, -1, 500, 0, 3, 500000.0},
        {"RandomC", TRIGGER_RANDOM_CENTER, 100, 0, -1, -1, -1, 250, 0, 1, 0.0},
        {"Random", TRIGGER_RANDOM, 100, 0, -1, -1, -1, 250, 0, 2, 50.0},
        {"RandomR", TRIGGER_RANDOM_RESET, 100, 0, -1, -1, -1, 370, 20, 2, 50.0},
        {"RandomM", TRIGGER_RANDOM_MANUAL, 100, 30, -1, -1, -1, 250, 0, 2, 20.0},
        {"two-stage 1/2 plain", TRIGGER_TWO_STAGE_1_2, -1, 0, -1, -1, -1, 500, 0, 1, 1.0},
        {"two-stage 1/8 plain", TRIGGER_TWO_STAGE_1_8, -1, 0, -1, -1, -1, 100, 0, 2, 800.0},
        // High to low at 300: frames from there on count four times.
        {"two-stage 1/4 H", TRIGGER_TWO_STAGE_1_4, -1, 0, -1, 300, -1, 400, 0, 2, 703.0},
        // A random count below 1 leaves the plain difference.
        {"Random N 0", TRIGGER_RANDOM, 0, 0, -1, -1, -1, 250, 0, 2, 250.0},
        {"RandomC N -1", TRIGGER_RANDOM_CENTER, -1, 0, -1, -1, -1, 250, 0, 2, 250.0},
    };
    for (const Case& c : cases) {
        TestRecording r;
        r.SetRecordRate(1000);
        CAMERAINFOHEADER* h = r.GetCameraInfoHeaderAddress();
        h->triggerMode = c.mode;
        h->randomFrames = c.random;
        h->randomMFrames2 = c.randomManual;
        h->twoStageLtoH = c.lowToHigh;
        h->twoStageHtoL = c.highToLow;
        h->twoStageDelay = c.delay;
        EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(Frames(0, 999, c.current, c.trigger), c.unit, 0),
                         c.expected)
            << c.name;
    }
}

// Here the segment is centred on the key, so times run from half a segment before it to half a
// segment after. The expected values fit (e + 50) mod 100 - 50: 30 stays 30, and 60 becomes 10 -
// 50 = -40.
TEST(FrameModel, KeyReferencedRandomTimes) {
    TestRecording r;
    r.SetRecordRate(1000);
    r.SetUseKeyFrame(1);
    CAMERAINFOHEADER* h = r.GetCameraInfoHeaderAddress();
    h->triggerMode = TRIGGER_RANDOM_CENTER;
    h->randomFrames = 100;
    // e = 30 from the key, 50 into the segment: still in the key's segment.
    EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(Frames(0, 999, 130, 0, 100), 2, 0), 30.0);
    // e = 60 crosses into the next segment: 60 - 100.
    EXPECT_DOUBLE_EQ(r.GetDisplayCurrentTime(Frames(0, 999, 160, 0, 100), 2, 0), -40.0);
}

TEST(FrameModel, PlainPositionTimesAndRoundTrip) {
    TestRecording r;
    r.SetRecordRate(100);
    r.SetSkip(2);
    const FRAME_PARAMS f = Frames(0, 99, 50, 40, 60);
    const TIME_PARAMS t = r.GetDisplayTime(f, 2, 0);
    EXPECT_DOUBLE_EQ(t.Start, -400.0);
    // Start, end and current positions are multiplied by the skip rate before the trigger is taken
    // off: 99 * 2 - 40 = 158 frames of 10 ms. Trigger and key are unskipped already, so the key is
    // just 60 - 40 = 20 frames, and the total stays 100 frames.
    EXPECT_DOUBLE_EQ(t.End, (1 * 99 + 59) * 10.0);
    EXPECT_DOUBLE_EQ(t.Total, 1000.0);
    EXPECT_DOUBLE_EQ(t.Trigger, 0.0);
    EXPECT_DOUBLE_EQ(t.Key, 200.0);
    EXPECT_DOUBLE_EQ(t.Current, 600.0);

    // A rate whose fractions are exact in binary, so truncation is exact.
    r.SetSkip(1);
    r.SetRecordRate(128);
    const TIME_PARAMS plain = r.GetDisplayTime(f, 2, 0);
    // The way back turns times into frames and adds the trigger's distance from the start: the
    // end, 59 frames or 460.9375 ms after the trigger, returns as 59 + 40 = 99.
    const FRAME_PARAMS back = r.DisplayTimeToInnerFrame(plain, 2, 1);
    EXPECT_EQ(back.Start, 0);
    EXPECT_EQ(back.End, 99);
    EXPECT_EQ(back.Total, 100);
    EXPECT_EQ(back.Current, 50);
    // Without frame 0, positions after the trigger come out one less.
    EXPECT_EQ(r.DisplayTimeToInnerFrame(plain, 2, 0).End, 98);
}

// A zero rate must give exact zeros in each field and unit, also with a two-stage mode set. A
// division by the rate would show up here, since neither infinity nor NaN compares equal to 0.
TEST(FrameModel, RecordRateZeroGivesZeroTimes) {
    TestRecording r;
    r.GetCameraInfoHeaderAddress()->triggerMode = TRIGGER_TWO_STAGE_1_2;
    const FRAME_PARAMS f = Frames(0, 99, 50, 40, 60);
    for (int unit : {1, 2, 3}) {
        const TIME_PARAMS t = r.GetDisplayTime(f, unit, 0);
        for (double v : {t.Start, t.End, t.Total, t.AreaStart, t.AreaEnd, t.AreaTotal, t.Current,
                         t.Trigger, t.Key})
            EXPECT_EQ(v, 0.0);
    }
}

TEST(FrameModel, DayOfYear) {
    struct Case {
        unsigned year, day;
        int month, dayOfMonth;
    };
    // Day 60 tells the year types apart: January and February have 59 days in a common year, so it
    // is 1 March there and 29 February in a leap year. 1900 and 2000 check the century rule.
    const Case cases[] = {
        {2007, 60, 3, 1}, {2008, 60, 2, 29}, {2008, 1, 1, 1},    {2007, 365, 12, 31},
        {2008, 366, 12, 31}, {1900, 60, 3, 1}, {2000, 60, 2, 29},
        // Past the year's end: the last day of December.
        {2007, 366, 12, 31}, {2007, 400, 12, 31}, {2007, 0xFFFFFFFFu, 12, 31},
    };
    for (const Case& c : cases) {
        BYTE month = 0, day = 0;
        CZvcData::ConvertDayOfYear(c.year, c.day, &month, &day);
        EXPECT_EQ(month, c.month) << c.year << " day " << c.day;
        EXPECT_EQ(day, c.dayOfMonth) << c.year << " day " << c.day;
    }
}

// Changes to the inner frame also reach the entry of the selected partition, here 2 of 4, while
// entry 0 keeps its unset mark. Totals come from the ends, 59 - 10 + 1 = 50 for the area.
TEST(FrameModel, SettersKeepTotalsAndMirrorThePartition) {
    TestRecording r;
    r.SetPartitions(4, 2);
    FRAME_PARAMS f = Frames(0, 99, 10, 20, 30);
    f.Total = 7;  // ignored
    r.SetInnerFrame(f);
    EXPECT_EQ(r.GetInnerTotalFrame(), 100);
    EXPECT_EQ(r.PartitionEntry(2).Trigger, 20);
    EXPECT_EQ(r.PartitionEntry(2).AreaEnd, 99);
    EXPECT_EQ(r.PartitionEntry(0).AreaEnd, CZvcData::kPartitionAreaEndUnset);

    r.SetInnerAreaStartFrame(10);
    r.SetInnerAreaEndFrame(59);
    EXPECT_EQ(r.GetInnerAreaTotalFrame(), 50);
    r.SetInnerKeyFrame(44);
    r.SetUseKeyFrame(1);
    EXPECT_EQ(r.PartitionEntry(2).AreaStart, 10);
    EXPECT_EQ(r.PartitionEntry(2).AreaEnd, 59);
    EXPECT_EQ(r.PartitionEntry(2).Key, 44);
    EXPECT_EQ(r.PartitionEntry(2).UseKeyFrame, 1);
    // Current frame 10 lies before key 44, so it shows as 10 - 44 = -34 with nothing added.
    EXPECT_EQ(r.GetInnerKeyFrame(), 44);
    // Display numbers count from the partition's key.
    EXPECT_EQ(r.GetDisplayCurrentFrame(r.GetInnerFrame(), 0), -34);
}

TEST(OnMemoryStore, EntriesPerFrameGrowOnDemandAndClear) {
    TestRecording r;
    r.SetUseOnMemory(1);
    // Looking up a block never creates it; only reserving does.
    EXPECT_EQ(r.GetOnMemoryBlock(CZvcData::kOnMemoryImage, 0), nullptr);
    GlobalMemoryBlock* b = r.ReserveOnMemoryBlock(CZvcData::kOnMemoryImage, 300);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Allocate(1000), 1);
    b->Pointer()[999] = 5;
    // Reserving frame 300 makes entries 0 to 300. Those passed over exist but hold no memory, and
    // the record kind keeps its own list, which stays empty.
    EXPECT_EQ(r.GetOnMemoryCount(CZvcData::kOnMemoryImage), 301);
    EXPECT_EQ(r.GetOnMemoryBlock(CZvcData::kOnMemoryImage, 300)->Size(), 1000);
    EXPECT_EQ(r.GetOnMemoryBlock(CZvcData::kOnMemoryImage, 12)->InUse(), 0);
    EXPECT_EQ(r.GetOnMemoryBlock(CZvcData::kOnMemoryRecord, 0), nullptr);
    EXPECT_EQ(r.ReserveOnMemoryBlock(CZvcData::kOnMemoryImage, -1), nullptr);

    r.ClearOnMemoryData();
    EXPECT_EQ(r.GetOnMemoryCount(CZvcData::kOnMemoryImage), 0);
    EXPECT_EQ(r.GetOnMemoryBlock(CZvcData::kOnMemoryImage, 300), nullptr);
    // Clearing drops the entries but leaves the on-memory switch as it was.
    EXPECT_EQ(r.GetUseOnMemory(), 1);
    r.SetUseOnMemory(0);
    EXPECT_EQ(r.GetUseOnMemory(), 0);
}

TEST(OnMemoryStore, GlobalMemoryBlockAllocatesAndReleases) {
    GlobalMemoryBlock b;
    EXPECT_EQ(b.Pointer(), nullptr);
    EXPECT_EQ(b.InUse(), 0);
    EXPECT_EQ(b.Allocate(64), 1);
    EXPECT_NE(b.Pointer(), nullptr);
    EXPECT_EQ(b.Size(), 64);
    // A refused size also gives up the 64 bytes held before, so a caller cannot count on the old
    // contents after a failure. The block can be allocated again.
    EXPECT_EQ(b.Allocate(-1), 0);
    EXPECT_EQ(b.Pointer(), nullptr);
    EXPECT_EQ(b.InUse(), 0);
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Allocate(16), 1);
    GlobalMemoryBlock moved(std::move(b));
    EXPECT_EQ(moved.Size(), 16);
    // Moving hands the memory over and leaves the source block empty but still readable.
    EXPECT_EQ(b.InUse(), 0);
    moved.Release();
    EXPECT_EQ(moved.Pointer(), nullptr);
}

}  // namespace
