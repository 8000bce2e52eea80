/*
 * Turns Enter and focus loss into one apply step that passes the box's text on, first to the
 * callback and then to the signal.
 */
#include "viewer/shell/kit_edit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace kdx::viewer {

ApplyEdit::ApplyEdit(QWidget* parent) : QLineEdit(parent) {}

void ApplyEdit::SetDigitsOnly(bool on) {
    digitsOnly_ = on;
    setValidator(on ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this) : nullptr);
}

void ApplyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Apply();
        event->accept();  // Enter applies the box; it does not press the dialog's default button
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ApplyEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Apply();
}

void ApplyEdit::Apply() {
    // The text is read once, so both receivers get the same value even if the callback rewrites
    // the box. Enter followed by leaving the box applies twice, so receivers must bear repeats.
    const QString value = text();
    if (onApply_) onApply_(value);
    emit applied(value);
}

}  // namespace kdx::viewer
