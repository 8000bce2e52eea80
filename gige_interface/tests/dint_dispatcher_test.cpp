// The dispatcher's rules on a library without sockets: which connection a
// datagram reaches, the acknowledge rule (also for an answer that overtakes
// the sender), the request codes, sequence numbers across the wrap, the
// device side's connect, and the stall chase in virtual time.
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gige_interface/dint_library.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/clock.h"
#include "platform/timer_queue.h"

namespace kdx::dint {
namespace {

constexpr uint16_t kCameraPort = 2000;
const uint32_t kCamera = htonl(0x7F000002u);

struct Sent {
    std::vector<uint8_t> bytes;
    uint32_t address;
    DintHeader header;
};

class RecordingSink : public DatagramSink {
public:
    int SendDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) override {
        std::lock_guard<std::mutex> lock(mutex);
        Sent s{std::vector<uint8_t>(data, data + size), address, ParseDatagram(data, size)->header};
        sent.push_back(s);
        return 0;
    }
    std::vector<Sent> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(sent, {});
    }
    std::mutex mutex;
    std::vector<Sent> sent;
};

// True while the thread `tid` of this process sleeps in a timed sleep
// (nanosleep or clock_nanosleep, as its system call tells).
bool InTimedSleep(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string number;
    in >> number;
    return number == "35" || number == "230";
}

class DispatcherTest : public ::testing::Test {
protected:
    void Make(uint32_t mode, uint32_t sendCompleteMs = DintSettings{}.sendCompleteTimer) {
        DintSettings s;
        s.mode = mode;
        s.sendCompleteTimer = sendCompleteMs;
        s.bufferSize = 0x10000;
        s.packetSize = 1458;
        s.payloadSize = 1400;
        s.dsCountMax = 8;
        s.leTimer = 0;
        library_ = std::make_unique<DintLibrary>(s, std::vector<LocalAddress>{{htonl(0x7F000001u), htonl(0xFF000000u)}},
                                                 sink_, timers_);
    }
    std::shared_ptr<DintConnection> Connection(int32_t sendState, uint16_t peerPort = kCameraPort) {
        const int handle = library_->Table().ReserveLowest();
        int err = 0;
        auto c = library_->CreateConnection(handle, {0x10000, 3, 1400, 8}, err);
        c->destination = {kCamera, kCameraPort, htonl(0x7F000001u)};
        c->ResetCounters();
        c->sendState = sendState;
        c->receiveState = kReceiveIdle;
        c->peerPort = peerPort;
        library_->Table().Fill(c);
        return c;
    }
    void Receive(uint16_t handle, uint16_t command, uint16_t sequence, std::vector<uint8_t> payload = {},
                 uint16_t fromPort = kCameraPort) {
        DintHeader h;
        h.handle = handle;
        h.sequence = sequence;
        h.command = command;
        const auto d = EncodeDatagram(h, payload.data(), payload.size());
        library_->Dispatch(d.data(), d.size(), kCamera, fromPort);
    }

    // A full data segment numbered `number` (sequence and block alike).
    void Segment(uint16_t number) {
        DintHeader h;
        h.sequence = number;
        h.command = kDataSegment;
        h.block = number;
        const std::vector<uint8_t> payload(1400, static_cast<uint8_t>(number));
        const auto d = EncodeDatagram(h, payload.data(), payload.size());
        library_->Dispatch(d.data(), d.size(), kCamera, kCameraPort);
    }
    // The resend requests sent so far.
    std::vector<RequestParams> Requests() {
        std::vector<RequestParams> requests;
        std::lock_guard<std::mutex> lock(sink_.mutex);
        for (const Sent& s : sink_.sent) {
            if (s.header.command != kRequest) continue;
            if (const auto view = ParseDatagram(s.bytes.data(), s.bytes.size())) {
                if (const auto r = DecodeRequest(*view)) requests.push_back(*r);
            }
        }
        return requests;
    }

    RecordingSink sink_;
    TimerQueue timers_;
    std::unique_ptr<DintLibrary> library_;
};

