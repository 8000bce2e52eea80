// The state of the loaded Ethernet camera module: the shared camera-module
// state with the module's camera slots (the order field is the camera's
// index in the network layer), the detection settings, the network layer of
// this module and the addresses of the cameras opened. One instance per
// loaded module.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "modules/camera_logic/camera_module.h"
#include "modules/ethernet/eth_transport.h"
#include "modules/ethernet/net/eth_layer.h"

// Registry key "QloxEth", settings revision 64 (older records are
// discarded), no bus speed among the stored values, 3000 ms mutex wait.
constexpr uint32_t kQloxEthSettingsRevision = 64;
CameraModuleDescription QloxEthDescription();

// The detection settings: mode (< 0 list mode, >= 0 broadcast for at most
// that many cameras), time-out of the broadcast, the address list (first
// octet in the most significant byte).
constexpr int kMaxListedAddresses = 64;
struct NetDetectionSettings {
    int32_t mode = 1;
    uint32_t timeoutMs = 20000;
    uint32_t count = 0;
    std::array<uint32_t, kMaxListedAddresses> addresses{};
};

// The frame-data record a recorded-frame read brought along (TRVA or IRIG
// on), kept for the next DP_TRANSFER_TRVA / DP_TRANSFER_IRIG of that
// camera and frame. Frame 0: empty.
constexpr uint32_t kEthFrameDataBytes = 80;
struct EthFrameDataCache {
    int slot = 0;
    uint32_t frame = 0;
    std::array<uint8_t, kEthFrameDataBytes> record{};
};

struct EthModuleState : CameraModule {
    EthModuleState();
    ~EthModuleState() override;

    CameraSlotCommon& Slot(int slot) override { return slots[slot]; }

    // Index 1 .. 64 is the camera number; index 0 is unused.
    std::array<CameraSlotCommon, kMaxCameraSlots + 1> slots;
    NetDetectionSettings detection;
    kdx::eth::EthNetConfig netConfig;
    // The network layer while detection is done; absent otherwise.
    std::unique_ptr<kdx::eth::EthNetLayer> layer;
    // Addresses of the opened cameras: entry n - 1 belongs to camera n.
    std::array<uint32_t, kMaxCameraSlots> openedAddresses{};
    // Parameter 2 of the last gain-tap read (property 81), per camera.
    std::array<uint32_t, kMaxCameraSlots + 1> tapWord{};
    // Module-wide, touched only under the module mutex.
    EthFrameDataCache frameData;
    EthTransport ethTransport;
};

// The state of this loaded module.
EthModuleState& EthModule();
