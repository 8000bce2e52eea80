// An edit box that applies its text when Enter is pressed and when it loses
// the focus, as the dialogs' number boxes expect; in digits-only mode it
// takes nothing but the digits 0-9.
#pragma once

#include <functional>

#include <QLineEdit>

namespace kdx::viewer {

class ApplyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ApplyEdit(QWidget* parent = nullptr);

    void SetDigitsOnly(bool on);
    bool DigitsOnly() const { return digitsOnly_; }

    void SetInt(int value) { setText(QString::number(value)); }
    // The text as a number; *ok false when it is not one.
    int GetInt(bool* ok = nullptr) const { return text().toInt(ok); }

    // Called with the text on Enter and on focus loss.
    void SetOnApply(std::function<void(const QString&)> onApply) { onApply_ = std::move(onApply); }

signals:
    void applied(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Apply();

    bool digitsOnly_ = false;
    std::function<void(const QString&)> onApply_;
};

}  // namespace kdx::viewer
