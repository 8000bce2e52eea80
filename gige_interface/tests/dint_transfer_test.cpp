// Whole messages between the library and a simulated camera: how a message
// is cut into segments, the codes of wait, receive and the in-place
// pointer, the ring of three, repeated and out-of-place last segments, the
// stall chase and the keep-alive around a send.
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dint_fixture.h"
#include "gige_interface/protocol/dint_numbering.h"
#include "platform/clock.h"
#include "platform/datagram_tally.h"
#include "platform/timer_queue.h"

namespace kdx::test {
namespace {

// Each test opens a connection to a simulated camera, passes whole messages or single hand-made
// datagrams across it, and checks the return codes, the bytes and the datagrams the camera
// recorded. Most run in real time with short timers; those on the stall chase and the keep-alive
// run in virtual time, where the test moves the clock. Pattern supplies the content: the salt
// tells messages apart, and the i >> 8 term keeps the bytes from repeating every 256, so a shifted
// segment shows. Hand-made datagrams use fixed sequence numbers starting at 1, so they need a
// connection on which the camera has sent no data yet.
std::vector<uint8_t> Pattern(size_t length, uint32_t salt) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>((i * 131u + salt * 7u + (i >> 8)) & 0xFF);
    return bytes;
}

class DintTransferTest : public DintTest {
protected:
    // Real-time settings with short timers; the camera's chase as fast.
    int OpenWithShortTimers(sim::GigeCamera*& camera, std::map<std::string, uint32_t> extra = {}) {
        std::map<std::string, uint32_t> values = {
            {"ReplyWaitTimer", 500}, {"LeTimer", 0}, {"PacketSize", 8994}, {"DsDeTimer", 20}, {"DsCountMax", 128}};
        // Written after the defaults, so a caller can replace one (ReplyWaitTimer 5000 for 500) as
        // well as add one (BufferSize).
        for (const auto& [k, v] : extra) values[k] = v;
        // The values have to be stored before Start, because the library reads them there.
        SetDintValues(values);
        camera = &AddCamera("127.0.0.2");
        EXPECT_EQ(Start(), 0);
        return OpenCamera(*camera);
    }

    // Wait reports the length, which sizes the buffer for Receive, and Receive then takes the
    // message out of the ring. A waitMs of 0 demands that the message is already there. EXPECT is
    // used because ASSERT cannot leave a function that returns a value; after a failed wait a
    // negative length is clamped to an empty buffer.
    std::vector<uint8_t> ReceiveOne(int handle, uint32_t waitMs = 3000) {
        int length = 0, err = 0;
        EXPECT_EQ(dint.Wait(handle, static_cast<int>(waitMs), &length, &err), 0) << "err " << err;
        // A successful Wait returns 0 but sets err to this code, not to 0.
        EXPECT_EQ(err, DINT_MESSAGE_WAITING);
        std::vector<uint8_t> out(static_cast<size_t>(std::max(length, 0)));
        int got = 0;
        EXPECT_EQ(dint.Receive(handle, out.data(), static_cast<int>(out.size()), &got, &err), 0) << "err " << err;
        EXPECT_EQ(got, length);
        return out;
    }
};

// For a message of n bytes the last block is segments + 1 and the last segment carries n -
// segments * 1400 bytes. The 'DE' always carries data, so an exact multiple of 1400 needs one 'DS'
// fewer: 179200 = 128 * 1400 gives 127 'DS' and a full 'DE'.
struct SegmentCase {
    int length;
    size_t segments;     // 'DS'
    uint16_t lastBlock;  // block of the 'DE'
    size_t lastBytes;
};

TEST_F(DintTransferTest, HostMessagesAreCutInto1400ByteSegmentsAndAcknowledgedPerWindow) {
    sim::GigeCamera* camera = nullptr;
    // A slow answer on a loaded machine must not bring a repeated 'DE'.
    const int handle = OpenWithShortTimers(camera, {{"ReplyWaitTimer", 5000}});
    const SegmentCase cases[] = {
        {1400, 0, 1, 1400},
        {1401, 1, 2, 1},
        {179200, 127, 128, 1400},  // one window: one acknowledge, of the 'DE'
        {179201, 128, 129, 1},     // a window acknowledge after the 128th 'DS'
    };
    uint32_t salt = 0;
    for (const SegmentCase& k : cases) {
        SCOPED_TRACE(k.length);
        // The counts below are for one message, so the records of the case before have to go.
        camera->ClearRecords();
        const auto message = Pattern(static_cast<size_t>(k.length), ++salt);
        int err = 99;
        ASSERT_EQ(dint.Send(handle, message.data(), k.length, &err), 0) << "err " << err;
        EXPECT_EQ(err, 0);
        const auto segments = camera->Received(dint::kDataSegment);
        const auto ends = camera->Received(dint::kDataEnd);
        EXPECT_EQ(segments.size(), k.segments);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].header.block, k.lastBlock);
        EXPECT_EQ(ends[0].Payload().size(), k.lastBytes);
        // The host cuts at 1400 bytes although the packet size is set to 8994; that setting does
        // not widen the segments it sends.
        for (const auto& s : segments) EXPECT_EQ(s.Payload().size(), 1400u);
        const auto got = camera->TakeMessages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], message);
    }
}

