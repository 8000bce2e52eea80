// A caller waiting for its answer (a close, a re-initialisation, the
// acknowledges of a message, the end of an open keep-alive exchange) can be
// woken by the connection's acknowledge event while its own answer has not
// come: a keep-alive answer handled on the receive thread sets the event
// just after the caller reset it. The caller must go on waiting.
//
// The library runs here over its own sockets and receive thread against a
// simulated camera that answers nothing by itself. A helper thread plays
// the stray wake once the caller blocks in its wait, and answers for the
// camera only when the caller waits again, so a caller that gives up at the
// stray wake never sees its answer.
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gige_interface/dint_library.h"
#include "gige_interface/dint_messages.h"
#include "gige_interface/dint_transport.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/timer_queue.h"
#include "simulated/gige_camera/gige_camera.h"

namespace kdx::dint {
namespace {

using namespace std::chrono_literals;

// Passes every datagram on to the sockets and counts them by command.
class CountingSink : public DatagramSink {
public:
    explicit CountingSink(DatagramSink& next) : next_(next) {}
    int SendDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) override {
        if (const auto view = ParseDatagram(data, size)) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_[view->header.command];
        }
        return next_.SendDatagram(data, size, address, port);
    }
    size_t Count(uint16_t command) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = counts_.find(command);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    DatagramSink& next_;
    mutable std::mutex mutex_;
    std::map<uint16_t, size_t> counts_;
};

// Once the caller blocks waiting for its answer, sets the acknowledge event
// as a late keep-alive answer does; from then on, each time the caller
// blocks waiting again, the camera answers what it waits for.
class StrayWakeThenAnswer {
public:
    StrayWakeThenAnswer(DintConnection& c, sim::GigeCamera& camera)
        : c_(c), camera_(camera), thread_([this] { Run(); }) {}
    ~StrayWakeThenAnswer() { Stop(); }

    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int Strays() const { return strays_; }
    int Answers() const { return answers_; }

private:
    // The caller is blocked on the event with its answer outstanding.
    bool CallerWaits() const {
        const int32_t state = c_.sendState.load();
        return (state == kSendWaiting || state == kSendKeepAliveOpen) && c_.replyEvent.WaiterCount() > 0 &&
               !c_.replyEvent.IsSet();
    }
    void Pause() const { std::this_thread::sleep_for(50us); }

    void Run() {
        while (!stop_) {
            if (!CallerWaits()) {
                Pause();
                continue;
            }
            const int32_t state = c_.sendState.load();
            const uint16_t sequence = c_.sendSequence.load();
            if (strays_ == 0) {
                c_.replyEvent.Set();
                ++strays_;
                while (!stop_ && c_.replyEvent.IsSet()) Pause();
                continue;
            }
            // The answer carries the sequence number the host sent last
            // (0 for a close), as the camera's acknowledge does.
            ASSERT_TRUE(camera_.SendCommand(kReply, sequence, 0, {}));
            ++answers_;
            while (!stop_ && c_.sendState.load() == state && c_.sendSequence.load() == sequence) Pause();
        }
    }

    DintConnection& c_;
    sim::GigeCamera& camera_;
    std::atomic<bool> stop_{false};
    std::atomic<int> strays_{0};
    std::atomic<int> answers_{0};
    std::thread thread_;
};

