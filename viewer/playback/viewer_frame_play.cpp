// The viewer window's play commands: on its own recording in single play,
// through the container's synchronised-playback thread (and, for the key
// frame, rate and area codes, on every viewer's recording) in synchronised
// play.
#include <algorithm>
#include <functional>

#include "viewer/playback/graph_windows_follow.h"
#include "viewer/playback/recording_play_commands.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer {

namespace {

// Play commands are routed to a shared runner, which gets this window's recording, the
// synchronised-play flag and a set of callbacks. Through those it reaches the other viewers'
// recordings, rewrites the control bar's frame boxes and redraws graphs.
constexpr int kCurrentBox = 1069;
constexpr int kAreaStartBox = 1076;
constexpr int kAreaEndBox = 1077;

}  // namespace

// Viewer numbers start at 1. Null viewers and null recordings are skipped, and this window's own
// recording is visited too if it is in the list.
void CKDXViewerFrameWnd::ForEachViewerRecording(const std::function<void(CZvcData&)>& act) {
    for (int n = 1; n <= main_.GetViewerCount(); ++n)
        if (CKDXViewerFrame* viewer = main_.GetViewerFrame(n))
            if (CZvcData* r = viewer->GetRecording()) act(*r);
}

void CKDXViewerFrameWnd::RedrawGraphsOf(CZvcData& r) {
    // The cast gives null for a recording not opened from file; then the analog board alone
    // decides. The recording only decides whether to redraw: the call is given the main window,
    // not the recording.
    auto* file = dynamic_cast<CZvcDataFromFile*>(&r);
    const bool trva = file && file->GetEnableTRVA();
    if (trva || r.GetCihAdBoard()) RedrawOpenGraphWindows(main_);
}

void CKDXViewerFrameWnd::RefreshBoxes(bool current, bool start, bool end) {
    CKDXControlBar* bar = main_.GetControlBar();
    if (!bar) return;
    // Inner frame numbers are converted to display numbers before they reach the boxes.
    const FRAME_PARAMS f = recording_.GetInnerFrame();
    if (current) bar->SetEditNumber(kCurrentBox, recording_.GetDisplayCurrentFrame(f, 0));
    if (start) bar->SetEditNumber(kAreaStartBox, recording_.GetDisplayAreaStartFrame(f, 0));
    if (end) bar->SetEditNumber(kAreaEndBox, recording_.GetDisplayAreaEndFrame(f, 0));
}

int CKDXViewerFrameWnd::DispatchPlayCommand(int code, int a, int b, int c) {
    PlayCommandPeers peers;
    peers.forEach = [this](const std::function<void(CZvcData&)>& act) { ForEachViewerRecording(act); };
    peers.afterKey = [this](int) {
        // The bar is bound to this recording before its boxes are written.
        if (CKDXControlBar* bar = main_.GetControlBar()) bar->SetData(&recording_, recording_.IsData());
        RefreshBoxes(true, true, true);
    };
    peers.afterArea = [this](bool start, bool end) { RefreshBoxes(false, start, end); };
    peers.redraw = [this](CZvcData& each) { RedrawGraphsOf(each); };
    return RunRecordingPlayCommand(recording_, syncPlay_ != 0, code, a, b, c, peers);
}

}  // namespace kdx::viewer
