// The flat exports of QloxPci for programs that drive the first PCI board
// directly: the module's own operations made public, and bookkeeping for a
// caller that plays recordings back itself. Boards are 0-based indexes; an
// index that names no board set up at load answers -1 and reaches nothing.
// The pointer-sampling exports are in pointer_sampling.cpp.
#include <cmath>
#include <climits>
#include <cstring>

#include "driver_api/driver_proc.h"
#include "modules/pci_early/camera_commands.h"
#include "modules/pci_early/divide_color.h"
#include "modules/pci_early/early_module.h"
#include "modules/pci_early/frame_output.h"
#include "modules/pci_early/playback_bookkeeping.h"

namespace {

// Also the answer to a null record in the frame info calls and to a window handle index out of
// range.
constexpr int kRefused = -1;

// BoardReady turns down negative indexes, boards past the count, boards without a mapped window or
// with hardware type -1, and a module without image memory. Exports that index the board records
// directly rely on this check coming first.
bool Ok(int b) { return early::BoardReady(b); }

// Copies a caller's text field up to and including its zero, within the field.
template <size_t N>
void CopyText(char (&to)[N], const char (&from)[N]) {
    // A text that fills the field has no zero within N and is copied whole without one, so readers
    // must stop at N. With a shorter text, the bytes after its zero keep their old contents: "abc"
    // writes four bytes.
    const size_t n = strnlen(from, N);
    std::memcpy(to, from, n);
    if (n < N) to[n] = '\0';
}

}  // namespace

// The macro contains the return and tests a variable named b, so the calling function must name
// its board parameter b. The expression is evaluated only after the check has passed.
#define BOARD_CALL(expr) return Ok(b) ? (expr) : kRefused

