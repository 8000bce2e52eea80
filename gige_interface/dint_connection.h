// One DintNet connection (a handle's object): its send and receive sides,
// the events and mutexes a waiting caller and the receive and timer threads
// meet on, its buffers and its destination.
//
// States, sequence numbers and counters are shared by the caller's thread,
// the receive thread and the timer thread, so they are atomics; buffers are
// guarded by the mutexes named beside them. The events and mutexes belong
// to this process alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gige_interface/dint_states.h"
#include "platform/sync.h"

namespace kdx::dint {

// Every mutex wait of the library is limited to this many ms; the
// operation goes on when it ends.
constexpr uint32_t kMutexWaitMs = 25000;

// Where the connection's datagrams go, and the local address it told the
// camera.
struct Destination {
    uint32_t address = 0;       // network byte order
    uint16_t port = 0;          // host byte order
    uint32_t localAddress = 0;  // network byte order
};

// The sizes a connection is created with.
struct ConnectionSizes {
    uint32_t bufferSize = 0;   // send buffer and each ring slot
    int32_t ringSlots = 0;
    int32_t blockSize = 0;     // staging bytes per block
    uint32_t windowLength = 0; // blocks per acknowledge window
};

struct RingSlot {
    int32_t length = 0;  // 0 = free
    std::vector<uint8_t> buffer;
    size_t writePosition = 0;
};

class DintConnection {
public:
    // Allocates the buffers. Throws std::bad_alloc when one cannot be had;
    // Create turns that into the library's codes.
    DintConnection(int handle, const ConnectionSizes& sizes, int32_t packetSize, int32_t payloadSize, bool probe);

    const int handle;
    Destination destination;
    // The port the camera answered the connect request from, once connected
    // (0 before): with the address, what identifies the camera's datagrams.
    std::atomic<uint16_t> peerPort{0};

    std::atomic<uint32_t> answerValue{0};
    std::atomic<int32_t> packetSize;
    std::atomic<int32_t> payloadSize;
    const bool probeFlag;

    // Send side.
    std::atomic<int32_t> sendState{kSendClosed};
    std::atomic<uint32_t> lastCommand{0};
    Event replyEvent{false, false};  // RECEIVE_REPLY_EVENT, auto reset
    std::atomic<uint16_t> sendSequence{0};
    std::atomic<uint16_t> sendBlock{0};
    std::atomic<int32_t> retryCount{0};
    std::atomic<int32_t> windowPosition{0};
    RecursiveTimedMutex sendProcessMutex;  // SEND_PROCESS_MUTEX
    int32_t messageLength = 0;
    std::vector<uint8_t> sendBuffer;
    // True while DINTSend works on a message; the highest block number sent
    // of it. A resend request is honoured only inside these bounds.
    std::atomic<bool> messageInProgress{false};
    std::atomic<uint16_t> highestBlockSent{0};
    // The buffer outgoing datagrams of the caller's thread are built in.
    std::mutex datagramMutex;
    std::vector<uint8_t> datagram;

    // Receive side.
    std::atomic<int32_t> receiveState{kReceiveClosed};
    std::atomic<uint16_t> expectedSequence{0};
    std::atomic<uint16_t> expectedBlock{0};
    std::atomic<int32_t> stallCount{0};
    std::atomic<int32_t> blocksInWindow{0};
    std::atomic<uint32_t> stallTimer{0};
    // When the stall timer is due (clock ms): a restart moves this on and
    // leaves the armed timer in place, which, firing early, waits out the
    // rest.
    std::atomic<uint64_t> stallDueMs{0};
    Event waitCancelEvent{false, false};   // WAIT_CANCEL_EVENT, auto reset
    RecursiveTimedMutex receiveProcessMutex;  // RECEIVE_PROCESS_MUTEX, guards the ring
    std::atomic<uint16_t> sequenceLow{0}, sequenceHigh{0}, blockLow{0}, blockHigh{0};
    std::vector<RingSlot> ring;
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    int32_t bytesReceived = 0;
    // The slot DINTGetPointer handed out (-1: none); it is not written until
    // DINTGetPointerEnd gives it back.
    int32_t pinnedSlot = -1;
    std::vector<uint8_t> staging;
    std::vector<int32_t> blockLengths;
    const int32_t blockSize;      // staging bytes per block
    const uint32_t windowLength;  // entries of the block length table

    // Keep-alive: the timer's id and the miss count, guarded by
    // keepAliveMutex (the timer callback holds it while it runs).
    std::mutex keepAliveMutex;
    uint32_t keepAliveTimer = 0;
    int32_t keepAliveMisses = 0;

    // Counters and windows back to the start of a connection: sequence and
    // block numbers 0, expected numbers 1, ring empty, windows 1 ..
    // windowLength. False, with the ring left as it was, when the ring's
    // mutex was not obtained in time.
    bool ResetCounters();

    // The end of the connection: set as DINTCloseDevice begins, so that a
    // wait of another caller on the camera (an acknowledge, a message, a
    // re-initialisation) ends at once with its failure.
    std::atomic<bool> closing{false};
    // Callers now waiting on the camera, the close's own wait excepted.
    std::atomic<int32_t> waitsInFlight{0};
    // The camera has not answered: the last wait for it ended without its
    // answer, or the close came while one was in flight. Any datagram from
    // the camera clears it. The close asks such a camera nothing more.
    std::atomic<bool> unanswered{false};

    // True when a datagram from this address and port is the device's.
    bool FromDevice(uint32_t address, uint16_t port) const;
};

// Counts a caller's wait on the camera for the life of the object (nothing
// when `counts` is false), so that the close knows a wait was in flight.
class WaitInFlight {
public:
    WaitInFlight(DintConnection& c, bool counts) : c_(counts ? &c : nullptr) {
        if (c_) c_->waitsInFlight.fetch_add(1);
    }
    ~WaitInFlight() {
        if (c_) c_->waitsInFlight.fetch_sub(1);
    }
    WaitInFlight(const WaitInFlight&) = delete;
    WaitInFlight& operator=(const WaitInFlight&) = delete;

private:
    DintConnection* c_;
};

}  // namespace kdx::dint
