// Two simulated Ethernet cameras on loopback (127.0.0.2 colour, kind 20;
// 127.0.0.3 monochrome, kind 23; 64 x 64, 100 frames of memory) that the
// viewer opens from its address list, in virtual time: the set-up of the
// tests of a camera that stops answering. A test stops a camera's server
// to lose it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "driver_api/driver_proc.h"
#include "modules/ethernet/net/eth_socket.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "platform/registry.h"
#include "simulated/ethernet_camera/ethernet_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/settings_registry.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer::test {

class TwoEthernetCameras {
public:
    // Serves both cameras (a moving live picture when asked) and points the
    // viewer's settings in `env` at them.
    void Start(const kdx::test::AppEnvironment& env, bool movingLive) {
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        Add(2, 20, true, true, movingLive);    // camera 1, colour
        Add(3, 23, false, false, movingLive);  // camera 2, monochrome
        std::string defaultsKey = kKdxProfileKey;
        defaultsKey += "\\General\\Default";
        kdx::RegKey defaults = kdx::RegKey::Create(HKEY_CURRENT_USER, defaultsKey);
        ASSERT_TRUE(defaults);
        defaults.SetDword("CameraDevice", static_cast<uint32_t>(IT_ETHERNET));
        // The listed addresses only (a negative device count).
        env.Write("UseIpAddressList.dat", "AutoDetectIpAddress\t-2\t3000\t7F000000\n"
                                          "UseIpAddressList\t2\n127. 000. 000. 002\n127. 000. 000. 003\n");
    }
    void Stop() {
        for (auto& c : cameras_) c->Stop();
        kdx::Clock::Instance().UseVirtualTime(false);
        kdx::DeviceRegistry::Instance().Clear();
    }
    // Starts the viewer over both cameras and waits until they are shown
    // live side by side; the message boxes and the modal runs are the
    // test's. Null when it does not come so far.
    static CMainFrame* StartLiveViewer(CKDXApp& app, std::shared_ptr<ScriptedMessageBox> boxes,
                                       std::shared_ptr<ScriptedModalRunner> modal) {
        using kdx::test::RunVirtualTimeUntil;
        app.SetMessageBoxes(std::move(boxes));
        {
            camtest::VirtualClockDriver clock;
            if (!app.Start()) return nullptr;
        }
        CMainFrame* main = app.GetMainFrame();
        if (app.GetCameraCount() != 2 || !RunVirtualTimeUntil([main] { return main->GetCameraFrame() != nullptr; }))
            return nullptr;
        CKDXCameraFrame* frame = main->GetCameraFrame();
        if (!frame->IsMultiDisplay() || !RunVirtualTimeUntil([frame] { return frame->GetViewMode() == kViewLive; }))
            return nullptr;
        main->SetModalRunner(std::move(modal));
        return main;
    }
    // Camera `number` (1 or 2) stops answering: its server ends.
    void Lose(int number) { cameras_[static_cast<size_t>(number - 1)]->Stop(); }
    // The server of camera `number` (1 or 2): what it was asked.
    kdx::sim::SimEthernetCamera& Camera(int number) { return *cameras_[static_cast<size_t>(number - 1)]; }

private:
    void Add(uint8_t host, uint32_t rawKind, bool colour, bool version11, bool movingLive) {
        kdx::sim::SimEthernetCameraConfig config;
        config.address = kdx::eth::LoopbackAddress(host);
        config.version11 = version11;
        config.head.rawKind = rawKind;
        config.head.colorSensor = colour;
        config.head.width = 64;
        config.head.height = 64;
        config.head.memoryFrames = 100;
        config.head.movingLive = movingLive;
        cameras_.push_back(std::make_unique<kdx::sim::SimEthernetCamera>(config));
        std::string error;
        ASSERT_TRUE(cameras_.back()->Start(error)) << error;
    }

    std::vector<std::unique_ptr<kdx::sim::SimEthernetCamera>> cameras_;
};

}  // namespace kdx::viewer::test
