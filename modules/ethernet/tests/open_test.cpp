// The open and close of a network camera against the camera's command log,
// and an open that fails and is tried again.
#include "eth_module_fixture.h"

namespace qloxeth_test {
namespace {

using Log = std::vector<uint8_t>;

TEST_F(EthModuleTest, OpenAndCloseSendTheirSequencesByKindAndFirmware) {
    auto& late = AddCamera(2, Head(20, 215));
    auto& lyn = AddCamera(3, Head(23, 112, false));
    auto& early = AddCamera(4, Head(21, 50, false));
    // Marked pixels of the reference frames: the whole sensor of kind 20,
    // the centred 512 x 512 window of kind 23.
    late.Head().SetCalibrationValue(0, 5, 3, 0x200 | 17);
    late.Head().SetCalibrationValue(0, 2, 7, 0x200);
    lyn.Head().SetCalibrationValue(0, 300, 260, 0x200);
    lyn.Head().SetCalibrationValue(0, 100, 100, 0x200);  // outside the window
    StoreDetection(-1, {Address(2), Address(3), Address(4)});
    Load();
    ASSERT_EQ(Call(DP_GET_DEVICE_COUNT, 0), 3);
    int32_t count = 0;
    uint32_t entries[1024] = {};
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 1, P(&count), P(entries)), 2);
    EXPECT_EQ(entries[0], 5u | 3u << 16) << "row-major order";
    EXPECT_EQ(entries[1], 2u | 7u << 16);
    EXPECT_EQ(Get(1, 41), 1) << "a list makes the defect correction valid";
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 2, P(&count), P(entries)), 1);
    EXPECT_EQ(entries[0], 44u | 4u << 16) << "window coordinates";
    EXPECT_EQ(Call(DP_GET_DEFECT_PIXEL_LIST, 3, P(&count), P(entries)), 0) << "firmware 50 reads no reference frame";

    // Detection's identify, then: identify, firmware, size, live (state
    // read, live command), start-up value read and cleared, then what kind
    // and firmware ask for: crosstalk switch (70), reference frame (185),
    // shading state twice (55), channel gains (49), camera id (43), head
    // information (58), colour matrix preset (71).
    EXPECT_EQ(Codes(late), (Log{16, 16, 17, 19, 18, 114, 54, 144, 70, 185, 55, 55, 49, 43, 58, 71}));
    EXPECT_EQ(Codes(lyn), (Log{16, 16, 17, 19, 18, 114, 54, 144, 185, 55, 55, 49, 43, 58}));
    // Firmware 50: shading from its file, no reference frame, no head info.
    EXPECT_EQ(Codes(early), (Log{16, 16, 17, 19, 18, 114, 54, 144, 49, 43}));

    auto commands = late.Commands();
    EXPECT_EQ(commands[7].command.Param1, 0u) << "144 clears the start-up value";
    EXPECT_EQ(commands[9].capacity, 0x140000u + 9) << "the reference frame as the reply block";
    EXPECT_EQ(commands[9].command.Param2, 1u);
    EXPECT_EQ(commands[12].capacity, 512u + 9) << "64 channel gains, 8 bytes each";
    EXPECT_EQ(commands[12].command.Param1, 1u);
    EXPECT_EQ(commands[12].flags, 0u) << "data on the command connection";
    EXPECT_EQ(Get(1, 3), 1024 << 16 | 1024) << "the size of command 19";

    const size_t before = late.Commands().size();
    EXPECT_EQ(Call(DP_CLOSE, 1), 1);
    commands = late.Commands();
    ASSERT_EQ(commands.size(), before + 3);
    EXPECT_EQ(commands[before].command.Code, 18);
    EXPECT_EQ(commands[before + 1].command.Code, 114);
    EXPECT_EQ(commands[before + 2].command.Code, 144);
    EXPECT_EQ(commands[before + 2].command.Param1, 0x5Au) << "the start-up value given back";
    EXPECT_EQ(Call(DP_CLOSE, 1), 1) << "closing a closed camera";

    // A failed open leaves the camera closed; it can be tried again.
    EXPECT_EQ(Call(DP_CLOSE, 2), 1);  // camera 3 keeps the network side up
    lyn.FailReplies(5, 1);
    EXPECT_EQ(Call(DP_OPEN, 2), 0);
    EXPECT_EQ(Get(2, 22), -2) << "not open";
    EXPECT_EQ(Call(DP_OPEN, 2), 1);
    EXPECT_EQ(Get(2, 22), 23);
}

}  // namespace
}  // namespace qloxeth_test
