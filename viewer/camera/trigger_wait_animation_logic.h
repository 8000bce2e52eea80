// The trigger-waiting hourglass's rules without widgets: its size from the
// zoom rate, where it opens (the stored position, or centred on the main
// window) and when a position the user moved it to is stored in the
// settings (SignalOfTriggerWaitingPosition).
#pragma once

#include "platform/win_types.h"

struct KdxSettings;

namespace kdx::viewer {

class TriggerWaitAnimationLogic {
public:
    // In memory before anything is known; never stored.
    static constexpr int kUnknown = -7000;
    // Stored: centre on the main window (the default).
    static constexpr int kCentre = -5000;
    // Written by the Configuration dialog's "Reset Position": also centre.
    static constexpr int kReset = -10000;

    // A positive rate (percent) is taken; others are ignored.
    void SetZoomRate(int percent) {
        if (percent > 0) zoomRate_ = percent;
    }
    int ZoomRate() const { return zoomRate_; }
    // The picture's size at the zoom rate (truncated).
    int Scaled(int size) const { return static_cast<int>(static_cast<long long>(size) * zoomRate_ / 100); }

    // Top-left corner for a window of width x height: the stored position,
    // or centred on `mainWindow` when the stored one means centre.
    POINT Placement(POINT stored, const RECT& mainWindow, int width, int height);

    void SetPlaying(bool on) { playing_ = on; }
    bool Playing() const { return playing_; }
    // The window moved to (x, y): counts as a user move only while playing.
    void OnMoved(int x, int y);
    bool Moved() const { return moved_; }
    // The window goes: its last position is kept when the user moved it.
    void OnDestroy(int x, int y);
    POINT Position() const { return POINT{left_, top_}; }

    // Writes a moved window's position into the settings; false when there
    // is nothing to store.
    bool SavePosition(KdxSettings& settings) const;

private:
    int zoomRate_ = 100;
    bool playing_ = false;
    bool moved_ = false;
    int left_ = kUnknown;
    int top_ = kUnknown;
    POINT placed_{kUnknown, kUnknown};
};

}  // namespace kdx::viewer
