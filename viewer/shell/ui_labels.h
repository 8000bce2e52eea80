// UiLabelTable: the process-wide table of the 75 texts the viewer's windows
// build into captions, lists, overlays and graph legends at run time. Filled
// once before any window exists: English first, then, for a French user
// locale, French texts for the first 24 entries. Texts are UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum UiLabelId : int {
    UI_FPS,
    UI_FRAME,
    UI_FRAMES,
    UI_DEFAULT,
    UI_TRIGGER_START,
    UI_TRIGGER_CENTER,
    UI_TRIGGER_END,
    UI_TRIGGER_MANUAL,
    UI_TRIGGER_RANDOM,
    UI_RANDOM_RESET,
    UI_RANDOM_CENTER,
    UI_RANDOM_MANUAL,
    UI_TWOSTAGE,
    UI_TWOSTAGE_NONE,
    UI_TWOSTAGE_HALF,
    UI_TWOSTAGE_QUARTER,
    UI_TWOSTAGE_EIGHTH,
    UI_TOTAL_FRAME,
    UI_VIEWER_INFORMATION,
    UI_VIEWER_NO_INFORMATION,
    UI_MEMORY_INFO,
    UI_APPLY,
    UI_CANCEL,
    UI_SAVE,
    UI_EVENT,
    UI_PARTITION,
    UI_IRIG,
    UI_SUPPORTED,
    UI_ANALOG_A,
    UI_ANALOG_B,
    UI_ANALOG_C,
    UI_ANALOG_D,
    UI_DIGITAL,
    UI_SELECT,
    UI_INDEX,
    UI_ON,
    UI_OFF,
    UI_DEVICE,
    UI_CHANNEL,
    UI_LINE_STYLE,
    UI_SLOPE,
    UI_INTERCEPT,
    UI_Y_UNIT,
    UI_Y_CURRENT,
    UI_Y_MIN,
    UI_Y_MAX,
    UI_T_MIN,
    UI_T_MAX,
    UI_CAMERA,
    UI_FILE,
    UI_COLOR,
    UI_WIDTH,
    UI_STYLE,
    UI_RED,
    UI_BLUE,
    UI_GREEN,
    UI_CYAN,
    UI_MAGENTA,
    UI_PURPLE,
    UI_YELLOW,
    UI_DARK_RED,
    UI_DARK_GREEN,
    UI_BLACK,
    UI_MORE_COLOR,
    UI_LINE_SOLID,
    UI_LINE_DASH,
    UI_LINE_DOT,
    UI_LINE_DASH_DOT,
    UI_LINE_DASH_DOUBLE_DOT,
    UI_SEC,
    UI_MSEC,
    UI_MICRO_SEC,
    UI_WINDOW_NO,
    UI_GRAPH,
    UI_SETUP,
    UI_LABEL_COUNT
};
static_assert(UI_LABEL_COUNT == 75);

// The table; entry i is the text of UiLabelId i.
extern std::array<const char*, UI_LABEL_COUNT> UiLabelTable;

// Points every entry at its English text.
void SetUiLabelsEnglish();
// Points entries 1 to 24 at their French texts; the rest stay as they are.
void SetUiLabelsFrench();
// The text of one entry.
inline const char* UiLabel(UiLabelId id) { return UiLabelTable[static_cast<size_t>(id)]; }

namespace kdx::viewer {

// The user's locale id (GetUserDefaultLCID): from LC_ALL, else LC_MESSAGES,
// else LANG (the first that is set and not empty): fr_FR 1036, fr_BE 2060,
// fr_CA 3084, fr_CH 4108, fr_LU 5132, anything else 1033.
uint32_t KdxLocaleId();
// English texts, then French ones for a French locale.
void FillUiLabelTable(uint32_t lcid);

}  // namespace kdx::viewer
