// A sender of UDP datagrams under any source address and port: a raw IPv4
// socket that writes its own headers. It needs the right to open raw
// sockets, which a test has inside its own network namespace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kdx::test {

class SpoofedUdp {
public:
    SpoofedUdp();
    ~SpoofedUdp();
    SpoofedUdp(const SpoofedUdp&) = delete;
    SpoofedUdp& operator=(const SpoofedUdp&) = delete;

    // False with the reason when no raw socket could be opened.
    bool Open(std::string& error);
    // One datagram from fromAddress:fromPort to toAddress:toPort
    // (addresses in network byte order, ports in host byte order).
    bool Send(const std::vector<uint8_t>& payload, uint32_t fromAddress, uint16_t fromPort, uint32_t toAddress,
              uint16_t toPort);

private:
    int socket_ = -1;
};

}  // namespace kdx::test
