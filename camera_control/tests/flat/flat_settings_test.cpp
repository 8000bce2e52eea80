// The flat interface's settings: value lists copied up to their
// terminator, the image description following the resolution, the camera
// state calls and output pointers the caller left null.
#include <functional>
#include <string>
#include <vector>

#include "flat_fixture.h"

namespace {

// Runs each flat settings call against scripted device 1 and compares what it returns with what
// the script was told to answer. A test sets a list, a property or a failure on
// scripted::Camera(1), makes the call, then checks the status code, the caller's output and
// sometimes the camera's own property or the image header. SetUp must have opened the interface
// first, because the tests use device 1 straight away; the base fixture closes it again. Script
// changes last within a test, so later steps build on earlier ones.
class FlatSettingsTest : public flattest::FlatTest {
protected:
    void SetUp() override {
        FlatTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test goes on with an
        // interface that did not open.
        ASSERT_EQ(zvcInit(IT_IEEE1394), ZVC_SUCCESS);
    }

    // out[1 .. out[0]] of a list call.
    static std::vector<int> Entries(const std::vector<int>& out) {
        // Slot 0 is the count and the values start at slot 1, so {2, 60, 125, ...} gives {60,
        // 125}. The count must be written and lie below the vector's size, so check the call's
        // status first.
        return std::vector<int>(out.begin() + 1, out.begin() + 1 + out[0]);
    }
};

// Gives 10, 20, ... n * 10, so no value is 0 or -1 and none can be taken for a terminator.
std::vector<int> Counting(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i * 10);
    return v;
}

TEST_F(FlatSettingsTest, ListsAreCopiedUpToTheirTerminator) {
    using ListCall = int (*)(int, int*);
    struct Case {
        const char* name;
        int msg;
        std::vector<int> camera;  // what the module writes
        ListCall call;
        std::vector<int> expected;
    };
    // The end mark depends on the list: 0 for rates, shutter speeds and resolutions, -1 for gain
    // and gamma, where 0 is a real value. In a trigger list a 0 in first place is an entry and
    // only a later one ends it.
    const Case cases[] = {
        {"rates stop at 0", DP_GET_RECORD_RATE_LIST, {60, 125, 0, 500}, zvcGetRecordRateList,
         {60, 125}},
        {"a full shutter list has no terminator", DP_GET_SHUTTER_SPEED_LIST, Counting(128),
         zvcGetShutterSpeedList, Counting(128)},
        {"trigger Start first is an entry", DP_GET_TRIGGER_MODE_LIST,
         {TRIGGER_START, TRIGGER_CENTER, TRIGGER_END}, zvcGetTriggerModeList,
         {TRIGGER_START, TRIGGER_CENTER, TRIGGER_END}},
        {"trigger list ends at a second 0", DP_GET_TRIGGER_MODE_LIST,
         {TRIGGER_START, 0, TRIGGER_END}, zvcGetTriggerModeList, {TRIGGER_START}},
        {"resolutions", DP_GET_RESOLUTION_LIST, {0x00400020, 0x00200010, 0},
         zvcGetResolutionList, {0x00400020, 0x00200010}},
        {"gain 0 is an entry, -1 ends", DP_GET_GAIN_LEVEL_LIST, {0, 5, -1},
         zvcGetGainLevelList, {0, 5}},
        {"gamma", DP_GET_GAMMA_LIST, {1, 2, -1, 4}, zvcGetGammaCorrectionList, {1, 2}},
        {"empty gain list", DP_GET_GAIN_LEVEL_LIST, {-1}, zvcGetGainLevelList, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share a message, so each pass has to put its own list in place before the
        // call.
        scripted::Camera(1).List(c.msg, c.camera);
        // One count slot plus 128 entries, which the full shutter list uses completely. The filler
        // differs from every expected value, so an unwritten slot cannot pass for an entry.
        std::vector<int> out(129, 0x5A5A);
        ASSERT_EQ(c.call(1, out.data()), ZVC_SUCCESS);
        EXPECT_EQ(Entries(out), c.expected);
        EXPECT_EQ(c.call(1, nullptr), ZVC_FAILED);
    }
}

TEST_F(FlatSettingsTest, RandomTriggerCountsAndListFailures) {
    // Only the frame counts of the random entries, not the trigger modes
    // listed with them.
    std::vector<int> out(129, 0);
    ASSERT_EQ(zvcGetRandomTriggerNumberList(1, out.data()), ZVC_SUCCESS);
    EXPECT_EQ(Entries(out), std::vector<int>({1, 2, 4}));

    // A bare random entry: the camera offers no choice of counts.
    scripted::Camera(1).List(DP_GET_TRIGGER_MODE_LIST,
                             {TRIGGER_START, TRIGGER_RANDOM, TRIGGER_END, TRIGGER_MANUAL});
    ASSERT_EQ(zvcGetRandomTriggerNumberList(1, out.data()), ZVC_SUCCESS);
    // The same vector held a count of 3 from the call before, so 0 shows that an empty result is
    // written and still counts as success.
    EXPECT_EQ(out[0], 0);

    // A module that stays busy: the time-out is returned and the caller's
    // list is left alone.
    scripted::Camera(1).MessageBusy(DP_GET_RECORD_RATE_LIST, 20000, 500);
    std::vector<int> untouched(129, 77);
    EXPECT_EQ(zvcGetRecordRateList(1, untouched.data()), ZVC_TIMEOUT);
    // Comparing the whole vector covers the count slot as well as the entries.
    EXPECT_EQ(untouched, std::vector<int>(129, 77));
}

TEST_F(FlatSettingsTest, DescriptionFollowsTheResolution) {
    // The reference is kept across all the calls below, so the test relies on the header being
    // updated in place.
    const BITMAPINFOHEADER& h = Header(1);
    ASSERT_EQ(h.biBitCount, 8);
    ASSERT_EQ(h.biWidth, 64);
    ASSERT_EQ(h.biHeight, 32);

    // Width is in the high 16 bits and height in the low 16: 0x0020 by 0x0010 is 32 x 16, or 512
    // bytes at 8 bits per pixel. The widths used here are multiples of 4, so rows need no padding.
    ASSERT_EQ(zvcSetResolution(1, 0x00200010u), ZVC_SUCCESS);
    EXPECT_EQ(h.biWidth, 32);
    EXPECT_EQ(h.biHeight, 16);
    EXPECT_EQ(h.biSizeImage, 512u);
    EXPECT_EQ(h.biBitCount, 8);

    // A failed resolution change leaves the description alone.
    scripted::Camera(1).Unsupported(CP_MAX_FRAME);
    // Asks for 64 x 32, unlike the current 32 x 16, so a header changed before the failure would
    // show.
    EXPECT_EQ(zvcSetResolution(1, 0x00400020u), ZVC_FAILED);
    EXPECT_EQ(h.biWidth, 32);
    EXPECT_EQ(h.biHeight, 16);
    scripted::Camera(1).Property(CP_MAX_FRAME, 100);

    // The record rate reads the resolution the camera chose with it.
    scripted::Camera(1).Property(CP_RESOLUTION, 0x00300018);
    int rate = 0;
    ASSERT_EQ(zvcGetRecordRate(1, &rate), ZVC_SUCCESS);
    EXPECT_EQ(rate, 1000);
    EXPECT_EQ(h.biWidth, 48);
    EXPECT_EQ(h.biHeight, 24);
    EXPECT_EQ(h.biSizeImage, 48u * 24u);

    // Changed directly on the camera, so the header can only learn of 32 x 32 through the next
    // interface call, here a set rather than a get.
    scripted::Camera(1).Property(CP_RESOLUTION, 0x00200020);
    ASSERT_EQ(zvcSetRecordRate(1, 500), ZVC_SUCCESS);
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_RECORD_RATE), 500);
    EXPECT_EQ(h.biWidth, 32);
    EXPECT_EQ(h.biHeight, 32);

    scripted::Camera(1).Property(CP_RESOLUTION, 0x00100008);
    uint32_t resolution = 0;
    ASSERT_EQ(zvcGetResolution(1, &resolution), ZVC_SUCCESS);
    EXPECT_EQ(resolution, 0x00100008u);
    EXPECT_EQ(h.biWidth, 16);
    EXPECT_EQ(h.biHeight, 8);
    EXPECT_EQ(h.biSizeImage, 128u);
}

