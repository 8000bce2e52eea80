// The calibration-map read over a transport whose block reads fail: the
// defect list and the tables stay as they were.
#include <gtest/gtest.h>

#include <algorithm>

#include "../shared_module/head_transport.h"
#include "modules/camera_logic/defect_map.h"
#include "platform/clock.h"

namespace shared_module_test {
namespace {

class CalibrationMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is one instance for the whole program, so TearDown has to switch virtual time
        // off again or later tests would inherit it.
        kdx::Clock::Instance().UseVirtualTime(true);
        transport.heads[1] = &head;
        module.buffers[1].AllocateMissing();
        // Both tables and the defect list start with recognisable contents, so even a partial
        // write by a failed read is caught in ExpectUnchanged.
        module.buffers[1].reference.assign(kSensorEntries, 997);
        std::fill(module.buffers[1].blackLevel.begin(), module.buffers[1].blackLevel.end(), uint16_t{7});
        CameraSlotCommon& cs = module.slots[1];
        // Two 16-bit halves in one word, 3 in the low one and 4 in the high one.
        cs.defects[0] = 3 | 4u << 16;
        cs.defectCount = 1;
        cs.defectCorrection = 1;
    }
    void TearDown() override { kdx::Clock::Instance().UseVirtualTime(false); }

    void ExpectUnchanged() {
        EXPECT_EQ(module.slots[1].defectCount, 1);
        EXPECT_EQ(module.slots[1].defectCorrection, 1);
        EXPECT_EQ(module.slots[1].defects[0], 3 | 4u << 16);
        const auto& b = module.buffers[1];
        EXPECT_TRUE(std::all_of(b.blackLevel.begin(), b.blackLevel.end(), [](uint16_t v) { return v == 7; }));
        EXPECT_TRUE(std::all_of(b.reference.begin(), b.reference.end(), [](uint16_t v) { return v == 997; }));
    }

    CameraHead head;
    HeadTransport transport;
    // Declared after the head and the transport it works through, so it is destroyed before them.
    HeadModule module{OtherModule(), transport};
};

TEST_F(CalibrationMapTest, FailedBlockReadLeavesListAndTables) {
    for (uint32_t kind : {21u, 33u}) {
        SCOPED_TRACE(kind);
        module.slots[1].kind = kind;
        // Emptied for each kind, so that the first logged command below belongs to this round and
        // proves that the read was really begun.
        head.ClearLog();
        EXPECT_EQ(ReadDefectMap(module, 1), -1);
        if (kind == 33) {
            EXPECT_EQ(ReadReferenceTable(module, 1), -1);
        }
        ExpectUnchanged();
        ASSERT_FALSE(head.Log().empty());
        EXPECT_EQ(head.Log().front(), (HeadCommand{185, 0, 1}));
    }
}

TEST_F(CalibrationMapTest, RefusedMapAndKindsWithoutReferenceGains) {
    module.slots[1].kind = 33;
    // Here the head turns down the map command itself, so the failure comes before any block is
    // read.
    head.RejectCode(185);
    EXPECT_EQ(ReadDefectMap(module, 1), -1);
    EXPECT_EQ(ReadReferenceTable(module, 1), -1);
    ExpectUnchanged();

    module.slots[1].kind = 20;
    // The refused reads above may have left entries; an empty log afterwards shows that the kind
    // is checked before anything is sent.
    head.ClearLog();
    EXPECT_EQ(ReadReferenceTable(module, 1), -1);
    EXPECT_TRUE(head.Log().empty()) << "only kinds 33 and 34 have a reference map";
}

}  // namespace
}  // namespace shared_module_test
