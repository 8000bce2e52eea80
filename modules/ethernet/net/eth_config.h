// The network layer's configuration record, copied in by EthLayerInit (36,
// 40, 44 or 48 bytes of it) and copied back with the count of cameras found.
// Every wait of the layer derives from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kdx::eth {

struct EthNetConfig {
    uint32_t BufferSize = 0x300000;       // sent to each camera in the setting message
    uint32_t GreetingPort = 9317;         // carried; greetings go to the fixed port
    uint32_t HelloPort = 9318;            // carried; hellos are taken on the fixed ports
    uint32_t CommandPort = 9319;          // port of every command connection
    uint32_t IdleCheckMs = 20000;         // a check message after this long without a command
    uint32_t CommandTimeoutMs = 20000;    // wait for one request; wait for each thread at its end
    uint32_t DetectionTimeoutMs = 20000;  // broadcast discovery window
    uint32_t MaxCameras = 32;             // broadcast discovery stops at this count
    uint32_t CamerasFound = 0;            // output: cameras in the list after init
    uint32_t UdpTimeoutMs = 5000;         // datagram wait and the end of a UDP transfer
    uint32_t StartThreads = 1;            // low byte: start each camera's command thread at init
    uint32_t ThreadStartWaitMs = 2000;    // how long ThreadInit waits for the first answer
};
static_assert(sizeof(EthNetConfig) == 48);
static_assert(offsetof(EthNetConfig, CamerasFound) == 32);
static_assert(offsetof(EthNetConfig, UdpTimeoutMs) == 36);
static_assert(offsetof(EthNetConfig, StartThreads) == 40);
static_assert(offsetof(EthNetConfig, ThreadStartWaitMs) == 44);

// What EthLayerCameraInfo reports of one camera.
struct EthCameraInfo {
    uint32_t State = 0;
    uint8_t Address[4] = {};  // IPv4, network order
};
static_assert(sizeof(EthCameraInfo) == 8);

// Camera states as the layer reports them.
enum EthCameraState : int32_t {
    kEthStateNone = 0,
    kEthStateFound = 2,      // recorded by discovery
    kEthStateConnected = 3,  // command connection open
    kEthStateClosed = 4,     // command connection shut
    kEthStateReady = 5,      // greet and setting done
    kEthStateRefused = 7,    // the camera refused this host
    kEthStateGreetFailed = 8,
};

}  // namespace kdx::eth
