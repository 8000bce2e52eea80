/*
 * Gives each test a private registry folder, simulated cameras on loopback addresses and the
 * driver module loaded by name. A test adds cameras and stores the detection settings first, then
 * loads the module, which detects from those settings. Calls then go through the entry point that
 * loading looked up, until teardown undoes it all.
 */
#include "eth_module_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "modules/ethernet/net/eth_socket.h"

namespace qloxeth_test {

HeadIdentity Head(uint32_t rawKind, uint32_t firmware, bool colour) {
    HeadIdentity h;
    h.rawKind = rawKind;
    h.firmware = firmware;
    h.colorSensor = colour;
    return h;
}

// Codes keep the order of the camera's log, so a test can compare a whole command sequence at
// once.
std::vector<uint8_t> Codes(const SimEthernetCamera& camera) {
    std::vector<uint8_t> codes;
    for (const auto& c : camera.Commands()) codes.push_back(c.command.Code);
    return codes;
}

void EthModuleTest::SetUp() {
    char pattern[] = "/tmp/kdx_qloxeth_XXXXXX";
    // mkdtemp replaces the X's in place, so the array must be writable and holds the final path
    // afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    registryDir_ = pattern;
    setenv("KDX_REGISTRY_DIR", registryDir_.c_str(), 1);
}

void EthModuleTest::TearDown() {
    // Unloading comes first: the module writes its detection settings at unload, which needs the
    // registry folder still there.
    Unload();
    for (auto& c : cameras_) c->Stop();
    std::error_code ec;
    std::filesystem::remove_all(registryDir_, ec);
}

SimEthernetCamera& EthModuleTest::AddCamera(uint8_t host, const HeadIdentity& head) {
    kdx::sim::SimEthernetCameraConfig config;
    config.address = kdx::eth::LoopbackAddress(host);
    config.head = head;
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    cameras_.push_back(std::make_unique<SimEthernetCamera>(config));
    std::string error;
    EXPECT_TRUE(cameras_.back()->Start(error)) << error;
    return *cameras_.back();
}

void EthModuleTest::StoreDetection(int32_t mode, const std::vector<uint32_t>& addresses, uint32_t timeoutMs) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth");
    ASSERT_TRUE(key);
    key.SetDword("AutoDetectionMode", static_cast<uint32_t>(mode));
    key.SetDword("AutoDetectionTimeOut", timeoutMs);
    key.SetDword("NumberOfIpAddressList", static_cast<uint32_t>(addresses.size()));
    std::vector<uint8_t> list;
    for (uint32_t a : addresses)
        for (int k = 0; k < 4; ++k) list.push_back(static_cast<uint8_t>(a >> (8 * k)));
    key.SetBinary("IpAddressList", list);
}

void EthModuleTest::Load() {
    module_ = LoadLibraryA("QloxEth.dll");
    ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
    proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
    ASSERT_NE(proc_, nullptr);
}

void EthModuleTest::Unload() {
    if (module_) FreeLibrary(module_);
    // Cleared so that the unload in teardown does nothing after a test has already unloaded.
    module_ = nullptr;
    proc_ = nullptr;
}

kdx::RegKey EthModuleTest::CamKey(int camera, REGSAM access) {
    return kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth\\cam" + std::to_string(camera), access);
}

kdx::RegKey EthModuleTest::CreateCamKey(int camera) {
    return kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxEth\\cam" + std::to_string(camera));
}

}  // namespace qloxeth_test
