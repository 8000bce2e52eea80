// A second process playing the camera's side of the protocol with the
// library itself (Mode 0): it starts the library, opens a connection to the
// host address given on the command line, says "ready" and serves until
// its standard input closes, sending every message it receives straight
// back. The library is linked by name.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include "gige_interface/dint_api.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <host address>\n", argv[0]);
        return 2;
    }
    uint32_t host = 0;
    if (::inet_pton(AF_INET, argv[1], &host) != 1) return 2;
    int err = 0;
    if (DINTStart(&err) != 0) {
        std::fprintf(stderr, "start failed: %d\n", err);
        return 1;
    }
    const int handle = DINTOpenDevice(0, host, &err);
    if (handle < 0) {
        std::fprintf(stderr, "open failed: %d\n", err);
        return 1;
    }
    std::printf("ready %d\n", handle);
    std::fflush(stdout);
    std::vector<char> message(0x600000);
    for (;;) {
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0) {
            char c = 0;
            if (::read(0, &c, 1) <= 0) return 0;
        }
        int length = 0;
        if (DINTWait(handle, 20, &length, &err) != 0) continue;
        if (DINTReceive(handle, message.data(), static_cast<int>(message.size()), &length, &err) != 0) continue;
        if (DINTSend(handle, message.data(), length, &err) != 0) std::fprintf(stderr, "echo failed: %d\n", err);
    }
}
