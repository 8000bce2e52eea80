/*
 * Saves and restores camera parameter records, and brings synchronised cameras into line with
 * their master. Camera numbers start at 1 and slots at 0, so camera n uses slot n - 1 in multi
 * display, while a single camera uses slot 0. Cameras are read directly, but most writes go
 * through the context's Apply with a parameter code. Writes are attempted only for cameras that
 * still answer.
 */
#include "viewer/setup/more_setup_logic.h"

#include <algorithm>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_window.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// CameraParamId codes the sheet sends through the camera frame.
constexpr int kParamRecordRate = 2;
constexpr int kParamShutter = 3;
constexpr int kParamResolution = 4;
constexpr int kParamWholeParams = 43;
constexpr int kParamWholeParamsEx = 44;
constexpr int kParamShutterType2 = 64;

// Each number serves both as the colour temperature selector and as the row of ColorBalance.
constexpr int kUser1 = 2;
constexpr int kUser2 = 3;

// The limit keeps n - 1 inside the snapshot vectors however many cameras the application reports.
int CameraLimit(const SetupContext& ctx) { return std::min(ctx.CameraCount(), MoreSetupRecords::kMaxCameras); }

}  // namespace

void MoreSetupRecords::TakeSnapshot(const SetupContext& ctx, CZvcDataFromCamera* camera) {
    if (ctx.MultiDisplay()) {
        for (int n = 1; n <= CameraLimit(ctx); ++n) {
            CZvcDataFromCamera* c = ctx.Camera(n);
            // A missing camera leaves its slot as it was; the restore skips a missing camera too.
            if (!c) continue;
            params_[static_cast<size_t>(n - 1)] = c->GetCameraParams();
            paramsEx_[static_cast<size_t>(n - 1)] = c->GetCameraParamsEx();
        }
    } else if (camera) {
        params_[0] = camera->GetCameraParams();
        paramsEx_[0] = camera->GetCameraParamsEx();
    }
    taken_ = true;
}

void MoreSetupRecords::RestoreOne(const SetupContext& ctx, CZvcDataFromCamera* camera, int cameraNo, int slot,
                                  bool selectUserFirst) const {
    const CAMERA_PARAMS& p = params_[static_cast<size_t>(slot)];
    CAMERA_PARAMS_EX ex = paramsEx_[static_cast<size_t>(slot)];
    // Apply receives pointers to local copies, so the snapshot itself cannot be altered through
    // them.
    CAMERA_PARAMS whole = p;
    const bool colour = camera->IsColor() != 0;
    if (colour) {
        if (selectUserFirst) camera->SetColorTemperature(kUser1);
        const int32_t* u1 = p.ColorBalance[kUser1];
        camera->SetColorTempUser(kUser1, u1[0], u1[1], u1[2]);
        // The second user balance is written only where the saved record says the camera has at
        // least two.
        if (p.ColorTempUserCount >= 2) {
            const int32_t* u2 = p.ColorBalance[kUser2];
            camera->SetColorTemperature(kUser2);
            camera->SetColorTempUser(kUser2, u2[0], u2[1], u2[2]);
        }
    }
    ctx.Apply(cameraNo, kParamWholeParamsEx, 0, &ex);
    ctx.Apply(cameraNo, kParamWholeParams, 0, &whole);
    if (colour) camera->GetColorTemperature();
    // Whether the extended shutter exists is asked of the camera now, but the value sent is the
    // saved one.
    if (camera->GetCameraParamsEx().HaveShutterSpeedType2 != 0)
        ctx.Apply(cameraNo, kParamShutterType2, paramsEx_[static_cast<size_t>(slot)].ShutterSpeedType2);
}

