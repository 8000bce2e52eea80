// The main window's Graph Windows as a window that shows a recording's
// frames sees them: they follow the frame it shows and are redrawn when its
// play area changes. The viewer window and the camera window share this.
#pragma once

#include "platform/win_types.h"

class CZvcData;

namespace kdx::viewer {

// The main window implements these; a window without one (tests) has no
// Graph Windows.
class GraphWindowsOwner {
public:
    virtual ~GraphWindowsOwner() = default;
    virtual BOOL HasGraphWindows() const { return FALSE; }
    // Moves every open Graph Window's cursor to a display frame number.
    virtual void SetGraphWindowsFrame(int /*frame*/) {}
    virtual void RedrawGraphWindows() {}
};

// Moves every open Graph Window to `displayFrame`. The recording's play
// threads hold off meanwhile (its wait-thread-message flag is raised for the
// call and then put back as it was).
void MoveGraphWindows(GraphWindowsOwner& owner, CZvcData& recording, int displayFrame);

// Redraws the Graph Windows when any is open.
void RedrawOpenGraphWindows(GraphWindowsOwner& owner);

}  // namespace kdx::viewer
