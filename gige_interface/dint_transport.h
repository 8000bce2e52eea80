// The library's sockets: a send socket that never fragments, a receive
// socket with a large buffer, the host's IPv4 address table, and the
// receive thread that hands every datagram to a handler until it is told to
// stop, counting each one in the process's datagram tally once handled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "gige_interface/dint_library.h"

namespace kdx::dint {

class DintTransport : public DatagramSink {
public:
    using Handler = std::function<void(const uint8_t* data, size_t size, uint32_t fromAddress, uint16_t fromPort)>;

    DintTransport() = default;
    ~DintTransport() override;
    DintTransport(const DintTransport&) = delete;
    DintTransport& operator=(const DintTransport&) = delete;

    // Creates the stop event, opens and binds both sockets and reads the
    // address table: 0, DINT_ERR_START_ALLOC (no stop event) or
    // DINT_ERR_SOCKET, with everything opened closed again on failure. The
    // receive port actually bound is in ReceivePort().
    int Open(const DintSettings& settings);
    // Starts the receive thread; datagrams of up to `bufferSize` bytes.
    bool StartReceiving(Handler handler, uint32_t bufferSize);
    // Ends the receive thread (the stop event) and waits for it.
    void StopReceiving();
    void Close();

    uint16_t ReceivePort() const { return receivePort_; }
    // The socket receive buffer the system granted, in bytes.
    int GrantedReceiveBuffer() const { return grantedReceiveBuffer_; }
    const std::vector<LocalAddress>& LocalAddresses() const { return localAddresses_; }

    int SendDatagram(const uint8_t* data, size_t size, uint32_t address, uint16_t port) override;

private:
    void ReceiveLoop();

    int sendSocket_ = -1;
    int receiveSocket_ = -1;
    int stopEvent_ = -1;  // END_THREAD_EVENT
    uint16_t receivePort_ = 0;
    int grantedReceiveBuffer_ = 0;
    uint32_t sendCompleteMs_ = 1000;
    std::vector<LocalAddress> localAddresses_;
    std::mutex sendMutex_;  // every datagram send of every connection
    // Datagrams taken from the socket per call.
    static constexpr size_t kReceiveBatch = 32;
    size_t datagramCapacity_ = 0;
    std::vector<uint8_t> receiveBuffer_;  // kReceiveBatch datagrams of datagramCapacity_ bytes
    Handler handler_;
    std::thread thread_;
};

// The host's IPv4 addresses with their masks, ascending by address; false
// when there are more than 16.
bool ReadLocalAddressTable(std::vector<LocalAddress>& table);

}  // namespace kdx::dint
