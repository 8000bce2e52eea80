// Display frame numbers: how a buffer (inner) frame index is numbered for
// the user, counted from a reference frame (the trigger frame, or the key
// frame the user chose), and back. The recording's frame model and the
// control bar both number frames by these rules.
#pragma once

namespace zvc {

// With flag 0 there is no frame 0: the reference frame is 1 and the frame
// before it -1. Any other flag numbers the reference frame 0.
inline int DisplayFrameNumber(int x, int reference, int flag) {
    const int d = x - reference;
    return flag == 0 && x >= reference ? d + 1 : d;
}

// The trigger counts camera frames; a recording of every s-th frame numbers
// from the stored frame at or after it (rounded up for a positive trigger).
// A skip rate below 1 counts as 1.
inline int SkipAdjustedTrigger(int trigger, int skip) {
    const int s = skip < 1 ? 1 : skip;
    int reference = trigger / s;
    if (trigger > 0 && trigger % s != 0) ++reference;
    return reference;
}

// A display number back to an inner index, relative to the display number
// of the first frame: without a frame 0 the numbers above it skip one.
inline int InnerFromDisplayNumber(int x, int displayStart, int flag) {
    return flag == 0 && displayStart < 0 && x > 0 ? x - displayStart - 1 : x - displayStart;
}

}  // namespace zvc
