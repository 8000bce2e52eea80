// Frame transfer: a recorded frame (or the live image) copied out of the
// camera into the caller's buffer, 8-bit or 16-bit, processed or raw Bayer.
#include "camera_control/camera/camera_control.h"
#include "camera_control/camera/shared_field.h"

using kdx::zvc::LoadShared;
using kdx::zvc::StoreShared;

using kdx::zvc::DriverAnswer;

namespace {

enum TransferKind : int {
    kProcessed = 0,
    kRawBayer = 1,
};

// A raw-Bayer transfer the module cannot make is an absent extended
// feature; any other answer is success.
int RawBayerResult(int status, const DriverAnswer& answer) {
    if (status != ZVC_SUCCESS) return status;
    return answer.value == DP_RESULT_UNSUPPORTED ? ZVC_NO_EXTENDED : ZVC_SUCCESS;
}

}  // namespace

int CCameraControl::FrameExchange(int msg, int frame, intptr_t b, void* buffer,
                                  DriverAnswer& answer) {
    // Negative frames ask for the live image (device frame 0).
    if (frame >= LoadShared(Params().MaxFrame)) return ZVC_OUT_OF_RANGE;
    answer = CallDriver(msg, InnerToDeviceFrame(frame), b, reinterpret_cast<intptr_t>(buffer));
    if (answer.timedOut) return ZVC_TIMEOUT;
    StoreShared(m_FrameParams.Current, frame);
    return ZVC_SUCCESS;
}

int CCameraControl::TransferFrame(int frame, unsigned char* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    DriverAnswer answer;
    const int status = FrameExchange(DP_TRANSFER_FRAME, frame, kProcessed, buf, answer);
    return status == ZVC_SUCCESS ? answer.value : status;
}

int CCameraControl::TransferRawBayer(int frame, unsigned char* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    DriverAnswer answer;
    return RawBayerResult(FrameExchange(DP_TRANSFER_FRAME, frame, kRawBayer, buf, answer), answer);
}

int CCameraControl::Transfer16BitFrame(int frame, unsigned short* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    DriverAnswer answer;
    const int status = FrameExchange(DP_TRANSFER_16BIT_FRAME, frame, kProcessed, buf, answer);
    return status == ZVC_SUCCESS ? answer.value : status;
}

int CCameraControl::Transfer16BitRawBayer(int frame, unsigned short* buf) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    DriverAnswer answer;
    return RawBayerResult(FrameExchange(DP_TRANSFER_16BIT_FRAME, frame, kRawBayer, buf, answer),
                          answer);
}

int CCameraControl::GetBufferAddress(unsigned char* p) {
    if (!IsBound()) return ZVC_NOT_BOUND;
    const DriverAnswer answer =
        CallDriver(DP_GET_RESOLUTION_LIST, reinterpret_cast<intptr_t>(p), 0, 0);
    return answer.timedOut ? ZVC_TIMEOUT : ZVC_SUCCESS;
}
