// The stall chase of a message the camera stops sending, on a library
// without sockets in virtual time: a chase whose look at the ring times out
// (the ring held elsewhere past the mutex wait) is not lost, and a later
// segment's stall is still chased.
#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <mutex>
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

constexpr uint16_t kChasedCameraPort = 2000;
const uint32_t kChasedCamera = htonl(0x7F000002u);

class RequestSink : public DatagramSink {
public:
    int SendDatagram(const uint8_t* data, size_t size, uint32_t, uint16_t) override {
        const auto view = ParseDatagram(data, size);
        std::lock_guard<std::mutex> lock(mutex_);
        if (view && view->header.command == kRequest) requests_.push_back(DecodeRequest(*view).value_or(RequestParams{}));
        return 0;
    }
    std::vector<RequestParams> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    std::vector<RequestParams> requests_;
};

class StallChaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::Instance().UseVirtualTime(true, 1000);
        DintSettings s;
        s.mode = kModeDirectHost;
        s.bufferSize = 0x10000;
        s.packetSize = 1458;
        s.payloadSize = 1400;
        s.dsCountMax = 8;
        s.dsDeTimer = 1000;
        s.maxRetryCount = 3;
        s.leTimer = 0;
        library_ = std::make_unique<DintLibrary>(s, std::vector<LocalAddress>{{htonl(0x7F000001u), htonl(0xFF000000u)}},
                                                 sink_, timers_);
        const int handle = library_->Table().ReserveLowest();
        int err = 0;
        c_ = library_->CreateConnection(handle, {0x10000, 3, 1400, 8}, err);
        ASSERT_TRUE(c_);
        c_->destination = {kChasedCamera, kChasedCameraPort, htonl(0x7F000001u)};
        ASSERT_TRUE(c_->ResetCounters());
        c_->sendState = kSendIdle;
        c_->receiveState = kReceiveIdle;
        c_->peerPort = kChasedCameraPort;
        library_->Table().Fill(c_);
    }
    void TearDown() override {
        library_.reset();
        Clock::Instance().UseVirtualTime(false);
    }

    void Segment(uint16_t number) {
        DintHeader h;
        h.handle = static_cast<uint16_t>(c_->handle);
        h.sequence = number;
        h.command = kDataSegment;
        h.block = number;
        const std::vector<uint8_t> payload(1400, static_cast<uint8_t>(number));
        const auto d = EncodeDatagram(h, payload.data(), payload.size());
        library_->Dispatch(d.data(), d.size(), kChasedCamera, kChasedCameraPort);
    }

    // Moves the clock on to `target`, letting each timer fire at its time.
    void AdvanceTo(uint64_t target) {
        Clock& clock = Clock::Instance();
        for (;;) {
            const auto due = timers_.NextDueMs();
            const uint64_t step = due && *due <= target ? *due : target;
            if (step > clock.NowMs()) clock.AdvanceMs(step - clock.NowMs());
            ASSERT_TRUE(timers_.WaitIdle(5000));
            if (!due || *due > target) break;
        }
    }

    RequestSink sink_;
    TimerQueue timers_;
    std::unique_ptr<DintLibrary> library_;
    std::shared_ptr<DintConnection> c_;
};

TEST_F(StallChaseTest, AChaseThatFindsTheRingHeldPastTheMutexWaitGoesOn) {
    Clock& clock = Clock::Instance();
    Segment(1);
    const uint64_t t0 = clock.NowMs();
    ASSERT_TRUE(timers_.NextDueMs().has_value());
    // A reader holds the ring while the chase comes due.
    ASSERT_TRUE(c_->receiveProcessMutex.Lock(0));
    clock.AdvanceMs(1000);
    // The chase has been taken off the queue and waits for the ring.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (timers_.NextDueMs().has_value() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(timers_.NextDueMs().has_value());
    // Its wait for the ring times out.
    clock.AdvanceMs(kMutexWaitMs + 1);
    ASSERT_TRUE(timers_.WaitIdle(10000));
    ASSERT_TRUE(c_->receiveProcessMutex.Unlock());
    EXPECT_TRUE(sink_.Requests().empty());

    // The next segment comes, then the camera falls silent: its stall is
    // chased a stall time later, from the first missing block.
    Segment(2);
    const uint64_t t1 = clock.NowMs();
    ASSERT_GT(t1, t0 + kMutexWaitMs);
    AdvanceTo(t1 + 1500);
    const auto requests = sink_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].code, kRequestResend);
    EXPECT_EQ(requests[0].sequence, std::optional<uint16_t>(3));
    EXPECT_EQ(requests[0].block, std::optional<uint16_t>(3));
}

}  // namespace
}  // namespace kdx::dint
