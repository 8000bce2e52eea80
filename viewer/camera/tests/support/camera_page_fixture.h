// The Camera page over the camera window of simulated IEEE 1394 cameras:
// the page is bound to a scripted main window with timers that fire when a
// test says so, and its controls are driven by id.
#pragma once

#include <memory>
#include <string>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "recording_container/zvc_data_from_camera.h"
#include "simulated/camera_head/camera_head.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_window.h"
#include "viewer/camera/tests/support/camera_window_fixture.h"
#include "viewer/camera/tests/support/scripted_page_host.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_state_button.h"

namespace kdx::viewer::test {

class CameraPageFixture : public CameraWindowFixture<ScriptedCameraHost> {
protected:
    static std::string Mono() {
        return R"({ "identity": "0x5036", "kind": 21, "width": 64, "height": 32, "color": false,
            "memory_frames": 100 })";
    }
    // Brings `count` cameras up, opens the camera window and binds a page.
    void OpenPage(int count) {
        std::string cameras;
        for (int i = 0; i < count; ++i) cameras += (i ? ", " : "") + Mono();
        ASSERT_TRUE(BringIeee1394Cameras(dir_.Path() / "hardware.json", cameras, count));
        ASSERT_TRUE(host_->OpenCameras(count));
        heads_ = SimulatedIeee1394Cameras();
        window_ = OpenCameraWindow(&area_, *host_);
        ASSERT_TRUE(window_);
        ASSERT_TRUE(host_->frame);
        Pump();
        pageHost_ = std::make_unique<ScriptedPageHost>(*host_);
        page_ = std::make_unique<CKDXPropCamera>();
        page_->resize(260, 560);
        page_->show();
        page_->SetDialogs(&dialogs_);
        page_->SetDownloadSaver(&saver_);
        page_->Bind(*pageHost_, &timers_);
        Pump();
    }
    void TearDown() override {
        page_.reset();
        CameraWindowFixture::TearDown();
    }

    CKDXCameraFrame& Frame() { return *host_->frame; }
    template <class T = QAbstractButton>
    T* Control(int id) {
        T* c = FindControl<T>(page_.get(), id);
        EXPECT_TRUE(c) << "control " << id;
        return c;
    }
    void Click(int id) {
        Control(id)->click();
        Pump();
    }
    StateTextButton* Record() { return Control<StateTextButton>(1168); }
    StateTextButton* Cancel() { return Control<StateTextButton>(1169); }
    void Choose(int index) {
        auto* list = Control<QComboBox>(1000);
        list->setCurrentIndex(index);
        emit list->activated(index);
        Pump();
    }
    // The camera's state as its head holds it (camera n, 1-based).
    kdx::sim::HeadState HeadState(int n) { return heads_[static_cast<size_t>(n - 1)]->Head().State(); }
    // Lets camera n record on the clock until its recording has ended by
    // itself (memory full, or the frames after the trigger written).
    void EndRecording(int n) {
        ASSERT_TRUE(RunUntil([this, n] { return HeadState(n) == kdx::sim::HeadState::Live; })) << "camera " << n;
    }
    // Camera n leaves record ready on its own (its operator took it back to
    // live), with no command from this host.
    void LeaveRecordReadyAtTheCamera(int n) {
        heads_[static_cast<size_t>(n - 1)]->Head().SetState(kdx::sim::HeadState::Live);
    }
    bool Fire(UINT id) {
        const bool fired = timers_.Fire(id);
        Pump();
        return fired;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : host_->boxes.Boxes()) out.push_back(b.text);
        return out;
    }

    std::vector<std::shared_ptr<kdx::sim::Ieee1394Camera>> heads_;
    std::unique_ptr<ScriptedPageHost> pageHost_;
    std::unique_ptr<CKDXPropCamera> page_;
    ManualTimers timers_;
    ScriptedPageDialogs dialogs_;
    ScriptedSaver saver_;
};

}  // namespace kdx::viewer::test
