// Value lists handed to a caller whose buffer is shorter than the list,
// through CCameraControl over the real Qlox1394 plug-in and a simulated
// camera of a hardware file. Whatever the module writes, the caller's
// buffer is written no further than the length the caller gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "camera_control/camera/camera_control.h"
#include "simulated/ieee1394/ieee1394_camera.h"
#include "simulated_camera_fixture.h"

namespace {

// Each list getter is called with buffers shorter than its list, and the memory behind the
// caller's length is checked for stray writes. The buffers are larger than the length passed on
// and pre-filled with a guard value, so an overrun lands in memory the test owns and shows up as a
// missing guard. ExpectBounded does this for getters that cut the list short and still return 1.
// The last two tests cover the getters that behave differently: one counts its end mark as well,
// the other refuses a buffer that is too short.
constexpr int kGuard = 0x5A5A5A5A;
// The longest length passed is 128, which leaves 172 guard entries behind it to catch an overrun.
constexpr int kMemory = 300;

// Reads a list into `buf` of `len` entries; the operation's status.
using ListReader = std::function<int(CCameraControl&, int* buf, int len)>;

// An aggregate, so a test can pass a name and a lambda in braces.
struct ListCase {
    std::string name;
    ListReader read;
};

class CallerLists : public e2e_test::SimulatedCameraTest {
protected:
    // Every list is read whole, then again into a buffer of `len` entries
    // followed by memory that is not the caller's: the short read gives the
    // whole list's first entries and leaves the rest alone.
    void ExpectBounded(CCameraControl& control, const ListCase& c) {
        SCOPED_TRACE(c.name);
        std::vector<int> whole(kMemory, kGuard);
        ASSERT_EQ(c.read(control, whole.data(), 128), 1);
        // The first untouched entry must lie past index 2, otherwise a buffer of 2 would not cut
        // the list and the short reads would prove nothing.
        ASSERT_GT(std::find(whole.begin(), whole.end(), kGuard) - whole.begin(), 2) << "a list longer than 2";
        for (int len : {2, 1, 0, -4}) {
            SCOPED_TRACE(len);
            std::vector<int> memory(kMemory, kGuard);
            EXPECT_EQ(c.read(control, memory.data(), len), 1);
            // A negative length counts as no room at all. Without the clamp, -4 would put the
            // iterators below before the start of the vector.
            const int copied = std::max(len, 0);
            EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + copied, whole.begin()));
            // With len 2 this expects 298 guards, and with 0 or -4 all 300.
            EXPECT_EQ(std::count(memory.begin() + copied, memory.end(), kGuard), kMemory - copied);
        }
    }
};

TEST_F(CallerLists, EveryListGetterWritesNoFurtherThanTheCallersLength) {
    ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "lists camera", "identity": "0x5036",
        "kind": 34, "firmware": 215, "width": 1024, "height": 1024, "color": true,
        "memory_frames": 1000 })"));
    camera_->Head().SetValue(22, 50, 0);  // record rate 50: the longest shutter lists
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    // The auto-exposure getter also reports a count. The lambda captures this variable by
    // reference, so it has to outlive the cases; its value is not checked here.
    int count = 0;
    const ListCase cases[] = {
        {"record rates", [](CCameraControl& c, int* b, int n) { return c.GetRecordRateList(b, n); }},
        {"shutter speeds", [](CCameraControl& c, int* b, int n) { return c.GetShutterSpeedList(b, n); }},
        {"resolutions",
         [](CCameraControl& c, int* b, int n) { return c.GetResolutionList(reinterpret_cast<uint32_t*>(b), n); }},
        {"trigger modes", [](CCameraControl& c, int* b, int n) { return c.GetTriggerModeList(b, n); }},
        {"microsecond shutters", [](CCameraControl& c, int* b, int n) { return c.GetShutterSpeedType2List(b, n); }},
        {"variable rates", [](CCameraControl& c, int* b, int n) { return c.GetVariableRateList(b, n); }},
        {"auto-exposure shutters",
         [&count](CCameraControl& c, int* b, int n) { return c.GetShutterSpeedAEList(b, n, count); }},
    };
    // A failed ASSERT leaves only ExpectBounded, so the remaining getters are still tried, and the
    // trace names the one that failed.
    for (const ListCase& c : cases) ExpectBounded(control, c);
}

