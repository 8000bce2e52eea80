// The state of the loaded Gigabit-Ethernet camera module: the shared
// camera-module state, the camera slots, the detection settings, the
// host's own address and, per camera, its DintNet connection, the health
// counter of its command channel and its IPv4 address. One instance per
// loaded module.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "modules/camera_logic/camera_module.h"
#include "modules/gige/geth_transport.h"

// Registry key "QloxGEth", settings revision 64 (older records are
// discarded), no bus speed among the stored values, 60000 ms mutex wait.
constexpr uint32_t kQloxGEthSettingsRevision = 64;
CameraModuleDescription QloxGEthDescription();

// The detection settings: mode (< 0 list mode, >= 0 scan of the base
// network), the base network (host byte order; its top three bytes count)
// and the address list (host byte order).
constexpr int kMaxListedAddresses = 64;
struct NetDetectionSettings {
    int32_t mode = 1;
    uint32_t baseAddress = 0xC0A80000;
    uint32_t count = 0;
    std::array<uint32_t, kMaxListedAddresses> addresses{};
};

// A connection handle that names no connection.
constexpr int kNoConnection = -1;

struct GEthCamera {
    int handle = kNoConnection;  // DintNet connection
    int health = 0;              // command channel, see geth_transport.h
    uint32_t address = 0;        // IPv4, host byte order
};

// How the camera stands with the threads that talk to it, beside its
// record: shared by a close on one thread and an exchange on another, so
// atomics. Set afresh when the camera is opened.
struct GEthCameraLink {
    // Exchanges with the camera in progress (their callers hold the module
    // mutex).
    std::atomic<int> exchanges{0};
    // The camera has not answered: an exchange used up its waits and its
    // re-initialisation, or its close cut a wait on it. The close asks it
    // nothing more.
    std::atomic<bool> silent{false};
    // A close ended the waits on the camera and its connection: every
    // exchange with it fails at once until it is opened again.
    std::atomic<bool> cut{false};
    // A close of the camera is running.
    std::atomic<bool> closing{false};
    // Its DintNet connection is closed (by the cut or by the close).
    std::atomic<bool> connectionClosed{false};
    // The connection's handle, for the cut on another thread.
    std::atomic<int> handle{-1};

    void Reset(int connection) {
        handle = connection;
        silent = false;
        cut = false;
        closing = false;
        connectionClosed = false;
    }
};

struct GEthModuleState : CameraModule {
    GEthModuleState();
    ~GEthModuleState() override;

    CameraSlotCommon& Slot(int slot) override { return slots[slot]; }

    // Index 1 .. 64 is the device number; index 0 is unused.
    std::array<CameraSlotCommon, kMaxCameraSlots + 1> slots;
    std::array<GEthCamera, kMaxCameraSlots + 1> cameras;
    std::array<GEthCameraLink, kMaxCameraSlots + 1> links;
    NetDetectionSettings detection;
    uint32_t hostAddress = 0;  // host byte order; 0 until looked up
    GEthTransport gethTransport;
};

// The state of this loaded module.
GEthModuleState& GEthModule();
