// A simulated Gigabit-Ethernet camera: a real peer of the DintNet protocol
// over UDP on its own loopback address (127.0.0.N, port 2000). It answers
// the host's query, connect, re-initialise, close and keep-alive requests,
// passes datagrams only up to its largest Ethernet frame, records every
// datagram it receives (time on the platform clock, sender, bytes), and on
// request sends a keep-alive or a request of its own, falls silent, or
// sends as if from another address or port with the host's handle.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gige_interface/protocol/dint_datagram.h"
#include "simulated/camera_head/camera_head.h"
#include "simulated/hardware/hardware_file.h"

namespace kdx::sim {

struct GigeCameraConfig {
    std::string address = "127.0.0.2";
    uint16_t port = 2000;
    uint32_t answerValue = 33;     // carried by the answer to a query
    uint32_t largestFrame = 9000;  // Ethernet frame bytes it passes
    HeadIdentity head;             // for the camera command layer
    // ms without data after which the camera chases a stalled message of
    // the host's (as the library's DsDeTimer).
    uint32_t stallMs = 1000;
};

// Faults the camera injects into the data datagrams ('DS', 'DE') of one
// direction, drawn from a seeded generator so that a failure replays.
struct GigeFaults {
    double loss = 0;            // a datagram vanishes
    double duplicate = 0;       // a datagram comes twice
    double reorder = 0;         // a datagram comes after the next one of its window
    double holdAcknowledge = 0; // (host to camera) the camera's acknowledge of a window or message is lost
    double spoof = 0;           // (camera to host) a forged copy from another address or port goes too
};

// How the camera's next message goes out.
struct GigeSendOptions {
    // The camera falls silent after this many data datagrams (a stall).
    std::optional<size_t> silentAfter;
    uint32_t realTimeoutMs = 20000;  // the whole message
};

// One datagram the camera received.
struct GigeDatagramRecord {
    uint64_t timeMs = 0;       // kdx::Clock
    uint32_t fromAddress = 0;  // network byte order
    uint16_t fromPort = 0;
    bool passed = true;          // false: beyond the largest frame, not seen by the camera
    std::vector<uint8_t> bytes;  // the datagram as it came
    dint::DintHeader header;

    size_t WireLength() const { return bytes.size(); }
    // The bytes the length field names (as far as they are present).
    std::vector<uint8_t> Payload() const;
};

// Where a datagram sent on request comes from.
enum class GigeSource {
    Camera,        // the camera's own address and port
    OtherPort,     // the camera's address, another port
    OtherAddress,  // another loopback address, the camera's port
};

class GigeCamera {
public:
    explicit GigeCamera(GigeCameraConfig config);
    ~GigeCamera();
    GigeCamera(const GigeCamera&) = delete;
    GigeCamera& operator=(const GigeCamera&) = delete;

    // Binds its sockets and starts answering; false with a reason.
    bool Start(std::string& error);
    void Stop();

    const GigeCameraConfig& Config() const { return config_; }
    uint32_t Address() const { return address_; }  // network byte order

    // Behaviour.
    void SetSilent(bool silent);  // records, answers nothing
    void SetLargestFrame(uint32_t bytes);
    void SetAnswerValue(uint32_t value);

    // What it received.
    std::vector<GigeDatagramRecord> Received() const;
    std::vector<GigeDatagramRecord> Received(uint16_t command) const;
    size_t Count(uint16_t command) const;
    // Waits (real time) until `count` datagrams of the command arrived.
    bool WaitForCount(uint16_t command, size_t count, uint32_t realTimeoutMs) const;
    // True when no datagram waits at the camera's port and none is being
    // handled: everything sent to it so far is recorded (and answered).
    bool Quiet() const;
    void ClearRecords();
    // Datagrams of the protocol it sent to the host so far, from any of its
    // sockets (SendRaw's are not counted). Once the host has handled as
    // many, every answer of the camera has been dealt with.
    uint64_t SentToHost() const { return sentToHost_.load(); }

    // What it learned from the host's connect request.
    bool Connected() const;
    uint16_t HostHandle() const;
    uint16_t ExpectedSequence() const;

    // Sends on request to the host of the last connect (or query): a
    // keep-alive with the camera's send sequence number, a request carrying
    // only its code, or any command, each with the host's handle.
    bool SendKeepAlive(GigeSource source = GigeSource::Camera);
    bool SendRequest(uint16_t code, GigeSource source = GigeSource::Camera);
    bool SendCommand(uint16_t command, uint16_t sequence, uint16_t block, const std::vector<uint8_t>& payload,
                     GigeSource source = GigeSource::Camera);

