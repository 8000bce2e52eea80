// QloxPciC's frame copies to the EEPROM service tool, whose stand-in runs
// as a program of its own: a 16-bit copy of every full 1024 x 1024 frame
// transferred with 8 bits.
#include <cstdio>
#include <string>
#include <vector>

#include "modules/pci_sig/tests/sig_fixture.h"
#include "platform/top_level_windows.h"
#include "tests/romkeeper/tool_copies.h"
#include "tests/support/child_program.h"

namespace sig_test {
namespace {

class SigServiceTool : public QloxPciC {
protected:
    kdx::test::ToolWindowFolder toolWindows_{Folder()};
    // A still live image: each sample its position's low ten bits.
    static std::vector<uint16_t> Still() {
        std::vector<uint16_t> samples(1024 * 1024);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint16_t>((i * 37 + (i >> 10)) & 0x3FF);
        return samples;
    }
};

TEST_F(SigServiceTool, TheToolGetsASixteenBitCopyOfEachFullFrame) {
    Plug(Config(0, false));
    Plug(Config(1, true));
    Load();
    Board(0).SetLiveImage(Still());
    Board(1).SetLiveImage(Still());
    std::vector<uint16_t> words(1024 * 1024 * 3);
    // What the copies hold: the 16-bit frames of the cameras, unturned.
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(words.data())), 1);
    const std::string mono = kdx::test::ToolCopyLine(1, words.data(), 0x200000);
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 2, 0, 0, P(words.data())), 1);
    const std::string colour = kdx::test::ToolCopyLine(2, words.data(), 0x600000);

    kdx::test::ChildProgram tool(KDX_ROMKEEPER_STANDIN, {"SigPCI_RomKeeper"});
    ASSERT_TRUE(tool.WaitForLine("ready"));
    std::vector<uint8_t> bytes(1024 * 1024 * 3);
    ASSERT_EQ(Set(CP_GEOMETRIC_CONVERT, 2), 1);  // the caller's frame turned, the copy not
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(bytes.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(mono));
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 2, 0, 0, P(bytes.data())), 1);
    ASSERT_TRUE(tool.WaitForLine(colour));

    // Nothing for 16-bit transfers, the raw dump or a smaller window.
    ASSERT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 0, P(words.data())), 1);
    ASSERT_EQ(Call(0x10007, 1, 1), 1);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(bytes.data())), 1);
    ASSERT_EQ(Call(0x10007, 1, 0), 1);
    ASSERT_EQ(Set(CP_RESOLUTION, 512 << 16 | 512), 1);
    ASSERT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 0, P(bytes.data())), 1);
    EXPECT_EQ(tool.Stop(), 0);
    tool.WaitForLine("");
    EXPECT_EQ(kdx::test::ToolCopyCount(tool.Output()), 2u) << tool.Output();
}

}  // namespace
}  // namespace sig_test