KDX_DRIVER_EXPORT int AbortCapture(int b) { BOARD_CALL(early::AbortCapture(b)); }
KDX_DRIVER_EXPORT int AluFrameNo(int b, int t, int* position) { BOARD_CALL(early::AluFrameNo(b, t, position)); }
KDX_DRIVER_EXPORT int AluRelativeFrame(int b, int f) { BOARD_CALL(early::AluRelativeFrame(b, f)); }
// Runs the reconstruction without an output buffer: nothing to do.
KDX_DRIVER_EXPORT int BayerTest() { return 0; }
KDX_DRIVER_EXPORT int CancelTriggerTest(int b) { BOARD_CALL(early::CancelTriggerTest(b)); }
KDX_DRIVER_EXPORT int DisableDisplay() {
    early::Module().displayDisabled = true;
    return 0;
}
// The first argument is ignored and no board is checked, since the filter works on the one image
// buffer shared by the boards; early::DivideColor tests the size itself.
KDX_DRIVER_EXPORT int DivideColor(int, int width, int height) { return early::DivideColor(width, height); }
// Sets the same flag as DisableDisplay, and as DP_OPEN in DriverProc, but answers 1 instead of 0;
// QuitCapture clears it again.
KDX_DRIVER_EXPORT int EndCamera() {
    early::Module().displayDisabled = true;
    return 1;
}
// The image geometry is updated before the bitmap is made, so GetBmpImage must stay the second
// call. It cannot use BOARD_CALL alone because of this extra step.
KDX_DRIVER_EXPORT int GetBmpImage(int b, early::GreyBitmapInfo* info, const uint8_t** pixels, int frame) {
    if (!Ok(b)) return kRefused;
    early::UpdateImageGeometry(b);
    return early::GetBmpImage(b, info, pixels, frame);
}
KDX_DRIVER_EXPORT int GetCaptureArea(int b) { BOARD_CALL(early::GetCaptureArea(b)); }
KDX_DRIVER_EXPORT int GetCaptureEnd(int b) { BOARD_CALL(early::GetCaptureEnd(b)); }
// Writes three 32-bit values: current, start and end time. The caller's array must hold all three;
// a null pointer is skipped and still answers 1.
KDX_DRIVER_EXPORT int GetCurTime(int32_t* out) {
    if (out) std::memcpy(out, early::Module().timeRange, sizeof early::Module().timeRange);
    return 1;
}
KDX_DRIVER_EXPORT void GetDivideColorMatrix(int32_t* m1, int32_t* m2, int32_t* m3, int32_t* m4) {
    early::GetDivideColorMatrix(m1, m2, m3, m4);
}
// Copies the whole record, so the caller's structure must have exactly the layout of
// BoardFrameInfo.
KDX_DRIVER_EXPORT int GetFrameInfo(int b, BoardFrameInfo* record) {
    if (!Ok(b) || !record) return kRefused;
    std::memcpy(record, &early::Module().boards[b], sizeof *record);
    return 1;
}
KDX_DRIVER_EXPORT int GetMaxFrameSize(int b) { BOARD_CALL(early::GetMaxFrameSize(b)); }
KDX_DRIVER_EXPORT int GetPlayMode() { return early::Module().playMode; }
KDX_DRIVER_EXPORT int GetTriggerTestStatus(int b) { BOARD_CALL(early::GetTriggerTestStatus(b)); }
KDX_DRIVER_EXPORT int GetWhiteBalanceState() { return 1; }
// At most 287 characters are kept, and no more are read when the name has no zero within them. A
// null name empties the stored one.
KDX_DRIVER_EXPORT int InitCamera(const char* name) {
    early::Module().cameraName = name ? std::string(name, strnlen(name, 287)) : std::string();
    return 1;
}
KDX_DRIVER_EXPORT int LoadDivideColorMatrix(const char* path) { return early::LoadDivideColorMatrix(path); }
KDX_DRIVER_EXPORT int PutSoftTrigger(int b) { BOARD_CALL(early::PutSoftTrigger(b)); }
KDX_DRIVER_EXPORT int QuitCapture() {
    early::Module().displayDisabled = false;
    return 0;
}
KDX_DRIVER_EXPORT int RequestTriggerTest(int b) { BOARD_CALL(early::RequestTriggerTest(b)); }
KDX_DRIVER_EXPORT int SaveBmpFile(int b, const char* path, int n) { BOARD_CALL(early::SaveBmpFile(b, path, n)); }
KDX_DRIVER_EXPORT int SaveDivideColorMatrix(const char* path) { return early::SaveDivideColorMatrix(path); }
KDX_DRIVER_EXPORT int SetCCDtype(int b, int value) { BOARD_CALL(early::SetCCDtype(b, value)); }
KDX_DRIVER_EXPORT int SetCalibColor(int b, double red, double green, double blue) {
    BOARD_CALL(early::SetCalibColor(b, red, green, blue));
}
KDX_DRIVER_EXPORT int SetColorTempreture(int b, int mode) { BOARD_CALL(early::SetColorTempreture(b, mode)); }
// This and the next three setters share one array of seven: slots 0-1, 2-3, 4-5 and 6. They only
// store values and need no board.
KDX_DRIVER_EXPORT int SetComposeImage(int x, int y) {
    early::Module().compose[0] = x;
    early::Module().compose[1] = y;
    return 1;
}
KDX_DRIVER_EXPORT int SetComposeImageOffset(int x, int y) {
    early::Module().compose[2] = x;
    early::Module().compose[3] = y;
    return 1;
}
KDX_DRIVER_EXPORT int SetComposeOffset(int x, int y) {
    early::Module().compose[4] = x;
    early::Module().compose[5] = y;
    return 1;
}
KDX_DRIVER_EXPORT int SetComposeShift(int shift) {
    early::Module().compose[6] = shift;
    return 1;
}
// The argument is an exponent of two, not a factor: 1 stores 2.0, -1 stores 0.5 and 0 stores 1.0.
KDX_DRIVER_EXPORT int SetComposeZoom(int z) {
    early::Module().composeZoom = z == 0 ? 1.0 : std::pow(2.0, z);
    return 1;
}
KDX_DRIVER_EXPORT int SetDefault() { return 1; }
KDX_DRIVER_EXPORT int SetDisplaySize(int b, int resolution) { BOARD_CALL(early::SetDisplaySize(b, resolution)); }
KDX_DRIVER_EXPORT void SetDivideColorMatrix(const int32_t* m1, const int32_t* m2, const int32_t* m3,
                                            const int32_t* m4) {
    early::SetDivideColorMatrix(m1, m2, m3, m4);
}
// Answers the value passed in, not the result of early::SetEnableCapture, which is dropped.
KDX_DRIVER_EXPORT int SetEnableCapture(int b, int value) {
    if (!Ok(b)) return kRefused;
    early::SetEnableCapture(b, value);
    return value;
}
KDX_DRIVER_EXPORT int SetEnablePlay(int b, int value) {
    if (!Ok(b)) return kRefused;
    early::Module().boards[b].EnablePlay = value;
    return value;
}
// The sign of n picks the operation. Zero or more updates only the caller's own fields of board n;
// a negative n replaces the entire record of board -n, so -2 writes board 2 and 0 is a partial
// update of board 0.
KDX_DRIVER_EXPORT int SetFrameInfo(int n, const BoardFrameInfo* record) {
    if (!record) return kRefused;
    if (n < 0) {
        if (n == INT_MIN) return kRefused;  // no board has that number, and -n would overflow
        const int b = -n;
        if (!Ok(b)) return kRefused;
        BoardFrameInfo& r = early::Module().boards[b];
        // This overwrites the hardware type and every setting in the record too. BoardReady reads
        // that type, so a record carrying -1 makes the board refused from then on. The geometry
        // and time range are recomputed after the copy so that they follow the new contents.
        std::memcpy(&r, record, sizeof r);
        early::UpdateImageGeometry(b);
        early::RecomputeTimeRange();
        return 1;
    }
    if (!Ok(n)) return kRefused;
    BoardFrameInfo& r = early::Module().boards[n];
    // Everything not listed here, such as rate, resolution and hardware type, stays as the board
    // has it. Gamma is only stored in the record, without the call to early::SetGamma that the
    // SetGamma export makes.
    CopyText(r.CallerText1, record->CallerText1);
    CopyText(r.CallerText2, record->CallerText2);
    r.EnableCapture = record->EnableCapture;
    r.EnablePlay = record->EnablePlay;
    r.Gamma = record->Gamma;
    r.CallerValue1 = record->CallerValue1;
    r.CallerValue2 = record->CallerValue2;
    r.CallerValue3 = record->CallerValue3;
    return 1;
}
KDX_DRIVER_EXPORT int SetFrameRate(int b, int rate) { BOARD_CALL(early::SetFrameRate(b, rate)); }
KDX_DRIVER_EXPORT int SetFrameWindow(int b, int v1, int v2) {
    if (!Ok(b)) return kRefused;
    early::Module().boards[b].FrameWindow1 = v1;
    early::Module().boards[b].FrameWindow2 = v2;
    return 1;
}
KDX_DRIVER_EXPORT int SetGain(int b, int gain, int mode) { BOARD_CALL(early::SetGain(b, gain, mode)); }
KDX_DRIVER_EXPORT int SetGamma(int b, int gamma) { BOARD_CALL(early::SetGamma(b, gamma)); }
KDX_DRIVER_EXPORT int SetLookupTable(int, int, int) { return 1; }
KDX_DRIVER_EXPORT int SetPlayArea(int low, int high) { return early::SetPlayArea(low, high); }
KDX_DRIVER_EXPORT int SetPlayMode(int mode, int value) { return early::SetPlayMode(mode, value); }
KDX_DRIVER_EXPORT int SetPlaySpeed(int p, int q) {
    early::Module().playSpeed[0] = p;
    early::Module().playSpeed[1] = q;
    return 1;
}
KDX_DRIVER_EXPORT int SetResolution(int b, int resolution) { BOARD_CALL(early::SetResolution(b, resolution)); }
KDX_DRIVER_EXPORT int SetShutterSpeed(int b, int code) { BOARD_CALL(early::SetShutterSpeed(b, code)); }
KDX_DRIVER_EXPORT int SetSyncMode(int b, int mode) { BOARD_CALL(early::SetSyncMode(b, mode)); }
KDX_DRIVER_EXPORT int SetThrouthMemoryFile(int b, int value) {
    if (!Ok(b)) return kRefused;
    early::Module().boards[b].ThroughMemoryFile = value;
    return value;
}
KDX_DRIVER_EXPORT int SetTriggerMode(int b, int code, int afterFrames) {
    BOARD_CALL(early::SetTriggerMode(b, code, afterFrames));
}
KDX_DRIVER_EXPORT int SetTriggerType(int, int) { return 1; }
KDX_DRIVER_EXPORT int SetWindowHandle(int b, HWND handle) {
    // The limit is the size of the handle array, not BoardReady: a handle may be stored for any of
    // the 32 records, even one whose board was not set up. The time range is recomputed once the
    // new handle is in place.
    if (b < 0 || b >= early::kBoardRecords) return kRefused;
    early::Module().displayHandles[b] = handle;
    early::RecomputeTimeRange();
    return 1;
}
KDX_DRIVER_EXPORT int StartCapture(int b) { BOARD_CALL(early::StartCapture(b)); }
// Starts nothing and changes no state; GetWhiteBalanceState likewise answers 1 whether or not this
// was called.
KDX_DRIVER_EXPORT int StartWhiteBalance() { return 1; }
