// QloxEth loaded by name over simulated network cameras on 127.0.0.N, with
// a private registry folder whose detection settings list the cameras.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/ethernet_camera/ethernet_camera.h"

namespace qloxeth_test {

using kdx::sim::HeadIdentity;
using kdx::sim::SimEthernetCamera;

HeadIdentity Head(uint32_t rawKind, uint32_t firmware, bool colour = true);
// 127.0.0.host with the first octet in the most significant byte.
constexpr uint32_t Address(uint8_t host) { return 0x7F000000u | host; }
std::vector<uint8_t> Codes(const SimEthernetCamera& camera);

class EthModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    SimEthernetCamera& AddCamera(uint8_t host, const HeadIdentity& head);
    // The detection settings in the registry: mode, time-out and addresses.
    void StoreDetection(int32_t mode, const std::vector<uint32_t>& addresses, uint32_t timeoutMs = 200);
    void Load();
    void Unload();
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) {
        return proc_(msg, device, a, b, c);
    }
    int Get(int device, int id, intptr_t value = 0) { return Call(DP_GET_PROPERTY, device, id, value); }
    int Set(int device, int id, intptr_t value) { return Call(DP_SET_PROPERTY, device, id, value); }
    static intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }

    static kdx::RegKey CamKey(int camera, REGSAM access = KEY_READ);
    static kdx::RegKey CreateCamKey(int camera);

    std::vector<std::unique_ptr<SimEthernetCamera>> cameras_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
    std::string registryDir_;
};

}  // namespace qloxeth_test
