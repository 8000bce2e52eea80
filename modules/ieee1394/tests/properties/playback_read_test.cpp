// Reads that carry their own first argument still name the partition being
// played back in their second, as every other read does.
#include "plugin_fixture.h"

namespace qlox_test {
namespace {

using kdx::sim::HeadState;

using PlaybackReadTest = PluginTest;

TEST_F(PlaybackReadTest, ReadsWithTheirOwnFirstArgumentCarryThePartition) {
    auto camera = Add(Camera(20, 215));
    Load();
    auto& head = camera->Head();
    head.SetValue(29, 0, 3u << 24);
    ASSERT_EQ(Get(CP_PARTITION), 3);

    struct Case {
        int id;
        intptr_t value;
        uint16_t code;
        uint32_t a;
    } cases[] = {{CP_COLOR_TEMPERATURE, 0, 20, 0}, {CP_HEAD_TYPE, 2, 57, 2}, {CP_EVENT_FRAME, 4, 36, 4}};
    for (HeadState state : {HeadState::Live, HeadState::Playback}) {
        head.SetState(state);
        Get(CP_CAMERA_MODE);
        const uint32_t b = state == HeadState::Playback ? 3u << 24 : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "property " << c.id << (b ? " in playback" : " live"));
            head.ClearLog();
            Get(c.id, c.value);
            ASSERT_FALSE(head.Log().empty());
            EXPECT_EQ(head.Log()[0], (HeadCommand{c.code, c.a, b}));
        }
    }
}

}  // namespace
}  // namespace qlox_test
