// One network camera as the layer keeps it: its address and protocol
// version, its command connection and the command thread that holds it,
// the hand-over of one request at a time from the module's caller to that
// thread, the UDP transfer the data thread fills, and the camera's second
// connection with its reply thread.
//
// Every thread of a camera holds a share of the camera, so a camera is
// destroyed only after its threads have ended. A request never outlives
// its requester's buffers: when the requester gives up waiting, the
// exchange is aborted and the requester waits until the command thread has
// let go of the buffers before it returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "modules/ethernet/net/eth_config.h"
#include "modules/ethernet/net/eth_error.h"
#include "modules/ethernet/net/eth_socket.h"
#include "modules/ethernet/net/eth_transfer.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace kdx::eth {

class EthCamera : public std::enable_shared_from_this<EthCamera> {
public:
    // `commandsAllowed` is the layer's flag, cleared for good once the
    // command after which the camera takes no more commands has gone out.
    EthCamera(const EthNetConfig& config, std::shared_ptr<std::atomic<bool>> commandsAllowed,
              uint32_t addressNetworkOrder, bool version11);
    ~EthCamera();
    EthCamera(const EthCamera&) = delete;
    EthCamera& operator=(const EthCamera&) = delete;

    uint32_t Address() const { return address_; }
    bool IsVersion11() const { return version11_; }
    int32_t State() const { return state_.load(); }
    bool ReconnectPending() const { return reconnect_.load(); }

    // Starts the command thread and waits for its connection set-up.
    EthErrorCode ThreadInit();
    // Closes the command connection and ends the command and reply threads.
    void ThreadEnd();

    // One command exchange through the command thread (the module's caller
    // side). `replyLength` holds the capacity on entry and the reply length
    // on return.
    EthErrorCode Request(const uint8_t* request, uint32_t requestLength, int32_t* replyLength, uint8_t* reply,
                         uint32_t flags);

    // The data thread's datagram from this camera's address: placed into
    // the pending transfer, dropped when none is pending.
    void TakeDatagram(std::span<const uint8_t> datagram);
    // The accept thread's connection from this camera's address.
    EthErrorCode AttachSecondConnection(EthSocket socket);

    // Packet numbers found missing in the last UDP transfer, for tests.
    std::vector<uint32_t> LastMissing() const;

private:
    struct Events {
        kdx::Event begin;      // a request waits, or the thread is to end
        kdx::Event finish;     // set-up done, or the request finished
        kdx::Event finishUdp;  // the UDP transfer ended (or was aborted)
    };
    // The request being handed over; guarded by requestMutex_.
    struct Pending {
        uint64_t sequence = 0;
        bool posted = false;
        bool taken = false;  // the command thread uses the requester's buffers
        bool done = false;
        const uint8_t* request = nullptr;
        uint32_t requestLength = 0;
        uint32_t capacity = 0;
        bool hasReplyLength = false;
        uint8_t* reply = nullptr;
        uint32_t flags = 0;
        EthErrorCode result = 0;
        bool replyLengthSet = false;
        uint32_t replyLength = 0;
    };

    DWORD SendCommandThread(const std::shared_ptr<Events>& events);
    DWORD TcpReplyThreadProc(const SharedSocket& socket);
    void RunRequest(const std::shared_ptr<Events>& events);

    EthErrorCode SocketConnect();
    EthErrorCode SocketRecvFirst();
    EthErrorCode SocketSendSetting();
    EthErrorCode SocketSendCheck();
    EthErrorCode SocketSendCommand(const Pending& request, const std::shared_ptr<Events>& events,
                                   bool& replyLengthSet, uint32_t& replyLength);
    EthErrorCode SocketCheck();
    void SocketClose();
    EthErrorCode WaitUdpCommandEnd(const std::shared_ptr<Events>& events);
    void UdpCommandEnd();

    SharedSocket CommandSocket() const;
    void MarkReconnect();
    void ArmTransfer(uint8_t* reply, uint32_t capacity, uint32_t flags, const std::shared_ptr<Events>& events);
    void DisarmTransfer();
    void WakeTransfer();

    const EthNetConfig config_;
    const std::shared_ptr<std::atomic<bool>> commandsAllowed_;
    const uint32_t address_;
    const bool version11_;

    std::atomic<int32_t> state_{kEthStateFound};
    std::atomic<bool> reconnect_{false};
    std::atomic<bool> endRequest_{false};
    std::atomic<EthErrorCode> result_{0};  // the command thread's last step
    std::atomic<bool> abort_{false};       // the requester gave up on the exchange

    // The command thread, the reply thread and the events of the current
    // command thread.
    mutable std::mutex threadMutex_;
    std::unique_ptr<kdx::Thread> commandThread_;
    std::unique_ptr<kdx::Thread> replyThread_;
    std::shared_ptr<Events> events_;

    // The sockets; held only while one is stored, taken over or shut down.
    mutable std::mutex socketMutex_;
    SharedSocket commandSocket_;
    SharedSocket connectingSocket_;
    SharedSocket secondSocket_;

    mutable std::mutex requestMutex_;
    std::condition_variable requestReleased_;
    Pending pending_;
    uint64_t nextSequence_ = 0;

    // The UDP transfer; placed into only while armed by the command thread.
    mutable std::mutex transferMutex_;
    EthUdpTransfer transfer_;
    bool armed_ = false;
    uint32_t transferFlags_ = 0;
    std::shared_ptr<Events> transferEvents_;
    std::vector<uint32_t> lastMissing_;
};

}  // namespace kdx::eth
