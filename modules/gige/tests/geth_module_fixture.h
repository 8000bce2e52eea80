// QloxGEth loaded as a plug-in and driven through DriverProc, over DintNet,
// against simulated Gigabit-Ethernet cameras with camera heads on
// 127.0.0.N. The detection settings (list mode) and DintNet's values are
// stored in a private registry folder before the module loads; the
// current directory is a temporary folder (pixel-gain files).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/gige_camera/gige_head_camera.h"

namespace qloxgeth_test {

using kdx::sim::GigeHeadCamera;
using kdx::sim::HeadIdentity;

constexpr uint32_t Address(uint8_t host) { return 0x7F000000u | host; }
HeadIdentity Head(uint32_t rawKind, uint32_t firmware = 110, bool colour = false);
// The command codes the head executed, in order.
std::vector<uint16_t> Codes(GigeHeadCamera& camera);

class GEthModuleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A camera on 127.0.0.host answering detection with `answer`.
    GigeHeadCamera& AddCamera(uint8_t host, uint32_t answer, const HeadIdentity& head);
    GigeHeadCamera& AddCamera(uint8_t host, uint32_t answer) { return AddCamera(host, answer, Head(answer)); }
    // List-mode detection of these addresses (host byte order).
    void StoreDetection(const std::vector<uint32_t>& addresses);
    // DintNet's values: short reply waits, no keep-alive, no packet probing,
    // and these on top.
    void StoreDintValues(const std::map<std::string, uint32_t>& extra = {});
    void Load();
    void Unload();
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) {
        return proc_(msg, device, a, b, c);
    }
    int Get(int device, int id, intptr_t value = 0) { return Call(DP_GET_PROPERTY, device, id, value); }
    int Set(int device, int id, intptr_t value) { return Call(DP_SET_PROPERTY, device, id, value); }
    static intptr_t P(const void* p) { return reinterpret_cast<intptr_t>(p); }
    // Both ends' datagrams of this kind that the camera received ('IE' is
    // DINTInit).
    static size_t InitCount(GigeHeadCamera& camera);

    static kdx::RegKey CamKey(int camera, REGSAM access = KEY_READ);

    std::vector<std::unique_ptr<GigeHeadCamera>> cameras_;
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
    std::filesystem::path dir_;
    std::filesystem::path previousDir_;
};

}  // namespace qloxgeth_test
