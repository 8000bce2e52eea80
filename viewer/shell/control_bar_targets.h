// Where the control bar sends what the user does: the play commands go to
// the camera window in modes 1 and 4, to the active viewer window (else the
// active graph window) in mode 3; in mode 2 the play area goes to the camera
// window's stored area instead. The main window provides the real windows;
// tests provide fakes. Each getter gives null when that window does not
// exist, and the bar then drops the command.
#pragma once

class CZvcData;

namespace kdx::viewer {

class PlayCommandTarget {
public:
    virtual ~PlayCommandTarget() = default;
    // A play command code with its arguments; the window's result.
    virtual int DispatchPlayCommand(unsigned code, int a, int b, int c) = 0;
};

class CameraWindowArea : public PlayCommandTarget {
public:
    // The camera window's stored play area (current -1 keeps its own).
    virtual void SetControlBarArea(int start, int end, int current) = 0;
    virtual void GetControlBarArea(int* start, int* end, int* current) = 0;
    // The camera window shows frames on the camera's own monitor output.
    virtual int GetPlayOnMonitor() const = 0;
    // False for the recording of a camera the window knows not to answer:
    // the bar then asks that camera nothing.
    virtual bool RecordingAnswers(const CZvcData* recording) {
        (void)recording;
        return true;
    }
};

class ControlBarTargets {
public:
    virtual ~ControlBarTargets() = default;
    virtual CameraWindowArea* CameraWindow() = 0;
    virtual PlayCommandTarget* ActiveViewer() = 0;
    virtual PlayCommandTarget* ActiveGraph() = 0;
};

}  // namespace kdx::viewer