TEST_F(DintTransferTest, SendRefusesEmptyAndOversizedMessagesBeforeSending) {
    sim::GigeCamera* camera = nullptr;
    // Sets the longest message to 65536 bytes. The limit is inclusive: 65537 is refused and 65536
    // goes through below.
    const int handle = OpenWithShortTimers(camera, {{"BufferSize", 65536}});
    std::vector<uint8_t> message(65537, 1);
    int err = 0;
    EXPECT_EQ(dint.Send(handle, message.data(), 0, &err), -1);
    EXPECT_EQ(err, DINT_ERR_LENGTH);
    EXPECT_EQ(dint.Send(handle, message.data(), 65537, &err), -1);
    EXPECT_EQ(err, DINT_ERR_LENGTH);
    // Checked before the valid send, so that a segment from either refused call would show.
    EXPECT_EQ(camera->Count(dint::kDataSegment) + camera->Count(dint::kDataEnd), 0u);
    EXPECT_EQ(dint.Send(handle, message.data(), 65536, &err), 0);
    EXPECT_EQ(dint.Send(handle + 1, message.data(), 10, &err), -1);
    EXPECT_EQ(err, DINT_ERR_HANDLE);
}

TEST_F(DintTransferTest, AMessageLongerThanTheRingSlotIsDroppedUnacknowledged) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera, {{"BufferSize", 65536}});
    sim::GigeSendOptions options;
    // No acknowledge will come, so this bounds how long the camera keeps trying before SendMessage
    // gives up.
    options.realTimeoutMs = 1500;
    EXPECT_FALSE(camera->SendMessage(Pattern(65537, 1), options));
    int length = 0, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    // Which error comes back is left open; the test settles only that no message is offered.
    EXPECT_NE(err, DINT_MESSAGE_WAITING);
    // Eight segments of 8936 bytes would hold this message, far fewer than the window of 128, so
    // the one acknowledge that could be due is that of the last segment.
    EXPECT_EQ(camera->Count(dint::kReply), 0u);
}

TEST_F(DintTransferTest, WaitAndReceiveCodes) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera);
    // Length starts at 7 so that the check for 0 shows that Wait writes it even when it fails.
    int length = 7, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);
    EXPECT_EQ(length, 0);
    std::vector<uint8_t> buffer(20000);
    EXPECT_EQ(dint.Receive(handle, buffer.data(), 20000, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);

    const auto message = Pattern(12345, 1);
    // SendMessage succeeds once the host has acknowledged the message, so the Wait of 0 ms that
    // follows can count on finding it.
    ASSERT_TRUE(camera->SendMessage(message));
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), 0);
    EXPECT_EQ(err, DINT_MESSAGE_WAITING);
    EXPECT_EQ(length, 12345);
    // One byte too short: the call is refused and the message stays in the ring, which is why the
    // next Receive still gets it whole.
    EXPECT_EQ(dint.Receive(handle, buffer.data(), 12344, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_BUFFER_SMALL);
    EXPECT_EQ(dint.Receive(handle, buffer.data(), 12345, &length, &err), 0);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(length, 12345);
    EXPECT_EQ(std::memcmp(buffer.data(), message.data(), message.size()), 0);
    EXPECT_EQ(dint.Wait(handle, 30, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);

    // A cancelled wait goes on waiting while nothing is there.
    std::thread canceller([&] {
        // Lets the cancel fall inside the 100 ms wait below. That wait ends with the ordinary
        // no-message code, not one of its own for a cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int e = 0;
        dint.WaitCancel(handle, &e);
    });
    EXPECT_EQ(dint.Wait(handle, 100, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);
    // The thread uses locals of this test, and destroying a std::thread that has not been joined
    // ends the program.
    canceller.join();
}

TEST_F(DintTransferTest, FourUnreadMessagesLoseTheFirstAndKeepTheOrder) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera);
    std::vector<std::vector<uint8_t>> sent;
    for (uint32_t i = 0; i < 4; ++i) {
        // Length and salt both differ, so a lost or swapped message cannot pass for another one.
        sent.push_back(Pattern(20000 + i, i));
        ASSERT_TRUE(camera->SendMessage(sent.back()));
    }
    // The ring holds three messages, so the fourth took the place of the oldest unread one,
    // sent[0]. The camera still had all four acknowledged: the loss is not reported to it.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(ReceiveOne(handle, 0), sent[i]);
    int length = 0, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);
}

