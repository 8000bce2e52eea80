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
#include <mutex>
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
    void ClearRecords();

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

private:
    void Run();
    void Handle(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort);
    bool SendTo(GigeSource source, const std::vector<uint8_t>& datagram, uint32_t address, uint16_t port);
    bool Reply(uint16_t handle, uint16_t sequence, uint16_t block, const uint8_t* payload, size_t length,
               uint32_t address, uint16_t port);

    GigeCameraConfig config_;
    uint32_t address_ = 0;
    int socket_ = -1;
    int otherPortSocket_ = -1;
    int otherAddressSocket_ = -1;
    std::atomic<bool> stop_{false};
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
};

// The camera a "gige" entry of the hardware file describes.
GigeCameraConfig GigeCameraConfigFrom(const GigeEntry& entry);

// Starts one camera per entry; on a failure none stays running.
std::vector<std::unique_ptr<GigeCamera>> StartGigeCameras(const std::vector<GigeCameraConfig>& configs,
                                                          std::string& error);

}  // namespace kdx::sim
