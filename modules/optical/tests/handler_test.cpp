// The optical variants of the property and list handlers through DriverProc:
// the frames drained around a change between live and playback, the pauses,
// the table upload, the sweep's mutex, the slow auto-exposure exchange, and
// reads from a camera that stops answering or a board that is pulled.
#include <thread>

#include "optical_fixture.h"

namespace qloxopt_test {
namespace {

using Handlers = OpticalTest;

HeadIdentity SmallHead(uint32_t rawKind = 21, uint32_t firmware = 215, bool colour = false) {
    HeadIdentity h = Head(rawKind, firmware, colour);
    h.width = 256;
    h.height = 128;
    return h;
}

TEST_F(Handlers, ModeChangesDrainTheFramesTheCameraPushes) {
    Plug({{1, SmallHead()}});
    Load();
    ASSERT_EQ(Board().ReceiveFifoBytes(), 0u);
    size_t mark = Board().Commands().size();
    uint32_t transfers = Board().DmaTransfers();
    // Live to camera-memory playback: mode command, then frame 1 of the
    // memory, fetched whole before the answer.
    EXPECT_EQ(Set(CP_CAMERA_MODE, 0x100), 0);
    auto codes = Codes();
    ASSERT_GE(codes.size(), mark + 3);
    EXPECT_EQ(std::vector<uint16_t>(codes.end() - 2, codes.end()), (std::vector<uint16_t>{114, 178}));
    EXPECT_EQ(Board().Commands().back().command.a, 1u);
    EXPECT_EQ(Board().Commands().back().command.b, 0x1000000u);
    EXPECT_EQ(Board().DmaTransfers(), transfers + 1);
    EXPECT_EQ(Board().ReceiveFifoBytes(), 0u);

    // Back to live: the live frame is taken, then the partition is set (the
    // memory divided in two, so that there is a partition 2).
    int32_t blocks[2] = {};
    ASSERT_EQ(Call(DP_SET_PARTITION_BLOCK_LIST, 1, 2, P(blocks)), 0);
    ASSERT_EQ(Set(CP_PARTITION, 2), 0);
    mark = Board().Commands().size();
    transfers = Board().DmaTransfers();
    EXPECT_EQ(Set(CP_CAMERA_MODE, 1), 0);
    codes = Codes();
    const std::vector<uint16_t> tail(codes.begin() + mark, codes.end());
    ASSERT_GE(tail.size(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(tail.end() - 2, tail.end()), (std::vector<uint16_t>{183, 125}));
    EXPECT_EQ(Board().Commands().back().command.b, 2u << 24);
    EXPECT_EQ(Board().DmaTransfers(), transfers + 1);
    EXPECT_EQ(Board().ReceiveFifoBytes(), 0u);

    // A playback frame that does not arrive whole is the change's failure.
    Board().ShortenOutputs(1, 100);
    EXPECT_EQ(Set(CP_CAMERA_MODE, 0x100), -1);
}

TEST_F(Handlers, RecordRateAndVariableModeWaitASecond) {
    Plug({{1, SmallHead()}, {2, SmallHead(33, 215)}});
    Load();
    uint64_t start = NowMs();
    EXPECT_EQ(Set(CP_RECORD_RATE, 500), 0);
    EXPECT_GE(NowMs() - start, 1000u);
    start = NowMs();
    Set(CP_VARIABLE_CHANNEL, 1, 0, 2);
    EXPECT_GE(NowMs() - start, 1000u);
    EXPECT_EQ(Sent(130).size(), 1u);
}

TEST_F(Handlers, TableUploadSendsOneDataCommandAndAnswersMinusTwo) {
    struct Case {
        bool colour;
        size_t words;
    } cases[] = {{true, 3076 / 2}, {false, 1028 / 2}};
    for (const Case& c : cases) {
        Plug({{1, SmallHead(c.colour ? 20 : 21, 215, c.colour)}});
        Load();
        EXPECT_EQ(Set(CP_UPLOAD_LUT, 0), -2);
        const auto sent = Sent(187);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].command.a, c.colour ? 1u : 0u);
        ASSERT_EQ(sent[0].data.size(), c.words);
        EXPECT_EQ(sent[0].data[c.words - 1], 0u);  // the padding is zeros
        EXPECT_EQ(sent[0].data[c.words - 2], 0u);
        EXPECT_EQ(sent[0].data[c.words - 3], 255u | 255u << 8) << "the table's last entries";
        Unload();
        for (auto& b : boards_) b->SurpriseRemove();
        boards_.clear();
        kdx::DeviceRegistry::Instance().Clear();
    }
}

TEST_F(Handlers, SweepOfAKind20CameraIsRefusedAndLeavesTheMutexFree) {
    Plug({{1, SmallHead(20, 215, true)}});
    Load();
    EXPECT_EQ(Call(DP_PIXEL_ACCESS, 1, 5), -1);
    int other = 0;
    std::thread t([&] { other = Get(CP_RECORD_RATE); });
    t.join();
    EXPECT_NE(other, -1);
}

TEST_F(Handlers, AutoExposureTakesTheSlowExchangeAndItsPauses) {
    Plug({{1, SmallHead(33, 215)}});
    Load();
    uint64_t start = NowMs();
    EXPECT_EQ(Call(DP_APPLY_AE, 1), 1);
    EXPECT_GE(NowMs() - start, 4 * 200u + 100u);
    start = NowMs();
    EXPECT_EQ(Set(CP_AE_SHUTTER_LIMIT, 3), 0);
    EXPECT_GE(NowMs() - start, 200u + 100u);
    start = NowMs();
    EXPECT_EQ(Set(CP_AUTO_EXPOSURE, 0), 0);
    EXPECT_GE(NowMs() - start, 200u + 1000u);
    EXPECT_EQ(Sent(98).back().command.a, 1u);
}

TEST_F(Handlers, ASilentCameraOrAPulledBoardLeavesTheCallersBufferAlone) {
    Plug({{1, SmallHead()}});
    Load();
    std::vector<uint16_t> frame(256 * 128, 0xABCD);
    std::vector<uint8_t> records(400, 0xCD);
    Board().Camera(1)->DropReplies(1000);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 3, 1, P(frame.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_FRAME, 1, 0, 1, P(frame.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_TRVA, 1, 3, 1, P(records.data())), -1);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xABCD), static_cast<long>(frame.size()));
    EXPECT_EQ(std::count(records.begin(), records.end(), 0xCD), 400);
    Board().Camera(1)->DropReplies(0);

    // A camera that answers but sends less than the frame.
    Board().ShortenOutputs(1, 1000);
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(frame.data())), -1);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xABCD), static_cast<long>(frame.size()));

    Plugged().SurpriseRemove();
    EXPECT_EQ(Call(DP_TRANSFER_16BIT_FRAME, 1, 0, 1, P(frame.data())), -1);
    EXPECT_EQ(Call(DP_TRANSFER_IRIG, 1, 3, 1, P(records.data())), -1);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xABCD), static_cast<long>(frame.size()));
    EXPECT_EQ(std::count(records.begin(), records.end(), 0xCD), 400);
}

}  // namespace
}  // namespace qloxopt_test
