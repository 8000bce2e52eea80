// The camera window's play commands: in camera-memory view the control bar's
// buttons, boxes and timeline drive the shown camera's recording, or in
// multi display all cameras at once through camera 1's synchronised play,
// and the resulting frame numbers go back into the bar's frame boxes.
#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"

namespace kdx::viewer {

namespace {

// The ids under which the control bar knows its three frame boxes. The pair 1076 and 1077 receives
// the start and end of the play area, not the first and last frame of the recording.
constexpr int kCurrentBox = 1069;
constexpr int kFirstBox = 1076;
constexpr int kLastBox = 1077;
constexpr int kDefaultPlayRate = 30;

// The lower bound is applied last, so it wins if the bounds cross: Clamp(5, 10, 3) gives 10, where
// std::clamp would be undefined.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// The frame a synchronised command asks of camera `c`: as far from its own
// key (or trigger) frame as x lies from camera 1's.
int OffsetFrame(CZvcDataFromCamera* c, int x, int reference1) {
    // With camera 1's reference at 100 and x at 130, a camera whose own key frame is 40 gets 40 +
    // 30 = 70. The result is not limited to the recording, so a caller that needs a frame in range
    // clamps it.
    const FRAME_PARAMS f = c->GetInnerFrame();
    const int own = c->GetUseKeyFrame() ? f.Key : f.Trigger;
    return own + (x - reference1);
}

// Shows a frame: on the camera's monitor output while it plays there, else
// on the PC.
void ShowFrame(CZvcDataFromCamera* c, int frame) {
    if (c->GetPlayOnMonitor())
        c->SetFrame(frame);
    else
        c->GoAnyFrame(frame);
}

}  // namespace

// Returns 0 when the window is not ready or a needed camera is missing, otherwise 1. Multi display
// is tested first because its commands go through camera 1, whichever camera GetCameraNo names.
int CKDXCameraFrame::DispatchPlayCommand(unsigned code, int a, int b, int c) {
    if (!ready_) return 0;
    if (multiDisplay_) return DispatchMultiPlayCommand(code, a, b, c);
    CZvcDataFromCamera* camera = Camera(GetCameraNo());
    if (!camera) return 0;
    return DispatchSinglePlayCommand(camera, code, a, b, c);
}

// The meaning of a, b and cFrame depends on the code: a play rate for 0, 1 and 12, a frame for 8,
// 13 and 14, the key flag for 11, and area start, area end and current frame for 15.
int CKDXCameraFrame::DispatchSinglePlayCommand(CZvcDataFromCamera* c, unsigned code, int a, int b, int cFrame) {
    // Reads the frame parameters afresh at each call, so a key or area limit set just before is
    // already in the numbers that reach the boxes.
    auto boxes = [&](bool current, bool first, bool last) {
        const FRAME_PARAMS f = c->GetInnerFrame();
        if (current) host_.SetControlBarBox(kCurrentBox, c->GetDisplayCurrentFrame(f, 0));
        if (first) host_.SetControlBarBox(kFirstBox, c->GetDisplayAreaStartFrame(f, 0));
        if (last) host_.SetControlBarBox(kLastBox, c->GetDisplayAreaEndFrame(f, 0));
    };
    switch (code) {
    case 0:
    case 1:
        // A rate of 0 here means the default of 30, whereas code 12 passes its rate on unchanged.
        c->SetPlayRate(a != 0 ? a : kDefaultPlayRate);
        c->Play(code == 0 ? 2 : 3, 0);
        break;
    case 2:
        // While the camera plays on the monitor, going to its current frame takes the place of
        // Pause.
        if (c->GetPlayOnMonitor())
            c->GoAnyFrame(c->GetInnerCurrentFrame());
        else
            c->Pause();
        break;
    case 3: c->StepFoward(); break;
    case 4: c->StepBack(); break;
    case 5: c->GoStart(); break;
    case 6: c->GoEnd(); break;
    case 7:
        if (c->GetUseKeyFrame())
            c->GoKey();
        else
            c->GoTrigger();
        break;
    case 8:
        if (c->GetPlayOnMonitor()) {
            c->SetFrame(a);
            boxes(true, false, false);
        } else {
            c->GoAnyFrame(a);
        }
        break;
    case 9: c->GoEvent(); break;
    case 10:
    case 11:
        // Code 10 makes the current frame the key, code 11 switches key use by a. Both change the
        // reference the frame numbers count from, hence the repeated GoAnyFrame and the refresh of
        // all three boxes.
        if (code == 10)
            c->SetKey(c->GetInnerCurrentFrame());
        else
            c->SetUseKeyFrame(a);
        c->GoAnyFrame(c->GetInnerCurrentFrame());
        host_.SetControlBarData(c, 1);
        boxes(true, true, true);
        break;
    case 12: c->SetPlayRate(a); break;
    case 13:
    case 14: {
        const FRAME_PARAMS f = c->GetInnerFrame();
        const int frame = Clamp(a, f.Start, f.End);
        // The new limit's frame is shown as well, so the user sees the picture at which the area
        // will start or end.
        ShowFrame(c, frame);
        if (code == 13)
            c->SetInnerAreaStartFrame(frame, 0);
        else
            c->SetInnerAreaEndFrame(frame, 0);
        boxes(false, code == 13, code == 14);
        RedrawOpenGraphWindows(host_);
        break;
    }
    case 15: {
        const FRAME_PARAMS f = c->GetInnerFrame();
        // With a recording of 0 to 500, an area start of 50 and the arguments 100, 300 and 350,
        // start becomes 100 and end 300. The current frame 350 lies past the end, so frame 300 is
        // shown.
        const int start = Clamp(a, f.Start, f.End);
        const int end = std::min(std::max(b, f.AreaStart), f.End);
        const int current = std::max(cFrame, start);
        ShowFrame(c, std::min(current, end));
        c->SetInnerAreaStartFrame(start, 0);
        c->SetInnerAreaEndFrame(end, 0);
        boxes(false, true, true);
        RedrawOpenGraphWindows(host_);
        break;
    }
    case 16: c->GoAnyFrame(c->GetInnerCurrentFrame()); break;
    default: break;  // unknown codes do nothing
    }
    return 1;
}

// Camera 1 must exist, as it runs the Sync calls and supplies the numbers for the boxes. If a
// later camera is missing, the result is 0, but the cameras before it keep what the command
// already changed.
int CKDXCameraFrame::DispatchMultiPlayCommand(unsigned code, int a, int b, int c) {
    CZvcDataFromCamera* first = Camera(1);
    if (!first) return 0;
    // Taken once, before the command changes anything, so the offsets of all cameras are measured
    // from the same state of camera 1.
    const FRAME_PARAMS f1 = first->GetInnerFrame();
    // Camera 1's reference frame for the per-camera offsets.
    const int reference1 = first->GetUseKeyFrame() ? f1.Key : f1.Trigger;
    auto boxesFromFirst = [&](bool current, bool firstBox, bool last) {
        const FRAME_PARAMS f = first->GetInnerFrame();
        if (current) host_.SetControlBarBox(kCurrentBox, first->GetDisplayCurrentFrame(f, 0));
        if (firstBox) host_.SetControlBarBox(kFirstBox, first->GetDisplayAreaStartFrame(f, 0));
        if (last) host_.SetControlBarBox(kLastBox, first->GetDisplayAreaEndFrame(f, 0));
    };
    // Runs `each` on cameras 1..count; a missing camera ends the command.
    auto forEach = [&](auto each) {
        // Runs in camera order and stops at the first gap. The callers then return 0 without
        // refreshing the boxes.
        for (int n = 1; n <= layoutCameraCount_; ++n) {
            CZvcDataFromCamera* camera = Camera(n);
            if (!camera) return false;
            each(camera);
        }
        return true;
    };
    switch (code) {
    case 0:
    case 1:
        first->SetSyncPlayRate(a != 0 ? a : kDefaultPlayRate);
        first->SyncPlay(code == 0 ? 6 : 7, 0);
        break;
    case 2: first->SyncPause(); break;
    case 3: first->SyncStepFoward(); break;
    case 4: first->SyncStepBack(); break;
    case 5: first->SyncGoStart(); break;
    case 6: first->SyncGoEnd(); break;
    case 7:
        if (first->GetUseKeyFrame())
            first->SyncGoKey();
        else
            first->SyncGoTrigger();
        break;
    case 8:
        // On the monitor the cameras are set one by one, each to its own offset frame. Otherwise
        // camera 1's SyncGoAnyFrame takes the requested frame as it is.
        if (first->GetPlayOnMonitor()) {
            if (!forEach([&](CZvcDataFromCamera* camera) { camera->SetFrame(OffsetFrame(camera, a, reference1)); }))
                return 0;
        } else {
            first->SyncGoAnyFrame(a);
        }
        break;
    case 9: first->SyncGoEvent(); break;
    case 10:
    case 11:
        // Each camera takes its own current frame as key, not camera 1's. With key frames in use,
        // these keys are what OffsetFrame later lines the cameras up by.
        if (!forEach([&](CZvcDataFromCamera* camera) {
                if (code == 10)
                    camera->SetKey(camera->GetInnerCurrentFrame());
                else
                    camera->SetUseKeyFrame(a);
                camera->GoAnyFrame(camera->GetInnerCurrentFrame());
            }))
            return 0;
        host_.SetControlBarData(first, 1);
        boxesFromFirst(true, true, true);
        break;
    case 12:
        first->SetSyncPlayRate(a);
        if (!forEach([&](CZvcDataFromCamera* camera) { camera->SetPlayRate(a); })) return 0;
        break;
    case 13:
    case 14: {
        const int clamped = Clamp(a, f1.Start, f1.End);
        // Off the monitor, one synchronised call shows the frame. On it, the loop below sets the
        // frame camera by camera.
        if (!first->GetPlayOnMonitor()) first->SyncGoAnyFrame(clamped);
        // Offsets from the requested frame, before camera 1's clamp.
        const bool done = forEach([&](CZvcDataFromCamera* camera) {
            const FRAME_PARAMS f = camera->GetInnerFrame();
            // If the offset gives 70 but this camera's recording ends at 60, its limit becomes 60.
            // Each camera is clamped to its own recording.
            const int frame = Clamp(OffsetFrame(camera, a, reference1), f.Start, f.End);
            if (camera->GetPlayOnMonitor()) camera->SetFrame(frame);
            if (code == 13)
                camera->SetInnerAreaStartFrame(frame, 0);
            else
                camera->SetInnerAreaEndFrame(frame, 0);
        });
        if (!done) return 0;
        RedrawOpenGraphWindows(host_);
        boxesFromFirst(false, code == 13, code == 14);
        break;
    }
    case 15: {
        // v and w are clamped to camera 1 and serve to pick the frame shown. The areas below start
        // from the raw a and b, so camera 1's limits do not shorten those of a longer recording.
        const int v = Clamp(a, f1.Start, f1.End);
        const int w = std::min(std::max(b, f1.AreaStart), f1.End);
        const int current = std::max(c, v);
        first->SyncGoAnyFrame(std::min(current, w));
        const bool done = forEach([&](CZvcDataFromCamera* camera) {
            const FRAME_PARAMS f = camera->GetInnerFrame();
            camera->SetInnerAreaStartFrame(Clamp(OffsetFrame(camera, a, reference1), f.Start, f.End), 0);
            camera->SetInnerAreaEndFrame(Clamp(OffsetFrame(camera, b, reference1), f.Start, f.End), 0);
        });
        if (!done) return 0;
        RedrawOpenGraphWindows(host_);
        boxesFromFirst(false, true, true);
        break;
    }
    case 16: first->SyncGoAnyFrame(first->GetInnerCurrentFrame()); break;
    default: break;
    }
    return 1;
}

}  // namespace kdx::viewer
