// What the camera page's small popups share: the caption-less top-most
// window placed beside the page's button near the mouse pointer, a number
// box with its up-down buddy, and a hook for the left button's release over
// a control (the popups apply a spin's value then).
#pragma once

#include <functional>

#include <QDialog>

#include "platform/win_types.h"

class QWidget;

namespace kdx::viewer {

class ApplyEdit;
class UpDownControl;

// Caption-less, top-most, not modal; its "Close" acts only with the focus.
void MakeFloatingPopup(QDialog& popup);
// At its own size beside the page's button (screen rectangle) near the mouse
// pointer, by the page's placement rule (PlacePopup).
void PlaceBeside(QWidget& popup, const RECT& button, POINT cursor);
// Calls `onRelease` when the left mouse button is released over `control`.
void OnLeftButtonUp(QWidget* control, std::function<void()> onRelease);
// Calls `onActivated` each time `window` becomes the active window.
void OnWindowActivated(QWidget& window, std::function<void()> onActivated);
// Unhooks the popup's edits: a popup that goes while an edit has the focus
// must not apply that edit from its own destruction.
void DetachEdits(QWidget& popup);
// The spin writes its position into the edit as a plain integer.
void BindBuddy(UpDownControl* spin, ApplyEdit* edit);

}  // namespace kdx::viewer
