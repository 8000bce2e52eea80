// The viewer window's image tools in the running viewer, offscreen, over
// recordings written by the container's own save: tool commands through
// the main window's command chain, Multi Lock across viewers, the context
// and zoom menus, the LUT limits, and the Image dialog driven by id.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include "camera_control/files/cih.h"
#include "platform/clock.h"
#include "recording_container/tests/support/owner_window.h"
#include "recording_container/tests/support/test_recording.h"
#include "viewer/camera/camera_frame_tools.h"
#include "viewer/playback/image_convert_dlg.h"
#include "viewer/playback/tests/view_test_support.h"
#include "viewer/playback/tests/viewer_window_test_support.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/file_dialog_service.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/tests/app_test_support.h"
#include "viewer/shell/tests/scripted_app.h"

namespace {

using kdx::test::AppEnvironment;
using kdx::test::ProcessEventsUntil;
using kdx::viewer::CKDXImageConvertDlg;
using kdx::viewer::CKDXViewerFrameWnd;
using kdx::viewer::FindControl;
using kdx::viewer::MenuItem;
using kdx::viewer::MenuItems;
using namespace kdx::viewer;

// Frames are numbered from 0, so the save in SetUp passes kFrames - 1, here 5, as its last frame.
constexpr int kFrames = 6;
// Width and height must differ: the Image dialog test recognises a quarter turn by the picture
// going from 64 x 48 to 48 x 64, which a square frame could not show.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Menus are "tracked" here: each one is kept and the script picks an item.
class ScriptedPopup : public PopupMenuService {
public:
    UINT TrackPopupMenu(const MenuItems& items, int, int) override {
        // A copy is kept, so a test can still look at texts, ids and check marks as they stood
        // when the menu opened, before the picked command changed them.
        shown.push_back(items);
        // With no choice queued the answer is 0, the same as for a text that isn't in the menu;
        // the menu still counts in shown.
        if (choices.empty()) return 0;
        const std::string text = choices.front();
        // The choice is used up whether or not it is found, so one entry answers one menu and a
        // wrong text doesn't carry over to the next.
        choices.erase(choices.begin());
        const MenuItem* item = Find(items, text);
        return item ? item->id : 0;
    }
    // Searches depth first and returns the first match, or null. The pointer leads into the items
    // passed in, so it is good only as long as they are neither destroyed nor moved.
    static const MenuItem* Find(const MenuItems& items, const std::string& text) {
        for (const MenuItem& item : items) {
            // An entry that opens a submenu is never the answer itself, even when its text
            // matches; the search goes on inside it. "200%" is thus found both at the top level of
            // the zoom menu and under "Zoom Scale" in the context menu.
            if (item.text == text && item.sub.empty()) return &item;
            if (const MenuItem* in = Find(item.sub, text)) return in;
        }
        return nullptr;
    }
    std::vector<std::string> choices;
    std::vector<MenuItems> shown;
};

class ViewerTools : public ::testing::Test {
protected:
    // Readies the window and writes the recording that Open loads. A failed ASSERT here makes
    // gtest skip the test body, so the tests can rely on main_ and cih_ being set.
    void SetUp() override {
        ASSERT_TRUE(running_.started);
        main_ = running_.frame;
        main_->resize(1000, 800);
        // Has to be in place before the first Open, which answers the file dialog through this
        // same object.
        running_.app.SetFileDialogs(dialogs_);
        ASSERT_EQ(source_.Init(owner_.Hwnd()), 1);
        ASSERT_TRUE(source_.SetFrames(kFrames, kWidth, kHeight, 8));
        const std::filesystem::path dir = env_ / "rec";
        std::filesystem::create_directories(dir);
        ASSERT_EQ(source_.Save(dir.c_str(), "rec", 0, kFrames - 1, 1, CIH_FORMAT_BMP, 0, nullptr, 1, 0, 0), 1);
        cih_ = dir / "rec.cih";
    }