class ReplyWaitTest : public ::testing::Test {
protected:
    // Library and camera up, one connection open, then the camera falls
    // silent. Reply waits are long: only a caller that stops waiting at the
    // stray wake ends early.
    void Open(uint32_t leTimer, uint32_t dsCountMax = 128) {
        std::string error;
        ASSERT_TRUE(camera_.Start(error)) << error;
        DintSettings s;
        s.bufferSize = 0x100000;
        s.replyWaitTimer = 10000;
        s.leTimer = leTimer;
        s.dsCountMax = dsCountMax;
        ASSERT_EQ(transport_.Open(s), 0);
        s.receivePort = transport_.ReceivePort();
        library_ = std::make_unique<DintLibrary>(s, transport_.LocalAddresses(), sink_, TimerQueue::Instance());
        DintLibrary* library = library_.get();
        ASSERT_TRUE(transport_.StartReceiving(
            [library](const uint8_t* data, size_t size, uint32_t address, uint16_t port) {
                library->Dispatch(data, size, address, port);
            },
            s.bufferSize));
        int err = 0;
        handle_ = library_->OpenDevice(camera_.Address(), err);
        ASSERT_GE(handle_, 0) << "err " << err;
        c_ = library_->Table().Get(handle_);
        ASSERT_NE(c_, nullptr);
        camera_.SetSilent(true);
    }

    void TearDown() override {
        transport_.StopReceiving();
        library_.reset();
        transport_.Close();
        camera_.Stop();
    }

    int Send(size_t length, int& err) {
        const std::vector<uint8_t> message(length, 0x5A);
        return library_->SendMessage(c_, message.data(), static_cast<int>(length), err);
    }

    sim::GigeCamera camera_{sim::GigeCameraConfig{}};
    DintTransport transport_;
    CountingSink sink_{transport_};
    std::unique_ptr<DintLibrary> library_;
    int handle_ = -1;
    std::shared_ptr<DintConnection> c_;
};

TEST_F(ReplyWaitTest, ReinitialiseAndCloseWaitThroughAStrayWakeForTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(Open(0));
    int err = 99;
    {
        StrayWakeThenAnswer camera(*c_, camera_);
        EXPECT_EQ(library_->Init(handle_, err), 0);
        EXPECT_EQ(err, 0);
        camera.Stop();
        EXPECT_EQ(camera.Strays(), 1);
        EXPECT_EQ(camera.Answers(), 1);
    }
    EXPECT_EQ(c_->sendState.load(), kSendIdle);
    EXPECT_EQ(sink_.Count(kReinitialise), 1u);
    {
        err = 99;
        StrayWakeThenAnswer camera(*c_, camera_);
        EXPECT_EQ(library_->CloseDevice(handle_, err), 0);
        EXPECT_EQ(err, 0);
        camera.Stop();
        EXPECT_EQ(camera.Strays(), 1);
        EXPECT_EQ(camera.Answers(), 1);
    }
    EXPECT_EQ(sink_.Count(kClose), 1u);
    EXPECT_EQ(library_->Table().Get(handle_), nullptr);
}

