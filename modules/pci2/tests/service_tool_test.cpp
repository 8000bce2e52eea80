// QloxPci2's frame copies to the EEPROM service tool, whose stand-in runs
// as a program of its own: the caller's frame after each 8-bit transfer of
// a full 512 x 480 frame.
#include <cstdio>
#include <string>
#include <vector>

#include "modules/pci2/tests/pci2_fixture.h"
#include "tests/support/child_program.h"

namespace pci2_test {
namespace {

std::string CopyLine(int device, const uint8_t* bytes, size_t size) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    char line[96];
    std::snprintf(line, sizeof line, "copy %d %zu %08x", device, size, hash);
    return line;
}

class Pci2ServiceTool : public QloxPci2 {
protected:
    void SetUp() override {
        QloxPci2::SetUp();
        // The tool's window is looked for among this test's windows only.
        setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    }
    void TearDown() override {
        QloxPci2::TearDown();
        unsetenv("XDG_RUNTIME_DIR");
    }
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
    ASSERT_TRUE(tool.WaitForLine(CopyLine(1, frame.data(), 0x3C000)));
    ASSERT_EQ(Call(37, 2, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(CopyLine(2, frame.data(), 0xB4000)));
    // Device 0 is sent as 0.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 0, 0, 0, P(frame.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(CopyLine(0, frame.data(), 0x3C000)));

    // The colour head's raw mosaic (one byte a pixel) and a smaller frame
    // would not fill the announced size: nothing is sent.
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 1, P(frame.data())), 1);
    Set(CP_RESOLUTION, 512 << 16 | 240);
    ASSERT_EQ(Call(DP_GET_PROPERTY, 1, CP_RESOLUTION), 512 << 16 | 240);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(frame.data())), 1);
    EXPECT_EQ(tool.Stop(), 0);
    tool.WaitForLine("");
    size_t copies = 0;
    for (size_t at = tool.Output().find("copy "); at != std::string::npos; at = tool.Output().find("copy ", at + 1))
        ++copies;
    EXPECT_EQ(copies, 3u) << tool.Output();
}

}  // namespace
}  // namespace pci2_test