TEST_F(DintTransferTest, APointedAtSlotIsNotWrittenOverUntilGivenBack) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera);
    const auto first = Pattern(5000, 1);
    ASSERT_TRUE(camera->SendMessage(first));
    char* data = nullptr;
    int length = 0, err = 0;
    // Hands out the address of the message within the ring instead of copying it. The slot stays
    // reserved until GetPointerEnd; messages 2 and 3 then fill the other two.
    ASSERT_EQ(dint.GetPointer(handle, &data, &length, &err), 0);
    ASSERT_EQ(length, 5000);
    ASSERT_TRUE(camera->SendMessage(Pattern(5000, 2)));
    ASSERT_TRUE(camera->SendMessage(Pattern(5000, 3)));
    // The fourth would take the slot in the reader's hands: refused.
    EXPECT_FALSE(camera->SendMessage(Pattern(5000, 4)));
    EXPECT_EQ(std::memcmp(data, first.data(), first.size()), 0);
    // Giving the slot back also uses up its message, so the next one read is message 2.
    EXPECT_EQ(dint.GetPointerEnd(handle, &err), 0);
    EXPECT_EQ(ReceiveOne(handle, 0), Pattern(5000, 2));
    EXPECT_EQ(ReceiveOne(handle, 0), Pattern(5000, 3));
    // No slot is held any more, so a second release is refused.
    EXPECT_EQ(dint.GetPointerEnd(handle, &err), -1);
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);
    // The refused message left the two ends apart by its sequence
    // numbers; a re-initialisation brings them together again.
    EXPECT_EQ(dint.Init(handle, &err), 0);
    ASSERT_TRUE(camera->SendMessage(Pattern(5000, 5)));
    EXPECT_EQ(ReceiveOne(handle, 0), Pattern(5000, 5));
}

// The payload of an 'RQ' the camera received: code, sequence, block.
std::vector<uint16_t> RequestFields(const sim::GigeDatagramRecord& r) {
    const auto p = r.Payload();
    std::vector<uint16_t> out;
    // The bound i + 1 < size leaves out an odd last byte and, unlike size - 1, does not wrap round
    // for an empty payload.
    for (size_t i = 0; i + 1 < p.size(); i += 2) out.push_back(dint::GetU16(p.data() + i));
    return out;
}

TEST_F(DintTransferTest, RepeatedLastSegmentIsAnsweredAndOutOfPlaceOneAsksForTheMissingBlock) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera);
    const std::vector<uint8_t> payload(10, 0x5A);
    // Sequence 1, block 1: a 'DE' that is a whole message by itself.
    ASSERT_TRUE(camera->SendCommand(dint::kDataEnd, 1, 1, payload));
    ASSERT_TRUE(camera->WaitForCount(dint::kReply, 1, 2000));
    // The same datagram again, as a camera sends it when the acknowledge got lost. It has to be
    // answered, or the camera would go on repeating it.
    ASSERT_TRUE(camera->SendCommand(dint::kDataEnd, 1, 1, payload));
    ASSERT_TRUE(camera->WaitForCount(dint::kReply, 2, 2000));
    // Both acknowledges name 2, the sequence number the host expects next.
    for (const auto& rr : camera->Received(dint::kReply)) EXPECT_EQ(rr.header.sequence, 2);
    EXPECT_EQ(ReceiveOne(handle, 0), payload);
    int length = 0, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);  // the repeat stored nothing
    EXPECT_EQ(err, DINT_ERR_NO_MESSAGE);

    // Block 1 of the next message arrives, block 2 does not, the 'DE' is
    // block 3: a resend from sequence 3, block 2.
    const std::vector<uint8_t> full(8936, 1);
    // The sequence number runs on from the message before, while the block number starts again at
    // 1.
    ASSERT_TRUE(camera->SendCommand(dint::kDataSegment, 2, 1, full));
    ASSERT_TRUE(camera->SendCommand(dint::kDataEnd, 4, 3, payload));
    ASSERT_TRUE(camera->WaitForCount(dint::kRequest, 1, 2000));
    const auto request = camera->Received(dint::kRequest);
    // The first request alone is compared, since the 20 ms stall chase may add more of them.
    EXPECT_EQ(RequestFields(request[0]), (std::vector<uint16_t>{256, 3, 2}));
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_NE(err, DINT_MESSAGE_WAITING);
}

