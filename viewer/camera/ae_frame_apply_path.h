// The Auto Exposure dialog's apply path over the camera window: settings
// go through the window's camera-parameter apply (one camera, or every
// camera in multi display), and the drag button starts the window's
// auto-exposure area tool, whose rectangle comes back to the dialog through
// the camera page.
#pragma once

#include "viewer/camera/ae_dialog_logic.h"
#include "viewer/camera/camera_frame.h"

namespace kdx::viewer {

class CameraFrameAeApplyPath : public AeApplyPath {
public:
    explicit CameraFrameAeApplyPath(CKDXCameraFrame& frame) : frame_(&frame) {}
    // A camera window made anew takes over.
    void SetFrame(CKDXCameraFrame& frame) { frame_ = &frame; }

    bool IsMultiDisplay() const override { return frame_->IsMultiDisplay() != 0; }
    BOOL ApplyCameraParameter(int camera, int id, int value) override {
        return frame_->ApplyCameraParameter(camera, id, value);
    }
    BOOL ApplyCameraParameterAll(int id, int value) override { return frame_->ApplyCameraParameterAll(id, value); }
    // Flag 1: the picked rectangle is handed on to the dialog.
    void EnterAreaTool() override { frame_->BeginAeArea(1); }

private:
    CKDXCameraFrame* frame_;
};

}  // namespace kdx::viewer