    // Opens the recording in a further viewer and makes it the active one. Each call adds a viewer
    // on the same file, so after two calls the second viewer takes the commands. Returns null when
    // no viewer came up, which the tests check before they use it.
    CKDXViewerFrameWnd* Open() {
        CKDXViewerFrameWnd* viewer = kdx::viewer::test::OpenThroughFileMenu(*main_, *dialogs_, cih_);
        if (viewer) {
            // The viewer is given the address of the fixture's popup_, so the menus of all viewers
            // opened here land in one shown list, in the order they were opened.
            viewer->SetPopupMenuService(&popup_);
            Activate(viewer);
        }
        return viewer;
    }

    // The viewer sits inside an MDI subwindow, and it is that parent the MDI area activates.
    // Events are processed afterwards so that what follows from the activation is done before the
    // next command.
    void Activate(CKDXViewerFrameWnd* viewer) {
        main_->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(viewer->parentWidget()));
        QCoreApplication::processEvents();
    }

    // The command through the main window's menus and toolbar.
    bool Run(UINT id) { return main_->Actions().Router()->Execute(id); }
    // Asks the same router as Run, so enabled and checked are the active viewer's answer at this
    // moment, not a stored one.
    CommandUiState State(UINT id) { return main_->Actions().Router()->Update(id); }

    static bool ShowsFrame(CKDXViewerFrameWnd* viewer, int n) {
        return kdx::viewer::test::ShowsTestFrame(viewer, n, kWidth, kHeight);
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the application starts and outlives it.
    AppEnvironment env_;
    kdx::test::ScriptedApp running_;
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
    CMainFrame* main_ = nullptr;
    zvctest::OwnerWindow owner_;
    zvctest::TestRecording source_;
    std::filesystem::path cih_;
    ScriptedPopup popup_;
};

TEST_F(ViewerTools, ToolCommandsReachEveryViewerThroughTheActiveWindow) {
    CKDXViewerFrameWnd* first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(State(kCmdMultiLock).enabled) << "one viewer";
    CKDXViewerFrameWnd* second = Open();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(main_->Actions().Router(), &second->Commands()) << "the active viewer takes the commands";
    EXPECT_TRUE(State(kCmdMultiLock).enabled);
    EXPECT_TRUE(State(kCmdLinearZoom).enabled) << "the view holds an image";

    // Without Multi Lock a tool still reaches every viewer, with the mark off.
    ASSERT_TRUE(Run(kCmdLinearZoom));
    for (CKDXViewerFrameWnd* v : {first, second}) {
        EXPECT_EQ(v->GetToolMode(), kToolLinearZoom);
        EXPECT_EQ(v->View()->GetToolMode(), kToolLinearZoom);
        EXPECT_EQ(v->View()->GetMultiLock(), 0);
    }
    EXPECT_TRUE(State(kCmdLinearZoom).checked);

    // Turns the frames' Multi Lock on; it stays on through the Reset Zoom below, although that
    // clears the views' mark, until the command is run a second time.
    ASSERT_TRUE(Run(kCmdMultiLock));
    EXPECT_TRUE(State(kCmdMultiLock).checked);
    ASSERT_TRUE(Run(kCmdLutGamma));
    for (CKDXViewerFrameWnd* v : {first, second}) {
        EXPECT_EQ(v->GetMultiLock(), 1);
        EXPECT_EQ(v->GetToolMode(), kToolLutGamma);
        EXPECT_EQ(v->View()->GetMultiLock(), 1);
    }
    EXPECT_TRUE(State(kCmdLutGamma).checked);
    EXPECT_FALSE(State(kCmdLinearZoom).checked);

    // Reset Zoom under Multi Lock: every viewer to 1.0, tool 0, mark 0.
    first->View()->SetZoomRate(4.0);
    second->View()->SetZoomRate(0.5);
    ASSERT_TRUE(Run(kCmdResetZoom));
    for (CKDXViewerFrameWnd* v : {first, second}) {
        EXPECT_DOUBLE_EQ(v->View()->GetZoomRate(), 1.0);
        EXPECT_EQ(v->GetToolMode(), 0);
        EXPECT_EQ(v->View()->GetMultiLock(), 0);
    }

    // Multi Lock off again: Reset Zoom is this viewer's only.
    ASSERT_TRUE(Run(kCmdMultiLock));
    first->View()->SetZoomRate(4.0);
    second->View()->SetZoomRate(4.0);
    ASSERT_TRUE(Run(kCmdResetZoom));
    EXPECT_DOUBLE_EQ(second->View()->GetZoomRate(), 1.0);
    EXPECT_DOUBLE_EQ(first->View()->GetZoomRate(), 4.0);

    // The other viewer active: it takes the commands, the first lets go.
    Activate(first);
    EXPECT_EQ(main_->Actions().Router(), &first->Commands());
}

// Steps the plane through a full cycle from the second viewer and checks frame and view of both
// after each step.
TEST_F(ViewerTools, LutPlaneGoesRedGreenBlueAllInEveryViewer) {
    CKDXViewerFrameWnd* first = Open();
    CKDXViewerFrameWnd* second = Open();
    ASSERT_NE(second, nullptr);
    // Each value is read after a command, so the first command already gives 0. The sequence goes
    // from 2 to 4; 3 is not used.
    for (int expected : {0, 1, 2, 4}) {
        // Sent straight to the viewer rather than through Run, because the command is shown as
        // disabled for this 8-bit recording, as the last check states.
        ASSERT_TRUE(second->OnCommand(kCmdLutPlane));
        for (CKDXViewerFrameWnd* v : {first, second}) {
            EXPECT_EQ(v->GetLutPlane(), expected);
            EXPECT_EQ(v->View()->GetLutPlane(), expected);
        }
    }
    EXPECT_FALSE(State(kCmdLutPlane).enabled) << "a grey recording";
}

TEST_F(ViewerTools, ContextMenuZoomsOnlyThisViewerWhileTheZoomMenuZoomsEveryOne) {
    CKDXViewerFrameWnd* first = Open();
    CKDXViewerFrameWnd* second = Open();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Run(kCmdMultiLock));

