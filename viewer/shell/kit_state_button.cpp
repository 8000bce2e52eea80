#include "viewer/shell/kit_state_button.h"

#include <QPalette>

namespace kdx::viewer {

void StateTextButton::SetStateText(const QString& text, const QColor& color) {
    color_ = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, color);
    setPalette(palette);
    setText(text);
}

}  // namespace kdx::viewer
