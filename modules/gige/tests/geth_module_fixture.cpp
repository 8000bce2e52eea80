/*
 * Builds the world a module test runs in: a temporary folder as current directory and registry
 * store, simulated cameras, and the plug-in reached through its driver entry point. The stored
 * settings and the cameras have to be in place before Load, which is why tests call AddCamera and
 * StoreDetection first. TearDown undoes this in reverse, the module before the cameras.
 */
#include "geth_module_fixture.h"

#include <cstdlib>

#include "gige_interface/protocol/dint_datagram.h"

namespace qloxgeth_test {

HeadIdentity Head(uint32_t rawKind, uint32_t firmware, bool colour) {
    HeadIdentity h;
    h.rawKind = rawKind;
    h.firmware = firmware;
    h.colorSensor = colour;
    h.width = 256;
    h.height = 128;
    return h;
}

std::vector<uint16_t> Codes(GigeHeadCamera& camera) {
    std::vector<uint16_t> codes;
    for (const auto& c : camera.Head().Log()) codes.push_back(c.code);
    return codes;
}

void GEthModuleTest::SetUp() {
    char pattern[] = "/tmp/kdx_qloxgeth_XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so the pattern must be a writable
    // array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    StoreDintValues();
}

void GEthModuleTest::TearDown() {
    // The module goes first, because unloading closes its open cameras and they must still be
    // there to take the closing commands.
    Unload();
    for (auto& c : cameras_) c->Stop();
    cameras_.clear();
    // Leaves the folder before it is deleted.
    std::filesystem::current_path(previousDir_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

GigeHeadCamera& GEthModuleTest::AddCamera(uint8_t host, uint32_t answer, const HeadIdentity& head) {
    kdx::sim::GigeCameraConfig config;
    config.address = "127.0.0." + std::to_string(host);
    config.answerValue = answer;
    config.head = head;
    // Held by pointer, so the returned reference stays valid when a later AddCamera grows the
    // vector.
    cameras_.push_back(std::make_unique<GigeHeadCamera>(config));
    std::string error;
    EXPECT_TRUE(cameras_.back()->Start(error)) << error;
    return *cameras_.back();
}

void GEthModuleTest::StoreDetection(const std::vector<uint32_t>& addresses) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxGEth");
    ASSERT_TRUE(key);
    // As a signed value this is -1, list mode.
    key.SetDword("AutoDetectionMode", 0xFFFFFFFFu);
    key.SetDword("NumberOfIPAddressList", static_cast<uint32_t>(addresses.size()));
    // Four bytes for each address, lowest first: 0x7F000002 is stored as 02 00 00 7F.
    std::vector<uint8_t> list;
    for (uint32_t a : addresses)
        for (int k = 0; k < 4; ++k) list.push_back(static_cast<uint8_t>(a >> (8 * k)));
    key.SetBinary("IPAddressList", list);
}

void GEthModuleTest::StoreDintValues(const std::map<std::string, uint32_t>& extra) {
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\TALVERN\\KDX\\DINTNET");
    ASSERT_TRUE(key);
    std::map<std::string, uint32_t> values{{"ReplyWaitTimer", 2000}, {"LeTimer", 0}, {"PacketSize", 8994}};
    // An extra value replaces the default of the same name; the other defaults are written again.
    for (const auto& [name, value] : extra) values[name] = value;
    for (const auto& [name, value] : values) ASSERT_TRUE(key.SetDword(name, value));
}

void GEthModuleTest::Load() {
    module_ = LoadLibraryA("QloxGEth.dll");
    ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
    proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
    ASSERT_NE(proc_, nullptr);
}

// Clearing both pointers lets TearDown call this again after a test has unloaded by itself.
void GEthModuleTest::Unload() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
    proc_ = nullptr;
}

size_t GEthModuleTest::InitCount(GigeHeadCamera& camera) {
    return camera.Link().Count(kdx::dint::kReinitialise);
}

kdx::RegKey GEthModuleTest::CamKey(int camera, REGSAM access) {
    return kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\QloxGEth\\cam" + std::to_string(camera), access);
}

}  // namespace qloxgeth_test
