// The Comment dialog run from the main window over scripted cameras: every
// camera of an all-camera display gets its own comment in its real
// recording; an over-long paste is refused.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "camera_control/tests/scripted_camera_fixture.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"
#include "viewer/shell/ui_services.h"

namespace {

using kdx::test::ProcessEventsUntil;

class CommentDialog : public camtest::ScriptedModuleTest {
protected:
    kdx::test::AppEnvironment env_;
};

// GetCommentText is given no size, so the buffer has to have the full kTextBytes. It is zeroed
// first, so an untouched buffer reads as an empty comment.
std::string CommentOf(CZvcData* recording) {
    char text[CZvcData::kTextBytes] = {};
    recording->GetCommentText(text);
    return text;
}

TEST_F(CommentDialog, AllCameraDisplayListsEveryCameraAndOkWritesEachComment) {
    // The clock and the four scripted cameras are set up before ScriptedApp, which has already
    // started the application when its constructor returns. Locals are destroyed in reverse, so
    // the application also goes before the clock.
    camtest::VirtualClockDriver clock;
    scripted::Reset(4);
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* frame = running.app.GetMainFrame();
    // The camera window appears while events are processed, so the test waits for it before
    // touching it.
    ASSERT_TRUE(ProcessEventsUntil([frame] { return frame->GetCameraFrame() != nullptr; }));
    ASSERT_TRUE(frame->GetCameraFrame()->IsMultiDisplay());
    // Cameras count from 1, so this comment is the one at index 2 of the combo box.
    running.app.GetCamera(3)->SetCommentText("kept from before");

    std::vector<std::string> names;
    // Then queues this step for the next modal run; it executes inside RunCommentDialog below. Its
    // return value becomes the result of that run.
    running.runner->Then([&names](QDialog& dialog) {
        auto* combo = dialog.findChild<kdx::viewer::DataComboBox*>(QStringLiteral("1406"));
        auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1397"));
        EXPECT_TRUE(combo && edit);
        // The expectation above does not stop the step, so a missing control ends the run as
        // cancelled before a null pointer is used.
        if (!combo || !edit) return kdx::viewer::IDCANCEL;
        for (int i = 0; i < combo->count(); ++i) {
            names.push_back(combo->itemText(i).toStdString());
            EXPECT_EQ(combo->GetItemData(i), i + 1);
        }
        EXPECT_EQ(edit->toPlainText(), "");
        combo->SetCurSel(2);
        EXPECT_EQ(edit->toPlainText(), "kept from before");
        // Each change of camera has to keep the text just entered for the one before; the comments
        // are only read from the cameras after OK.
        for (int i = 0; i < combo->count(); ++i) {
            combo->SetCurSel(i);
            edit->setPlainText(QStringLiteral("head %1").arg(i + 1));
        }
        // 300 characters pasted into camera 4's comment: the text it had
        // comes back, the caret at the limit.
        edit->setPlainText(QString(300, QLatin1Char('x')));
        EXPECT_EQ(edit->toPlainText(), "head 4");
        // The caret goes to the end of the restored text: "head 4" has 6 characters.
        EXPECT_EQ(edit->textCursor().position(), 6);
        edit->setPlainText(QString(255, QLatin1Char('y')));
        // 255 characters are accepted and 256 refused as a whole, not cut, so the y text comes
        // back.
        edit->setPlainText(QString(256, QLatin1Char('z')));
        EXPECT_EQ(edit->toPlainText(), QString(255, QLatin1Char('y')));
        EXPECT_EQ(edit->textCursor().position(), 255);
        dialog.findChild<QPushButton*>(QString::number(kdx::viewer::IDOK))->click();
        return kdx::viewer::IDOK;
    });
    EXPECT_EQ(frame->RunCommentDialog(), kdx::viewer::IDOK);
    EXPECT_EQ(names, std::vector<std::string>(
                         {" Camera No. 001", " Camera No. 002", " Camera No. 003", " Camera No. 004"}));
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(CommentOf(running.app.GetCamera(n)), "head " + std::to_string(n));
    // Camera 4 gets the last text that was accepted, not "head 4" and not the refused z text.
    EXPECT_EQ(CommentOf(running.app.GetCamera(4)), std::string(255, 'y'));

    // Cancel writes nothing.
    running.runner->Then([](QDialog& dialog) {
        // The dialog opens on camera 1, so its comment is the one that would change if Cancel
        // wrote.
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("1397"))->setPlainText(QStringLiteral("dropped"));
        return kdx::viewer::IDCANCEL;
    });
    EXPECT_EQ(frame->RunCommentDialog(), kdx::viewer::IDCANCEL);
    EXPECT_EQ(CommentOf(running.app.GetCamera(1)), "head 1");
}

TEST(CommentDialogAlone, WithoutCameraWindowOrViewerItDoesNotOpen) {
    kdx::test::AppEnvironment env;
    kdx::test::ScriptedApp running;
    ASSERT_TRUE(running.started);
    CMainFrame* frame = running.app.GetMainFrame();
    ASSERT_EQ(frame->GetCameraFrame(), nullptr);
    // The 0 is neither IDOK nor IDCANCEL, so a caller can tell that the dialog never opened.
    EXPECT_EQ(frame->RunCommentDialog(), 0);
    EXPECT_TRUE(running.runner->Runs().empty());
}

}  // namespace
