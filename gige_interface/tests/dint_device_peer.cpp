// A second process playing the camera's side of the protocol with the
// library itself (Mode 0): it starts the library, opens a connection to the
// host address given on the command line, says "ready" and serves until
// its standard input closes. The library is linked by name.
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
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
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}
