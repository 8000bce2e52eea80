// The Shutter Speed popup's rules without widgets: the shutter speed typed
// as 1/N second for cameras whose shutter runs freely within a range, kept
// to the camera's step and limits and applied at once (parameter 29); after
// an apply or a preset the popup polls the camera until it reports the new
// value. The camera's shutter list ends in the free range's step, lower and
// upper limit; the entries before them are the presets.
#pragma once

#include <string>
#include <vector>

namespace kdx::viewer {

class CameraPopupPath;

class ShutterSpeedLogic {
public:
    static constexpr int kParamShutterValue = 29;

    // Reads the camera; false without one (the popup stays empty).
    bool Init(CameraPopupPath& path);
    bool HasCamera() const { return hasCamera_; }

    // The value typed in 1189 (the one-frame label reads as 0): kept to the
    // limits and the step, then applied. The caller then starts the poll.
    void ApplyEntry(int v, CameraPopupPath& path);
    // One poll: true when the camera reported a new value (or is gone) and
    // the poll stops.
    bool Poll(CameraPopupPath& path);

    // What edit 1189 shows: a number, or the one-frame label when empty.
    bool ShowsOneFrame() const { return oneFrame_; }
    int Shown() const { return shown_; }
    // A position the spin was moved to by the last entry, or -1.
    int SpinPosition() const { return spinPos_; }
    int Step() const { return step_; }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    int RecordRate() const { return rate_; }
    const std::vector<int>& Presets() const { return presets_; }
    int LastSeen() const { return lastSeen_; }

private:
    void Take(int speed, int rate, const int* list, int count);
    void ShowCamera(int speed, int listCount);
    // v above the record rate is shown; else the record rate (one frame).
    int FrameOrValue(int v);

    bool hasCamera_ = false;
    int lastSeen_ = 0;
    int rate_ = 0;
    std::vector<int> presets_;
    int step_ = 0;
    int lower_ = 0;
    int upper_ = 0;
    bool oneFrame_ = true;
    int shown_ = 0;
    int spinPos_ = -1;
};

}  // namespace kdx::viewer
