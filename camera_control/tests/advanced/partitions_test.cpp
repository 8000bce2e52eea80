// Partition information, the current partition and its block list,
// geometric conversion and head names, driven through the scripted module.
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera_fixture.h"

namespace {

using zvctest::BoundCamera;

// These tests follow partition, geometric conversion and head name calls from the camera object to
// the scripted module and back into the cached records. SetUp scripts a module with working
// partition answers, and each test then raises the capability flags it needs and changes single
// answers to provoke refusals or busy periods. Conversation lists the messages in order, which is
// how the tests pin down what a successful set reads again. The common rule is that a failed call
// leaves the cache as it was.
class PartitionTest : public zvctest::ScriptedCameraTest {
protected:
    // These answers only matter once a test sets HavePartition; later scripting in a test replaces
    // them one by one.
    void SetUp() override {
        cam_.Outputs(DP_GET_PARTITION_INFO, {4, 2, 8})
            .Property(CP_PARTITION, 2)
            .List(DP_GET_PARTITION_BLOCK_LIST, {5, 6, 7})
            .Answer(DP_SET_PARTITION_BLOCK_LIST, 1);
    }
};

// A new camera has none of the capabilities involved, so this covers the partition, geometric
// conversion and head name checks at once. Each has to come before any message.
TEST_F(PartitionTest, ClearFlagRefusesEveryMemberWithoutSending) {
    BoundCamera camera;
    scripted::ClearCalls();
    int a = 0, b = 0, c = 0;
    int list[4] = {};
    EXPECT_EQ(camera.GetPartitionInfo(a, b, c), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetPartition(a), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.SetPartition(1), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetPartitionBlockList(list, 4), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.SetPartitionBlockList(list, 4), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.GetGeometricConvert(a), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.SetGeometricConvert(1), ZVC_NO_EXTENDED);
    char name[64];
    EXPECT_EQ(camera.GetHeadName(name, 1), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
}

// The three information values come through the outputs of a message, while the current partition
// is a property. Both must reach the caller and the cache.
TEST_F(PartitionTest, InfoAndPartitionAreReadIntoTheCache) {
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HavePartition = 1;
    int a = 0, b = 0, c = 0, partition = 0;
    ASSERT_EQ(camera.GetPartitionInfo(a, b, c), 1);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({4, 2, 8}));
    EXPECT_EQ(std::vector<int>(x.PartitionInfo, x.PartitionInfo + 3), std::vector<int>({4, 2, 8}));
    ASSERT_EQ(camera.GetPartition(partition), 1);
    EXPECT_EQ(partition, 2);
    EXPECT_EQ(x.Partition, 2);
}

// The two reads report a refusal with different codes. Only the partition read also passes the raw
// answer to the caller, so its output must not be used without checking the return value.
TEST_F(PartitionTest, RefusedOrBusyReadsLeaveTheCache) {
    cam_.Answer(DP_GET_PARTITION_INFO, DP_RESULT_UNSUPPORTED).Unsupported(CP_PARTITION);
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HavePartition = 1;
    // The preset values differ from what the module scripts, so an unwanted cache write would
    // show.
    x.Partition = 3;
    x.PartitionInfo[0] = 9;
    int a = 0, b = 0, c = 0, partition = 0;
    EXPECT_EQ(camera.GetPartitionInfo(a, b, c), ZVC_NO_EXTENDED);
    EXPECT_EQ(x.PartitionInfo[0], 9);
    // The module's answer reaches the caller even when it is a refusal.
    EXPECT_EQ(camera.GetPartition(partition), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(partition, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(x.Partition, 3);

    // Setting the property again lifts the refusal, so that the busy period is what makes this
    // read fail.
    cam_.Property(CP_PARTITION, 1).PropertyBusy(CP_PARTITION, 6000);
    EXPECT_EQ(camera.GetPartition(partition), ZVC_TIMEOUT);
    EXPECT_EQ(partition, DP_RESULT_BUSY);
    EXPECT_EQ(x.Partition, 3);
}

// The count is the module's answer, here 3, and the entries are written straight into the caller's
// list. The module is not told the length, so the caller's 500 serves only to check the count
// afterwards. The 99 markers show where clearing stops.
TEST_F(PartitionTest, BlockListClearsOnlyTheFirst128EntriesBeforeEachTry) {
    cam_.MessageBusy(DP_GET_PARTITION_BLOCK_LIST, 200);
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HavePartition = 1;
    std::vector<int> list(500, 99);
    ASSERT_EQ(camera.GetPartitionBlockList(list.data(), 500), 1);
    EXPECT_GT(scripted::CallsOf(DP_GET_PARTITION_BLOCK_LIST).size(), 1u);
    EXPECT_EQ(scripted::CallsOf(DP_GET_PARTITION_BLOCK_LIST).back().b, 0);  // length not told
    EXPECT_EQ(std::vector<int>(list.begin(), list.begin() + 3), std::vector<int>({5, 6, 7}));
    EXPECT_TRUE(std::all_of(list.begin() + 3, list.begin() + 128, [](int v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(list.begin() + 128, list.end(), [](int v) { return v == 99; }));
    EXPECT_EQ(x.PartitionBlockCount, 3);
    EXPECT_EQ(std::vector<int>(x.PartitionBlockList, x.PartitionBlockList + 3), std::vector<int>({5, 6, 7}));
}

// The count has to pass two limits, the cache size and the caller's length, before anything is
// copied. A refused list leaves both the old count and the old entries in place.
TEST_F(PartitionTest, BlockCountBeyondTheCacheOrTheCallersListIsRefused) {
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HavePartition = 1;
    x.PartitionBlockCount = 2;
    x.PartitionBlockList[0] = 11;

    // 300 entries fit the caller's list of 500 but not the 256-entry cache.
    cam_.List(DP_GET_PARTITION_BLOCK_LIST, std::vector<int>(300, 1));
    std::vector<int> list(500, 0);
    EXPECT_EQ(camera.GetPartitionBlockList(list.data(), 500), ZVC_NO_EXTENDED);
    EXPECT_EQ(x.PartitionBlockCount, 2);
    EXPECT_EQ(x.PartitionBlockList[0], 11);

    // A count above the caller's length is not read past the caller's list.
    cam_.List(DP_GET_PARTITION_BLOCK_LIST, {1, 2}).Answer(DP_GET_PARTITION_BLOCK_LIST, 10);
    int small[4] = {};
    EXPECT_EQ(camera.GetPartitionBlockList(small, 4), ZVC_NO_EXTENDED);
    EXPECT_EQ(x.PartitionBlockCount, 2);

    cam_.Answer(DP_GET_PARTITION_BLOCK_LIST, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera.GetPartitionBlockList(small, 4), ZVC_NO_EXTENDED);
}

// The cache takes the block list from the caller's array, since the conversation holds no read of
// the list. Partition information and the current partition are read from the module again, in
// that order.
TEST_F(PartitionTest, SetBlockListSendsTheListThenRereadsInfoAndPartition) {
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HavePartition = 1;
    const int list[3] = {10, 20, 30};
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetPartitionBlockList(list, 3), 1);
    const auto sets = scripted::CallsOf(DP_SET_PARTITION_BLOCK_LIST);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].a, 3);
    EXPECT_EQ(sets[0].payload, std::vector<int32_t>({10, 20, 30}));
    EXPECT_EQ(Conversation(), std::vector<int>({DP_SET_PARTITION_BLOCK_LIST, DP_GET_PARTITION_INFO, Get(CP_PARTITION)}));
    EXPECT_EQ(x.PartitionBlockCount, 3);
    EXPECT_EQ(x.PartitionBlockList[2], 30);
}

// The count is checked against the range 0 to 256 before sending, so 257 and -1 never reach the
// module.
TEST_F(PartitionTest, SetBlockListRefusesCountsTheCacheCannotHold) {
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HavePartition = 1;
    x.PartitionBlockCount = 1;
    std::vector<int> list(300, 1);
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetPartitionBlockList(list.data(), 257), ZVC_NO_EXTENDED);
    EXPECT_EQ(camera.SetPartitionBlockList(list.data(), -1), ZVC_NO_EXTENDED);
    EXPECT_TRUE(scripted::Calls().empty());
    EXPECT_EQ(x.PartitionBlockCount, 1);
    // The full cache is accepted.
    EXPECT_EQ(camera.SetPartitionBlockList(list.data(), 256), 1);
    EXPECT_EQ(x.PartitionBlockCount, 256);

    cam_.Answer(DP_SET_PARTITION_BLOCK_LIST, DP_RESULT_UNSUPPORTED);
    EXPECT_EQ(camera.SetPartitionBlockList(list.data(), 2), ZVC_NO_EXTENDED);
    // The refused set of two entries must not replace the 256 accepted before.
    EXPECT_EQ(x.PartitionBlockCount, 256);
}

// A successful set updates the cache and then reads the values that belong to the new partition.
// The Live flag decides how many: the rate, resolution and shutter reads are left out while live.
TEST_F(PartitionTest, SetPartitionRereadsWhatDependsOnIt) {
    cam_.Property(CP_SHUTTER_SPEED_TYPE2, 10);
    BoundCamera camera;
    camera.ParamsEx().HavePartition = 1;
    // This flag and the next are raised because the expected conversation includes the second
    // shutter value and the trigger lists.
    camera.ParamsEx().HaveShutterSpeedType2 = 1;
    camera.Params().HaveRandomTrigger = 1;

    // Not live: the recording settings of the new partition are read too.
    camera.Params().Live = 0;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetPartition(3), 1);
    EXPECT_EQ(camera.ParamsEx().Partition, 3);
    EXPECT_EQ(cam_.PropertyValue(CP_PARTITION), 3);
    EXPECT_EQ(Conversation(),
              std::vector<int>({Set(CP_PARTITION), Get(CP_MAX_FRAME), Get(CP_RECORD_RATE), Get(CP_RESOLUTION),
                                Get(CP_SHUTTER_SPEED), Get(CP_SHUTTER_SPEED_TYPE2), Get(CP_TRIGGER_MODE),
                                DP_GET_TRIGGER_MODE_LIST, DP_GET_TRIGGER_MODE_LIST}));

