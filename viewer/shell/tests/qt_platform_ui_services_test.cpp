// The viewer's forms of the library UI services, offscreen: the progress
// window found by its control ids, its buttons reported and nothing closed
// by them, window enabling by id, and question boxes on and off the
// user-interface thread.
#include <gtest/gtest.h>

#include <thread>

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui_services.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/qt_platform_ui_services.h"

namespace {

using kdx::viewer::FindControl;
using kdx::viewer::QtPlatformUiServices;
using kdx::viewer::ScriptedMessageBox;

struct Events : kdx::ProgressWindowEvents {
    void OnStop() override { ++stops; }
    void OnCancel() override { ++cancels; }
    int stops = 0;
    int cancels = 0;
};

TEST(QtPlatformUiServices, ProgressWindowControlsAndButtons) {
    QtPlatformUiServices services(std::make_shared<ScriptedMessageBox>());
    QMainWindow owner;
    services.RegisterWindow(77, &owner);
    Events events;
    kdx::ProgressWindowSetup setup;
    setup.parent = 77;
    setup.title = "Saving";
    setup.cancelText = "Annuler";
    auto window = services.CreateProgressWindow(setup, events);
    ASSERT_NE(window, nullptr);

    // The window is the owner's child.
    auto* found = FindControl<QProgressBar>(&owner, 32000);
    ASSERT_NE(found, nullptr);
    auto* dialog = qobject_cast<QDialog*>(found->window());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Saving");
    EXPECT_TRUE(dialog->isVisible());
    auto* bar = FindControl<QProgressBar>(dialog, 32000);
    window->SetRange(0, 200);
    window->SetPos(50);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 50);
    window->SetControlText(32003, "25%");
    window->SetControlText(32002, "frame 50");
    EXPECT_EQ(window->GetControlText(32003), "25%");
    EXPECT_EQ(FindControl<QLabel>(dialog, 32002)->text(), "frame 50");
    EXPECT_EQ(FindControl<QPushButton>(dialog, 2)->text(), "Annuler");
    window->ShowControl(1, false);
    EXPECT_FALSE(FindControl<QPushButton>(dialog, 1)->isVisible());
    window->ShowControl(1, true);

    FindControl<QPushButton>(dialog, 1)->click();
    FindControl<QPushButton>(dialog, 2)->click();
    dialog->reject();  // Escape
    EXPECT_EQ(events.stops, 1);
    EXPECT_EQ(events.cancels, 2);
    EXPECT_TRUE(dialog->isVisible());  // the owner closes it, not the buttons

    window.reset();
    EXPECT_EQ(FindControl<QProgressBar>(&owner, 32000), nullptr);
}

TEST(QtPlatformUiServices, EnablingGoesToTheRegisteredTopLevelWindow) {
    auto services = std::make_shared<QtPlatformUiServices>(std::make_shared<ScriptedMessageBox>());
    kdx::ScopedUiServices installed(services);
    QMainWindow owner;
    auto* child = new QWidget(&owner);
    services->RegisterWindow(5, child);
    EXPECT_EQ(IsWindowEnabled(5), TRUE);
    EXPECT_EQ(EnableWindow(5, FALSE), FALSE);  // was enabled
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(IsWindowEnabled(5), FALSE);
    EXPECT_EQ(EnableWindow(5, TRUE), TRUE);  // was disabled
    EXPECT_TRUE(owner.isEnabled());
    // An id without a window counts as enabled; nothing happens to it.
    EXPECT_EQ(IsWindowEnabled(6), TRUE);
    services->UnregisterWindow(5);
    EnableWindow(5, FALSE);
    EXPECT_TRUE(owner.isEnabled());
}

TEST(QtPlatformUiServices, QuestionBoxesOnTheUserInterfaceThreadOnly) {
    auto boxes = std::make_shared<ScriptedMessageBox>();
    auto services = std::make_shared<QtPlatformUiServices>(boxes);
    kdx::ScopedUiServices installed(services);
    boxes->Answer(IDYES);
    EXPECT_EQ(MessageBox(0, "Overwrite?", "Warning !", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, "Overwrite?");
    EXPECT_EQ(boxes->Boxes()[0].caption, "Warning !");

    // From a worker no box is shown: the question is answered No.
    int answer = 0;
    std::thread worker([&answer] { answer = MessageBox(0, "Overwrite?", "Warning !", MB_YESNO); });
    worker.join();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(boxes->Boxes().size(), 1u);
    // Nor a progress window.
    Events events;
    std::unique_ptr<kdx::ProgressWindow> window;
    std::thread maker([&] { window = services->CreateProgressWindow({}, events); });
    maker.join();
    EXPECT_EQ(window, nullptr);
}

}  // namespace