TEST_F(DispatcherTest, AnAnswerThatOvertakesTheSenderIsHeldThenMatched) {
    // A send that may take a minute: the answer is held for as long, however
    // late the sender comes on a loaded machine.
    Make(kModeDirectHost, 60000);
    auto c = Connection(kSendSending);
    c->sendSequence = 1;
    c->lastCommand = kConnect;
    // The sender switches to waiting once the answer is held: the receiving
    // thread sleeps in the dispatcher's wait for the switch (it sleeps
    // nowhere else on its way).
    const pid_t receiver = ::gettid();
    bool held = false;
    std::thread sender([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(held = InTimedSleep(receiver)) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c->sendState = kSendWaiting;
    });
    Receive(0, kReply, 1);
    sender.join();
    EXPECT_TRUE(held) << "the answer was never held";
    EXPECT_EQ(c->sendState.load(), kSendAnswered);
    EXPECT_TRUE(c->replyEvent.IsSet());
    // A non-matching answer is ignored.
    c->sendState = kSendWaiting;
    Receive(0, kReply, 2);
    EXPECT_EQ(c->sendState.load(), kSendWaiting);
}

TEST_F(DispatcherTest, RequestCodesActOnTheSendSide) {
    Make(kModeDirectHost);
    const struct {
        uint16_t code;
        int32_t state;
    } cases[] = {{0, kSendResendAsked}, {1, kSendResendAsked}, {2, kSendResendAsked}, {16, kSendResendAsked},
                 {17, kSendResendAsked}, {257, kSendFailed}, {258, kSendFailed}, {259, kSendFailed},
                 {300, kSendWaiting}, {3, kSendWaiting}};
    auto c = Connection(kSendWaiting);
    // A sender waiting for the acknowledge of its message.
    c->messageInProgress = true;
    for (const auto& k : cases) {
        c->sendState = kSendWaiting;
        c->retryCount = 0;
        Receive(0, kRequest, 1, {static_cast<uint8_t>(k.code >> 8), static_cast<uint8_t>(k.code), 0, 0});
        EXPECT_EQ(c->sendState.load(), k.state) << k.code;
    }
    EXPECT_TRUE(sink_.Take().empty());
}

TEST_F(DispatcherTest, AResendRequestNamingNoBlockCountsAsARetryAndIsIgnoredWithoutAMessage) {
    Make(kModeDirectHost);
    auto c = Connection(kSendIdle);
    const std::vector<uint8_t> code0 = {0, 0, 0, 0};
    // No message in progress (idle, or an open keep-alive exchange): the
    // connection stays usable.
    for (int32_t state : {kSendIdle, kSendKeepAliveOpen}) {
        c->sendState = state;
        Receive(0, kRequest, 1, code0);
        EXPECT_EQ(c->sendState.load(), state);
    }
    // A waiting sender is woken; each request is a retry, and one more than
    // the limit (3) fails the message.
    c->messageInProgress = true;
    c->retryCount = 0;
    for (int i = 1; i <= 3; ++i) {
        c->sendState = kSendWaiting;
        c->replyEvent.Reset();
        Receive(0, kRequest, 1, code0);
        EXPECT_EQ(c->sendState.load(), kSendResendAsked) << i;
        EXPECT_TRUE(c->replyEvent.IsSet());
    }
    c->sendState = kSendWaiting;
    Receive(0, kRequest, 1, code0);
    EXPECT_EQ(c->sendState.load(), kSendFailed);
}

TEST_F(DispatcherTest, UnknownHandlesGoToConnectionZeroExceptInStrictMode) {
    for (uint32_t mode : {kModeDirectHost, kModeStrictHost}) {
        Make(mode);
        auto c = Connection(kSendIdle);
        c->expectedSequence = 7;
        Receive(300, kClose, 0);
        const auto sent = sink_.Take();
        if (mode == kModeStrictHost) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(c->expectedSequence.load(), 7);
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].header.command, kReply);
            EXPECT_EQ(sent[0].header.sequence, 0);  // what the closer waits for
            EXPECT_EQ(sent[0].header.handle, 300);
            EXPECT_EQ(c->expectedSequence.load(), 1);
        }
        library_.reset();
    }
}

TEST_F(DispatcherTest, KeepAlivesAdvanceTheExpectedSequenceAcrossTheWrap) {
    Make(kModeDirectHost);
    auto c = Connection(kSendIdle);
    c->expectedSequence = 65535;
    Receive(0, kKeepAlive, 65535);
    EXPECT_EQ(c->expectedSequence.load(), 1);
    const auto sent = sink_.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header.sequence, 1);
    // A closed connection does not answer.
    c->sendState = kSendClosed;
    Receive(0, kKeepAlive, 1);
    EXPECT_TRUE(sink_.Take().empty());
}

