// The camera window offscreen over scripted or simulated cameras, with
// scripted services around it: the fixture of the apply-path, tool and menu
// tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "driver_api/driver_proc.h"
#include "platform/clock.h"
#include "platform/device_registry.h"
#include "scripted_camera.h"
#include "tests/support/temp_folder.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_window.h"
#include "viewer/camera/tests/support/scripted_apply_services.h"
#include "viewer/camera/tests/support/scripted_camera_host.h"

namespace kdx::viewer::test {

using TestHost = ScriptedCameraHost;

// Builds a camera window in layers and takes it down in reverse. A test calls OpenScripted, which
// starts the camera session, lets the test shape the cameras and then has OpenWindow create the
// host, the window and the links to the scripted services. After that the test acts through
// Frame() and reads back what the cameras were told with Sets or Values.
class CameraApplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KDX_REGISTRY_DIR", (dir_.Path() / "registry").c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        area_.resize(800, 600);
        area_.show();
    }
    void TearDown() override {
        // The window goes first, and Pump completes its deferred deletion, while the host and the
        // camera session it uses still exist.
        if (window_) window_->close();
        Pump();
        host_.reset();
        session_.reset();
        // SetUp does not turn virtual time on; this undoes it for tests that did, as the clock is
        // shared by the whole process.
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }

    // `count` scripted cameras; `setUp` shapes them before they are opened.
    template <class SetUp>
    void OpenScripted(int count, SetUp setUp) {
        // The session must exist before `setUp` can script its cameras, and the scripting must be
        // done before OpenWindow opens them.
        session_.emplace(count);
        setUp();
        OpenWindow(count);
    }
    void OpenScripted(int count) {
        OpenScripted(count, [] {});
    }
    void OpenWindow(int count) {
        host_ = std::make_unique<TestHost>(dir_.Path().string());
        // A failed ASSERT returns from this function only, so callers need ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_TRUE(host_->OpenCameras(count));
        window_ = OpenCameraWindow(&area_, *host_);
        ASSERT_TRUE(window_);
        ASSERT_TRUE(host_->frame);
        Pump();
        services_.page = &page_;
        services_.detailedSetup = &setup_;
        services_.toolbar = &toolbar_;
        services_.iiBar = &iiBar_;
        services_.popup = &popup_;
        Frame().SetApplyServices(services_);
        // Drops the calls made while opening, so Sets and Values report only what the test caused.
        scripted::ClearCalls();
    }
    CKDXCameraFrame& Frame() { return *host_->frame; }
    static void Pump() {
        QCoreApplication::processEvents();
        // processEvents alone may leave deleteLater requests pending, so they are delivered
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Values the cameras were given for a property, as (device, value).
    static std::vector<std::pair<int, int>> Sets(int property) {
        std::vector<std::pair<int, int>> out;
        for (const scripted::Call& c : scripted::CallsOf(DP_SET_PROPERTY, property))
            out.emplace_back(c.device, static_cast<int>(c.b));
        return out;
    }
    static std::vector<int> Values(int property) {
        std::vector<int> out;
        for (const auto& [device, value] : Sets(property)) out.push_back(value);
        return out;
    }

    kdx::test::TempFolder dir_;
    QMdiArea area_;
    std::optional<scripted::Session> session_;
    std::unique_ptr<TestHost> host_;
    // Becomes null by itself when the window is deleted, so TearDown can test it after a test has
    // closed the window.
    QPointer<QMdiSubWindow> window_;
    ScriptedCameraPage page_;
    ScriptedSetupFactory setup_;
    ScriptedToolbar toolbar_;
    ScriptedIIBar iiBar_;
    ScriptedPopupMenu popup_;
    CameraApplyServices services_;
};

}  // namespace kdx::viewer::test
