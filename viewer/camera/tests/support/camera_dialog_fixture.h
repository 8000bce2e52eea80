// A fixture for the camera dialogs over simulated IEEE 1394 cameras: its own
// registry folder, virtual time and a camera host; the dialog goes before
// the cameras.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "platform/device_registry.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"

namespace kdx::viewer::test {

class CameraDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KDX_REGISTRY_DIR", (dir_.Path() / "registry").c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        host_ = std::make_unique<ScriptedCameraHost>(dir_.Path().string());
    }
    void TearDown() override {
        CloseDialog();
        host_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    virtual void CloseDialog() {}

    kdx::test::TempFolder dir_;
    std::unique_ptr<ScriptedCameraHost> host_;
};

}  // namespace kdx::viewer::test
