// The frame window the converters read: after a resolution read or write
// kinds 20-23 centre it on their sensor, kinds 33 and 34 take it from the
// camera.
#include <gtest/gtest.h>

#include "driver_api/driver_proc.h"
#include "head_transport.h"
#include "modules/camera_logic/property_handlers.h"
#include "platform/clock.h"

namespace shared_module_test {
namespace {

class PropertyOrigin : public ::testing::Test {
protected:
    void SetUp() override { kdx::Clock::Instance().UseVirtualTime(true); }
    void TearDown() override { kdx::Clock::Instance().UseVirtualTime(false); }

    // A camera of the kind in slot 1, not opened: the handlers need only the
    // slot's kind and the head.
    HeadModule& Make(uint32_t kind) {
        head_ = std::make_unique<CameraHead>();
        transport_.heads[1] = head_.get();
        module_ = std::make_unique<HeadModule>(OtherModule(), transport_);
        module_->slots[1].kind = kind;
        module_->slots[1].firmwareVersion = 215;
        return *module_;
    }

    HeadTransport transport_;
    std::unique_ptr<CameraHead> head_;
    std::unique_ptr<HeadModule> module_;
};

TEST_F(PropertyOrigin, CentredOnTheSensorOrReadFromTheCamera) {
    struct Case {
        uint32_t kind;
        uint32_t size;
        uint32_t x, y;
    };
    for (Case c : {Case{20, 512u << 16 | 256u, 256, 384}, Case{21, 1024u << 16 | 1024u, 0, 0},
                   Case{22, 256u << 16 | 128u, 128, 192}, Case{23, 512u << 16 | 512u, 0, 0}}) {
        HeadModule& m = Make(c.kind);
        head_->SetValue(19, c.size, 0);
        ASSERT_EQ(HandleGetProperty(m, 1, CP_RESOLUTION, 0), static_cast<int>(c.size)) << c.kind;
        EXPECT_EQ(m.slots[1].width, c.size >> 16);
        EXPECT_EQ(m.slots[1].height, c.size & 0xFFFF);
        EXPECT_EQ(m.slots[1].originX, c.x) << c.kind;
        EXPECT_EQ(m.slots[1].originY, c.y) << c.kind;
    }

    HeadModule& m = Make(33);
    head_->SetValue(73, 100u << 16 | 200u, 0);
    ASSERT_EQ(HandleSetProperty(m, 1, CP_RESOLUTION, 640 << 16 | 480, 0), 0);
    EXPECT_EQ(m.slots[1].width, 640u);
    EXPECT_EQ(m.slots[1].originX, 100u);
    EXPECT_EQ(m.slots[1].originY, 200u);
    head_->RejectCode(73, 1);
    ASSERT_EQ(HandleGetProperty(m, 1, CP_RESOLUTION, 0), 640 << 16 | 480);
    EXPECT_EQ(m.slots[1].originX, 0xFFFFu) << "an unanswered window read";
    EXPECT_EQ(m.slots[1].originY, 0xFFFFu);
    // The width alone refreshes only the x origin.
    ASSERT_EQ(HandleSetProperty(m, 1, CP_RESOLUTION_WIDTH, 320, 0), 0);
    EXPECT_EQ(m.slots[1].width, 320u);
    EXPECT_EQ(m.slots[1].originX, 100u);
    EXPECT_EQ(m.slots[1].originY, 0xFFFFu);
}

}  // namespace
}  // namespace shared_module_test
