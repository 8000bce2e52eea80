// A button that shows a state word ("REC", "READY" ...) in a colour, both of
// which code and tests can read back.
#pragma once

#include <QColor>
#include <QPushButton>

namespace kdx::viewer {

class StateTextButton : public QPushButton {
    Q_OBJECT
public:
    explicit StateTextButton(QWidget* parent = nullptr) : QPushButton(parent) {}

    void SetStateText(const QString& text, const QColor& color);
    QString StateText() const { return text(); }
    QColor StateColor() const { return color_; }

private:
    QColor color_;
};

}  // namespace kdx::viewer
