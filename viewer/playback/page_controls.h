// What the save pages of the control sheet share on their forms: the hidden
// format radio buttons, the controls' tool tips, and showing the logic's
// state of every control named by its id.
#pragma once

#include <functional>
#include <span>

class QWidget;

namespace kdx::viewer {

struct PageControl;

// The five hidden radio buttons (BMP, TIFF, JPEG, RAW, AVI) on `page`;
// a click reports the button's id.
void AddFormatRadios(QWidget* page, const std::function<void(int id)>& clicked);

// A control's tool tip.
struct PageToolTip {
    int id;
    const char* text;
};
// Gives each control of `page` named in `tips` its tool tip.
void SetPageToolTips(QWidget* page, std::span<const PageToolTip> tips);

// Every child of `page` named by a number takes its control's state:
// enabled, shown (the format radios stay hidden), checked, and the text of
// an edit (the caret kept where it can be).
void ShowPageControls(QWidget* page, const std::function<const PageControl&(int id)>& control);

}  // namespace kdx::viewer
