#include "spoofed_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kdx::test {

SpoofedUdp::SpoofedUdp() = default;

SpoofedUdp::~SpoofedUdp() {
    if (socket_ >= 0) ::close(socket_);
}

bool SpoofedUdp::Open(std::string& error) {
    socket_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_RAW);
    if (socket_ < 0) {
        error = std::string("raw socket: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool SpoofedUdp::Send(const std::vector<uint8_t>& payload, uint32_t fromAddress, uint16_t fromPort,
                      uint32_t toAddress, uint16_t toPort) {
    std::vector<uint8_t> packet(sizeof(iphdr) + sizeof(udphdr) + payload.size());
    auto* ip = reinterpret_cast<iphdr*>(packet.data());
    ip->version = 4;
    ip->ihl = sizeof(iphdr) / 4;
    ip->ttl = 64;
    ip->protocol = IPPROTO_UDP;
    ip->tot_len = htons(static_cast<uint16_t>(packet.size()));
    ip->saddr = fromAddress;
    ip->daddr = toAddress;  // the system fills in the identification and checksum
    auto* udp = reinterpret_cast<udphdr*>(packet.data() + sizeof(iphdr));
    udp->source = htons(fromPort);
    udp->dest = htons(toPort);
    udp->len = htons(static_cast<uint16_t>(sizeof(udphdr) + payload.size()));
    udp->check = 0;  // none: allowed for UDP over IPv4
    std::memcpy(packet.data() + sizeof(iphdr) + sizeof(udphdr), payload.data(), payload.size());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = toAddress;
    const ssize_t sent =
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(packet.size());
}

}  // namespace kdx::test
