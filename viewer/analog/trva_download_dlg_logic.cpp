/*
 * Turns display frame numbers back into inner ones, picks the camera with the fewest frames, and
 * clips a typed display range to one camera's recording. ClippedInnerRange builds on
 * TrvaDisplayToInnerFrames, so its result also counts from inner frame 0.
 */
#include "viewer/analog/trva_download_dlg_logic.h"

#include <algorithm>

#include "recording_container/camera_kind_rules.h"
#include "recording_container/display_frame_numbers.h"
#include "viewer/shell/control_bar_frames.h"

namespace kdx::viewer {

FRAME_PARAMS TrvaDisplayToInnerFrames(const FRAME_PARAMS& display) {
    auto inner = [a = display.Start](int v) { return zvc::InnerFromDisplayNumber(v, a, 0); };
    FRAME_PARAMS f = display;
    f.Start = 0;
    f.End = inner(display.End);
    f.Total = f.End + 1;
    f.AreaStart = inner(display.AreaStart);
    f.AreaEnd = inner(display.AreaEnd);
    f.AreaTotal = f.AreaEnd - f.AreaStart + 1;
    f.Current = inner(display.Current);
    f.Trigger = inner(display.Trigger);
    f.Key = inner(display.Key);
    return f;
}

bool HasFourAnalogChannels(int deviceType) {
    // The models whose frame-data records carry all four analog inputs.
    return IsWordRecordKind(deviceType);
}

int FewestFramesCamera(const std::vector<int32_t>& frameCounts) {
    // Holds a 1-based number, so 0 can mean that none is chosen yet. Counts 5, 3, 3 move it to 1,
    // then 2, where it stays.
    int best = 0;
    for (size_t i = 0; i < frameCounts.size(); ++i)
        if (best == 0 || static_cast<uint32_t>(frameCounts[i]) <
                             static_cast<uint32_t>(frameCounts[static_cast<size_t>(best - 1)]))
            best = static_cast<int>(i) + 1;
    return best;
}

std::pair<int, int> ClippedInnerRange(const FRAME_PARAMS& inner, int useKeyFrame, int first, int last) {
    FRAME_PARAMS display = BarDisplayFrames(inner, useKeyFrame);
    // A typed 5 to 900 against a recording of -10 to 200 becomes 5 to 200.
    display.AreaStart = std::max(first, display.Start);
    display.AreaEnd = std::min(last, display.End);
    const FRAME_PARAMS area = TrvaDisplayToInnerFrames(display);
    return {area.AreaStart, area.AreaEnd};
}

}  // namespace kdx::viewer
