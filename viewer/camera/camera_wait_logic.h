// The camera wait box's rule: while a camera stores data internally, ask it
// once a second whether it is still busy (extended command 57); the box
// ends when it reports done, or after ten failed queries.
#pragma once

class CZvcDataFromCamera;

namespace kdx::viewer {

class CameraWaitLogic {
public:
    static constexpr int kMaxFailures = 10;
    static constexpr unsigned kPollMs = 1000;

    void SetCamera(CZvcDataFromCamera* camera, int cameraNo) {
        camera_ = camera;
        cameraNo_ = cameraNo;
    }
    // Resets the failure count; false without a camera (nothing to wait for).
    bool Start();
    // One poll; true when the wait is over.
    bool Tick();

    int Failures() const { return failures_; }
    int CameraNo() const { return cameraNo_; }

private:
    CZvcDataFromCamera* camera_ = nullptr;
    int cameraNo_ = 0;
    int failures_ = 0;
};

}  // namespace kdx::viewer
