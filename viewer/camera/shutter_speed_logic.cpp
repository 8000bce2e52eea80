/*
 * Turns a typed 1/N shutter speed into one the camera's list allows, sends it, and works out what
 * the edit and spin show. Init copies the camera's speed, record rate and list, and ApplyEntry
 * works from those copies, so it does nothing until Init has found a camera. Poll compares the
 * camera with the last speed seen and refreshes the copies once it differs. A speed of one frame
 * time is held as 0 with the one-frame flag set.
 */
#include "viewer/camera/shutter_speed_logic.h"

#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_popup_path.h"

namespace kdx::viewer {

namespace {

// The camera's list length, kept within the record.
int ListCount(const CAMERA_PARAMS& p) { return std::clamp(p.ShutterSpeedCount, 0, kCameraListCapacity); }

}  // namespace

// A list of {1000, 2000, 4000, 100, 1000, 8000} gives step 100, range 1000 to 8000 and three
// presets. Fewer than three entries leave the limits at zero and the presets empty.
void ShutterSpeedLogic::Take(int speed, int rate, const int* list, int count) {
    lastSeen_ = speed;
    rate_ = rate;
    presets_.clear();
    step_ = lower_ = upper_ = 0;
    if (count >= 3) {
        step_ = list[count - 3];
        lower_ = list[count - 2];
        upper_ = list[count - 1];
        presets_.assign(list, list + (count - 3));
    }
}

void ShutterSpeedLogic::ShowCamera(int speed, int listCount) {
    oneFrame_ = !(speed != rate_ && speed != 0 && listCount > 1);
    shown_ = oneFrame_ ? 0 : speed;
}

bool ShutterSpeedLogic::Init(CameraPopupPath& path) {
    CZvcDataFromCamera* camera = path.ShownCamera();
    hasCamera_ = camera != nullptr;
    spinPos_ = -1;
    if (!camera) return false;
    const CAMERA_PARAMS p = camera->GetCameraParams();
    const int count = ListCount(p);
    Take(p.ShutterSpeed, p.RecordRate, p.ShutterSpeedList, count);
    oneFrame_ = !(p.ShutterSpeed != rate_ && p.ShutterSpeed != 0 && presets_.size() > 1);
    shown_ = oneFrame_ ? 0 : p.ShutterSpeed;
    return true;
}

int ShutterSpeedLogic::FrameOrValue(int v) {
    if (v > rate_) {
        oneFrame_ = false;
        shown_ = v;
        return v;
    }
    oneFrame_ = true;
    shown_ = 0;
    return rate_;
}

void ShutterSpeedLogic::ApplyEntry(int v, CameraPopupPath& path) {
    if (!hasCamera_) return;
    spinPos_ = -1;
    if (v > upper_) {
        v = upper_;
        oneFrame_ = false;
        shown_ = v;
    } else if (v < lower_) {
        if (v < rate_ - 1) {
            // The spin goes to the last step below one frame time.
            spinPos_ = step_ > 0 && step_ < rate_ ? ((rate_ - 1) / step_) * step_ : 0;
        } else {
            for (size_t i = 1; i < presets_.size(); ++i) {
                if (presets_[i] > v) {
                    v = presets_[i - 1];
                    break;
                }
            }
        }
        v = FrameOrValue(v);
    } else if (step_ > 0 && v % step_ != 0) {
        // With rate 1000 and step 300, an entry of 1100 inside the range drops to 900; that is not
        // above the rate, so 1000 is sent and one frame is shown.
        v = FrameOrValue(v - v % step_);
    } else {
        oneFrame_ = false;
        shown_ = v;
    }
    path.Apply(kParamShutterValue, v);
}

bool ShutterSpeedLogic::Poll(CameraPopupPath& path) {
    CZvcDataFromCamera* camera = path.ShownCamera();
    if (!camera) return true;
    const CAMERA_PARAMS p = camera->GetCameraParams();
    if (p.ShutterSpeed == lastSeen_) return false;
    // ShowCamera compares the speed with rate_, so the new rate must be in place before it runs.
    rate_ = p.RecordRate;
    const int count = ListCount(p);
    ShowCamera(p.ShutterSpeed, count);
    Take(p.ShutterSpeed, p.RecordRate, p.ShutterSpeedList, count);
    return true;
}

}  // namespace kdx::viewer
