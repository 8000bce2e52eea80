// Datagrams forged in the camera's name (its own address and port, from a
// raw socket in the test's network namespace) cannot hold a connection
// beyond the waits and retries of the protocol: a forged window of data is
// chased like a stalled one and fails the receive side, a forged resend
// request that names no block leaves an idle connection usable and repeats
// a last segment under its own number, and the real camera's messages go on
// after a re-initialisation. Virtual time.
#include <arpa/inet.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dint_fixture.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/clock.h"
#include "platform/datagram_tally.h"
#include "spoofed_udp.h"

namespace kdx::test {
namespace {

class DintSpoofTest : public DintTest {
protected:
    // A connection in virtual time with windows of four blocks, stall
    // chases of 1000 ms and three retries; the forger is ready.
    void OpenSpoofed(std::map<std::string, uint32_t> extra = {}) {
        std::map<std::string, uint32_t> values = {{"ReplyWaitTimer", 500}, {"LeTimer", 0},   {"PacketSize", 8994},
                                                  {"DsDeTimer", 1000},     {"DsCountMax", 4}, {"MaxRetryCount", 3}};
        for (const auto& [k, v] : extra) values[k] = v;
        handle_ = OpenInVirtualTime(values, camera_);
        ASSERT_GE(handle_, 0);
        std::string error;
        ASSERT_TRUE(forger_.Open(error)) << error;
        // The host's receive address and port, as its connect request named
        // them.
        const auto connects = camera_->Received(dint::kConnect);
        ASSERT_FALSE(connects.empty());
        const auto view = dint::ParseDatagram(connects.back().bytes.data(), connects.back().bytes.size());
        ASSERT_TRUE(view);
        const auto connect = dint::DecodeConnect(*view);
        ASSERT_TRUE(connect);
        host_ = connect->hostAddress;
        hostPort_ = connect->receivePort;
    }

    // One forged datagram from the camera's address and port, handled by
    // the host before this returns.
    void Forge(uint16_t command, uint16_t sequence, uint16_t block, const std::vector<uint8_t>& payload) {
        dint::DintHeader h;
        h.handle = camera_->HostHandle();
        h.sequence = sequence;
        h.command = command;
        h.block = block;
        const DatagramTally& tally = DatagramTally::Instance();
        const uint64_t handled = tally.HandledCount();
        ASSERT_TRUE(forger_.Send(dint::EncodeDatagram(h, payload.data(), payload.size()), camera_->Address(),
                                 camera_->Config().port, host_, hostPort_));
        ASSERT_TRUE(tally.WaitHandled(handled + 1, 5000));
    }

    int WaitErr() {
        int length = 0, err = 0;
        EXPECT_EQ(dint.Wait(handle_, 0, &length, &err), -1);
        return err;
    }

    sim::GigeCamera* camera_ = nullptr;
    int handle_ = -1;
    SpoofedUdp forger_;
    uint32_t host_ = 0;
    uint16_t hostPort_ = 0;
};

TEST_F(DintSpoofTest, AForgedWindowOfSegmentsIsChasedAndFailsTheReceiveSide) {
    OpenSpoofed();
    // A whole window of the first message, the real camera sending nothing:
    // the host acknowledges it and waits for the next window.
    const std::vector<uint8_t> data(8936, 0x5A);
    for (uint16_t n = 1; n <= 4; ++n) ASSERT_NO_FATAL_FAILURE(Forge(dint::kDataSegment, n, n, data));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(camera_->Count(dint::kReply), 1u);
    const uint64_t t0 = Clock::Instance().NowMs();
    // The acknowledge goes again at 1, 2 and 3 s; at 4 s the retries are
    // used up, and the message fails as a stalled one does.
    AdvanceTimersTo(t0 + 3500);
    EXPECT_EQ(camera_->Count(dint::kReply), 4u);
    EXPECT_EQ(WaitErr(), DINT_ERR_NO_MESSAGE);
    AdvanceTimersTo(t0 + 4500);
    EXPECT_EQ(WaitErr(), DINT_ERR_FAILED);
    // A re-initialisation brings both ends back in step: the camera's own
    // message comes through whole.
    int err = 0;
    ASSERT_EQ(dint.Init(handle_, &err), 0) << err;
    const std::vector<uint8_t> message(20000, 0x33);
    ASSERT_TRUE(camera_->SendMessage(message));
    int length = 0;
    ASSERT_EQ(dint.Wait(handle_, 1000, &length, &err), 0) << err;
    std::vector<uint8_t> got(static_cast<size_t>(length));
    ASSERT_EQ(dint.Receive(handle_, got.data(), length, &length, &err), 0) << err;
    EXPECT_EQ(got, message);
}

TEST_F(DintSpoofTest, ForgedResendRequestsNamingNoBlockLeaveAnIdleConnectionUsable) {
    OpenSpoofed();
    // The codes that ask for a resend without naming a block, while no
    // message is being sent.
    for (uint16_t code : {0, 1, 2, 16, 17}) {
        SCOPED_TRACE(code);
        const std::vector<uint8_t> request = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), 0, 0};
        ASSERT_NO_FATAL_FAILURE(Forge(dint::kRequest, 1, 0, request));
        const std::vector<uint8_t> message(3000, static_cast<uint8_t>(code));
        int err = 0;
        EXPECT_EQ(dint.Send(handle_, message.data(), static_cast<int>(message.size()), &err), 0) << err;
    }
    EXPECT_EQ(camera_->TakeMessages().size(), 5u);
}

TEST_F(DintSpoofTest, AForgedResendRequestNamingNoBlockRepeatsTheLastSegmentUnderItsOwnNumber) {
    OpenSpoofed();
    // The camera takes the last segment in but does not answer yet: the
    // host waits for its acknowledge.
    camera_->SetSilent(true);
    const std::vector<uint8_t> message(1000, 0x42);
    int err = 99;
    auto send = std::async(std::launch::async,
                           [&] { return dint.Send(handle_, message.data(), static_cast<int>(message.size()), &err); });
    ASSERT_TRUE(camera_->WaitForCount(dint::kDataEnd, 1, 10000));
    const uint16_t sequence = camera_->Received(dint::kDataEnd)[0].header.sequence;
    // A forged request in the camera's name: the segment goes again. The
    // host sent the segment and took to waiting for its acknowledge under
    // the send lock the request is handled under, so the request finds it
    // waiting.
    const std::vector<uint8_t> request = {0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(Forge(dint::kRequest, 1, 0, request));
    ASSERT_TRUE(camera_->WaitForCount(dint::kDataEnd, 2, 10000));
    const auto ends = camera_->Received(dint::kDataEnd);
    EXPECT_EQ(ends[1].header.sequence, sequence) << "the receiver would take a new number as a new message";
    // The camera answers again; the unanswered repeat goes once more and is
    // acknowledged. The camera holds the message once.
    // The clock moves on by a whole acknowledge wait until the repeat has
    // gone: a move made before the host took to waiting again is waited
    // out anew by its next wait, and none is made once the repeat has gone,
    // so no time-out overtakes the camera's answer to it.
    camera_->SetSilent(false);
    for (int moves = 0; moves < 100 && !camera_->WaitForCount(dint::kDataEnd, 3, 200); ++moves)
        Clock::Instance().AdvanceMs(600);
    ASSERT_EQ(camera_->Received(dint::kDataEnd).size(), 3u);
    ASSERT_EQ(send.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(send.get(), 0) << err;
    EXPECT_EQ(camera_->TakeMessages(), std::vector<std::vector<uint8_t>>{message});
}

}  // namespace
}  // namespace kdx::test