TEST_F(DintTransferTest, DataFromAnotherAddressOrPortIsIgnored) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera);
    const std::vector<uint8_t> payload(10, 0x11);
    // Sequence and block are those of an acceptable first message, so the source is the one thing
    // that can get these two datagrams ignored.
    ASSERT_TRUE(camera->SendCommand(dint::kDataEnd, 1, 1, payload, sim::GigeSource::OtherAddress));
    ASSERT_TRUE(camera->SendCommand(dint::kDataEnd, 1, 1, payload, sim::GigeSource::OtherPort));
    // The checks below are for things that must not happen, so they mean something only after the
    // host has had both datagrams.
    ASSERT_TRUE(Settle());
    int length = 0, err = 0;
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(camera->Count(dint::kReply), 0u);
}

TEST_F(DintTransferTest, ALateResendRequestDoesNotRewindTheNextMessage) {
    sim::GigeCamera* camera = nullptr;
    const int handle = OpenWithShortTimers(camera);
    const auto message = Pattern(3000, 1);
    int err = 0;
    ASSERT_EQ(dint.Send(handle, message.data(), 3000, &err), 0);
    // 3000 bytes go out as two 'DS' and a 'DE'; the next message has to begin with the number
    // after that 'DE'.
    const uint16_t next = dint::NextNumber(camera->Received(dint::kDataEnd).back().header.sequence);
    // A duplicate request from the message before: no message is in
    // progress, so it changes nothing.
    const auto late = dint::EncodeRequest(256, 1, 1);
    ASSERT_TRUE(camera->SendCommand(dint::kRequest, 1, 0, std::vector<uint8_t>(late.begin(), late.end())));
    ASSERT_TRUE(Settle());
    camera->ClearRecords();
    ASSERT_EQ(dint.Send(handle, message.data(), 1000, &err), 0);
    const auto ends = camera->Received(dint::kDataEnd);
    ASSERT_EQ(ends.size(), 1u);
    // 1000 bytes fit in a single 'DE'. Had the late request moved the host back, this would carry
    // an older number or the 'DE' would appear more than once.
    EXPECT_EQ(ends[0].header.sequence, next);
}

TEST_F(DintTransferTest, StallIsChasedMaxRetryCountTimesThenTheConnectionFails) {
    sim::GigeCamera* cam = nullptr;
    const int handle = OpenInVirtualTime(
        {{"ReplyWaitTimer", 500}, {"LeTimer", 0}, {"PacketSize", 8994}, {"DsDeTimer", 1000}, {"MaxRetryCount", 3}},
        cam);
    sim::GigeCamera& camera = *cam;
    sim::GigeSendOptions options;
    // The camera falls silent after three segments, so block 4 is the first one missing.
    options.silentAfter = 3;
    EXPECT_FALSE(camera.SendMessage(Pattern(100000, 1), options));
    ASSERT_TRUE(Settle());  // the three blocks arrive
    const uint64_t t0 = Clock::Instance().NowMs();
    // Goes well past the three chases at 1, 2 and 3 s, so that a fourth request would be seen and
    // the failure has set in before the codes are checked.
    AdvanceTimersTo(t0 + 10000);
    const auto requests = camera.Received(dint::kRequest);
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        // Sent at 1, 2 and 3 s; a loaded machine may see one arrive as the
        // clock already stands at the next timer.
        EXPECT_GE(requests[i].timeMs - t0, 1000 * (i + 1));
        EXPECT_LE(requests[i].timeMs - t0, 1000 * (i + 2));
        // Nothing arrives between the chases, so each one asks for the same sequence 4, block 4.
        EXPECT_EQ(RequestFields(requests[i]), (std::vector<uint16_t>{256, 4, 4}));
    }
    int length = 0, err = 0;
    std::vector<uint8_t> buffer(16);
    EXPECT_EQ(dint.Wait(handle, 0, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_FAILED);
    EXPECT_EQ(dint.Receive(handle, buffer.data(), 16, &length, &err), -1);
    EXPECT_EQ(err, DINT_ERR_FAILED);
    // The stall was on the receive side, yet sending is refused too: the failure belongs to the
    // whole connection. The 16 bytes are a valid length, so the length is not the reason.
    EXPECT_EQ(dint.Send(handle, buffer.data(), 16, &err), -1);
    EXPECT_EQ(err, DINT_ERR_FAILED);
    EXPECT_EQ(dint.Init(handle, &err), 0);  // re-initialising mends it
}

