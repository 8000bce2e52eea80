// The trigger-mode popups in the started viewer over the demo cameras, as a
// user meets them: chosen from the Trigger Mode menu, a mode with settings
// opens its popup at once, also while the main window's own activation is
// still on its way; a value typed into the popup reaches the camera when the
// user clicks back onto the main window, and the popup then goes without
// taking the viewer down.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QMouseEvent>
#include <QTimer>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/tests/support/two_camera_viewer_fixture.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/main_frame.h"

namespace {

using namespace kdx::viewer;

constexpr int kTriggerModeButton = 1165;

class TriggerPopupsAppTest : public test::TwoCameraViewerTest {
protected:
    static QWidget* ShownPopup(int templateId) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QString::number(templateId) && w->isVisible()) return w;
        return nullptr;
    }
    // Runs the event loop with virtual time moving until `done` holds, for
    // at most half a minute of real time: well inside the test's own time
    // limit, so a condition that never comes fails here, with its place.
    static bool RunUntil(const std::function<bool()>& done) {
        return kdx::test::RunVirtualTimeUntil(done, std::chrono::seconds(30));
    }
    // Makes `w` the active window the way a click onto it does, and waits
    // until the application has taken the change.
    static bool Activate(QWidget* w) {
        w->activateWindow();
        return RunUntil([w] { return QApplication::activeWindow() == w; });
    }
    // The Trigger Mode button, then a click on the menu entry `entry`; the
    // entries seen go to `seen` (empty when no menu opened). The menu runs
    // its own loop until it closes: the pick looks for it from inside that
    // loop until it is there, and gives up only once the button's click
    // has returned (no menu opened), so a menu is never left open.
    static void ChooseTriggerMode(CKDXPropCamera* page, const QString& entry, QStringList* seen) {
        auto clickReturned = std::make_shared<bool>(false);
        auto pick = std::make_shared<std::function<void()>>();
        *pick = [entry, seen, clickReturned, weakPick = std::weak_ptr<std::function<void()>>(pick)] {
            if (*clickReturned) return;
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                if (auto again = weakPick.lock()) QTimer::singleShot(1, [again] { (*again)(); });
                return;
            }
            QAction* wanted = nullptr;
            for (QAction* a : menu->actions()) {
                seen->push_back(a->text());
                if (a->text() == entry) wanted = a;
            }
            if (!wanted) {
                menu->close();
                return;
            }
            const QPointF at = menu->actionGeometry(wanted).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, at, menu->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(menu, &click);
            }
        };
        QTimer::singleShot(0, [pick] { (*pick)(); });
        FindControl<QAbstractButton>(page, kTriggerModeButton)->click();
        *clickReturned = true;
    }

    CMainFrame* Start(CKDXApp& app) {
        CMainFrame* main = StartViewer(app);
        if (!main || !RunUntil([main] { return main->GetCameraFrame()->IsReady() != 0; })) return nullptr;
        ShowCameraAlone(main->GetControlBar()->GetCameraPage(), 1);
        return main->GetCameraFrame()->GetCameraNo() == 1 ? main : nullptr;
    }
};

// A popup shown before the main window has become active (the first choice
// after start, while the click's activation of the main window is still on
// its way) stays when that activation arrives: the user has not been into
// the popup and back.
TEST_F(TriggerPopupsAppTest, FirstChoiceOpensThePopupWhileTheMainWindowBecomesActive) {
    CKDXApp app(argc_, argv_);
    CMainFrame* main = Start(app);
    ASSERT_TRUE(main);
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(Activate(&elsewhere));

    QStringList seen;
    ChooseTriggerMode(page, "Random", &seen);
    ASSERT_TRUE(ShownPopup(227)) << seen.join(", ").toStdString();
    EXPECT_EQ(app.GetCamera(1)->GetCameraParams().TriggerMode & 0xFF000000, 0x3000000);
    // The main window's activation that the click on its button asked for
    // arrives only now, as on a display without a window manager.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(main, &activate);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ShownPopup(227)) << "the popup stays on the first activation of the main window";

    // Into the popup and back onto the main window: now it goes.
    ASSERT_TRUE(Activate(ShownPopup(227)));
    ASSERT_TRUE(Activate(main));
    EXPECT_TRUE(RunUntil([] { return ShownPopup(227) == nullptr; }));

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

// A click into a popup's field and then onto the main window (Record, the
// picture): the main window's activation closes the popup, the field's loss
// of focus applies what was typed, and the viewer goes on.
TEST_F(TriggerPopupsAppTest, ClickingIntoAFieldThenOntoTheMainWindowAppliesAndClosesThePopup) {
    CKDXApp app(argc_, argv_);
    CMainFrame* main = Start(app);
    ASSERT_TRUE(main);
    CKDXPropCamera* page = main->GetControlBar()->GetCameraPage();
    CZvcDataFromCamera* camera = app.GetCamera(1);
    const int frames = camera->GetCameraParams().MaxFrame;
    ASSERT_GT(frames, 40);

    struct Case {
        const char* entry;
        int popup;
        int field;
        const char* typed;
        int (*applied)(const CAMERA_PARAMS&);
        int expected;
    };
    const Case cases[] = {
        {"Manual", 232, 1043, "30", [](const CAMERA_PARAMS& p) { return p.ManualTriggerPosition; }, frames - 30},
        {"Random", 227, 1198, "25", [](const CAMERA_PARAMS& p) { return p.RandomTriggerNumber; }, 25},
        {"Random Center", 227, 1198, "20", [](const CAMERA_PARAMS& p) { return p.RandomTriggerNumber; }, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(Activate(main));
        QStringList seen;
        ChooseTriggerMode(page, c.entry, &seen);
        QPointer<QWidget> popup = ShownPopup(c.popup);
        ASSERT_TRUE(popup) << seen.join(", ").toStdString();

        // The user clicks into the field and types.
        ASSERT_TRUE(Activate(popup));
        auto* field = FindControl<ApplyEdit>(popup, c.field);
        ASSERT_TRUE(field && field->isEnabled());
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(RunUntil([field] { return field->hasFocus(); }));
        field->selectAll();
        field->insert(c.typed);

        // Then onto the main window.
        ASSERT_TRUE(Activate(main));
        EXPECT_TRUE(RunUntil([&popup] { return popup.isNull() || !popup->isVisible(); })) << "the popup goes";
        // Deleted once the activation is over (the test runs no event loop
        // of its own to do it).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull());
        EXPECT_EQ(c.applied(camera->GetCameraParams()), c.expected);
        EXPECT_TRUE(main->isVisible());
    }

    camtest::VirtualClockDriver clock;
    app.ExitInstance();
}

}  // namespace