// Gain levels depend on the camera's kind, so this list gets a camera of its own.
TEST_F(CallerLists, GainLevelListWritesNoFurtherThanTheCallersLength) {
    ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "gain camera", "identity": "0x5036",
        "kind": 23, "firmware": 215, "width": 256, "height": 256, "color": false,
        "memory_frames": 100 })"));
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    ExpectBounded(control, {"gain levels", [](CCameraControl& c, int* b, int n) { return c.GetGainLevelList(b, n); }});
}

TEST_F(CallerLists, TheAutoExposureShutterListFillsAFullBufferAndNoMore) {
    ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "ae camera", "identity": "0x5036",
        "kind": 34, "firmware": 215, "width": 1024, "height": 1024, "color": true,
        "memory_frames": 1000 })"));
    camera_->Head().SetValue(22, 50, 0);
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    std::vector<int> memory(kMemory, kGuard);
    int count = 0;
    ASSERT_EQ(control.GetShutterSpeedAEList(memory.data(), 128, count), 1);
    // The count can be one more than the buffer holds, so a caller must not use it as the number
    // of entries to read.
    EXPECT_EQ(count, 129) << "128 entries and the end mark the caller counts";
    // The last slot holds a real entry: the end mark is counted but not stored when the buffer is
    // full.
    EXPECT_NE(memory[127], 0);
    EXPECT_EQ(std::count(memory.begin() + 128, memory.end(), kGuard), kMemory - 128);
}

TEST_F(CallerLists, APartitionBlockListLongerThanTheCallersIsRefusedUntouched) {
    ASSERT_NO_FATAL_FAILURE(Bring(R"({ "name": "partition camera", "identity": "0x5036",
        "kind": 34, "firmware": 120, "width": 512, "height": 512, "color": true,
        "memory_frames": 1000 })"));
    auto& head = camera_->Head();
    head.SetValue(22, 2000, 0);
    // Init caches this list of four blocks, which is what the refused read below must leave in
    // place.
    head.SetValue(30, 0, 4);
    CCameraControl control(1);
    ASSERT_EQ(control.Init(1), 1);
    head.SetValue(30, 0, 100);  // the camera now reports 100 blocks

    std::vector<int> memory(kMemory, kGuard);
    // Unlike the lists above, this one is not cut to fit. 100 blocks into 10 entries is an error,
    // and the caller's 10 entries come back as zeros.
    EXPECT_EQ(control.GetPartitionBlockList(memory.data(), 10), ZVC_NO_EXTENDED);
    EXPECT_EQ(std::count(memory.begin(), memory.begin() + 10, 0), 10) << "cleared";
    EXPECT_EQ(std::count(memory.begin() + 10, memory.end(), kGuard), kMemory - 10);
    CAMERA_PARAMS_EX x{};
    ASSERT_EQ(control.GetCameraParamsEx(x), 1);
    EXPECT_EQ(x.PartitionBlockCount, 4) << "the cache keeps the list it had";

    std::fill(memory.begin(), memory.end(), kGuard);
    ASSERT_EQ(control.GetPartitionBlockList(memory.data(), 128), 1);
    // The 100 blocks are all the same size, so each must equal the first. The other 28 of the
    // caller's 128 entries are zeroed and the 172 behind them stay untouched.
    EXPECT_EQ(std::count(memory.begin(), memory.begin() + 100, memory[0]), 100);
    EXPECT_EQ(std::count(memory.begin() + 100, memory.begin() + 128, 0), 28);
    EXPECT_EQ(std::count(memory.begin() + 128, memory.end(), kGuard), kMemory - 128);
    ASSERT_EQ(control.GetCameraParamsEx(x), 1);
    // A successful read also renews the cached list, which moves from 4 blocks to 100.
    EXPECT_EQ(x.PartitionBlockCount, 100);
}

}  // namespace
