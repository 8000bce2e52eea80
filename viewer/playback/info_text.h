// The shot-information texts of the image view's three text panes: which
// rows each information mode uses (0 live camera, 1 camera memory, 2 file)
// and the text of each row. No Qt here.
#pragma once

#include <string>
#include <vector>

#include "camera_control/camera/camera_params.h"
#include "driver_api/trva_irig_records.h"
#include "platform/win_types.h"

namespace kdx::viewer {

using COLORREF = uint32_t;  // 0x00BBGGRR

constexpr COLORREF kHeadingColour = 0x0000FF;     // red
constexpr COLORREF kTimeHeadingColour = 0x78B400;  // RGB(0, 180, 120)
constexpr COLORREF kAutoExposureColour = 0x0080FF; // RGB(255, 128, 0)

constexpr int kTriggerRandom = 0x3000000;
constexpr int kTriggerTwoStageHalf = 0x8000001;
constexpr int kTriggerTwoStageEighth = 0x8000003;

// Rows and columns of the information and LUT panes, the LUT text's row
// and the time pane's columns (0: no time pane) of one mode.
struct InfoPaneLayout {
    int infoRows = 0;
    int infoColumns = 0;
    int lutRows = 0;
    int lutColumns = 0;
    int lutRow = 0;
    int timeColumns = 0;
    bool valid = false;
};
InfoPaneLayout LayoutOfInfoMode(int mode, bool partitionRow, bool irigTime, int triggerMode);

// The partition row is shown when the camera can partition its memory and
// has more than one partition.
bool ShowsPartitionRow(const CAMERA_PARAMS_EX& paramsEx);

// One written row: colour 0 is the pane's own colour.
struct InfoRow {
    int row = 0;
    std::string text;
    COLORREF colour = 0;
    bool underline = false;
};

// The rows of the information pane, except the two-stage rate row of
// modes 1 and 2, whose row is returned in *twoStageRow (-1 when the plain
// rate row is written).
std::vector<InfoRow> InfoPaneRows(int mode, const CAMERA_PARAMS& cp, const CAMERA_PARAMS_EX& cpx, bool irigTime,
                                  int shutterInfoMode, int* twoStageRow);

bool IsTwoStageReduced(int triggerMode);
// The full rate holds at frame c of a two-stage recording with the window
// (a, b) after trigger frame t.
bool TwoStageFullRate(int a, int b, int t, int c);
std::string TwoStageRateText(const CAMERA_PARAMS& cp, int triggerFrame, int currentFrame);

// "+hh:mm:ss.uuuuuu" (with "(event)" in random trigger mode) and the IRIG
// time code text.
std::string FrameTimeText(double seconds, bool random, int frame, int frameStep, int triggerFrame,
                          int randomFrames);
std::string IrigTimeText(const IRIGLIB_TIMECODE& tc);

// "LUT:%03d,%03d,%g", empty for the neutral table.
std::string LutValueText(int contrast, int brightness, double gamma);
COLORREF LutPlaneColour(int plane);

}  // namespace kdx::viewer