    // A right click in the view with no tool active opens the context menu.
    popup_.choices = {"200%"};
    kdx::viewer::test::Press(second->View(), QPoint(10, 10), Qt::RightButton);
    ASSERT_EQ(popup_.shown.size(), 1u);
    // Refers into the shown vector, which may move its elements when another menu is added, so it
    // is to be read only before the next menu opens.
    const MenuItems& menu = popup_.shown[0];
    // Must be an ASSERT: the checks below index up to menu[10].
    ASSERT_EQ(menu.size(), 11u);
    EXPECT_EQ(menu[0].text, "Zoom Scale");
    // Still 100% although the view is already at 200% by now: the kept copy dates from before the
    // pick took effect.
    EXPECT_TRUE(ScriptedPopup::Find(menu[0].sub, "100%")->checked) << "the view's zoom";
    EXPECT_EQ(menu[2].text, "LUT Gamma");
    EXPECT_TRUE(ScriptedPopup::Find(menu[2].sub, "1.0")->checked);
    EXPECT_TRUE(ScriptedPopup::Find(menu[3].sub, "0")->checked);
    // Here and below the ids are written as plain numbers, so a renumbered menu command fails the
    // test.
    EXPECT_EQ(menu[3].sub[0].id, 0xA400u);
    EXPECT_EQ(menu[4].sub[0].id, 0xA300u);
    const std::vector<UINT> commands = {menu[5].id, menu[7].id, menu[9].id, menu[10].id};
    EXPECT_EQ(commands, (std::vector<UINT>{0xA500, 0xAE00, 32843, 57602}));
    EXPECT_DOUBLE_EQ(second->View()->GetZoomRate(), 2.0);
    EXPECT_DOUBLE_EQ(first->View()->GetZoomRate(), 1.0) << "the context menu never spreads";

