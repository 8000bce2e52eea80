// The trigger position popups' rules without widgets. In the manual trigger
// mode the range is the camera's whole memory of m frames; in the random
// manual mode it is the window of k frames recorded per trigger event. The
// position p is the number of frames before the trigger, a = n - p the
// frames after it; both are also shown as percentages of the range. Every
// value confirmed goes to the camera at once (35 manual position, 36 random
// manual position, 34 frames per event, 42 number of events).
#pragma once

#include <string>

namespace kdx::viewer {

class CameraPopupPath;

class TriggerPositionLogic {
public:
    enum class Kind { Manual, RandomManual };

    explicit TriggerPositionLogic(Kind kind) : kind_(kind) {}

    // What the controls show.
    struct View {
        std::string after;          // 1043
        std::string before;         // 1042
        std::string afterPercent;   // 1045
        std::string beforePercent;  // 1044
        int sliderMin = 1;
        int sliderMax = 1;
        int sliderPage = 1;
        int sliderPos = 1;
        // Random manual only.
        int window = 0;          // 1198
        bool eventsEnabled = false;
        int events = 0;          // 1200 (empty while disabled)
        int maxEvents = 0;
    };

    // Reads the camera; false without one (the popup stays empty).
    bool Init(CameraPopupPath& path);
    bool HasCamera() const { return hasCamera_; }

    // Frames after the trigger typed in 1043.
    void ApplyAfterFrames(int entry, CameraPopupPath& path);
    // Percentage after the trigger typed in 1045.
    void ApplyAfterPercent(const std::string& text, CameraPopupPath& path);
    // The slider moved (display only) or stopped (then applied).
    void SliderMoved(int pos);
    void SliderEnded(int pos, CameraPopupPath& path);
    // Random manual: the frames per event typed in 1198 (the position and
    // the events follow), and the events typed in 1200.
    void ApplyRandomFrames(int entry, int eventsEntry, CameraPopupPath& path);
    void ApplyRandomTimes(int entry, CameraPopupPath& path);

    const View& Shown() const { return view_; }
    int Range() const { return kind_ == Kind::Manual ? total_ : window_; }
    int After() const { return after_; }
    int Total() const { return total_; }

private:
    void ShowFrames();
    void ApplyPosition(int p, CameraPopupPath& path);
    void SetSlider();

    Kind kind_;
    bool hasCamera_ = false;
    int total_ = 0;
    int after_ = 0;
    int window_ = 0;
    int maxEvents_ = 0;
    int events_ = 0;
    View view_;
};

// "%3.2f" of a percentage.
std::string PercentText(double value);

}  // namespace kdx::viewer
