// What a recording opened from saved files shows: the frame number each of
// its pictures carries (the frames of TestRecording carry theirs in every
// row).
#pragma once

#include <string>
#include <vector>

#include "recording_container/tests/support/test_recording.h"
#include "recording_container/zvc_data_from_file.h"

namespace zvctest {

// The frame the recording shows at `index`: -1 for a read error.
inline int ShownFrame(CZvcDataFromFile& r, int index) {
    if (!r.SetDisplayImageData(index)) return -1;
    const BYTE* picture = r.GetWindowsImage(nullptr, nullptr);
    return picture ? TestRecording::FrameNumberOfRow(picture) : -2;
}

// The frames of the recording whose header is `header`, opened as the
// viewer opens it, in order; empty when it does not open.
inline std::vector<int> FramesOfRecording(HWND owner, const std::string& header) {
    CZvcDataFromFile r;
    std::vector<int> frames;
    if (r.Init(owner, 0) != 1) return frames;
    if (r.LoadCihFile(header.c_str(), 0) == 1)
        for (int index = 0; index < r.GetInnerFrame().Total; ++index) frames.push_back(ShownFrame(r, index));
    r.Exit();
    return frames;
}

}  // namespace zvctest