TEST_F(ReplyWaitTest, MessageAcknowledgesAreAwaitedThroughAStrayWake) {
    // Windows of two segments: a 2801-byte message is 'DS', 'DS' (window
    // end), 'DE'.
    ASSERT_NO_FATAL_FAILURE(Open(0, 2));
    struct Case {
        const char* what;
        size_t length;
        size_t segments;
    };
    const Case cases[] = {
        {"the stray wake at the last segment", 100, 0},
        {"the stray wake at the window end", 2801, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const size_t segmentsBefore = sink_.Count(kDataSegment);
        const size_t lastBefore = sink_.Count(kDataEnd);
        StrayWakeThenAnswer camera(*c_, camera_);
        int err = 99;
        EXPECT_EQ(Send(k.length, err), 0);
        EXPECT_EQ(err, 0);
        camera.Stop();
        EXPECT_EQ(camera.Strays(), 1);
        // The last segment went once: the stray wake was not taken for a
        // missing acknowledge.
        EXPECT_EQ(sink_.Count(kDataSegment) - segmentsBefore, k.segments);
        EXPECT_EQ(sink_.Count(kDataEnd) - lastBefore, 1u);
        EXPECT_EQ(c_->sendState.load(), kSendIdle);
    }
}

TEST_F(ReplyWaitTest, MessageAfterAnOpenKeepAliveWaitsThroughAStrayWakeForTheKeepAliveAnswer) {
    ASSERT_NO_FATAL_FAILURE(Open(60));
    // A keep-alive at once; the silent camera leaves it open.
    library_->StartKeepAlive(c_, 1);
    for (int i = 0; i < 10000 && c_->sendState.load() != kSendKeepAliveOpen; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(c_->sendState.load(), kSendKeepAliveOpen);
    ASSERT_EQ(sink_.Count(kKeepAlive), 1u);

    StrayWakeThenAnswer camera(*c_, camera_);
    int err = 99;
    EXPECT_EQ(Send(100, err), 0);
    EXPECT_EQ(err, 0);
    camera.Stop();
    EXPECT_EQ(camera.Strays(), 1);
    // The keep-alive's answer, then the message's.
    EXPECT_EQ(camera.Answers(), 2);
    EXPECT_EQ(sink_.Count(kDataEnd), 1u);
}

// Holds a connection's ring mutex on a thread of its own until released.
class RingHolder {
public:
    explicit RingHolder(DintConnection& c) : c_(c), thread_([this] { Run(); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    ~RingHolder() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    DWORD Owner() const { return owner_; }

private:
    void Run() {
        c_.receiveProcessMutex.Lock();
        owner_ = GetCurrentThreadId();
        std::unique_lock<std::mutex> lock(mutex_);
        holding_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return release_; });
        c_.receiveProcessMutex.Unlock();
    }
    DintConnection& c_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool release_ = false;
    std::atomic<DWORD> owner_{0};
    std::thread thread_;
};

// A reader that cannot have the ring within the mutex wait (25 s, passed at
// once in virtual time) fails with the wait's time-out; it neither reads
// the ring unlocked nor lets go of a mutex another thread holds. The same
// holds for the wait when it takes the mutex back after its wake-up.
TEST_F(ReplyWaitTest, ARingHeldElsewhereFailsItsReadersWithoutTouchingIt) {
    ASSERT_NO_FATAL_FAILURE(Open(0));
    Clock& clock = Clock::Instance();
    clock.UseVirtualTime(true, 1000);
    clock.SetAutoAdvance(true);
    {
        RingHolder holder(*c_);
        int err = 0, length = 7;
        char buffer[16];
        char* data = nullptr;
        EXPECT_EQ(WaitMessage(*library_, handle_, 0, &length, err), -1);
        EXPECT_EQ(err, DINT_ERR_WAIT_TIMEOUT);
        err = 0;
        EXPECT_EQ(ReceiveMessage(*library_, handle_, buffer, sizeof buffer, &length, err), -1);
        EXPECT_EQ(err, DINT_ERR_WAIT_TIMEOUT);
        err = 0;
        EXPECT_EQ(BorrowMessage(*library_, handle_, &data, &length, err), -1);
        EXPECT_EQ(err, DINT_ERR_WAIT_TIMEOUT);
        err = 0;
        EXPECT_EQ(GiveBackMessage(*library_, handle_, err), -1);
        EXPECT_EQ(err, DINT_ERR_WAIT_TIMEOUT);
        EXPECT_EQ(c_->receiveProcessMutex.OwnerThreadId(), holder.Owner()) << "still the holder's";
    }
    {
        // The wait takes the mutex, lets go of it while it waits, and is
        // woken while another thread holds it.
        int err = 0, length = 0, result = 0;
        std::thread waiter([&] { result = WaitMessage(*library_, handle_, -1, &length, err); });
        while (c_->waitCancelEvent.WaiterCount() == 0) std::this_thread::sleep_for(1ms);
        {
            RingHolder holder(*c_);
            c_->waitCancelEvent.Set();
            waiter.join();
            EXPECT_EQ(c_->receiveProcessMutex.OwnerThreadId(), holder.Owner());
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(err, DINT_ERR_WAIT_TIMEOUT);
    }
    clock.SetAutoAdvance(false);
    clock.UseVirtualTime(false);
}

}  // namespace
}  // namespace kdx::dint
