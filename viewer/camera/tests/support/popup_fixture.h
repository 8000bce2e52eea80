// The camera page's popups over the real camera window and scripted
// cameras: the popups come from the real CameraPopupDialogs, run modally
// through a scripted runner, and are found and driven by control id.
#pragma once

#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "viewer/camera/camera_page_dialogs.h"
#include "viewer/camera/tests/support/camera_apply_fixture.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer::test {

class PopupTest : public CameraApplyTest {
protected:
    void TearDown() override {
        dialogs_.reset();
        CameraApplyTest::TearDown();
    }
    // `count` scripted cameras shaped by `setUp`, the camera window and the
    // page's popups over it.
    template <class SetUp>
    void Open(int count, SetUp setUp) {
        ASSERT_NO_FATAL_FAILURE(OpenScripted(count, setUp));
        CameraPopupDialogServices s;
        s.frame = [this] { return host_ ? host_->frame : nullptr; };
        s.host = host_.get();
        s.modal = &modal_;
        s.mainWindowRect = [] { return RECT{0, 0, 800, 600}; };
        dialogs_ = MakeQtCameraPopupDialogs(s);
    }
    // The shown top-level window of that template id.
    static QWidget* Popup(int templateId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(templateId) && w->isVisible()) return w;
        return nullptr;
    }
    // Types `text` into the edit and presses Enter in it.
    static void Enter(QWidget* root, int id, const QString& text) {
        auto* edit = FindControl<ApplyEdit>(root, id);
        ASSERT_TRUE(edit) << id;
        edit->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
    static QString Text(QWidget* root, int id) {
        auto* edit = FindControl<ApplyEdit>(root, id);
        return edit ? edit->text() : QString("<none %1>").arg(id);
    }
    CAMERA_PARAMS Params(int n = 1) { return host_->GetCamera(n)->GetCameraParams(); }

    ScriptedModalRunner modal_;
    std::unique_ptr<CameraPopupDialogs> dialogs_;
};

}  // namespace kdx::viewer::test
