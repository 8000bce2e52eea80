// QloxPci2's frame copies to the EEPROM service tool, whose stand-in runs
// as a program of its own: the caller's frame after each 8-bit transfer of
// a full 512 x 480 frame.
#include <cstdio>
#include <string>
#include <vector>

#include "modules/pci2/tests/pci2_fixture.h"
#include "tests/romkeeper/tool_copies.h"
#include "tests/support/child_program.h"

namespace pci2_test {
namespace {

class Pci2ServiceTool : public QloxPci2 {
protected:
    kdx::test::ToolWindowFolder toolWindows_{folder_.Path()};
};

TEST_F(Pci2ServiceTool, TheToolGetsEachFullFrameTheCallerReceived) {
    Pci2BoardConfig colour = Config(1, 1);
    colour.identity[7] = 0x0010;
    Plug(Config(0, 1));
    Plug(colour);
    Load();
    kdx::test::ChildProgram tool(KDX_ROMKEEPER_STANDIN, {"Pci2RomKeeper"});
    ASSERT_TRUE(tool.WaitForLine("ready"));

    std::vector<uint8_t> frame(0xB4000, 0xEE);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(1, frame.data(), 0x3C000)));
    ASSERT_EQ(Call(37, 2, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(2, frame.data(), 0xB4000)));
    // Device 0 is sent as 0.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 0, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(kdx::test::ToolCopyLine(0, frame.data(), 0x3C000)));

    // The colour head's raw mosaic (one byte a pixel) and a smaller frame
    // would not fill the announced size: nothing is sent.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 1, P(frame.data())), 1);
    Set(CP_RESOLUTION, 512 << 16 | 240);
    ASSERT_EQ(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 512 << 16 | 240);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    EXPECT_EQ(tool.Stop(), 0);
    tool.WaitForLine("");
    EXPECT_EQ(kdx::test::ToolCopyCount(tool.Output()), 3u) << tool.Output();
}

}  // namespace
}  // namespace pci2_test
