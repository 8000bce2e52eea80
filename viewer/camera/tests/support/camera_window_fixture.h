// A camera window test over simulated cameras: a scratch folder holding the
// registry and hardware files, virtual time, an MDI area for the window and
// a host of type Host made from the folder's path.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "platform/clock.h"
#include "platform/device_registry.h"
#include "tests/support/temp_folder.h"

namespace kdx::viewer::test {

template <class Host>
class CameraWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KDX_REGISTRY_DIR", (dir_.Path() / "registry").c_str(), 1);
        kdx::DeviceRegistry::Instance().Clear();
        kdx::Clock::Instance().UseVirtualTime(true, 1000);
        area_.resize(800, 600);
        area_.show();
        host_ = std::make_unique<Host>(dir_.Path().string());
    }
    void TearDown() override {
        if (window_) window_->close();
        Pump();
        host_.reset();
        kdx::Clock::Instance().UseVirtualTime(false);
        unsetenv("KDX_HARDWARE");
        kdx::DeviceRegistry::Instance().Clear();
    }
    static void Pump() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lets the camera window's threads run in virtual time until `done`
    // holds. They also need real time to run: a loaded machine or a build
    // with run-time checks can take many steps before the first picture, so
    // the bound is generous (a passing test returns at once).
    template <class Done>
    bool RunUntil(Done done) {
        for (int i = 0; i < 20000; ++i) {
            kdx::Clock::Instance().AdvanceMs(40);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
            if (done()) return true;
        }
        return false;
    }

    kdx::test::TempFolder dir_;
    QMdiArea area_;
    std::unique_ptr<Host> host_;
    QPointer<QMdiSubWindow> window_;
};

}  // namespace kdx::viewer::test
