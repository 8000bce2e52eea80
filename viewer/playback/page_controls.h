// What the save pages of the control sheet share on their forms: the hidden
// format radio buttons, and showing the logic's state of every control
// named by its id.
#pragma once

#include <functional>

class QWidget;

namespace kdx::viewer {

struct PageControl;

// The five hidden radio buttons (BMP, TIFF, JPEG, RAW, AVI) on `page`;
// a click reports the button's id.
void AddFormatRadios(QWidget* page, const std::function<void(int id)>& clicked);

// Every child of `page` named by a number takes its control's state:
// enabled, shown (the format radios stay hidden), checked, and the text of
// an edit (the caret kept where it can be).
void ShowPageControls(QWidget* page, const std::function<const PageControl&(int id)>& control);

}  // namespace kdx::viewer