TEST_F(DispatcherTest, DeviceSideAnswersQueryAndConnect) {
    Make(kModeDevice);
    auto c = Connection(kSendIdle, 0);
    c->ResetCounters();
    c->expectedSequence = 0;
    Receive(0, kQuery, 0, {127, 0, 0, 1, 0x0B, 0xB8}, 40000);
    auto sent = sink_.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 12, sent[0].bytes.begin() + 16),
              (std::vector<uint8_t>{0, 0, 0, 0x21}));

    ConnectParams p;
    p.packetSize = 1458;
    p.leTimer = 5;
    p.replyWaitTimer = 5000;
    p.dsCountMax = 8;
    p.maxRetryCount = 3;
    const auto bytes = EncodeConnect(p);
    // Sizes the connection was not made for are refused.
    for (auto [packet, window] : {std::pair<uint16_t, uint16_t>{9000, 8}, {58, 8}, {1458, 0}, {1458, 9}}) {
        ConnectParams bad = p;
        bad.packetSize = packet;
        bad.dsCountMax = window;
        const auto b = EncodeConnect(bad);
        Receive(0, kConnect, 0, std::vector<uint8_t>(b.begin(), b.end()), 40000);
    }
    EXPECT_TRUE(sink_.Take().empty());
    Receive(0, kConnect, 0, std::vector<uint8_t>(bytes.begin(), bytes.end()), 40000);
    sent = sink_.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header.sequence, 1);
    EXPECT_EQ(sent[0].header.length, 22);
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 12, sent[0].bytes.begin() + 34),
              std::vector<uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_EQ(c->payloadSize.load(), 1400);
    // From now on only the host's port counts.
    Receive(0, kKeepAlive, 1, {}, 40001);
    EXPECT_TRUE(sink_.Take().empty());
    Receive(0, kKeepAlive, 1, {}, 40000);
    EXPECT_EQ(sink_.Take().size(), 1u);
}

// The stall chase, in virtual time: a chase whose look at the ring times
// out (the ring held elsewhere past the mutex wait) is not lost, and a later
// segment's stall is still chased.
TEST_F(DispatcherTest, AStallChaseThatFindsTheRingHeldPastTheMutexWaitGoesOn) {
    Clock& clock = Clock::Instance();
    clock.UseVirtualTime(true, 1000);
    struct RealTimeAfter {
        ~RealTimeAfter() { Clock::Instance().UseVirtualTime(false); }
    } realTimeAfter;
    Make(kModeDirectHost);
    auto c = Connection(kSendIdle);
    Segment(1);
    const uint64_t t0 = clock.NowMs();
    ASSERT_TRUE(timers_.NextDueMs().has_value());
    // A reader holds the ring while the chase comes due.
    ASSERT_TRUE(c->receiveProcessMutex.Lock(0));
    clock.AdvanceMs(1000);
    // Waits (real time, ten seconds at most) until `done` holds.
    auto waitUntil = [](auto done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    // The chase is taken off the queue and waits for the ring.
    ASSERT_TRUE(waitUntil([&] { return !timers_.NextDueMs().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return c->receiveProcessMutex.WaiterCount() == 1; }));
    // Then the clock moves on by a whole mutex wait: the chase's wait times
    // out, and it passes itself on to a look a stall time later.
    clock.AdvanceMs(kMutexWaitMs + 1);
    ASSERT_TRUE(timers_.WaitIdle(30000));
    EXPECT_EQ(c->receiveProcessMutex.WaiterCount(), 0u);
    EXPECT_TRUE(timers_.NextDueMs().has_value()) << "the chase is not lost";
    ASSERT_TRUE(c->receiveProcessMutex.Unlock());
    EXPECT_TRUE(Requests().empty());

    // The next segment comes, then the camera falls silent: its stall is
    // chased a stall time later, from the first missing block.
    Segment(2);
    const uint64_t t1 = clock.NowMs();
    ASSERT_GT(t1, t0 + kMutexWaitMs);
    // The clock moves on, each timer firing at its time.
    for (;;) {
        const auto due = timers_.NextDueMs();
        const uint64_t step = due && *due <= t1 + 1500 ? *due : t1 + 1500;
        if (step > clock.NowMs()) clock.AdvanceMs(step - clock.NowMs());
        ASSERT_TRUE(timers_.WaitIdle(5000));
        if (!due || *due > t1 + 1500) break;
    }
    const auto requests = Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].code, kRequestResend);
    EXPECT_EQ(requests[0].sequence, std::optional<uint16_t>(3));
    EXPECT_EQ(requests[0].block, std::optional<uint16_t>(3));
}

}  // namespace
}  // namespace kdx::dint
