// Graph Windows following the frame a window shows.
#include "viewer/playback/graph_windows_follow.h"

#include "recording_container/zvc_data.h"

namespace kdx::viewer {

void MoveGraphWindows(GraphWindowsOwner& owner, CZvcData& recording, int displayFrame) {
    if (!owner.HasGraphWindows()) return;
    // The old value is saved, not assumed to be 0, so a caller that had already raised the flag
    // still finds it raised afterwards.
    const int waiting = recording.GetWaitThreadMessage();
    // Raised before the cursors move, so the whole move is covered.
    recording.SetWaitThreadMessage(1);
    owner.SetGraphWindowsFrame(displayFrame);
    recording.SetWaitThreadMessage(waiting);
}

void RedrawOpenGraphWindows(GraphWindowsOwner& owner) {
    if (owner.HasGraphWindows()) owner.RedrawGraphWindows();
}

}  // namespace kdx::viewer