    // The toolbar's zoom menu under Multi Lock: every viewer.
    popup_.choices = {"200%"};
    ASSERT_TRUE(Run(kCmdSelectZoomRate));
    ASSERT_EQ(popup_.shown.size(), 2u);
    EXPECT_EQ(popup_.shown[1].size(), 10u) << "the zoom items alone";
    EXPECT_DOUBLE_EQ(first->View()->GetZoomRate(), 2.0);
    EXPECT_DOUBLE_EQ(second->View()->GetZoomRate(), 2.0);
    EXPECT_FALSE(State(kCmdSelectZoomRate).checked) << "the menu is closed";

    // With a tool active, a right click ends the tool in every viewer.
    ASSERT_TRUE(Run(kCmdMoveArea));
    kdx::viewer::test::Press(second->View(), QPoint(10, 10), Qt::RightButton);
    // Still two menus: the click that ends a tool opens none. A further right click, now without a
    // tool, opens the context menu again, as the "Close" step needs.
    EXPECT_EQ(popup_.shown.size(), 2u);
    EXPECT_EQ(first->GetToolMode(), 0);
    EXPECT_EQ(second->GetToolMode(), 0);

    // "Close" closes the window whose view was clicked.
    popup_.choices = {"Close"};
    kdx::viewer::test::Press(first->View(), QPoint(10, 10), Qt::RightButton);
    QCoreApplication::processEvents();
    // Processing events alone need not carry out deferred deletes, so they are sent explicitly
    // before the viewers are counted. The first viewer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(main_->GetViewerCount(), 1);
    EXPECT_EQ(main_->GetViewerFrame(1), second);
}

