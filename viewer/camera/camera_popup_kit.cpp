#include "viewer/camera/camera_popup_kit.h"


#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>

#include "viewer/camera/camera_page_logic.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_updown.h"

namespace kdx::viewer {

namespace {

class ReleaseFilter : public QObject {
public:
    ReleaseFilter(QObject* parent, std::function<void()> onRelease)
        : QObject(parent), onRelease_(std::move(onRelease)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            onRelease_();
        return false;
    }

private:
    std::function<void()> onRelease_;
};

}  // namespace

void MakeFloatingPopup(QDialog& popup) {
    popup.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup.setModal(false);
    popup.setAttribute(Qt::WA_DeleteOnClose, false);
    // Enter in an edit applies the edit; it never presses a button.
    for (QPushButton* button : popup.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void PlaceBeside(QWidget& popup, const RECT& button, POINT cursor) {
    popup.adjustSize();
    const POINT at = PlacePopup(button, SIZE{popup.width(), popup.height()}, cursor);
    popup.move(at.x, at.y);
}

void OnLeftButtonUp(QWidget* control, std::function<void()> onRelease) {
    control->installEventFilter(new ReleaseFilter(control, std::move(onRelease)));
}

void DetachEdits(QWidget& popup) {
    for (ApplyEdit* edit : popup.findChildren<ApplyEdit*>()) {
        edit->SetOnApply(nullptr);
        edit->disconnect();
    }
}

void BindBuddy(UpDownControl* spin, ApplyEdit* edit) {
    spin->setFixedWidth(20);
    QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) { edit->SetInt(value); });
}

}  // namespace kdx::viewer
