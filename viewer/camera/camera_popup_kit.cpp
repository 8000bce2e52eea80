/*
 * Window behaviour shared by the small popups, built on Qt event filters and child searches. Watch
 * ties a test and a callback to a widget, and the release and activation hooks differ only in the
 * test they pass. MakeFloatingPopup and DetachEdits reach only the children that exist when they
 * are called, so they belong after the popup's controls are built.
 */
#include "viewer/camera/camera_popup_kit.h"


#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "viewer/camera/camera_page_logic.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

namespace {

// Calls `call` for each event of the watched object that `matches`; the
// event goes on as it would.
class EventCall : public QObject {
public:
    EventCall(QObject* parent, std::function<bool(const QEvent&)> matches, std::function<void()> call)
        : QObject(parent), matches_(std::move(matches)), call_(std::move(call)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // The callback runs before the widget handles the event itself; returning false lets the
        // event through.
        if (matches_(*event)) call_();
        return false;
    }

private:
    std::function<bool(const QEvent&)> matches_;
    std::function<void()> call_;
};

void Watch(QWidget* widget, std::function<bool(const QEvent&)> matches, std::function<void()> call) {
    // The widget owns the filter, which is deleted with it. A second call adds another filter and
    // does not replace the first.
    widget->installEventFilter(new EventCall(widget, std::move(matches), std::move(call)));
}

}  // namespace

void MakeFloatingPopup(QDialog& popup) {
    popup.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup.setModal(false);
    // Closing only hides the popup, so its owner can show the same object again.
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
    // Enter in an edit applies the edit; it never presses a button.
    for (QPushButton* button : popup.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void PlaceBeside(QWidget& popup, const RECT& button, POINT cursor) {
    popup.adjustSize();
    // The work area of the screen that holds the button.
    const QPoint middle((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    const QScreen* screen = QGuiApplication::screenAt(middle);
    // The button's middle can lie off every screen, for example when the window is dragged partly
    // outside.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // QRect::right() is left + width - 1, so the exclusive edge is computed from the width: 0 and
    // 1920 give 1920, not 1919.
    const RECT within{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
    // A frameless popup's size is its window's size.
    const POINT at = PlacePopup(button, SIZE{popup.width(), popup.height()}, cursor, within);
    popup.move(at.x, at.y);
}

void OnLeftButtonUp(QWidget* control, std::function<void()> onRelease) {
    Watch(
        control,
        [](const QEvent& e) {
            return e.type() == QEvent::MouseButtonRelease &&
                   static_cast<const QMouseEvent&>(e).button() == Qt::LeftButton;
        },
        std::move(onRelease));
}

void OnWindowActivated(QWidget& window, std::function<void()> onActivated) {
    Watch(&window, [](const QEvent& e) { return e.type() == QEvent::WindowActivate; }, std::move(onActivated));
}

void DetachEdits(QWidget& popup) {
    for (ApplyEdit* edit : popup.findChildren<ApplyEdit*>()) {
        edit->SetOnApply(nullptr);
        // Drops the connections going out from the edit; the one BindBuddy makes comes from the
        // spin and stays.
        edit->disconnect();
    }
}

void BindBuddy(UpDownControl* spin, ApplyEdit* edit) {
    spin->setFixedWidth(20);
    // One way only: typing in the edit does not move the spin. The edit is the context object, so
    // the connection ends with it.
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) { edit->SetInt(value); });
}

}  // namespace kdx::viewer
