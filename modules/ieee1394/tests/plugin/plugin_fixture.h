// Loads Qlox1394 as a plug-in over simulated IEEE 1394 cameras registered
// by the test, with virtual time and a private registry folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/module_loader.h"
#include "platform/registry.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace qlox_test {

using kdx::sim::HeadCommand;
using kdx::sim::Ieee1394Camera;
using kdx::sim::Ieee1394CameraConfig;

inline Ieee1394CameraConfig Camera(uint32_t rawKind, uint32_t firmware, bool color = true) {
    Ieee1394CameraConfig c;
    c.head.rawKind = rawKind;
    c.head.firmware = firmware;
    c.head.colorSensor = color;
    return c;
}

inline std::vector<uint16_t> Codes(const std::vector<HeadCommand>& log) {
    std::vector<uint16_t> codes;
    for (const auto& c : log) codes.push_back(c.code);
    return codes;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In the temporary folder the test names (TMPDIR), which a death
        // test's parent removes with its child's folders.
        std::string pattern = (std::filesystem::temp_directory_path() / "kdx_qlox1394_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        registryDir_ = pattern;
        setenv("KDX_REGISTRY_DIR", registryDir_.c_str(), 1);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true);
    }
    void TearDown() override {
        Unload();
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(false);
        std::error_code ec;
        std::filesystem::remove_all(registryDir_, ec);
    }

    std::shared_ptr<Ieee1394Camera> Add(const Ieee1394CameraConfig& config) {
        auto camera = std::make_shared<Ieee1394Camera>(config);
        kdx::sim::RegisterIeee1394Camera(camera);
        return camera;
    }

    // One camera on the bus, the module loaded over it, and the commands of
    // the opening cleared from the camera's log.
    std::shared_ptr<Ieee1394Camera> Open(const Ieee1394CameraConfig& config) {
        auto camera = Add(config);
        Load();
        camera->Head().ClearLog();
        return camera;
    }

    void Load() {
        module_ = LoadLibraryA("Qlox1394.dll");
        ASSERT_NE(module_, nullptr) << kdx::ModuleLoadError();
        proc_ = reinterpret_cast<DRIVERPROC>(GetProcAddress(module_, kDriverProcName));
        ASSERT_NE(proc_, nullptr);
    }
    void Unload() {
        if (module_) FreeLibrary(module_);
        module_ = nullptr;
        proc_ = nullptr;
    }
    int Call(int msg, int device, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0) {
        return proc_(msg, device, a, b, c);
    }
    // A property of the first camera read or written.
    int Get(int id, intptr_t value = 0) { return Call(DP_GET_PROPERTY, 1, id, value); }
    int Set(int id, intptr_t value, intptr_t extra = 0) { return Call(DP_SET_PROPERTY, 1, id, value, extra); }
    // A caller's buffer as a message argument.
    static intptr_t P(void* p) { return reinterpret_cast<intptr_t>(p); }

public:
    static kdx::RegKey CamKey(int slot, REGSAM access = KEY_READ) {
        return kdx::RegKey::Open(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\Qlox1394\\cam" + std::to_string(slot), access);
    }
    static kdx::RegKey CreateCamKey(int slot) {
        return kdx::RegKey::Create(HKEY_CURRENT_USER, "SOFTWARE\\Talvern\\Qlox1394\\cam" + std::to_string(slot));
    }
    static void SetFloat(kdx::RegKey& key, const char* name, float value) { key.SetBinary(name, &value, 4); }
    static float GetFloat(const kdx::RegKey& key, const char* name) {
        auto bytes = key.GetBinary(name);
        float f = -1.0f;
        if (bytes && bytes->size() == 4) std::memcpy(&f, bytes->data(), 4);
        return f;
    }
    static uint32_t GetBinary32(const kdx::RegKey& key, const char* name) {
        auto bytes = key.GetBinary(name);
        uint32_t v = 0xDEADBEEF;
        if (bytes && bytes->size() == 4) std::memcpy(&v, bytes->data(), 4);
        return v;
    }

protected:
    HMODULE module_ = nullptr;
    DRIVERPROC proc_ = nullptr;
    std::string registryDir_;
};

}  // namespace qlox_test
