// The camera window's apply path inside: the table from a parameter id to
// its operation, and the steps the one-camera and all-cameras forms share.
// Only the camera window's own files include this.
#pragma once

#include <cstdint>

#include "camera_control/camera/camera_params.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXCameraFrame;
class CameraPane;

// What an operation ended with.
enum class ParamOutcome {
    kFail,   // FALSE
    kClose,  // the closing steps follow, then TRUE
    kDone,   // TRUE at once
};

// One apply on one camera.
struct ApplyArgs {
    int id;
    int camera;
    CZvcDataFromCamera* c;
    CameraPane* pane;
    // The lists the value selects from: the camera's own, or camera 1's
    // for all cameras.
    const CAMERA_PARAMS* lists;
    int value;
    void* pointer;
    bool all;
};

struct ParamOp {
    using Special = ParamOutcome (*)(CKDXCameraFrame&, ApplyArgs&);
    Special special = nullptr;
    int (CZvcDataFromCamera::*setter)(int) = nullptr;
    uint32_t extraCode = 0;  // ExtraCommand (code, value); 0: none
    bool refresh = false;
    bool ignoreResult = false;
};

class CameraParamApply {
public:
    static constexpr int kIdCount = 74;

    static const ParamOp& OpOf(int id);
    static ParamOutcome Run(CKDXCameraFrame& f, ApplyArgs& a);
    static void ClosingSteps(CKDXCameraFrame& f, ApplyArgs& a);
    static void TakeSnapshot(CKDXCameraFrame& f, CZvcDataFromCamera* camera);
    static void Refresh(CKDXCameraFrame& f, const ApplyArgs& a);
    static void RunDetailedSetup(CKDXCameraFrame& f, CZvcDataFromCamera* camera, int cameraNo);
    static void PassPickedArea(CKDXCameraFrame& f, int id, const void* pointer);
    static void RefitSafetyArea(CKDXCameraFrame& f, ApplyArgs& a);
    static void OpenTriggerDialog(CKDXCameraFrame& f, int dialog);
    static constexpr int kNoTriggerDialog = 0;
    static constexpr int kManualDialog = 1;
    static constexpr int kPositionDialog = 2;
    static constexpr int kRandomDialog = 3;
    static int TriggerDialogOf(int code, const CAMERA_PARAMS& lists);

    // The operations of the table.
    static ParamOutcome DetailedSetup(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome Reread(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome RecordRate(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome Shutter(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome ShutterValue(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome Resolution(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome Trigger(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome ColourBalance(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome ExternalIn(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome ExternalOut(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome MonitorOut(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome Irig(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome Partition(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome PartitionBlocks(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome GeometricConvert(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome BayerSave(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome SyncIn(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome CameraLutBlock(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome CameraLutWrite(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome LinkConfig(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome WholeParams(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome WholeParamsEx(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome ReadBackProperty71(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome IIPowerSafety(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome PickedArea(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome StoreAe(CKDXCameraFrame& f, ApplyArgs& a);
    static ParamOutcome AutoExposure(CKDXCameraFrame& f, ApplyArgs& a);

private:
    static ParamOutcome VariableEntry(CKDXCameraFrame& f, ApplyArgs& a);
    static void ResetConversion(CKDXCameraFrame& f, ApplyArgs& a);
    static bool AlignRecordRate(ApplyArgs& a);
    static void ShowSafetyArea(CKDXCameraFrame& f, const ApplyArgs& a);
    static void ApplyIIPowerSafety(CKDXCameraFrame& f, const ApplyArgs& a);
};

}  // namespace kdx::viewer
