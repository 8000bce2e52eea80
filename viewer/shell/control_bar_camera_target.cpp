/*
 * Adapts the camera, viewer and graph frames to the interfaces through which the control bar sends
 * play commands and, for the camera, reads and stores the play area. A lookup runs a stored
 * callback, points a reused adapter at the frame it gives and returns that adapter, or null
 * without a frame. The adapters live inside the targets object, so callers must not delete them or
 * keep them beyond its life.
 */
#include "viewer/shell/control_bar_camera_target.h"

#include "viewer/camera/camera_frame.h"
#include "viewer/shell/child_frames.h"

namespace kdx::viewer {

namespace {

class CameraFrameTarget : public CameraWindowArea {
public:
    // Must precede the forwarding calls, which dereference the frame unchecked; the frame is not
    // owned.
    void Bind(CKDXCameraFrame* frame) { frame_ = frame; }
    int DispatchPlayCommand(unsigned code, int a, int b, int c) override {
        return frame_->DispatchPlayCommand(code, a, b, c);
    }
    void SetControlBarArea(int start, int end, int current) override { frame_->SetControlBarArea(start, end, current); }
    void GetControlBarArea(int* start, int* end, int* current) override {
        frame_->GetControlBarArea(start, end, current);
    }
    int GetPlayOnMonitor() const override { return frame_->GetPlayOnMonitor(); }
    bool RecordingAnswers(const CZvcData* recording) override { return frame_->RecordingAnswers(recording); }

private:
    CKDXCameraFrame* frame_ = nullptr;
};

// A viewer or graph document window taking the bar's play commands.
template <class Frame>
class ChildFrameTarget : public PlayCommandTarget {
public:
    void Bind(Frame* frame) { frame_ = frame; }
    int DispatchPlayCommand(unsigned code, int a, int b, int c) override {
        return frame_->DispatchPlayCommand(static_cast<int>(code), a, b, c);
    }

private:
    Frame* frame_ = nullptr;
};

// The target bound to the window `get` gives, or null when there is none.
template <class Frame, class Target>
PlayCommandTarget* BoundTarget(const std::function<Frame*()>& get, Target& target) {
    // Calling an empty std::function would throw, so a missing callback counts as no window.
    Frame* frame = get ? get() : nullptr;
    if (!frame) return nullptr;
    // Binding afresh follows a change of active window: after a switch from A to B, a pointer
    // returned earlier for A also commands B.
    target.Bind(frame);
    return &target;
}

class MainWindowTargets : public ControlBarTargets {
public:
    MainWindowTargets(std::function<CKDXCameraFrame*()> cameraFrame, std::function<CKDXViewerFrame*()> activeViewer,
                      std::function<CKDXGraphFrame*()> activeGraph)
        : cameraFrame_(std::move(cameraFrame)),
          activeViewer_(std::move(activeViewer)),
          activeGraph_(std::move(activeGraph)) {}
    CameraWindowArea* CameraWindow() override {
        // Repeats the steps of BoundTarget, whose PlayCommandTarget result would not offer the
        // area calls.
        CKDXCameraFrame* frame = cameraFrame_ ? cameraFrame_() : nullptr;
        if (!frame) return nullptr;
        camera_.Bind(frame);
        return &camera_;
    }
    PlayCommandTarget* ActiveViewer() override { return BoundTarget(activeViewer_, viewer_); }
    PlayCommandTarget* ActiveGraph() override { return BoundTarget(activeGraph_, graph_); }

private:
    std::function<CKDXCameraFrame*()> cameraFrame_;
    std::function<CKDXViewerFrame*()> activeViewer_;
    std::function<CKDXGraphFrame*()> activeGraph_;
    // One adapter per window kind, so binding a viewer leaves the camera and graph bindings alone.
    CameraFrameTarget camera_;
    ChildFrameTarget<CKDXViewerFrame> viewer_;
    ChildFrameTarget<CKDXGraphFrame> graph_;
};

}  // namespace

// The caller owns the result; whatever the callbacks capture must stay valid while lookups can
// still run.
std::unique_ptr<ControlBarTargets> MakeMainWindowBarTargets(std::function<CKDXCameraFrame*()> cameraFrame,
                                                            std::function<CKDXViewerFrame*()> activeViewer,
                                                            std::function<CKDXGraphFrame*()> activeGraph) {
    return std::make_unique<MainWindowTargets>(std::move(cameraFrame), std::move(activeViewer),
                                               std::move(activeGraph));
}

}  // namespace kdx::viewer