// The stall chase runs DsDeTimer after the last accepted segment: a
// segment that comes while it is armed moves it on.
TEST_F(DintTransferTest, EachAcceptedSegmentRestartsTheStallChase) {
    sim::GigeCamera* cam = nullptr;
    OpenInVirtualTime(
        {{"ReplyWaitTimer", 500}, {"LeTimer", 0}, {"PacketSize", 8994}, {"DsDeTimer", 1000}, {"MaxRetryCount", 3}},
        cam);
    sim::GigeCamera& camera = *cam;
    // The host's receive port, as its connect request named it.
    const auto connects = camera.Received(dint::kConnect);
    ASSERT_FALSE(connects.empty());
    const auto view = dint::ParseDatagram(connects.back().bytes.data(), connects.back().bytes.size());
    ASSERT_TRUE(view);
    const auto connect = dint::DecodeConnect(*view);
    ASSERT_TRUE(connect);
    const uint32_t host = connect->hostAddress;
    const uint16_t port = connect->receivePort;
    const auto payload = Pattern(8936, 7);
    const DatagramTally& tally = DatagramTally::Instance();
    // Sends a single data segment by hand, since SendMessage would not let the test choose the
    // time of each one. Sequence and block are equal because this is the first message after
    // connecting.
    auto segment = [&](uint16_t number) {
        dint::DintHeader h;
        h.handle = camera.HostHandle();
        h.sequence = number;
        h.command = dint::kDataSegment;
        h.block = number;
        // Read before sending: if the host handled the segment before the count was taken, the
        // wait for one more would run out.
        const uint64_t handled = tally.HandledCount();
        EXPECT_TRUE(camera.SendRaw(dint::EncodeDatagram(h, payload.data(), payload.size()), host, port));
        // The chase has to be re-armed before the test moves the clock, or it would be timed from
        // the wrong moment.
        EXPECT_TRUE(tally.WaitHandled(handled + 1, 5000));
    };
    const uint64_t t0 = Clock::Instance().NowMs();
    segment(1);
    AdvanceTimersTo(t0 + 600);
    segment(2);
    // The second segment came at 600 ms, which moves the chase from 1000 to 1600 ms. At 1500 ms
    // there must be none yet.
    AdvanceTimersTo(t0 + 1500);
    EXPECT_TRUE(camera.Received(dint::kRequest).empty()) << "chased 1000 ms after the first segment";
    // Past 1600 ms but well before the next chase at 2600 ms, so exactly one request is expected.
    AdvanceTimersTo(t0 + 1700);
    const auto requests = camera.Received(dint::kRequest);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GE(requests[0].timeMs, t0 + 1600);
    EXPECT_EQ(RequestFields(requests[0]), (std::vector<uint16_t>{256, 3, 3}));
}

TEST_F(DintTransferTest, KeepAliveStopsDuringASendAndRestartsAfterIt) {
    sim::GigeCamera* cam = nullptr;
    const int handle =
        OpenInVirtualTime({{"LeTimer", 5}, {"MaxRetryCount", 3}, {"ReplyWaitTimer", 5000}, {"PacketSize", 8994}}, cam);
    sim::GigeCamera& camera = *cam;
    const uint64_t t0 = Clock::Instance().NowMs();
    // LeTimer counts in seconds, unlike the millisecond timers, so the keep-alive is due at t0 +
    // 5000. This stops 5 ms short of it.
    AdvanceTimersTo(t0 + 4995);
    const auto message = Pattern(2801, 1);  // two 'DS' with their 10 ms pauses
    int err = 0;
    ASSERT_EQ(dint.Send(handle, message.data(), 2801, &err), 0);
    const uint64_t sentAt = Clock::Instance().NowMs();
    // Makes sure the send spanned the due time: two pauses of 10 ms from 4995 reach 5015.
    // Otherwise a missing keep-alive would prove nothing.
    EXPECT_GE(sentAt, t0 + 5000);
    AdvanceTimersTo(sentAt + 5000);
    const auto le = camera.Received(dint::kKeepAlive);
    ASSERT_EQ(le.size(), 1u);  // none at t0 + 5000, one 5 s after the send
    // An exact time can be asked for because the clock is virtual and stops at each timer.
    EXPECT_EQ(le[0].timeMs, sentAt + 5000);
    EXPECT_EQ(dint.CloseDevice(handle, &err), 0);
}

}  // namespace
}  // namespace kdx::test