// Covers two kinds of limit: a setter given a value out of range returns 0 and keeps the old
// value, while a drag that would go too far stops at the limit.
TEST_F(ViewerTools, LutSettersRefuseOutOfRangeValuesAndDragsStopAtTheirLimits) {
    CKDXViewerFrameWnd* first = Open();
    CKDXViewerFrameWnd* second = Open();
    ASSERT_NE(second, nullptr);
    // The cases run in order on one viewer. Each accepted value comes before the refused ones of
    // its kind, so the getters afterwards prove that a refusal changed nothing: gamma is still 2.0
    // after 2.01 and 0.09.
    struct Case {
        const char* what;
        std::function<int()> set;
        int result;
    } cases[] = {
        {"gamma 2.0", [&] { return second->SetLutGamma(2.0); }, 1},
        {"gamma 2.01", [&] { return second->SetLutGamma(2.01); }, 0},
        {"gamma 0.09", [&] { return second->SetLutGamma(0.09); }, 0},
        {"contrast 127", [&] { return second->SetLutContrast(127); }, 1},
        {"contrast 128", [&] { return second->SetLutContrast(128); }, 0},
        {"brightness -128", [&] { return second->SetLutBrightness(-128); }, 1},
        {"brightness -129", [&] { return second->SetLutBrightness(-129); }, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set(), c.result) << c.what;
    EXPECT_DOUBLE_EQ(second->GetLutGamma(), 2.0);
    EXPECT_EQ(second->GetLutContrast(), 127);
    EXPECT_EQ(second->GetLutBrightness(), -128);
    EXPECT_FALSE(ShowsFrame(second, 0)) << "drawn through the LUT";
    // The reset also gives the drags below their starting point, a gamma of 1.0.
    ASSERT_EQ(second->ResetLut(), 1);
    EXPECT_TRUE(ShowsFrame(second, 0));

    // Multi Lock drags, in virtual time: each step 100 ms after the last.
    kdx::Clock& clock = kdx::Clock::Instance();
    // With virtual time the gap between two actions is what AdvanceMs says, not how fast the test
    // happens to run. The clock is one shared instance, so it is switched back at the end.
    clock.UseVirtualTime(true, 1000);
    ASSERT_TRUE(Run(kCmdMultiLock));
    QWidget* view = second->View();
    // 100 ms is more than the 60 ms that two viewers require between actions, so a drag made
    // through this helper is not dropped for coming too soon.
    const auto dragTo = [&](int y) {
        clock.AdvanceMs(100);
        kdx::viewer::test::Drag(view, QPoint(20, y));
    };
    ASSERT_TRUE(Run(kCmdLutGamma));
    kdx::viewer::test::Press(view, QPoint(20, 400));
    dragTo(400);  // the first action of the kind only starts its clock
    // Moving up raises the value: from y 400 to 300 is 100 pixels, 100 / 200 = 0.5, and 1.0 + 0.5
    // = 1.5.
    dragTo(300);  // +100 / 200
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_NEAR(v->GetLutGamma(), 1.5, 1e-9);
    // From y 300 to 100 is 200 pixels, or +1.0, which asks for 2.5. The drag settles on 2.0; had
    // it been refused as in the setter, gamma would have stayed at 1.5.
    dragTo(100);  // would pass 2.0
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_DOUBLE_EQ(v->GetLutGamma(), 2.0);
    // Sooner than the limit allows (60 ms with two viewers): ignored.
    kdx::viewer::test::Drag(view, QPoint(20, 0));
    EXPECT_DOUBLE_EQ(first->GetLutGamma(), 2.0);

    ASSERT_TRUE(Run(kCmdLutContrast));
    kdx::viewer::test::Press(view, QPoint(20, 400));
    // Contrast is a different kind of action from gamma, so it needs its own first drag, made here
    // without moving.
    dragTo(400);
    dragTo(0);  // +200
    // The drag ends at 100, although the setter above accepted 127: the two have different limits.
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_EQ(v->GetLutContrast(), 100);
    dragTo(600);
    dragTo(1000);  // -200 twice
    for (CKDXViewerFrameWnd* v : {first, second}) EXPECT_EQ(v->GetLutContrast(), -100);
    EXPECT_FALSE(ShowsFrame(first, 0)) << "the other viewer is drawn too";
    clock.UseVirtualTime(false);
}

TEST_F(ViewerTools, UnderMultiLockTheCrossCursorFollowsInEveryUnlockedViewer) {
    CKDXViewerFrameWnd* first = Open();
    CKDXViewerFrameWnd* second = Open();
    ASSERT_NE(second, nullptr);
    // The test works from either starting state: it checks that the command flips the setting,
    // then runs it once more if that switched the cross cursor off.
    const int before = main_->GetSettings().CrossCursorView;
    ASSERT_TRUE(Run(kCmdCrossCursor));
    EXPECT_EQ(main_->GetSettings().CrossCursorView, before ? 0 : 1);
    if (!main_->GetSettings().CrossCursorView) {
        ASSERT_TRUE(Run(kCmdCrossCursor));
    }
    EXPECT_TRUE(State(kCmdCrossCursor).checked);
    // Comes after the cross cursor is on, so the hovers below are shared between the viewers.
    ASSERT_TRUE(Run(kCmdMultiLock));

    kdx::Clock& clock = kdx::Clock::Instance();
    clock.UseVirtualTime(true, 5000);
    QWidget* view = second->View();
    const auto hoverTo = [&](QPoint at) {
        clock.AdvanceMs(100);
        kdx::viewer::test::Hover(view, at);
    };
    // A lead-in move; positions are checked after the second hover, 100 ms later.
    hoverTo(QPoint(1, 1));
    hoverTo(QPoint(30, 20));
    for (CKDXViewerFrameWnd* v : {first, second}) {
        EXPECT_EQ(v->View()->GetCursorPoint().x, 30);
        EXPECT_EQ(v->View()->GetCursorPoint().y, 20);
    }
    // A click locks the cross-hair in every viewer: it stays put.
    kdx::viewer::test::Press(view, QPoint(30, 20));
    EXPECT_TRUE(first->View()->GetCursorLock());
    EXPECT_TRUE(second->View()->GetCursorLock());
    // The helper advances the clock first, so the cross-hair stays because of the lock and not
    // because the move came too soon.
    hoverTo(QPoint(5, 6));
    EXPECT_EQ(first->View()->GetCursorPoint().x, 30);
    clock.UseVirtualTime(false);
}

// Drives the Image dialog that the context menu's "Rotate..." opens.
TEST_F(ViewerTools, ImageDialogRotatesAndMirrorsAndCancelGivesEveryViewerItsModeBack) {
    CKDXViewerFrameWnd* only = Open();
    ASSERT_NE(only, nullptr);
    // Both start with values the checks below reject, so the test also fails if the script never
    // runs.
    int seenMode = -1;
    bool applyAllEnabled = true;
    // Has to be registered before the right click, since the script runs while the dialog is open,
    // inside that click. It writes to the locals above by reference.
    running_.runner->Then([&](QDialog& dialog) {
        applyAllEnabled = FindControl<QCheckBox>(&dialog, CKDXImageConvertDlg::kApplyAll)->isEnabled();
        FindControl<QRadioButton>(&dialog, CKDXImageConvertDlg::kRotate90)->click();
        FindControl<QCheckBox>(&dialog, CKDXImageConvertDlg::kHorizontalMirror)->click();
        // Read before Cancel, which puts the old mode back. The mode is a sum: 1 for the quarter
        // turn plus 8 for the horizontal mirror gives 9.
        seenMode = only->GetGeometricMode();
        FindControl<QPushButton>(&dialog, CKDXImageConvertDlg::kCancel)->click();
        return dialog.result();
    });
    popup_.choices = {"Rotate..."};
    kdx::viewer::test::Press(only->View(), QPoint(10, 10), Qt::RightButton);
    EXPECT_FALSE(applyAllEnabled) << "one viewer";
    EXPECT_EQ(seenMode, 9);
    EXPECT_EQ(only->GetGeometricMode(), 0);
    // The mode is back at once, but the picture may need further events, so it is polled for.
    EXPECT_TRUE(ProcessEventsUntil([&] { return ShowsFrame(only, 0); }));

    // OK keeps the mode; the shown picture turns.
    {
        // Built directly and never run modally: clicking its buttons is enough to apply the
        // changes and set the result. The block ends the dialog before the next one is made.
        CKDXImageConvertDlg dialog(*main_, only);
        FindControl<QRadioButton>(&dialog, CKDXImageConvertDlg::kRotate90)->click();
        FindControl<QPushButton>(&dialog, CKDXImageConvertDlg::kOk)->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(only->GetGeometricMode(), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] {
        const QImage image = only->View()->Image();
        return image.width() == kHeight && image.height() == kWidth;
    }));

    // Two viewers: changes made with and without "Apply All View" are all
    // undone by Cancel, the other viewer's included.
    CKDXViewerFrameWnd* second = Open();
    ASSERT_NE(second, nullptr);
    {
        CKDXImageConvertDlg dialog(*main_, second);
        auto* applyAll = FindControl<QCheckBox>(&dialog, CKDXImageConvertDlg::kApplyAll);
        ASSERT_TRUE(applyAll->isEnabled());
        // The dialog starts from the mode of the viewer it was given, not from the other one's
        // quarter turn.
        EXPECT_TRUE(FindControl<QRadioButton>(&dialog, CKDXImageConvertDlg::kNormal)->isChecked());
        applyAll->click();
        FindControl<QRadioButton>(&dialog, CKDXImageConvertDlg::kRotate180)->click();
        EXPECT_EQ(only->GetGeometricMode(), 2);
        EXPECT_EQ(second->GetGeometricMode(), 2);
        // Unticked, later changes go to the dialog's own viewer alone. The vertical mirror adds 16
        // there, 2 + 16 = 18, while the other viewer keeps the 2 it got before.
        applyAll->click();
        FindControl<QCheckBox>(&dialog, CKDXImageConvertDlg::kVerticalMirror)->click();
        EXPECT_EQ(second->GetGeometricMode(), 18);
        EXPECT_EQ(only->GetGeometricMode(), 2);
        EXPECT_EQ(dialog.GetApplyAll(), 0);
        FindControl<QPushButton>(&dialog, CKDXImageConvertDlg::kCancel)->click();
    }
    EXPECT_EQ(only->GetGeometricMode(), 1);
    EXPECT_EQ(second->GetGeometricMode(), 0);
}

}  // namespace
