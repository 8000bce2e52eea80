// The play commands (PlayCommandCode 0-16) on one recording, alone or
// through the container's synchronised playback, shared by the windows
// that play recordings (viewer windows and graph documents). What differs
// per window (which recordings take part in synchronised play, the control
// bar's boxes, redraws) comes in through PlayCommandPeers.
#pragma once

#include <functional>

class CZvcData;

namespace kdx::viewer {

struct PlayCommandPeers {
    // Runs the action on every recording of the same kind of window (those
    // that take part in synchronised playback).
    std::function<void(const std::function<void(CZvcData&)>&)> forEach;
    // After the key frame (10) or its use (11) changed.
    std::function<void(int code)> afterKey;
    // After the play area changed: which of its ends.
    std::function<void(bool start, bool end)> afterArea;
    // A recording's play area changed: its graphs are drawn again.
    std::function<void(CZvcData&)> redraw;
};

// 0 while the recording holds no data, else 1.
int RunRecordingPlayCommand(CZvcData& r, bool sync, int code, int a, int b, int c, const PlayCommandPeers& peers);

}  // namespace kdx::viewer
