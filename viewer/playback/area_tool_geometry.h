// The area tools of the image view (variable-setting areas of the record
// rate and resolution dialogs, the auto-exposure area): where a drag starts
// and where its far corner lands, on the sensor grid the camera accepts.
// No Qt here.
#pragma once

#include "platform/win_types.h"

namespace kdx::viewer {

// Nearest multiple of step (> 0); a remainder of exactly half rounds down.
int RoundToStep(int value, int step);

// What the camera page's dialogs tell the area tools.
class AreaToolDialogs {
public:
    virtual ~AreaToolDialogs() = default;
    // Record-rate dialog: the highest height for a width (and the width
    // bound it gives), the widest width for a height (and its height bound).
    virtual int GetMaxHeight(int width, int* maxWidth) = 0;
    virtual int GetMaxWidth(int height, int* maxHeight) = 0;
    // The optical-centred flag of the record-rate (mode 11) or resolution
    // (mode 12) dialog.
    virtual bool IsOpticalCentred(int mode) = 0;
    // The auto-exposure dialog's image size and offset.
    virtual void GetAeImageSize(int& width, int& height) = 0;
    virtual void GetAeImageOffset(int& x, int& y) = 0;
    // The area the camera page's active dialog shows when nothing is
    // dragged (record-rate dialog first, then resolution, then auto
    // exposure); false when none is active.
    virtual bool GetActiveArea(RECT* area) = 0;
};

// The sensor side the variable-setting areas are laid on.
constexpr int kVariableSensorSide = 1024;

// Start point of a drag in modes 11 and 12 (x to 0..896 on a 64 grid, y to
// 0..1008 on an 8 grid) and in mode 15 (on the auto-exposure image of
// aeWidth x aeHeight).
POINT VariableAreaStart(POINT p);
POINT AeAreaStart(POINT p, int aeWidth, int aeHeight);

// The rectangle (start left/top, corner right/bottom) while the cursor is
// on image pixel c. Modes 11 and 12 need the dialogs (null: the whole
// sensor bounds and no optical centring); mode 15 the auto-exposure image
// size. Any other mode takes c as the corner.
RECT ConstrainDragRect(int mode, POINT start, POINT c, AreaToolDialogs* dialogs, int aeWidth, int aeHeight);

}  // namespace kdx::viewer
