// View modes of the camera window: snapshot (the last live frame), live
// (a live thread refreshes the panes) and camera memory (recorded frames).
#include "viewer/camera/camera_frame.h"

#include <vector>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "viewer/camera/partition_advance.h"
#include "viewer/camera/partition_count.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

// Decides through NextPartitionOnLeavingMemory and moves the camera only when the answer is above
// 0; 0 or less leaves its partition as it is. The step flag is only reported as done, not cleared
// here, because with several cameras each one must still read the same partitionStep_. A single
// camera passes smallestCount 0, several cameras pass one shared count.
bool CKDXCameraFrame::AdvancePartition(CZvcDataFromCamera* camera, int previousMode, int smallestCount) {
    const CAMERA_PARAMS_EX ex = camera->GetCameraParamsEx();
    PartitionAdvanceInput in;
    in.previousViewMode = previousMode;
    in.autoIncrement = host_.GetSettings().PartitionAutoIncrement != 0;
    in.stepFlag = partitionStep_ != 0;
    in.hasPartitions = ex.HavePartition != 0;
    in.partitionCount = PartitionCountOf(ex);
    in.currentPartition = ex.Partition;
    in.smallestPartitionCount = smallestCount;
    const PartitionAdvance next = NextPartitionOnLeavingMemory(in);
    if (next.partition > 0) camera->SetPartition(next.partition);
    return next.clearStepFlag;
}

// Camera 1 stands for the window when several cameras are shown. The bar appears only if that
// camera has HaveII, so passing true is a request, not an order; passing false hides it. Without a
// main window or camera the bar stays as it was.
void CKDXCameraFrame::ShowIIBar(bool show) {
    if (!host_.HasMainWindow()) return;
    const int n = multiDisplay_ ? 1 : GetCameraNo();
    CZvcDataFromCamera* c = Camera(n);
    if (!c) return;
    host_.ShowIIBar(n, show && c->GetCameraParamsEx().HaveII != 0);
}

// Used for live and snapshot: bar mode 2 with automatic download, otherwise 0. Camera memory sets
// mode 1 itself. The mode is set before the data in both cases.
void CKDXCameraFrame::BindControlBar(CZvcDataFromCamera* camera) {
    host_.SetControlBarMode(autoDownload_ ? 2 : 0);
    host_.SetControlBarData(camera, autoDownload_);
}

