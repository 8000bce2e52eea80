#include "viewer/shell/kit_state_button.h"

#include <QPalette>

namespace kdx::viewer {

void StateTextButton::SetStateText(const QString& text, const QColor& color) {
    color_ = color;
    // The colour is the enabled button's: a disabled one keeps the greyed
    // text of every disabled button, so that it does not look pressable.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, color);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, color);
    setPalette(palette);
    setText(text);
}

}  // namespace kdx::viewer
