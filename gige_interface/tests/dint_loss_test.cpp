// Messages both ways through a lossy link in real time, with short timers:
// the simulated camera loses, repeats and reorders data datagrams and loses
// acknowledges, drawn from a fixed seed so that a failure replays. Every
// message must arrive whole, in order and byte-equal, in the staging mode
// as in the direct mode; and one run crosses the sequence-number wrap.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dint_fixture.h"

namespace kdx::test {
namespace {

// Seeded message of a given length whose bytes tell where they belong.
std::vector<uint8_t> Message(std::mt19937& random, size_t length, uint32_t index) {
    std::vector<uint8_t> bytes(length);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(byte(random));
    if (length >= 4) {
        bytes[0] = static_cast<uint8_t>(index >> 8);
        bytes[1] = static_cast<uint8_t>(index);
    }
    return bytes;
}

class DintLossTest : public DintTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void OpenLossy(uint32_t mode, uint32_t packetSize, const sim::GigeFaults& toHost,
                   const sim::GigeFaults& fromHost, uint32_t seed) {
        SetDintValues({{"Mode", mode},
                       {"ReplyWaitTimer", 1000},
                       {"LeTimer", 0},
                       {"PacketSize", packetSize},
                       {"DsDeTimer", 20},
                       {"DsCountMax", 16},
                       {"MaxRetryCount", 12},
                       {"BufferSize", 0x40000}});
        camera_ = &AddCamera("127.0.0.2");
        ASSERT_EQ(Start(), 0);
        handle_ = OpenCamera(*camera_);
        camera_->SetFaults(toHost, fromHost, seed);
        camera_->SetStallTime(20);
    }

    // The next message from the camera, whole.
    ::testing::AssertionResult Take(const std::vector<uint8_t>& expected) {
        int length = 0, err = 0;
        if (dint.Wait(handle_, 5000, &length, &err) != 0) {
            return ::testing::AssertionFailure() << "wait err " << err;
        }
        std::vector<uint8_t> got(static_cast<size_t>(length));
        if (dint.Receive(handle_, got.data(), length, &length, &err) != 0) {
            return ::testing::AssertionFailure() << "receive err " << err;
        }
        if (got != expected) {
            return ::testing::AssertionFailure() << "message of " << got.size() << " bytes, expected "
                                                 << expected.size();
        }
        return ::testing::AssertionSuccess();
    }

    // One message from the camera, acknowledged and taken whole.
    ::testing::AssertionResult FromCamera(const std::vector<uint8_t>& message) {
        if (!camera_->SendMessage(message)) return ::testing::AssertionFailure() << "not acknowledged";
        return Take(message);
    }

    sim::GigeCamera* camera_ = nullptr;
    int handle_ = -1;
};

sim::GigeFaults Lossy() {
    sim::GigeFaults f;
    f.loss = 0.05;
    f.duplicate = 0.02;
    f.reorder = 0.05;
    return f;
}

TEST_P(DintLossTest, MessagesBothWaysArriveWholeAndInOrderAtFivePercentLoss) {
    const uint32_t mode = GetParam();
    sim::GigeFaults toHost = Lossy();
    toHost.spoof = 0.02;
    sim::GigeFaults fromHost = Lossy();
    fromHost.holdAcknowledge = 0.02;
    const uint32_t seed = 20261214;
    OpenLossy(mode, 1058, toHost, fromHost, seed);  // 1000-byte payloads
    std::mt19937 random(seed);

    // From the camera: lengths up to a few windows.
    std::uniform_int_distribution<size_t> longLength(1, 60000);
    for (uint32_t i = 0; i < 200; ++i) {
        SCOPED_TRACE("camera message " + std::to_string(i));
        ASSERT_TRUE(FromCamera(Message(random, longLength(random), i)));
    }
    // From the host, which pauses 10 ms a segment: short ones.
    std::uniform_int_distribution<size_t> shortLength(1, 4200);
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE("host message " + std::to_string(i));
        sent.push_back(Message(random, shortLength(random), i));
        int err = 0;
        ASSERT_EQ(dint.Send(handle_, sent.back().data(), static_cast<int>(sent.back().size()), &err), 0)
            << "err " << err;
    }
    EXPECT_EQ(camera_->TakeMessages(), sent);
}

INSTANTIATE_TEST_SUITE_P(DirectAndStaged, DintLossTest, ::testing::Values(11u, 1u));

TEST_F(DintLossTest, LossMidWindowFollowedByFullWindowsDoesNotStall) {
    // Only the camera's datagrams are lost; each loss is chased from the
    // first missing block, and the windows after it line up on both ends.
    sim::GigeFaults toHost;
    toHost.loss = 0.03;
    OpenLossy(11, 1058, toHost, {}, 7);
    std::mt19937 random(7);
    // Six full windows each.
    for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(FromCamera(Message(random, 16 * 1000 * 6, i))) << i;
}

TEST_F(DintLossTest, ARunAcrossTheSequenceWrapStaysByteEqual) {
    // 64-byte payloads; 530 messages of 128 blocks (and their window
    // acknowledges) pass 65535 sequence numbers, with a little loss.
    sim::GigeFaults toHost;
    toHost.loss = 0.002;
    OpenLossy(11, 122, toHost, {}, 65535);
    std::mt19937 random(1);
    for (uint32_t i = 0; i < 530; ++i) ASSERT_TRUE(FromCamera(Message(random, 128 * 64 - (i % 7), i))) << i;
    // The host's acknowledges went past 65535 to 1.
    const auto replies = camera_->Received(dint::kReply);
    bool wrapped = false;
    for (size_t i = 1; i < replies.size(); ++i) {
        wrapped = wrapped || replies[i].header.sequence + 30000 < replies[i - 1].header.sequence;
    }
    EXPECT_TRUE(wrapped);
}

}  // namespace
}  // namespace kdx::test
