/*
 * Sizes a connection's buffers once at construction, returns its counters and ring to the starting
 * point before each connect or re-initialisation, and decides whether a datagram comes from its
 * camera.
 */
#include "gige_interface/dint_connection.h"

#include <algorithm>

#include "gige_interface/protocol/dint_numbering.h"

namespace kdx::dint {

namespace {
// The datagram buffer holds the largest host data segment (1400 bytes of
// data and the header) at the least.
constexpr size_t kSmallestDatagramBuffer = 1412;
}  // namespace

DintConnection::DintConnection(int h, const ConnectionSizes& sizes, int32_t packet, int32_t payload, bool probe)
    : handle(h), packetSize(packet), payloadSize(payload), probeFlag(probe), blockSize(sizes.blockSize), windowLength(sizes.windowLength) {
    sendBuffer.assign(sizes.bufferSize, 0);
    // Room for a whole padded datagram of the packet size.
    datagram.assign(std::max<size_t>(static_cast<size_t>(std::max(packet, 0)) + 8, kSmallestDatagramBuffer + 8), 0);
    ring.resize(static_cast<size_t>(sizes.ringSlots));
    for (RingSlot& slot : ring) slot.buffer.assign(sizes.bufferSize, 0);
    // One window of blocks: 8 blocks of 1000 bytes take 8000. A negative block size counts as 0.
    staging.assign(static_cast<size_t>(std::max(sizes.blockSize, 0)) * sizes.windowLength, 0);
    blockLengths.assign(sizes.windowLength, 0);
}

// The atomics are reset before the lock is tried, so after false they are already at their start
// while ring and windows are not; callers must treat the connection as unusable.
bool DintConnection::ResetCounters() {
    sendSequence = 0;
    sendBlock = 0;
    retryCount = 0;
    windowPosition = 0;
    expectedSequence = 1;
    expectedBlock = 1;
    stallCount = 0;
    blocksInWindow = 0;
    {
        TimedLockGuard lock(receiveProcessMutex, kMutexWaitMs);
        if (!lock) return false;
        for (RingSlot& slot : ring) {
            slot.length = 0;
            slot.writePosition = 0;
        }
        writeIndex = 0;
        readIndex = 0;
        // Also takes back a slot still handed out by DINTGetPointer.
        pinnedSlot = -1;
        bytesReceived = 0;
        std::fill(blockLengths.begin(), blockLengths.end(), 0);
    }
    sequenceLow = 1;
    sequenceHigh = AddToBound(0, static_cast<uint16_t>(windowLength));
    blockLow = 1;
    blockHigh = AddToBound(0, static_cast<uint16_t>(windowLength));
    return true;
}

// Until the camera's port is known (0), any port at its address is accepted; afterwards both must
// match.
bool DintConnection::FromDevice(uint32_t address, uint16_t port) const {
    if (address != destination.address) return false;
    const uint16_t known = peerPort.load();
    return known == 0 || port == known;
}

}  // namespace kdx::dint