    // Message transfer. Faults for datagrams to the host and from the
    // host, with the seed of their generator.
    void SetFaults(const GigeFaults& toHost, const GigeFaults& fromHost, uint32_t seed);
    void SetStallTime(uint32_t ms);
    // Sends one message to the host, cut into full payloads of the
    // connect request's packet size, acknowledged per window; true when
    // the host acknowledged it whole.
    bool SendMessage(const std::vector<uint8_t>& message, const GigeSendOptions& options = {});
    // Messages the host sent, complete, oldest first.
    std::vector<std::vector<uint8_t>> TakeMessages();
    // One datagram of any bytes from the camera's socket to a loopback
    // address and port, outside the protocol (a throughput ceiling).
    bool SendRaw(const std::vector<uint8_t>& bytes, uint32_t address, uint16_t port);
    bool WaitForMessages(size_t count, uint32_t realTimeoutMs) const;

private:
    // The camera's receive side of one message from the host.
    struct Reassembly {
        uint16_t expectedBlock = 1;
        uint16_t blockLow = 1;
        uint32_t received = 0;  // blocks in the current window
        std::vector<std::vector<uint8_t>> window;
        std::vector<bool> have;
        std::vector<uint8_t> message;
        uint64_t stallDueMs = 0;  // 0: no chase armed
        uint32_t stallCount = 0;
    };
    // The camera's send side of its current message.
    struct Outgoing {
        bool active = false;
        uint16_t highestBlock = 0;
        bool acknowledged = false;
        std::optional<std::pair<uint16_t, uint16_t>> resend;  // sequence, block
        std::optional<std::vector<uint8_t>> held;  // a datagram held back to reorder
    };

    void Run();
    // The data datagram being sent (SendMessage).
    std::vector<uint8_t> sendBuffer_;
    // Message transfer (gige_camera_transfer.cpp), with mutex_ held.
    void ReceiveDataLocked(const dint::DatagramView& view);
    void ReceiveDataFaultedLocked(const std::vector<uint8_t>& datagram);
    void ChaseStallLocked();
    void HandleTransferReplyLocked(const dint::DatagramView& view);
    void HandleTransferRequestLocked(const dint::DatagramView& view);
    bool SendCommandLocked(uint16_t command, uint16_t sequence, uint16_t block, const uint8_t* payload,
                           size_t length, GigeSource source = GigeSource::Camera);
    void SendDataLocked(const std::vector<uint8_t>& datagram);
    void FlushHeldLocked();
    bool AcknowledgeLocked(uint16_t handle);
    void ResetTransferLocked();
    uint16_t Window() const { return windowBlocks_; }
    bool Draw(double probability);
    void Handle(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort);
    // A datagram of the protocol to the host, counted in SentToHost.
    bool SendTo(GigeSource source, const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port);
    // One datagram from the source's socket to a loopback address.
    bool Transmit(GigeSource source, const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port);
    bool Reply(uint16_t handle, uint16_t sequence, uint16_t block, const uint8_t* payload, size_t length,
               uint32_t address, uint16_t port);

    GigeCameraConfig config_;
    uint32_t address_ = 0;
    int socket_ = -1;
    int otherPortSocket_ = -1;
    int otherAddressSocket_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> handling_{false};  // a datagram taken from the port is being handled
    std::atomic<uint64_t> sentToHost_{0};
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    std::vector<GigeDatagramRecord> records_;
    bool silent_ = false;
    uint32_t largestFrame_;
    uint32_t answerValue_;
    bool connected_ = false;
    uint16_t hostHandle_ = 0;
    uint32_t hostAddress_ = 0;
    uint16_t hostPort_ = 0;
    uint16_t expectedSequence_ = 1;
    uint16_t sendSequence_ = 1;

    // Transfer parameters from the connect request.
    uint32_t payloadSize_ = 8994 - 58;
    uint16_t windowBlocks_ = 128;
    uint32_t replyWaitMs_ = 5000;
    uint16_t maxRetry_ = 3;
    uint32_t stallMs_ = 1000;
    GigeFaults toHost_;
    GigeFaults fromHost_;
    std::mt19937 random_{1};
    Reassembly in_;
    Outgoing out_;
    std::optional<std::vector<uint8_t>> heldIn_;  // a received datagram held back to reorder
    std::deque<std::vector<uint8_t>> messages_;
};

// The camera a "gige" entry of the hardware file describes.
GigeCameraConfig GigeCameraConfigFrom(const GigeEntry& entry);

// Starts one camera per entry; on a failure none stays running.
std::vector<std::unique_ptr<GigeCamera>> StartGigeCameras(const std::vector<GigeCameraConfig>& configs,
                                                          std::string& error);

}  // namespace kdx::sim
