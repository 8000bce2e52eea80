// Frame transfer: a recorded frame (or the live image) copied out of the
// camera into the caller's buffer, 8-bit or 16-bit, processed or raw Bayer.
#include "camera_control/camera_control.h"

using kdx::zvc::DriverAnswer;

namespace {

enum TransferKind : int {
    kProcessed = 0,
    kRawBayer = 1,
};

// The outcome of one frame exchange: the module's answer, or -3 when it
// stayed busy. Once the module has answered, the frame (an inner number, -1
// for live) becomes the current frame.
int TransferOneFrame(DriverAnswer answer, int frame, FRAME_PARAMS& frames) {
    if (answer.timedOut) return ZVC_TIMEOUT;
    frames.Current = frame;
    return answer.value;
}

}  // namespace

int CCameraControl::TransferFrame(int frame, unsigned char* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (frame >= Params().MaxFrame) return ZVC_OUT_OF_RANGE;
    const DriverAnswer answer = CallDriver(DP_TRANSFER_FRAME, InnerToDeviceFrame(frame),
                                           kProcessed, reinterpret_cast<intptr_t>(buf));
    return TransferOneFrame(answer, frame, m_FrameParams);
}

int CCameraControl::TransferRawBayer(int frame, unsigned char* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (frame >= Params().MaxFrame) return ZVC_OUT_OF_RANGE;
    const DriverAnswer answer = CallDriver(DP_TRANSFER_FRAME, InnerToDeviceFrame(frame),
                                           kRawBayer, reinterpret_cast<intptr_t>(buf));
    const int result = TransferOneFrame(answer, frame, m_FrameParams);
    if (answer.timedOut) return result;
    return result == DP_RESULT_UNSUPPORTED ? ZVC_NO_EXTENDED : ZVC_SUCCESS;
}

int CCameraControl::Transfer16BitFrame(int frame, unsigned short* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (frame >= Params().MaxFrame) return ZVC_OUT_OF_RANGE;
    const DriverAnswer answer = CallDriver(DP_TRANSFER_16BIT_FRAME, InnerToDeviceFrame(frame),
                                           kProcessed, reinterpret_cast<intptr_t>(buf));
    return TransferOneFrame(answer, frame, m_FrameParams);
}

int CCameraControl::Transfer16BitRawBayer(int frame, unsigned short* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    if (frame >= Params().MaxFrame) return ZVC_OUT_OF_RANGE;
    const DriverAnswer answer = CallDriver(DP_TRANSFER_16BIT_FRAME, InnerToDeviceFrame(frame),
                                           kRawBayer, reinterpret_cast<intptr_t>(buf));
    const int result = TransferOneFrame(answer, frame, m_FrameParams);
    if (answer.timedOut) return result;
    return result == DP_RESULT_UNSUPPORTED ? ZVC_NO_EXTENDED : ZVC_SUCCESS;
}

int CCameraControl::GetBufferAddress(unsigned char* p) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer =
        CallDriver(DP_GET_RESOLUTION_LIST, reinterpret_cast<intptr_t>(p), 0, 0);
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}
