// The optical transport's requests and exchanges against qoptdrv on a
// simulated board: reply-code rules, attempts, the data command's size.
#include <thread>

#include "modules/optical/optical_requests.h"
#include "optical_fixture.h"

namespace qloxopt_test {
namespace {

// Each test plugs a camera head in at address 5 of a simulated board, then calls the real
// transport functions with a command record. The tests compare three things: the returned result,
// the number of commands the board logged, and the record afterwards. A record is overwritten on
// success and left alone on failure, so callers can send it again.
class Transport : public OpticalTest {
protected:
    void SetUp() override {
        OpticalTest::SetUp();
        Plug({{5, Head()}});
        path_ = Plugged().DevicePath();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with an empty path.
        ASSERT_FALSE(path_.empty());
    }
    // The pointer comes from the member path_, so it stays valid for the whole test as long as
    // path_ is not changed.
    OpticalAddress To() const { return OpticalAddress{path_.c_str(), 5}; }
    std::string path_;
};

// A reply is judged against the code that was sent, and the two paths differ: for 99 the exchange
// takes 115 (99 + 16) and refuses 147 (99 + 48), while the data command does the reverse. An
// unacceptable reply ends the call after one send.
TEST_F(Transport, ReplyCodeRulesOfTheExchangeAndTheDataCommand) {
    enum Path { kExchange, kData };
    struct Case {
        Path path;
        uint32_t code;
        int forcedReply;  // -1: the camera's own reply
        int result;
        size_t sends;
    } cases[] = {
        {kExchange, 16, -1, 1, 1},  {kExchange, 16, 177, 0, 1},  {kExchange, 99, -1, 1, 1},
        {kExchange, 99, 115, 1, 1}, {kExchange, 99, 147, 0, 1},  {kExchange, 114, 130, 1, 1},
        {kData, 99, 147, 1, 1},     {kData, 99, 177, 0, 1},      {kData, 99, 115, 0, 1},
        {kData, 187, -1, 1, 1},     {kData, 187, 203, 1, 1},     {kData, 187, 64, 0, 1},
    };
    const std::vector<uint8_t> data(8, 0x11);
    for (const Case& c : cases) {
        auto head = Board().Camera(5);
        if (c.forcedReply >= 0) head->ForceReplyCode(static_cast<uint16_t>(c.forcedReply), 1);
        // The board's log keeps growing over the loop, so sends are counted as a difference.
        const size_t before = Board().Commands().size();
        CameraCommand command{c.code, 7, 9};
        const int result = c.path == kExchange ? OpticalCommandExchange(To(), command) : SendOpticalData(To(), command, data);
        EXPECT_EQ(result, c.result) << c.code << " reply " << c.forcedReply;
        EXPECT_EQ(Board().Commands().size() - before, c.sends) << c.code;
        if (result == 1) {
            EXPECT_NE(command.code, c.code) << "the record holds the reply";
        } else {
            EXPECT_EQ(command.code, c.code);
            EXPECT_EQ(command.a, 7u);
            EXPECT_EQ(command.b, 9u);
        }
    }
}

// Silence is retried, unlike a wrong reply. The untouched record is used again for the second
// call, whose reply code is 17 + 48 = 65.
TEST_F(Transport, ASilentCameraCostsFiveAttemptsAndLeavesTheRecord) {
    Board().Camera(5)->DropReplies(5);
    const size_t before = Board().Commands().size();
    CameraCommand command{17, 1, 2};
    EXPECT_EQ(OpticalCommandExchange(To(), command), 0);
    EXPECT_EQ(Board().Commands().size() - before, 5u);
    EXPECT_EQ(command.code, 17u);
    EXPECT_EQ(command.a, 1u);
    EXPECT_EQ(command.b, 2u);
    // Four lost replies: the fifth attempt gets through.
    Board().Camera(5)->DropReplies(4);
    EXPECT_EQ(OpticalCommandExchange(To(), command), 1);
    EXPECT_EQ(command.code, 17u + 48);
}

TEST_F(Transport, ABoardHeldOpenElsewhereFailsEveryAttemptAndNothingIsSent) {
    kdx::DeviceHandle other = kdx::DeviceHandle::Open(path_);
    ASSERT_TRUE(other);
    const size_t before = Board().Commands().size();
    CameraCommand command{16, 3, 4};
    EXPECT_EQ(OpticalCommandExchange(To(), command), 0);
    EXPECT_EQ(Board().Commands().size(), before);
    EXPECT_EQ(command.code, 16u);
    EXPECT_EQ(command.a, 3u);
    // Once the other handle is released the same record goes through, so the failed call left
    // nothing behind that blocks the next one.
    other.Reset();
    EXPECT_EQ(OpticalCommandExchange(To(), command), 1);
}

TEST_F(Transport, DataOfLengthLReachesTheBoardAsLHalfWords) {
    for (uint32_t length : {2u, 1028u, 3076u}) {
        std::vector<uint8_t> data(length);
        for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7);
        CameraCommand command{187, 1, 0};
        ASSERT_EQ(SendOpticalData(To(), command, data), 1) << length;
        const auto sent = Sent(187).back();
        ASSERT_EQ(sent.data.size(), length / 2);
        // The length word counts half words plus 8: 1028 bytes give 514 half words and a length
        // word of 522.
        EXPECT_EQ(sent.lengthWord, length / 2 + 8);
        // Bytes pair up low byte first. For length 2 the bytes are 0 and 7, so the half word is 7
        // << 8 = 1792.
        EXPECT_EQ(sent.data[length / 2 - 1], data[length - 2] | data[length - 1] << 8);
    }
}

TEST_F(Transport, TheSlowExchangePausesBeforeEachReply) {
    CameraCommand command{76, 0, 0};
    const uint64_t start = NowMs();
    ASSERT_EQ(OpticalCommandExchangeSlow(To(), command), 1);
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(NowMs() - start, kSlowReplyPauseMs);
}

}  // namespace
}  // namespace qloxopt_test
