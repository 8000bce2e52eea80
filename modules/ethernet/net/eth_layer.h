// The network layer of the Ethernet camera module: the list of network
// cameras (a camera's index in it is its network camera index), discovery,
// and the two shared threads that take the cameras' UDP data and their
// second connections. The module talks to it through the seven EthLayer
// functions; each returns an EthErrorCode, 0 for success.
//
// The detection calls (Init, AddCamera, RunCamera, CameraInfo, Exit) come
// from one thread; requests come from the module's callers, serialised by
// the module. The shared threads read the camera list under its lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "modules/ethernet/net/eth_camera.h"
#include "modules/ethernet/net/eth_config.h"
#include "modules/ethernet/net/eth_error.h"
#include "platform/thread.h"

namespace kdx::eth {

constexpr const char* kEthLayerVersion = "0.0.4.7";

class EthNetLayer {
public:
    EthNetLayer();
    ~EthNetLayer();
    EthNetLayer(const EthNetLayer&) = delete;
    EthNetLayer& operator=(const EthNetLayer&) = delete;

    // size: 36, 40, 44 or 48 bytes of `config` are taken and given back.
    EthErrorCode EthLayerInit(uint32_t size, EthNetConfig* config);
    EthErrorCode EthLayerExit();
    // size must be 8; out receives an EthCameraInfo.
    EthErrorCode EthLayerCameraInfo(int index, uint32_t size, void* out);
    // `replyLength`: capacity in, reply length out. flags: kEthFlagUdpData,
    // kEthFlagEndOnSecond.
    EthErrorCode EthLayerRequest(int index, uint32_t requestLength, const uint8_t* request, int32_t* replyLength,
                                 uint8_t* reply, uint32_t flags);
    EthErrorCode EthLayerRunCamera(int index);
    EthErrorCode EthLayerFindCamera(const uint8_t address[4], int* index);
    EthErrorCode EthLayerAddCamera(const uint8_t address[4]);

    // The camera object of an index (nothing for a bad one), for tests.
    std::shared_ptr<EthCamera> Camera(int index) const;
    size_t CameraCount() const;

private:
    // The camera list, shared with the data and accept threads.
    struct CameraList {
        mutable std::mutex mutex;
        std::vector<std::shared_ptr<EthCamera>> cameras;
        std::shared_ptr<EthCamera> ByAddress(uint32_t addressNetworkOrder) const;
    };
    // What the data and accept threads of one start share with the layer.
    struct SharedThreads {
        std::atomic<bool> stop{false};
        SharedSocket dataSocket;
        SharedSocket acceptSocket;
    };

    void StartSharedThreads();
    void StopSharedThreads();
    void DestroyCameras();
    int AppendCamera(uint32_t addressNetworkOrder, bool version11);
    static DWORD UdpDataThreadProc(const std::shared_ptr<SharedThreads>& shared, const std::shared_ptr<CameraList>& list);
    static DWORD AcceptThreadProc(const std::shared_ptr<SharedThreads>& shared, const std::shared_ptr<CameraList>& list);

    EthNetConfig config_;
    std::shared_ptr<std::atomic<bool>> commandsAllowed_;
    std::shared_ptr<CameraList> list_;
    std::shared_ptr<SharedThreads> shared_;
    std::unique_ptr<kdx::Thread> dataThread_;
    std::unique_ptr<kdx::Thread> acceptThread_;
};

}  // namespace kdx::eth
