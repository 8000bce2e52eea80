#include "viewer/shell/control_bar_camera_target.h"

#include "viewer/camera/camera_frame.h"

namespace kdx::viewer {

namespace {

class CameraFrameTarget : public CameraWindowArea {
public:
    void Bind(CKDXCameraFrame* frame) { frame_ = frame; }
    int DispatchPlayCommand(unsigned code, int a, int b, int c) override {
        return frame_->DispatchPlayCommand(code, a, b, c);
    }
    void SetControlBarArea(int start, int end, int current) override { frame_->SetControlBarArea(start, end, current); }
    void GetControlBarArea(int* start, int* end, int* current) override {
        frame_->GetControlBarArea(start, end, current);
    }
    int GetPlayOnMonitor() const override { return frame_->GetPlayOnMonitor(); }

private:
    CKDXCameraFrame* frame_ = nullptr;
};

class MainWindowTargets : public ControlBarTargets {
public:
    explicit MainWindowTargets(std::function<CKDXCameraFrame*()> cameraFrame) : cameraFrame_(std::move(cameraFrame)) {}
    CameraWindowArea* CameraWindow() override {
        CKDXCameraFrame* frame = cameraFrame_ ? cameraFrame_() : nullptr;
        if (!frame) return nullptr;
        camera_.Bind(frame);
        return &camera_;
    }
    PlayCommandTarget* ActiveViewer() override { return nullptr; }
    PlayCommandTarget* ActiveGraph() override { return nullptr; }

private:
    std::function<CKDXCameraFrame*()> cameraFrame_;
    CameraFrameTarget camera_;
};

}  // namespace

std::unique_ptr<ControlBarTargets> MakeMainWindowBarTargets(std::function<CKDXCameraFrame*()> cameraFrame) {
    return std::make_unique<MainWindowTargets>(std::move(cameraFrame));
}

}  // namespace kdx::viewer
