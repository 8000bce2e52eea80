// The library's working core: settings, the connection table, the
// dispatcher of received datagrams, the keep-alive, detection and the
// connection life (open, close, re-initialise). It sends through a
// DatagramSink and runs its timers on a TimerQueue, so it works the same
// over real sockets and, in the fuzz target, over none.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "gige_interface/dint_api.h"
#include "gige_interface/dint_connection_table.h"
#include "gige_interface/dint_settings.h"
#include "gige_interface/protocol/dint_datagram.h"
#include "platform/timer_queue.h"

namespace kdx::dint {

// Sends one datagram to address:port; 0, or DINT_ERR_SEND_TIMEOUT when it
// did not go out.
class DatagramSink {
public:
    virtual ~DatagramSink() = default;
    virtual int SendDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) = 0;
};

// One entry of the host's IPv4 address table (network byte order).
struct LocalAddress {
    uint32_t address = 0;
    uint32_t mask = 0;
};

class DintLibrary {
public:
    DintLibrary(const DintSettings& settings, std::vector<LocalAddress> localAddresses, DatagramSink& sink,
                TimerQueue& timers);
    // Stops every timer and frees every connection.
    ~DintLibrary();
    DintLibrary(const DintLibrary&) = delete;
    DintLibrary& operator=(const DintLibrary&) = delete;

    DintSettings Settings() const;
    ConnectionTable& Table() { return table_; }

    // One received datagram (receive thread).
    void Dispatch(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort);

    // The operations behind the exports; err as they report it.
    int DetectDevice(const uint32_t* addresses, int count, DINT_DEVICE_INFO* found, int* foundCount, int& err);
    int OpenDevice(uint32_t address, int& err);
    int CloseDevice(int handle, int& err);
    int Init(int handle, int& err);
    // Sends one whole message and waits for its acknowledge (DINTSend).
    int SendMessage(const std::shared_ptr<DintConnection>& connection, const uint8_t* data, int length, int& err);

    // Builds a connection for a reserved handle (null and err on failure).
    std::shared_ptr<DintConnection> CreateConnection(int handle, const ConnectionSizes& sizes, int& err) const;
    // The local address on the camera's subnet; DINT_ERR_SOCKET when none.
    int ChooseLocalAddress(uint32_t cameraAddress, uint32_t& local) const;

    // Keep-alive timer of a connection: armed after delayMs (nothing when
    // the keep-alive is off), stopped.
    void StartKeepAlive(const std::shared_ptr<DintConnection>& connection, uint32_t delayMs);
    void StartKeepAlive(const std::shared_ptr<DintConnection>& connection);
    void StopKeepAlive(DintConnection& connection);
    void StopStallTimer(DintConnection& connection);

    // A control datagram to the connection's destination; 0 or
    // DINT_ERR_SEND_TIMEOUT.
    int SendControl(const DintConnection& connection, uint16_t handle, uint16_t command, uint16_t sequence,
                    uint16_t block, const uint8_t* payload = nullptr, size_t payloadLength = 0);
    // 'RR' with the connection's expected sequence and block numbers.
    int SendReply(const DintConnection& connection, uint16_t handle, const uint8_t* payload = nullptr,
                  size_t payloadLength = 0);

private:
    void HandleReply(const std::shared_ptr<DintConnection>& c, const DatagramView& view, uint16_t fromPort);
    // Message transfer: the sender's answer to a resend request, the
    // receiver of data datagrams and its stall chase.
    void HandleResendRequest(DintConnection& c, const RequestParams& request);
    // A resend request that names no block (codes 0, 1, 2, 16, 17): a
    // sender waiting for an acknowledge goes on, counting it as a retry.
    void HandleResendAsked(DintConnection& c);
    void ReceiveData(const std::shared_ptr<DintConnection>& c, const DatagramView& view);
    // Stores an accepted block (ring mutex held); ids of replaced timers go
    // to `stale`.
    bool AcceptBlock(const std::shared_ptr<DintConnection>& c, RingSlot& slot, uint32_t index, size_t place,
                     size_t n, const DatagramView& view, uint32_t window, bool direct, uint32_t& stale);
    void ResendTimerProc(const std::weak_ptr<DintConnection>& weak, uint32_t timerId);
    // Arms the stall timer (call with the ring mutex held); the id it
    // replaced, to be killed once the mutex is released.
    uint32_t ArmStallTimerLocked(const std::shared_ptr<DintConnection>& c);
    // Restarts the stall timer after an accepted segment (ring mutex held):
    // its due time moves on; a timer is armed only when none is.
    void RestartStallTimerLocked(const std::shared_ptr<DintConnection>& c);
    int SendDataDatagram(DintConnection& c, uint16_t command, uint16_t sequence, uint16_t block, size_t offset,
                         size_t length);
    void HandleRequest(const std::shared_ptr<DintConnection>& c, const DatagramView& view);
    void HandleDeviceConnect(DintConnection& c, const DatagramView& view, uint16_t fromPort);
    void HandleDeviceReinitialise(DintConnection& c, const DatagramView& view);
    void KeepAliveAnswered(const std::shared_ptr<DintConnection>& c);
    void KeepAliveTimerProc(const std::weak_ptr<DintConnection>& weak, uint32_t timerId);
    uint32_t ArmKeepAliveLocked(const std::shared_ptr<DintConnection>& c, uint32_t delayMs);

    // The first step of a re-initialisation, by the caller or asked by the
    // camera: counters, windows and states back to the start. False, with
    // both states failed, when the ring's mutex was not obtained in time.
    bool BeginReinitialise(DintConnection& c);
    // Sends the 'IE' of a re-initialisation; the send sequence number is 1
    // afterwards. On failure both states are failed.
    int SendReinitialise(DintConnection& c);
    void ReinitialiseAskedByCamera(const std::shared_ptr<DintConnection>& c);

    // A 'CQ' of `length` bytes before padding from the caller's thread.
    int SendQuery(DintConnection& c, size_t length);
    // Waits up to timeoutMs in all (kUnlimited: without limit) for the
    // answer a caller awaits. While the send state is one of `outstanding`
    // the answer has not come: a wake of the acknowledge event then (a
    // keep-alive answer handled as the caller begins sets the event after
    // the caller has reset it) leads to waiting again for the rest of the
    // time, and a state already past them ends the wait at once. The send
    // state when the wait ends. Once the connection is closing, a caller's
    // wait ends at once as closed; the close's own wait (closeWait) is not
    // cut.
    int32_t AwaitReply(DintConnection& c, uint32_t timeoutMs,
                       std::initializer_list<int32_t> outstanding = {kSendWaiting}, bool closeWait = false);
    void FreeConnection(int handle);

    // The connection of a handle with its timers stopped; null and err
    // DINT_ERR_HANDLE for a bad handle.
    std::shared_ptr<DintConnection> HoldStopped(int handle, int& err);
    int ProbePacketSize(const std::shared_ptr<DintConnection>& c, int32_t& size, int& err);
    int Connect(const std::shared_ptr<DintConnection>& c, int32_t size, int& err);

    mutable std::mutex settingsMutex_;
    DintSettings settings_;
    const std::vector<LocalAddress> localAddresses_;
    DatagramSink& sink_;
    TimerQueue& timers_;
    ConnectionTable table_;
};

}  // namespace kdx::dint