TEST_F(FlatSettingsTest, CameraStateAndResultsPassThrough) {
    // A value no call here should return, so an output left unwritten is noticed.
    int value = -7;
    ASSERT_EQ(zvcIsLive(1, &value), ZVC_SUCCESS);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(zvcOnLive(1, 0), ZVC_SUCCESS);
    ASSERT_EQ(zvcIsLive(1, &value), ZVC_SUCCESS);
    EXPECT_EQ(value, 0);
    ASSERT_EQ(zvcOnLive(1, 1), ZVC_SUCCESS);
    ASSERT_EQ(zvcOnRecordReady(1, 1), ZVC_SUCCESS);
    ASSERT_EQ(zvcIsRecordReady(1, &value), ZVC_SUCCESS);
    EXPECT_EQ(value, 1);

    ASSERT_EQ(zvcSetSessionNumber(1, 3), ZVC_SUCCESS);
    // Looks at the camera's property as well as the value read back, so a number merely remembered
    // by the interface would not pass.
    EXPECT_EQ(scripted::Camera(1).PropertyValue(CP_SESSION_NUMBER), 3);
    ASSERT_EQ(zvcGetSessionNumber(1, &value), ZVC_SUCCESS);
    EXPECT_EQ(value, 3);

    // The camera object's failure comes back unchanged.
    scripted::Camera(1).Unsupported(CP_SHUTTER_SPEED);
    EXPECT_EQ(zvcGetShutterSpeed(1, &value), ZVC_NOT_SUPPORTED);
    int type = 0;
    ASSERT_EQ(zvcGetDeviceType(1, &type), ZVC_SUCCESS);
    EXPECT_EQ(type, 21);
}

TEST_F(FlatSettingsTest, NullOutputsAreRefused) {
    // The signatures differ, so each lambda fixes its own arguments and leaves one common form to
    // loop over.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"GetNumberOfDevice", [] { return zvcGetNumberOfDevice(nullptr); }},
        {"GetShutterSpeed", [] { return zvcGetShutterSpeed(1, nullptr); }},
        {"GetMaxFrame", [] { return zvcGetMaxFrame(1, nullptr); }},
        {"GetDeviceName", [] { return zvcGetDeviceName(1, nullptr); }},
        {"GetRecordRate", [] { return zvcGetRecordRate(1, nullptr); }},
        {"GetResolution", [] { return zvcGetResolution(1, nullptr); }},
        {"GetExternalOutMode", [] { return zvcGetExternalOutMode(1, 0, nullptr); }},
        {"GetColorTempUser",
         [] {
             int r = 0, g = 0;
             // Only the last of three outputs is null; two usable pointers are not enough for the
             // call to go ahead.
             return zvcGetColorTempUser(1, 2, &r, &g, nullptr);
         }},
        {"IsLive", [] { return zvcIsLive(1, nullptr); }},
    };
    scripted::ClearCalls();
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call(), ZVC_FAILED);
    }
    // An empty log shows that the pointer is checked before anything is sent to the camera.
    EXPECT_TRUE(scripted::Calls().empty());
}

}  // namespace
