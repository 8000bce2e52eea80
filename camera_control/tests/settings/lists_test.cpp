// Value lists: end marks written before the exchange, the caller's capacity
// and the cache's 128 entries as limits, and how the trigger-mode list is
// folded into the mode list and the random frame counts.
#include <string>
#include <vector>

#include "zvc_camera_fixture.h"

namespace {

using zvctest::CameraTest;
using zvctest::TestCamera;

// Each test here scripts the camera's answers through cam_, calls one or more list getters on a
// TestCamera, and compares the return code with the counts and lists cached in Params() or
// ParamsEx(). Tests that loop over cases keep the order reset, script, construct, so one case's
// answers and logged calls do not leak into the next.
class ListsTest : public CameraTest {};

// Gives first, first + 1 and so on; a count of zero or less gives an empty vector. With first = 1
// no entry is zero, so Range(1, 200) holds no end mark and only the limits under test can cut it
// short.
std::vector<int> Range(int first, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(first + i);
    return out;
}

// The expected count is the smallest of three numbers: the entries before the first zero, the
// caller's capacity and 128. Five entries with capacity 2 give 2, {60, 0, 250} gives 1, and 200
// entries with capacity 200 give 128.
TEST_F(ListsTest, ZeroEndedListsStopAtTheFirstZeroAndTheCallersCapacity) {
    struct Case {
        std::string name;
        std::vector<int> cameraList;
        int len;
        int expectedCount;
    };
    const Case cases[] = {
        {"short list in a stale buffer", {60, 125, 250}, 16, 3},
        {"a zero inside the list ends it", {60, 0, 250}, 16, 1},
        {"empty list", {}, 16, 0},
        {"capacity below the list", {60, 125, 250, 500, 1000}, 2, 2},
        {"no capacity", {60, 125}, 0, 0},
        {"a longer buffer is read up to the cache's 128 entries", Range(1, 200), 200, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted::Reset();
        // Both lists get the same entries because the two getters must follow the same rule and
        // are checked against the same expected count.
        cam_.List(DP_GET_RECORD_RATE_LIST, c.cameraList).List(DP_GET_SHUTTER_SPEED_LIST, c.cameraList);
        TestCamera camera;
        CAMERA_PARAMS& p = camera.Params();
        p.GainLevelList[0] = 77;  // the field after the lists must stay put

        // The largest capacity in the table is 200, so 260 elements keep buf[c.len] inside the
        // vector. 0x5A5A occurs in none of the scripted lists, so a changed cell cannot pass for
        // an untouched one.
        std::vector<int> buf(260, 0x5A5A);
        EXPECT_EQ(camera.GetRecordRateList(buf.data(), c.len), 1);
        EXPECT_EQ(p.RecordRateCount, c.expectedCount);
        for (int i = 0; i < c.expectedCount; ++i) EXPECT_EQ(p.RecordRateList[i], c.cameraList[i]);
        // Nothing past the caller's capacity is touched.
        EXPECT_EQ(buf[static_cast<size_t>(c.len)], 0x5A5A);

        // The record-rate call may have left entries in the buffer. Filling it again gives the
        // shutter call the same stale start.
        std::fill(buf.begin(), buf.end(), 0x5A5A);
        EXPECT_EQ(camera.GetShutterSpeedList(buf.data(), c.len), 1);
        EXPECT_EQ(p.ShutterSpeedCount, c.expectedCount);
        EXPECT_EQ(p.GainLevelList[0], 77);

        // The module wrote into the library's own list of 128 entries and
        // was told that capacity.
        const auto calls = scripted::CallsOf(DP_GET_RECORD_RATE_LIST);
        // An ASSERT, because the next lines index calls[0] and an empty log would make that read
        // invalid.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].b, 128);
        EXPECT_NE(calls[0].a, reinterpret_cast<intptr_t>(buf.data()));
    }
}

// Sizes are packed as two 16-bit halves, and a large first half sets the sign bit of the cached
// int. The list must therefore end at zero and not at the first negative entry, or the first size
// here would be lost.
TEST_F(ListsTest, ResolutionListKeepsPackedSizes) {
    // This is 0xFFFF8000, which reads as -32768 once stored as an int. It is built from unsigned
    // operands so the shift does not overflow, and the check below casts back to uint32_t before
    // comparing.
    const uint32_t big = (0xFFFFu << 16) | 0x8000u;
    cam_.List(DP_GET_RESOLUTION_LIST, {static_cast<int>(big), (640 << 16) | 480});
    TestCamera camera;
    std::vector<uint32_t> buf(128, 0xDEADBEEF);
    EXPECT_EQ(camera.GetResolutionList(buf.data(), 128), 1);
    EXPECT_EQ(camera.Params().ResolutionCount, 2);
    EXPECT_EQ(static_cast<uint32_t>(camera.Params().ResolutionList[0]), big);
    EXPECT_EQ(camera.Params().ResolutionList[1], (640 << 16) | 480);
}

// {0, 2, 4} must count 3 and {0} must count 1. Under the zero-ended rule of the record rates both
// would count 0.
TEST_F(ListsTest, GainAndGammaListsEndAtMinusOneSoZeroIsAValue) {
    cam_.List(DP_GET_GAIN_LEVEL_LIST, {0, 2, 4}).List(DP_GET_GAMMA_LIST, {0});
    TestCamera camera;
    // The two getters are gated by these capability flags; without them they return
    // ZVC_NOT_SUPPORTED and the cached counts would not be filled.
    camera.Params().HaveGainLevel = 1;
    camera.Params().HaveGammaCorrection = 1;
    std::vector<int> buf(128, 0);
    EXPECT_EQ(camera.GetGainLevelList(buf.data(), 128), 1);
    EXPECT_EQ(camera.Params().GainLevelCount, 3);
    EXPECT_EQ(camera.Params().GainLevelList[0], 0);
    std::fill(buf.begin(), buf.end(), 0);
    EXPECT_EQ(camera.GetGammaCorrectionList(buf.data(), 128), 1);
    EXPECT_EQ(camera.Params().GammaCorrectionCount, 1);
}

// Random entries that differ just in their frame count fold into one TRIGGER_RANDOM, so the
// default camera's eight entries become six. A 0 after the first position ends the list, which is
// why TRIGGER_END is missing from the last case.
TEST_F(ListsTest, TriggerModeListKeepsOneRandomEntryAndWholeTwoStageCodes) {
    struct Case {
        std::string name;
        std::vector<int> cameraList;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"default camera",
         {TRIGGER_START, TRIGGER_CENTER, TRIGGER_END, TRIGGER_MANUAL, TRIGGER_RANDOM + 1, TRIGGER_RANDOM + 2,
          TRIGGER_RANDOM + 4, TRIGGER_RANDOM_MANUAL},
         {TRIGGER_START, TRIGGER_CENTER, TRIGGER_END, TRIGGER_MANUAL, TRIGGER_RANDOM, TRIGGER_RANDOM_MANUAL}},
        {"low bits of plain modes dropped", {TRIGGER_END | 5, TRIGGER_RANDOM_RESET | 3}, {TRIGGER_END, TRIGGER_RANDOM_RESET}},
        {"two-stage codes whole", {TRIGGER_CENTER, TRIGGER_TWO_STAGE_1_2, TRIGGER_TWO_STAGE_1_8},
         {TRIGGER_CENTER, TRIGGER_TWO_STAGE_1_2, TRIGGER_TWO_STAGE_1_8}},
        {"Start counts as the first entry only", {TRIGGER_START, 0, TRIGGER_END}, {TRIGGER_START}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted::Reset();
        cam_.List(DP_GET_TRIGGER_MODE_LIST, c.cameraList);
        TestCamera camera;
        std::vector<int> buf(128, -7);
        EXPECT_EQ(camera.GetTriggerModeList(buf.data(), 128), 1);
        const CAMERA_PARAMS& p = camera.Params();
        // An ASSERT, because the next line copies TriggerModeCount elements out of the array, and
        // a wrong count could run past its end.
        ASSERT_EQ(p.TriggerModeCount, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::vector<int>(p.TriggerModeList, p.TriggerModeList + p.TriggerModeCount), c.expected);
    }
}

// Only the random entries contribute, in the camera's order, so start and end are skipped. The
// entry with 0x10002 yields 2, since 0x10002 & 0xFFFF is 2.
TEST_F(ListsTest, RandomFrameCountsComeFromTheLow16Bits) {
    cam_.List(DP_GET_TRIGGER_MODE_LIST, {TRIGGER_START, TRIGGER_RANDOM + 1, TRIGGER_RANDOM + 0x10002,
                                         TRIGGER_RANDOM + 8, TRIGGER_END});
    TestCamera camera;
    camera.Params().HaveRandomTrigger = 1;
    std::vector<int> buf(128, 0);
    EXPECT_EQ(camera.GetRandomTriggerNumberList(buf.data(), 128), 1);
    // A reference and not a copy, so the checks after the second call below see the refreshed
    // cache.
    const CAMERA_PARAMS& p = camera.Params();
    ASSERT_EQ(p.RandomTriggerNumberCount, 3);
    EXPECT_EQ(p.RandomTriggerNumberList[0], 1);
    EXPECT_EQ(p.RandomTriggerNumberList[1], 2);
    EXPECT_EQ(p.RandomTriggerNumberList[2], 8);
    // The counts are handed back in the caller's buffer too.
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 2);
    EXPECT_EQ(buf[2], 8);

    // A bare random entry: the camera offers no choice of frame count.
    scripted::Reset();
    // The bare entry has low bits of 0 and wins over the + 4 entry after it: the count becomes 0.
    // The 1 cached by the first call must also be gone from the first slot.
    cam_.List(DP_GET_TRIGGER_MODE_LIST, {TRIGGER_START, TRIGGER_RANDOM, TRIGGER_RANDOM + 4});
    EXPECT_EQ(camera.GetRandomTriggerNumberList(buf.data(), 128), 1);
    EXPECT_EQ(p.RandomTriggerNumberCount, 0);
    EXPECT_EQ(p.RandomTriggerNumberList[0], 0);
}

// A list that is not empty counts its entries, limited by the capacity and by 256, plus one for
// the end mark: two entries give 3, 300 give 257, ten with capacity 4 give 5. An empty list gives
// 0, not 1. The count can exceed the capacity passed in, so it must not be used as the number of
// values in the caller's buffer.
TEST_F(ListsTest, AutoExposureShutterListCountsTheEndMark) {
    struct Case {
        std::vector<int> cameraList;
        int len;
        int expected;
    };
    const Case cases[] = {{{60, 125}, 256, 3}, {{}, 256, 0}, {Range(1, 300), 300, 257}, {Range(1, 10), 4, 5}};
    for (const Case& c : cases) {
        scripted::Reset();
        cam_.List(DP_GET_SHUTTER_SPEED_AE_LIST, c.cameraList);
        TestCamera camera;
        std::vector<int> buf(300, 9);
        // Starts at -1 so that the 0 expected for the empty list proves the getter wrote its
        // output.
        int count = -1;
        EXPECT_EQ(camera.GetShutterSpeedAEList(buf.data(), c.len, count), 1);
        EXPECT_EQ(count, c.expected) << "entries " << c.cameraList.size() << " len " << c.len;
    }
}

// The list is worked out from the cached kind without asking the camera, as the empty call log at
// the end shows. A null buffer with capacity 0 is accepted here, unlike in the record-rate,
// resolution and automatic-exposure getters.
TEST_F(ListsTest, ColourTemperatureListDependsOnTheKind) {
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    p.HaveColorTemperature = 1;
    scripted::ClearCalls();
    for (int kind : {20, 21, 22, 34, 41}) {
        p.DeviceType = kind;
        EXPECT_EQ(camera.GetColorTemperatureList(nullptr, 0), 1);
        // Kinds 20, 22 and 34 have four entries, two of them user balances; 21 and 41 have three
        // entries with one user balance.
        const bool four = kind == 20 || kind == 22 || kind == 34;
        EXPECT_EQ(p.ColorTemperatureCount, four ? 4 : 3) << kind;
        EXPECT_EQ(p.ColorTempUserCount, four ? 2 : 1) << kind;
        EXPECT_EQ(p.ColorTemperatureList[2], 2);
    }
    EXPECT_TRUE(scripted::Calls().empty());
}

// The refusal has to come before any exchange. Four getters answer ZVC_NOT_SUPPORTED, while the
// second unit's shutter list answers ZVC_NO_EXTENDED, so callers have two codes to tell apart.
TEST_F(ListsTest, GatedListsRefuseWithoutSending) {
    TestCamera camera;  // no capability flag set
    scripted::ClearCalls();
    std::vector<int> buf(128, 0);
    EXPECT_EQ(camera.GetGainLevelList(buf.data(), 128), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetGammaCorrectionList(buf.data(), 128), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetRandomTriggerNumberList(buf.data(), 128), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetColorTemperatureList(buf.data(), 128), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetShutterSpeedType2List(buf.data(), 128), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
}

// 300 ms of busy answers fit inside the retry limit and the call succeeds; 6000 ms do not and it
// times out.
TEST_F(ListsTest, BusyListIsRetriedForFiveSeconds) {
    TestCamera camera;
    std::vector<int> buf(128, 0);
    cam_.MessageBusy(DP_GET_RECORD_RATE_LIST, 300);
    EXPECT_EQ(camera.GetRecordRateList(buf.data(), 128), 1);
    EXPECT_EQ(camera.Params().RecordRateCount, 6);

    // A one-entry list makes a wrong cache update visible: had it been stored despite the timeout,
    // the count would be 1 and not the 6 from the first call.
    cam_.List(DP_GET_RECORD_RATE_LIST, {30});
    cam_.MessageBusy(DP_GET_RECORD_RATE_LIST, 6000);
    EXPECT_EQ(camera.GetRecordRateList(buf.data(), 128), ZVC_TIMEOUT);
    EXPECT_EQ(camera.Params().RecordRateCount, 6);  // cache unchanged
}

// The values go to ParamsEx() but the count goes to Params().ShutterSpeedCount, which the ordinary
// shutter list also sets. Whichever list was read last therefore owns the count, here changing it
// from 6 to 4.
TEST_F(ListsTest, SecondUnitShutterListSetsTheShutterCount) {
    cam_.List(DP_GET_SHUTTER_SPEED_TYPE2_LIST, {10, 20, 40, 80});
    TestCamera camera;
    camera.ParamsEx().HaveShutterSpeedType2 = 1;
    camera.Params().ShutterSpeedCount = 6;
    std::vector<int> buf(128, 0);
    EXPECT_EQ(camera.GetShutterSpeedType2List(buf.data(), 128), 1);
    EXPECT_EQ(camera.Params().ShutterSpeedCount, 4);
    EXPECT_EQ(camera.ParamsEx().ShutterSpeedType2List[3], 80);
}

// The capacity of 128 is valid, so the null pointer alone causes the refusal, and it comes before
// anything is sent.
TEST_F(ListsTest, NullBufferIsRefused) {
    TestCamera camera;
    scripted::ClearCalls();
    int count = 0;
    EXPECT_EQ(camera.GetRecordRateList(nullptr, 128), ZVC_FAILED);
    EXPECT_EQ(camera.GetShutterSpeedAEList(nullptr, 128, count), ZVC_FAILED);
    EXPECT_EQ(camera.GetResolutionList(nullptr, 128), ZVC_FAILED);
    EXPECT_TRUE(scripted::Calls().empty());
}

}  // namespace