    // Live: only frames and trigger.
    camera.Params().Live = 1;
    scripted::ClearCalls();
    ASSERT_EQ(camera.SetPartition(1), 1);
    EXPECT_EQ(Conversation(), std::vector<int>({Set(CP_PARTITION), Get(CP_MAX_FRAME), Get(CP_TRIGGER_MODE),
                                                DP_GET_TRIGGER_MODE_LIST, DP_GET_TRIGGER_MODE_LIST}));

    // A refused set changes nothing and reads nothing.
    cam_.ReadOnly(CP_PARTITION);
    scripted::ClearCalls();
    EXPECT_EQ(camera.SetPartition(2), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.ParamsEx().Partition, 1);
    // The single call is the refused set itself; no reads follow it.
    EXPECT_EQ(scripted::Calls().size(), 1u);
}

// The member compares the module's mode with the cached one. Equal values cost one message; a
// difference makes it read the resolution and its list again, because the cached resolution no
// longer fits the turned image.
TEST_F(PartitionTest, GeometricConvertRereadsTheResolutionWhenTheModeChanged) {
    cam_.Property(CP_GEOMETRIC_CONVERT, 0);
    BoundCamera camera;
    CAMERA_PARAMS_EX& x = camera.ParamsEx();
    x.HaveGeometricConvert = 1;
    // The cache matches the module at first, so the first read must not cause further messages.
    x.GeometricConvert = 0;
    int mode = -7;
    scripted::ClearCalls();
    ASSERT_EQ(camera.GetGeometricConvert(mode), 1);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(Conversation(), std::vector<int>({Get(CP_GEOMETRIC_CONVERT)}));

    // Turned by someone else: the sensor's width and height swap.
    cam_.Property(CP_GEOMETRIC_CONVERT, 2).Property(CP_RESOLUTION, (32 << 16) | 64);
    scripted::ClearCalls();
    ASSERT_EQ(camera.GetGeometricConvert(mode), 1);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(x.GeometricConvert, 2);
    EXPECT_EQ(Conversation(), std::vector<int>({Get(CP_GEOMETRIC_CONVERT), Get(CP_RESOLUTION), DP_GET_RESOLUTION_LIST}));
    EXPECT_EQ(camera.Params().Resolution, (32 << 16) | 64);

    scripted::ClearCalls();
    ASSERT_EQ(camera.SetGeometricConvert(1), 1);
    EXPECT_EQ(x.GeometricConvert, 1);
    EXPECT_EQ(Conversation(), std::vector<int>({Set(CP_GEOMETRIC_CONVERT), Get(CP_RESOLUTION), DP_GET_RESOLUTION_LIST}));

    cam_.Unsupported(CP_GEOMETRIC_CONVERT);
    EXPECT_EQ(camera.SetGeometricConvert(3), ZVC_NOT_SUPPORTED);
    EXPECT_EQ(camera.GetGeometricConvert(mode), ZVC_NOT_SUPPORTED);
    // The cache still holds the 1 of the last accepted set, as neither the refused set nor the
    // refused read touched it.
    EXPECT_EQ(x.GeometricConvert, 1);
}

TEST_F(PartitionTest, HeadNameIsCopiedFromAZeroedBuffer) {
    cam_.HeadName(2, "Head Two");
    BoundCamera camera;
    // The head name call is refused on a new camera, so the head type is filled in first.
    camera.ParamsEx().HeadType = 3;
    char name[64];
    std::memset(name, 'x', sizeof(name));
    ASSERT_EQ(camera.GetHeadName(name, 2), 1);
    EXPECT_STREQ(name, "Head Two");
    // The name and its terminator take only nine bytes. A zero in the last byte, which held an x
    // before, shows that the whole buffer was cleared.
    EXPECT_EQ(name[63], '\0');
    const auto calls = scripted::CallsOf(DP_GET_HEAD_NAME);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].a, 2);

    // A head without a name still answers with the cleared buffer.
    std::memset(name, 'x', sizeof(name));
    ASSERT_EQ(camera.GetHeadName(name, 1), 1);
    EXPECT_STREQ(name, "");
}

}  // namespace
