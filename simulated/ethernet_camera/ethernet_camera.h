// A simulated network camera: a real peer of the Ethernet camera protocol
// on loopback, in front of a simulated camera head. It answers greetings
// on 9317 (its own 127.0.0.N address and the broadcast), says hello to the
// greeting host on 9318 (version 1) or 9418 (version 1.1), takes the
// command connection on its own address at 9319 (greet, setting, checks,
// command exchanges), and sends data replies over that connection or as
// datagrams to the host's 9320, announcing their end on a second
// connection to the host's 9321 when asked.
//
// Data replies are exactly the capacity the host announced: the command's
// data block (a frame, frame-data records, a calibration map, the channel
// gains) followed by the 9-byte reply, padded with zeros or cut.
//
// Faults can be injected for tests; each one-shot fault counts down on the
// occasions it applies to.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "modules/ethernet/net/eth_socket.h"
#include "simulated/camera_head/camera_head.h"
#include "simulated/camera_head/camera_output.h"
#include "simulated/ethernet_camera/camera_request.h"

namespace kdx::sim {

struct SimEthernetCameraConfig {
    uint32_t address = 0;  // IPv4, network order; must be a loopback address (127.0.0.0/8)
    bool version11 = false;
    HeadIdentity head;
};

// "127.0.0.2" to network order; false for anything but a loopback address.
bool ParseLoopbackAddress(const std::string& text, uint32_t& addressNetworkOrder);
std::string AddressText(uint32_t addressNetworkOrder);

// One command exchange as the camera saw it.
struct SimCommandRecord {
    eth::EthCommandRequest command;
    uint32_t capacity = 0;
    uint32_t flags = 0;
};

class SimEthernetCamera {
public:
    explicit SimEthernetCamera(const SimEthernetCameraConfig& config);
    ~SimEthernetCamera();
    SimEthernetCamera(const SimEthernetCamera&) = delete;
    SimEthernetCamera& operator=(const SimEthernetCamera&) = delete;

    // Binds the greeting and command sockets and starts serving; false with
    // a message when a socket cannot be had.
    bool Start(std::string& error);
    // Closes everything and ends the camera's threads.
    void Stop();

    CameraHead& Head() { return head_; }
    uint32_t Address() const { return config_.address; }
    bool IsVersion11() const { return config_.version11; }

    // --- faults ---
    void RefuseGreet(bool on);
    void SilentHello(bool on);          // connects for the hello and sends nothing
    void SendWrongMagic(int count = 1);  // the next messages on the command connection
    void SendOverlongLength(int count = 1);  // length word 41
    void AnswerChecksWrongly(bool on);  // a check is answered as a setting
    void FailReplies(uint32_t errorCode, int count = 1);  // version 1: reply length -1
    void OverlongReplies(int count = 1);  // version 1: more than the capacity announced and sent
    void ShortReplies(int count = 1);     // version 1: half the capacity announced and sent
    // Datagram faults; transfers < 0: every transfer.
    void DropDatagram(uint32_t packet, int transfers = 1);
    void DuplicateDatagram(uint32_t packet, int transfers = 1);
    void ReorderDatagrams(uint32_t packet, int transfers = 1);  // packet + 1 goes out before packet
    void SendStrayDatagram(uint32_t fromAddressNetworkOrder, int transfers = 1);
    // The first datagram says it is the transfer's only one, and no other
    // follows: the rest of the reply never comes.
    void ClaimLastEarly(int transfers = 1);
    // The next command is taken and the connection closed without a reply
    // (the camera goes on taking new connections).
    void CloseOnNextCommand();
    // Replies go out only after this long (0: at once).
    void DelayReplies(uint32_t ms);
    // The next data reply stops half-way and the camera vanishes: every
    // connection and socket closes, nothing more is answered.
    void VanishMidTransfer();

    // --- set-up ---
    // Command 185 is answered with these bytes as they stand, in place of
    // the calibration map packed afresh for each request, so a benchmark
    // sees the host's cost without the camera's packing. Empty: packed.
    void UsePackedCalibrationMap(std::vector<uint8_t> block);

    // --- observation ---
    std::vector<SimCommandRecord> Commands() const;
    std::vector<std::vector<uint8_t>> LutPayloads() const;  // command 187
    uint32_t SettingBufferSize() const;
    int Greetings() const { return greetings_; }
    int Checks() const { return checks_; }
    int Connections() const { return connections_; }
    bool Vanished() const { return vanished_; }

private:
    struct Faults {
        bool refuseGreet = false;
        bool silentHello = false;
        bool wrongChecks = false;
        int wrongMagic = 0;
        int overlongLength = 0;
        int failReplies = 0;
        uint32_t failError = 0;
        int overlongReplies = 0;
        int shortReplies = 0;
        int claimLastTransfers = 0;
        uint32_t dropPacket = 0;
        int dropTransfers = 0;
        uint32_t duplicatePacket = 0;
        int duplicateTransfers = 0;
        uint32_t reorderPacket = 0;
        int reorderTransfers = 0;
        uint32_t strayFrom = 0;
        int strayTransfers = 0;
        bool vanish = false;
        bool closeNext = false;
        uint32_t delayMs = 0;
    };

    void GreetingLoop();
    void CommandLoop();
    void ServeSession(eth::EthSocket& session);
    void SayHello(uint32_t hostNetworkOrder);
    bool HandleCommand(eth::EthSocket& session, uint32_t host, const CameraRequest& request);
    bool SendMessage(int fd, eth::EthMessage message);
    std::vector<uint8_t> DataBlock(const HeadCommand& command, uint32_t capacity);
    bool SendDatagrams(uint32_t host, const std::vector<uint8_t>& reply, uint32_t flags);
    // The first `length` bytes of block, tail and zeros after them.
    bool SendReplyBytes(int fd, std::span<const uint8_t> block, std::span<const uint8_t> tail, size_t length);
    void Vanish();

    SimEthernetCameraConfig config_;
    CameraHead head_;
    RecordSelection selection_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> vanished_{false};
    std::atomic<int> greetings_{0};
    std::atomic<int> checks_{0};
    std::atomic<int> connections_{0};

    eth::SharedSocket greetOwn_;
    eth::SharedSocket greetAny_;
    eth::SharedSocket commandListener_;
    eth::SharedSocket session_;
    eth::EthSocket second_;  // the second connection to the host (command thread only)
    std::thread greetingThread_;
    std::thread commandThread_;

    mutable std::mutex mutex_;  // faults, observations and the shared sockets
    Faults faults_;
    std::vector<SimCommandRecord> commands_;
    std::vector<std::vector<uint8_t>> lutPayloads_;
    uint32_t settingBufferSize_ = 0;
    std::shared_ptr<const std::vector<uint8_t>> packedCalibrationMap_;
    std::vector<uint8_t> reply_;  // the data block being sent (command thread only)
};

}  // namespace kdx::sim