// The mode is stored before the checks, so a call that comes too early still records it but
// touches no camera and returns 0. The old mode is kept because AdvancePartition needs to know
// which mode is being left. 0 also means that a camera or pane was not found; 1 means the switch
// ran to its end.
int CKDXCameraFrame::SetViewMode(int mode) {
    const int previous = viewMode_;
    viewMode_ = mode;
    if (!ready_ || !host_.HasMainWindow() || !host_.HasControlBar() || layoutCameraCount_ < 1) return 0;

    if (!multiDisplay_) {
        CameraPane* pane = grid_.GetPane(0, 0);
        const int n = pane ? pane->GetCameraNo() : 0;
        CZvcDataFromCamera* c = Camera(n);
        if (!c) return 0;
        if (!CameraAnswers(n)) {
            // Nothing is asked of a camera known not to answer: the pane
            // keeps its last own picture with its mark, and the control bar
            // shows what the recording holds.
            ShowOwnPicture(pane, n);
            WriteInfoText(pane, c);
            if (mode == kViewMemory) {
                host_.SetControlBarMode(1);
                host_.SetControlBarData(c, 1);
            } else {
                BindControlBar(c);
            }
            ShowIIBar(false);
            host_.SetPiezoBarState(mode == kViewMemory ? 2 : 1);
            UpdatePlayOnMonitor();
            return 1;
        }
        switch (mode) {
            case kViewMemory:
                // The live thread refreshes the pane, so it is stopped before live is switched off
                // and the recorded frame is put up.
                c->OnLiveThread(0, -1);
                c->OnLive(0);
                c->RefreshPartitionInnerFrame();
                // The inner frame is read after RefreshPartitionInnerFrame, so the jump uses the
                // refreshed position. A camera without recorded data is not moved.
                if (c->IsData()) c->GoAnyFrame(c->GetInnerCurrentFrame());
                WriteInfoText(pane, c);
                ShowTime(pane, c);
                host_.SetControlBarMode(1);
                host_.SetControlBarData(c, 1);
                ShowIIBar(false);
                host_.SetPiezoBarState(2);
                break;
            case kViewLive:
            case kViewSnapshot:
                c->Pause();
                // Live switches the camera on before its thread starts. A snapshot stops the
                // thread first, then goes live just to fetch one picture with UpdateLiveImage.
                if (mode == kViewLive) {
                    c->OnLive(1);
                    c->OnLiveThread(1, -1);
                } else {
                    c->OnLiveThread(0, -1);
                    c->OnLive(1);
                    c->UpdateLiveImage();
                }
                // The partition moves before the range, the info text and the time are brought up
                // to date, so these follow the new partition.
                if (AdvancePartition(c, previous, 0)) partitionStep_ = 0;
                UpdateControlBarRange(FALSE);
                WriteInfoText(pane, c);
                // The snapshot is drawn as a paused frame would be.
                if (mode == kViewSnapshot) DefWindowProc(WM_ZVC_PLAYPAUSED, static_cast<WPARAM>(-1), -1);
                ShowTime(pane, c);
                BindControlBar(c);
                ShowIIBar(mode == kViewLive && c->GetCameraParamsEx().HaveII != 0);
                host_.CloseGraphWindows();
                host_.SetPiezoBarState(1);
                break;
            default:
                break;
        }
        UpdatePlayOnMonitor();
        return 1;
    }

    const int count = layoutCameraCount_;
    CZvcDataFromCamera* first = Camera(1);
    if (!first) return 0;
    // Runs the step for cameras 1 to count and stops at the first one without a camera or pane.
    // Cameras before it have already been switched by then; the caller returns 0 and leaves the
    // bars alone.
    const auto eachCamera = [&](auto&& step) {
        for (int n = 1; n <= count; ++n) {
            CZvcDataFromCamera* c = Camera(n);
            CameraPane* pane = GetCameraPane(n);
            if (!c || !pane) return false;
            step(n, c, pane);
        }
        return true;
    };
    const auto smallestPartitionCount = [&] {
        std::vector<int> counts;
        for (int n = 1; n <= count; ++n)
            if (CZvcDataFromCamera* c = Camera(n)) counts.push_back(PartitionCountOf(c->GetCameraParamsEx()));
        return SmallestPartitionCount(counts.data(), static_cast<int>(counts.size()));
    };
    switch (mode) {
        case kViewMemory: {
            // One call on camera 1 stops the shared live thread before any camera leaves live.
            first->OnMultiLiveThread(0, -1);
            const bool ok = eachCamera([&](int n, CZvcDataFromCamera* c, CameraPane* pane) {
                // A camera known not to answer keeps its last picture.
                if (!CameraAnswers(n)) return WriteInfoText(pane, c);
                c->OnLive(0);
                c->RefreshPartitionInnerFrame();
                if (c->IsData()) c->GoAnyFrame(c->GetInnerCurrentFrame());
                WriteInfoText(pane, c);
                ShowTime(pane, c);
            });
            if (!ok) return 0;
            host_.SetControlBarMode(1);
            host_.SetControlBarData(first, 1);
            ShowIIBar(false);
            host_.SetPiezoBarState(2);
            break;
        }
        case kViewLive:
        case kViewSnapshot: {
            first->SyncPause();
            if (mode == kViewSnapshot) first->OnMultiLiveThread(0, -1);
            // Taken once before the loop, so every camera is measured against the same count even
            // though partitions move during the loop.
            const int smallest = smallestPartitionCount();
            bool lastHasII = false;
            const bool ok = eachCamera([&](int n, CZvcDataFromCamera* c, CameraPane* pane) {
                // Leaves the step early: this camera is neither switched nor advanced, and
                // lastHasII keeps the value of the last camera that answered.
                if (!CameraAnswers(n)) return WriteInfoText(pane, c);
                c->OnLive(1);
                if (mode == kViewSnapshot) c->UpdateLiveImage();
                AdvancePartition(c, previous, smallest);
                UpdateControlBarRange(FALSE);
                WriteInfoText(pane, c);
                ShowTime(pane, c);
                lastHasII = c->GetCameraParamsEx().HaveII != 0;
            });
            if (!ok) return 0;
            // The snapshot of every pane is drawn as a paused frame would be.
            if (mode == kViewSnapshot) DefWindowProc(WM_ZVC_PLAYPAUSED, static_cast<WPARAM>(-1), -1);
            // Cleared only after the loop, since each AdvancePartition call reads it; clearing it
            // inside would hide the flag from the cameras that follow.
            partitionStep_ = 0;
            // The thread starts once all cameras are live and their partitions have been moved.
            if (mode == kViewLive) first->OnMultiLiveThread(1, -1);
            BindControlBar(first);
            ShowIIBar(mode == kViewLive && lastHasII);
            host_.CloseGraphWindows();
            host_.SetPiezoBarState(1);
            break;
        }
        default:
            break;
    }
    UpdatePlayOnMonitor();
    return 1;
}

}  // namespace kdx::viewer
