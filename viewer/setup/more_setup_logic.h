// The Detailed Setup sheet's work around the pages: the snapshot of every
// camera's parameter records taken when the sheet opens and written back on
// Cancel, and the synchronous master/slave pass after it closes. No Qt here.
#pragma once

#include <vector>

#include "camera_control/camera/camera_params.h"
#include "viewer/setup/setup_context.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class MoreSetupRecords {
public:
    static constexpr int kMaxCameras = 64;

    // Multi display: every camera of the application into its slot (camera
    // number - 1); otherwise `camera` into slot 0.
    void TakeSnapshot(const SetupContext& ctx, CZvcDataFromCamera* camera);
    bool HasSnapshot() const { return taken_; }
    // Writes the snapshot back: user white balances, then the whole
    // extended and parameter records through the camera frame, then the
    // extended shutter where the camera has one.
    void RestoreSnapshot(const SetupContext& ctx, CZvcDataFromCamera* camera, int cameraNo) const;

    const CAMERA_PARAMS& Params(int slot) const { return params_[static_cast<size_t>(slot)]; }
    const CAMERA_PARAMS_EX& ParamsEx(int slot) const { return paramsEx_[static_cast<size_t>(slot)]; }

private:
    void RestoreOne(const SetupContext& ctx, CZvcDataFromCamera* camera, int cameraNo, int slot,
                    bool selectUserFirst) const;

    std::vector<CAMERA_PARAMS> params_ = std::vector<CAMERA_PARAMS>(kMaxCameras);
    std::vector<CAMERA_PARAMS_EX> paramsEx_ = std::vector<CAMERA_PARAMS_EX>(kMaxCameras);
    bool taken_ = false;
};

// The index of `value` in the first `count` entries of a camera list (the
// count limited to the list's capacity); the value itself when it is not
// in the list.
int IndexInList(const int32_t* list, int count, int value);

// After OK: the master (the highest-numbered camera in sync-in mode 0)
// gives its record rate, resolution and shutter to every camera in sync-in
// mode 1 or 2. Nothing with fewer than two cameras or without a master.
void CopyMasterToSlaves(const SetupContext& ctx);

// Warns when more than one camera, or none, is a synchronous master.
void CheckSynchronousMasters(const SetupContext& ctx);

}  // namespace kdx::viewer
