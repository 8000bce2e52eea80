// ExtraCommand codes that work on frames: the TRVA/IRIG block transfer of
// several frames (58) and the event markers (84).
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/shared_field.h"
#include "camera_control/camera/camera_control_advanced_retry.h"
#include "platform/clock.h"

using kdx::zvc::LoadShared;

using kdx::zvc::DriverAnswer;

int CCameraControl::ExtraTransferBlock(uint32_t first, uint32_t count, uintptr_t buffer,
                                       uintptr_t bufferBytes) {
    const CAMERA_PARAMS_EX& x = ParamsEx();
    if (!x.EnableTRVA && !x.EnableIRIG) return ZVC_NO_RECORDING_ENABLED;

    // first + count must stay within the recording; checked without letting
    // the sum wrap.
    const int32_t frames = LoadShared(Params().MaxFrame);
    if (frames <= 0) return ZVC_OUT_OF_RANGE;
    const uint32_t total = static_cast<uint32_t>(frames);
    if (first >= total || count > total - first) return ZVC_OUT_OF_RANGE;

    // The module writes one record per frame: never more frames than the
    // caller's buffer holds.
    const uint64_t recordBytes =
        m_InterfaceType == IT_ETHERNET ? 80u : static_cast<uint64_t>(kRawTrvaIrigRecordBytes);
    const uint64_t capacity = bufferBytes != 0
                                  ? static_cast<uint64_t>(bufferBytes)
                                  : static_cast<uint64_t>(kTrvaBlockFrames) * kRawTrvaIrigRecordBytes;
    const uint64_t fits = capacity / recordBytes;
    if (fits == 0) return ZVC_FAILED;
    if (count > fits) count = static_cast<uint32_t>(fits);

    const DriverAnswer answer =
        CallDriver(DP_TRANSFER_TRVA, InnerToDeviceFrame(static_cast<int>(first)),
                   static_cast<intptr_t>(count), static_cast<intptr_t>(buffer));
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}

int CCameraControl::ExtraEventMarker(uint32_t index, int* frame, int* block) {
    CAMERA_PARAMS_EX& x = ParamsEx();
    if (index >= 10) return ZVC_NO_EXTENDED;

    // Both reads share one busy window counted from the first.
    const DWORD start = GetTickCount();
    const int ids[2] = {CP_EVENT_FRAME, CP_EVENT_BLOCK};
    int* const outputs[2] = {frame, block};
    for (int i = 0; i < 2; ++i) {
        const int answer = kdx::zvc::RetryFrom(start, [&] {
            return CallDriverOnce(DP_GET_PROPERTY, ids[i], static_cast<intptr_t>(index) + 1);
        }).value;
        if (answer == DP_RESULT_BUSY || answer == DP_RESULT_UNSUPPORTED) {
            if (outputs[i] != nullptr) *outputs[i] = 0;
            x.HaveEventFrame = 0;
            return answer == DP_RESULT_BUSY ? ZVC_TIMEOUT : ZVC_NO_EXTENDED;
        }
        if (outputs[i] != nullptr) *outputs[i] = answer;
    }
    return ZVC_SUCCESS;
}
