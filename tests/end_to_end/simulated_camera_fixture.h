// CCameraControl over the real Qlox1394 plug-in and one simulated IEEE 1394
// camera that a hardware file brings up, with virtual time and a private
// registry folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "platform/clock.h"
#include "platform/device_io.h"
#include "platform/device_registry.h"
#include "simulated/ieee1394/ieee1394_camera.h"

namespace e2e_test {

// A frame size as the parameter records keep it: width high, height low.
constexpr int32_t Size(int32_t w, int32_t h) { return w << 16 | h; }

class SimulatedCameraTest : public ::testing::Test {
protected:
    // One camera, described by its object in the hardware file; the camera
    // comes up with the first enumeration and is kept in `camera_`.
    void Bring(const std::string& camera) {
        char pattern[] = "/tmp/kdx_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("KDX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
        const auto hardware = dir_ / "hardware.json";
        std::ofstream(hardware) << R"({ "ieee1394": [ )" << camera << " ] }";
        setenv("KDX_HARDWARE", hardware.c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        kdx::DeviceInterfaceList list(kdx::sim::kIeee1394CameraClass);
        std::string path;
        ASSERT_TRUE(list.Path(0, path));
        camera_ = std::dynamic_pointer_cast<kdx::sim::Ieee1394Camera>(kdx::DeviceRegistry::Instance().Find(path));
        ASSERT_TRUE(camera_);
    }
    void TearDown() override {
        camera_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::shared_ptr<kdx::sim::Ieee1394Camera> camera_;
};

}  // namespace e2e_test