void MoreSetupRecords::RestoreSnapshot(const SetupContext& ctx, CZvcDataFromCamera* camera, int cameraNo) const {
    // Without a snapshot the slots hold only default records, which must not reach a camera.
    if (!taken_) return;
    // A camera that stopped answering took none of the changes and would
    // hold the sheet for a command time-out at every write back.
    if (ctx.MultiDisplay()) {
        for (int n = 1; n <= CameraLimit(ctx); ++n)
            if (CZvcDataFromCamera* c = ctx.Camera(n); c && ctx.Answers(n)) RestoreOne(ctx, c, n, n - 1, false);
    } else if (camera && ctx.Answers(cameraNo)) {
        RestoreOne(ctx, camera, cameraNo, 0, true);
    }
}

// With the list 60, 125, 250 and count 3, 125 gives 1, and 500, which is not listed, comes back as
// 500. A negative count searches nothing.
int IndexInList(const int32_t* list, int count, int value) {
    const int n = std::clamp(count, 0, kCameraListCapacity);
    for (int i = 0; i < n; ++i)
        if (list[i] == value) return i;
    return value;
}

void CopyMasterToSlaves(const SetupContext& ctx) {
    const int count = CameraLimit(ctx);
    if (count <= 1) return;
    int master = 0;
    // Counting down and stopping at the first hit lets the highest number win: with cameras 1 and
    // 3 both in mode 0, camera 3 is the master.
    for (int n = count; n >= 1 && master == 0; --n)
        if (CZvcDataFromCamera* c = ctx.Camera(n); c && c->GetCameraParams().ExternalSyncInMode == 0) master = n;
    // A master that stopped answering has no settings to give.
    if (master == 0 || !ctx.Answers(master)) return;
    CZvcDataFromCamera* m = ctx.Camera(master);
    // The record is copied, so all three lookups use lists from the same moment.
    const CAMERA_PARAMS lists = m->GetCameraParams();
    int rate = IndexInList(lists.RecordRateList, lists.RecordRateCount, m->GetRecordRate());
    int resolution = IndexInList(lists.ResolutionList, lists.ResolutionCount, static_cast<int>(m->GetResolution()));
    int shutter = IndexInList(lists.ShutterSpeedList, lists.ShutterSpeedCount, m->GetShutterSpeed());
    const int type = m->GetDeviceType();
    if (type == 33 || type == 34 || type == 41 || type == 42) {
        // These list a Variable entry first.
        int first = 0;
        int mode = 0;
        // If the camera cannot be locked, both values stay 0 and the copy goes on. A first value
        // of 1 ends the whole pass, so no slave is changed.
        if (auto control = m->LockCamera()) control->GetVariableCamMode(&first, &mode);
        if (first == 1) return;
        // The extra first entry shifts these two positions by one: list index 2 is sent as 3. The
        // shutter has its own shift below.
        ++rate;
        ++resolution;
    }
    if (m->GetCameraParamsEx().HaveShutterSpeedType2 != 0) ++shutter;
    for (int n = 1; n <= count; ++n) {
        if (n == master) continue;
        CZvcDataFromCamera* c = ctx.Camera(n);
        if (!c || !ctx.Answers(n)) continue;
        const int syncIn = c->GetCameraParams().ExternalSyncInMode;
        // Cameras in other modes keep their settings, including a second one in mode 0.
        if (syncIn != 1 && syncIn != 2) continue;
        ctx.Apply(n, kParamRecordRate, rate);
        ctx.Apply(n, kParamResolution, resolution);
        ctx.Apply(n, kParamShutter, shutter);
    }
}

// No camera at all also counts as having no master and brings up the second message. Without a
// host nothing is shown.
void CheckSynchronousMasters(const SetupContext& ctx) {
    int masters = 0;
    for (int n = 1; n <= CameraLimit(ctx); ++n)
        if (CZvcDataFromCamera* c = ctx.Camera(n); c && c->GetCameraParams().ExternalSyncInMode == 0) ++masters;
    if (!ctx.host || masters == 1) return;
    ctx.host->MessageBoxes().Show(masters > 1 ? "There is two or more master synchronous setup. "
                                              : "There is no camera of a master synchronous setup ",
                                  "KDX", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace kdx::viewer
