// Trigger modes: what SetTriggerMode puts on the wire for each mode, how a
// read trigger mode lands in the caches, and the position setters' ranges.
#include <string>
#include <vector>

#include "zvc_camera_fixture.h"

namespace {

using zvctest::CameraTest;
using zvctest::TestCamera;

// Runs a camera object against the scripted module and checks the trigger mode in both directions:
// the value written for a requested mode, and the caches filled from a value read. A test scripts
// the answers through cam_, builds a TestCamera, sets the caches and capability flags it needs
// through Params(), and then compares the recorded calls. Positions are cached from the start of
// the recording but travel as a distance from its end, so the cached frame counts must be set
// before a mode is set or read. Calls made during setup are cleared first wherever a test looks at
// the full call list.
class TriggerTest : public CameraTest {};

TEST_F(TriggerTest, SetTriggerModeEncodesEachMode) {
    // A requested mode with the three cached values it may draw on. A 1 is filler where the row's
    // mode does not use that value.
    struct Case {
        std::string name;
        int mode;
        int manualPosition;
        int randomNumber;
        int randomManualPosition;
        int sent;                     // CP_TRIGGER_MODE on the wire
        std::vector<int> numberSent;  // CP_RANDOM_TRIGGER_NUMBER sent before it
    };
    // With MaxFrame 100, manual position 30 goes out as 100 - 30 = 70, and the 7 in the requested
    // low bits is discarded. Random manual sends RandomTriggerNumber minus the position, 8 - 3 =
    // 5; at 8 - 8 = 0 it sends 1 instead.
    const Case cases[] = {
        {"start", TRIGGER_START, 1, 1, 1, TRIGGER_START, {}},
        {"center keeps its low bits", TRIGGER_CENTER | 5, 1, 1, 1, TRIGGER_CENTER | 5, {}},
        {"manual counts back from the end", TRIGGER_MANUAL | 7, 30, 1, 1, TRIGGER_MANUAL | 70, {}},
        {"manual at position 0 sends MaxFrame", TRIGGER_MANUAL, 0, 1, 1, TRIGGER_MANUAL | 100, {}},
        {"random sends the frames per event first", TRIGGER_RANDOM | 2, 1, 4, 1, TRIGGER_RANDOM | 2, {4}},
        {"random reset likewise", TRIGGER_RANDOM_RESET, 1, 4, 1, TRIGGER_RANDOM_RESET, {4}},
        {"random center likewise", TRIGGER_RANDOM_CENTER, 1, 4, 1, TRIGGER_RANDOM_CENTER, {4}},
        {"random manual sends the difference", TRIGGER_RANDOM_MANUAL, 1, 8, 3, TRIGGER_RANDOM_MANUAL | 5, {8}},
        {"random manual at the end sends 1", TRIGGER_RANDOM_MANUAL, 1, 8, 8, TRIGGER_RANDOM_MANUAL | 1, {8}},
        {"two-stage code kept whole", TRIGGER_TWO_STAGE_1_4, 1, 1, 1, TRIGGER_TWO_STAGE_1_4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted::Reset();
        // The camera starts at 1, so the 4 and 8 of the random rows are real changes.
        cam_.Property(CP_RANDOM_TRIGGER_NUMBER, 1);
        TestCamera camera;
        ASSERT_EQ(camera.IsInit(), 0);
        CAMERA_PARAMS& p = camera.Params();
        p.MaxFrame = 100;
        p.ManualTriggerPosition = c.manualPosition;
        p.RandomTriggerNumber = c.randomNumber;
        p.RandomManualPosition = c.randomManualPosition;
        // The order check below indexes the call list from 0, so it must start empty here.
        scripted::ClearCalls();

        // The low bits sent are not kept in the cached mode: TRIGGER_CENTER | 5 is cached as
        // TRIGGER_CENTER. Two-stage codes are the exception, because their low bits tell the
        // ratios apart.
        EXPECT_EQ(camera.SetTriggerMode(c.mode), 1);
        // Comparing whole vectors also proves that there was exactly one write, and in the next
        // check that modes without a random number send none.
        EXPECT_EQ(SetValues(CP_TRIGGER_MODE), std::vector<int>{c.sent});
        EXPECT_EQ(SetValues(CP_RANDOM_TRIGGER_NUMBER), c.numberSent);
        if (!c.numberSent.empty()) {
            // The frames per event reach the camera before the mode.
            const auto calls = scripted::CallsOf(DP_SET_PROPERTY);
            // Must be an ASSERT, since the next lines index the first two calls.
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[0].a, CP_RANDOM_TRIGGER_NUMBER);
            EXPECT_EQ(calls[1].a, CP_TRIGGER_MODE);
        }
        // The mode is read back into the cache.
        EXPECT_EQ(p.TriggerMode, (c.mode & 0xFF000000) == TRIGGER_TWO_STAGE_1_1 ? c.mode : (c.mode & 0xFF000000));
        EXPECT_EQ(GetCount(CP_TRIGGER_MODE), 1u);
    }
}

TEST_F(TriggerTest, GetTriggerModeFillsTheModeCaches) {
    struct Case {
        std::string name;
        int cameraValue;
        int randomNumberProperty;  // 0: the camera does not report it
        int expectedMode;
        // A member pointer lets each row name the cache that its mode fills.
        int CAMERA_PARAMS::*field;
        int expectedField;
    };
    // The inverse of the encoding: 100 - 70 gives manual position 30, and 8 - 5 gives random
    // manual position 3. A random number the camera reports wins over the low bits, so 6 is kept
    // and not 3.
    const Case cases[] = {
        {"manual position from the end", TRIGGER_MANUAL | 70, 0, TRIGGER_MANUAL, &CAMERA_PARAMS::ManualTriggerPosition, 30},
        {"random number read from the camera", TRIGGER_RANDOM | 3, 6, TRIGGER_RANDOM, &CAMERA_PARAMS::RandomTriggerNumber, 6},
        {"random number from the low bits when unread", TRIGGER_RANDOM | 3, 0, TRIGGER_RANDOM,
         &CAMERA_PARAMS::RandomTriggerNumber, 3},
        {"random reset number", TRIGGER_RANDOM_RESET | 2, 5, TRIGGER_RANDOM_RESET, &CAMERA_PARAMS::RandomTriggerNumber, 5},
        {"random manual position", TRIGGER_RANDOM_MANUAL | 5, 8, TRIGGER_RANDOM_MANUAL,
         &CAMERA_PARAMS::RandomManualPosition, 3},
        {"two-stage keeps the ratio", TRIGGER_TWO_STAGE_1_8, 0, TRIGGER_TWO_STAGE_1_8, &CAMERA_PARAMS::TriggerMode,
         TRIGGER_TWO_STAGE_1_8},
        {"center drops the low bits", TRIGGER_CENTER | 9, 0, TRIGGER_CENTER, &CAMERA_PARAMS::TriggerMode, TRIGGER_CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third row depends on this dropping the 6 scripted for the second; otherwise the low
        // bits would not be used.
        scripted::Reset();
        cam_.Property(CP_TRIGGER_MODE, c.cameraValue);
        if (c.randomNumberProperty != 0) cam_.Property(CP_RANDOM_TRIGGER_NUMBER, c.randomNumberProperty);
        TestCamera camera;
        // Needed before the read, because the manual position is worked out from it.
        camera.Params().MaxFrame = 100;
        int mode = -1;
        EXPECT_EQ(camera.GetTriggerMode(mode), 1);
        EXPECT_EQ(mode, c.expectedMode);
        EXPECT_EQ(camera.Params().TriggerMode, c.expectedMode);
        EXPECT_EQ(camera.Params().*(c.field), c.expectedField);
    }
}

TEST_F(TriggerTest, RandomNumberReadIsSingleAndFallsBackOnBusy) {
    // The property holds 9 and the low bits hold 4, so the cached number shows which source was
    // used.
    cam_.Property(CP_TRIGGER_MODE, TRIGGER_RANDOM | 4).Property(CP_RANDOM_TRIGGER_NUMBER, 9);
    cam_.PropertyBusy(CP_RANDOM_TRIGGER_NUMBER, 1000);
    TestCamera camera;
    int mode = 0;
    EXPECT_EQ(camera.GetTriggerMode(mode), 1);
    // A busy answer is not retried; the number then comes from the low bits.
    EXPECT_EQ(GetCount(CP_RANDOM_TRIGGER_NUMBER), 1u);
    EXPECT_EQ(camera.Params().RandomTriggerNumber, 4);
}

TEST_F(TriggerTest, PositionSettersCheckTheirRange) {
    cam_.Property(CP_TRIGGER_MODE, TRIGGER_MANUAL | 1).Property(CP_RANDOM_TRIGGER_NUMBER, 8);
    TestCamera camera;
    CAMERA_PARAMS& p = camera.Params();
    // Without these flags the setters answer ZVC_NOT_SUPPORTED and the range check would not be
    // seen.
    p.HaveManualTrigger = 1;
    p.HaveRandomManualTrigger = 1;
    p.MaxFrame = 100;
    p.RandomTriggerNumber = 8;
    scripted::ClearCalls();

    // Valid manual positions are 0 to MaxFrame - 1, here 0 to 99, and random manual positions are
    // 0 to RandomTriggerNumber - 1, here 0 to 7.
    EXPECT_EQ(camera.SetManualTriggerPosition(100), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.SetManualTriggerPosition(-1), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.SetRandomManualPosition(8), ZVC_OUT_OF_RANGE);
    EXPECT_EQ(camera.SetRandomManualPosition(-1), ZVC_OUT_OF_RANGE);
    EXPECT_TRUE(scripted::Calls().empty());

    // In Manual mode a new position goes to the camera at once.
    EXPECT_EQ(camera.SetManualTriggerPosition(0), 1);
    // Position 0 is the full 100 frames from the end, and reading it back gives 100 - 100 = 0.
    EXPECT_EQ(SetValues(CP_TRIGGER_MODE), std::vector<int>{TRIGGER_MANUAL | 100});
    int position = -1;
    EXPECT_EQ(camera.GetManualTriggerPosition(position), 1);
    EXPECT_EQ(position, 0);

    // Outside RandomManual mode the position is only kept.
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetRandomManualPosition(2), 1);
    EXPECT_TRUE(SetValues(CP_TRIGGER_MODE).empty());
    EXPECT_EQ(p.RandomManualPosition, 2);
}

TEST_F(TriggerTest, GatesRefuseWithoutSending) {
    TestCamera camera;  // no capability flag set
    scripted::ClearCalls();
    // The 7s tell an output that was zeroed from one that was left alone.
    int value = 7, second = 7;
    EXPECT_EQ(camera.SetManualTriggerPosition(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetRandomManualPosition(1), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetRandomTriggerNumber(2), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.SetRandomTriggerTimes(2), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetRandomTriggerTimes(value), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(value, 0);
    // The call before zeroed it, so the marker is put back. The next call leaves its first output
    // untouched and zeroes only the second.
    value = 7;
    EXPECT_EQ(camera.GetRandCenterManualFrames(value, second), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(scripted::Calls().empty());
}

TEST_F(TriggerTest, BusyRandomNumberIsResentWithTheRandomMode) {
    cam_.Property(CP_TRIGGER_MODE, TRIGGER_RANDOM | 2).Property(CP_RANDOM_TRIGGER_NUMBER, 2);
    TestCamera camera;
    camera.Params().HaveRandomTrigger = 1;
    camera.Params().RandomTriggerNumber = 2;
    int mode = 0;
    // Lets the object learn that the camera is in Random mode before the number changes.
    ASSERT_EQ(camera.GetTriggerMode(mode), 1);
    cam_.SetAnswer(CP_RANDOM_TRIGGER_NUMBER, DP_RESULT_BUSY);  // every write of it answers busy
    scripted::ClearCalls();

    // Succeeds although the number's own write is refused as busy: the mode is written once,
    // without the old low bits 2, and the cache takes the new number.
    EXPECT_EQ(camera.SetRandomTriggerNumber(4), 1);
    EXPECT_EQ(SetValues(CP_TRIGGER_MODE), std::vector<int>{TRIGGER_RANDOM});
    EXPECT_EQ(camera.Params().RandomTriggerNumber, 4);
}

TEST_F(TriggerTest, TwoStageInfoCountsFromZero) {
    cam_.Outputs(DP_GET_TWO_STAGE_TRIGGER_INFO, {5, -1, 3});
    TestCamera camera;
    int a = 0, b = 0, c = 0;
    // Only the first output shifts, from 5 to 4; the -1 and the 3 pass through unchanged, both to
    // the caller and into the cache.
    EXPECT_EQ(camera.GetTwoStageTriggerInfo(a, b, c), 1);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(c, 3);
    const int32_t* info = camera.Params().TwoStageTriggerInfo;
    EXPECT_EQ(info[0], 4);
    EXPECT_EQ(info[1], -1);
    EXPECT_EQ(info[2], 3);
}

}  // namespace
