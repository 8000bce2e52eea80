/*
 * Maps play periods to slider positions and back through one shared table, and renumbers a frame
 * copy around a single origin frame, which both directions of the conversion pick the same way.
 */
#include "viewer/shell/control_bar_frames.h"

#include "recording_container/display_frame_numbers.h"

namespace kdx::viewer {

int PlayRatePosition(int periodMs) {
    for (size_t i = 0; i < kPlayRateTable.size(); ++i)
        if (kPlayRateTable[i].periodMs == periodMs) return static_cast<int>(i) + 1;
    // One past the table marks an unlisted period. Period 33 gives 10, while 34 gives 16, which
    // the two lookups below turn into rate 30 and period 33.
    return static_cast<int>(kPlayRateTable.size()) + 1;
}

int PlayRateShown(int position) {
    if (position < 1 || position > static_cast<int>(kPlayRateTable.size())) return 30;
    return kPlayRateTable[static_cast<size_t>(position - 1)].shownRate;
}

int PlayRatePeriod(int position) {
    if (position < 1 || position > static_cast<int>(kPlayRateTable.size())) return 33;
    return kPlayRateTable[static_cast<size_t>(position - 1)].periodMs;
}

namespace {

int Origin(const FRAME_PARAMS& f, int useKeyFrame) { return useKeyFrame ? f.Key : f.Trigger; }

}  // namespace

FRAME_PARAMS BarDisplayFrames(const FRAME_PARAMS& f, int useKeyFrame) {
    const int o = Origin(f, useKeyFrame);
    auto shown = [o](int x) { return zvc::DisplayFrameNumber(x, o, 0); };
    FRAME_PARAMS d = f;
    d.Start = shown(f.Start);
    d.End = shown(f.End);
    d.AreaStart = shown(f.AreaStart);
    d.AreaEnd = shown(f.AreaEnd);
    d.Current = shown(f.Current);
    // The origin frame itself is shown as 1; the other of the two markers is numbered from it.
    d.Trigger = useKeyFrame ? shown(f.Trigger) : 1;
    d.Key = useKeyFrame ? 1 : shown(f.Key);
    return d;
}

int BarInnerFrame(int display, const FRAME_PARAMS& f, int useKeyFrame) {
    const int start = zvc::DisplayFrameNumber(f.Start, Origin(f, useKeyFrame), 0);
    return f.Start + zvc::InnerFromDisplayNumber(display, start, 0);
}

}  // namespace kdx::viewer
