// The camera window's mouse tools: the tool modes and their toolbar
// commands, what the frame keeps while a tool runs, and the toolbar the
// frame shows its state on. No Qt here.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win_types.h"

namespace kdx::viewer {

// CameraToolMode values.
enum CameraToolMode : int {
    kToolNone = 0,
    kToolMove = 1,
    kToolAreaZoom = 3,
    kToolLinearZoom = 4,
    kToolLutGamma = 7,
    kToolLutContrast = 8,
    kToolLutBrightness = 9,
    kToolWhiteBalance = 10,
    kToolVariableRateArea = 11,
    kToolVariableResolutionArea = 12,
    kToolSafetyArea = 13,
    kToolSafetyLine = 14,
    kToolAeArea = 15,
};

// Commands of the camera window (toolbar and menu).
enum CameraCommand : UINT {
    kCmdResetZoom = 32771,
    kCmdFitZoom = 32772,
    kCmdMoveArea = 32773,
    kCmdLinearZoom = 32774,
    kCmdAreaZoom = 32775,
    kCmdUnused1 = 32776,
    kCmdUnused2 = 32777,
    kCmdSelectZoomRate = 32778,
    kCmdLutBrightness = 32787,
    kCmdLutGamma = 32788,
    kCmdLutContrast = 32789,
    kCmdMultiLock = 32791,
    kCmdLutReset = 32792,
    kCmdLutPlane = 32830,
    kCmdCrossCursor = 32863,
    // The TRVA Graph Viewer of the window's cameras (or of a viewer
    // window's recording, which answers the same id).
    kCmdGraphViewer = 32859,
};
// Toolbar button positions (separators count).
constexpr int kSelectZoomRateButton = 4;
constexpr int kLutPlaneButton = 10;

// The main window's toolbar as the camera window uses it.
class CameraToolbarService {
public:
    virtual ~CameraToolbarService() = default;
    virtual void SetButtonState(UINT id, bool checked, bool enabled) = 0;
    virtual void SetButtonImage(int index, int image) = 0;
    // Screen point at the left of the button, one pixel below the toolbar.
    virtual POINT PointBelowButton(int index) const = 0;
};

// What the frame keeps for its tools.
struct CameraToolState {
    // White balance (tool 10): level, reopen flag, the two camera values
    // saved at the start and given back at the end.
    int wbLevel = 0;
    int wbReopen = 0;
    int wbSaved61 = 0;
    int wbSaved62 = 0;
    // Continuation flags: tools 11 and 12, tools 13 and 14, tool 15.
    int areaFlag = 0;
    int safetyFlag = 0;
    int aeFlag = 0;
    // The pointer cannot be confined to a pane here: the tool's points are
    // clamped to this rectangle (image coordinates of the confining pane).
    RECT confine{};
    bool confined = false;
    // Multi-lock drags: the last point of each drag tool and the tick of
    // each tool's last run (index = tool mode; 0 the cross cursor).
    std::array<POINT, 16> lastPoint{};
    std::array<uint32_t, 16> lastTick{};
    std::array<bool, 16> ticked{};
};

}  // namespace kdx::viewer
