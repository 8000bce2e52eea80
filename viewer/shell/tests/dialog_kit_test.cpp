// The dialog kit driven headless, each control found by its id.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "platform/clock.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_edit.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/kit_property_sheet.h"
#include "viewer/shell/kit_slider.h"
#include "viewer/shell/kit_state_button.h"
#include "viewer/shell/kit_updown.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/setup_progress_dlg.h"
#include "viewer/shell/splitter_wnd.h"
#include "viewer/shell/ui_labels.h"

namespace {

using namespace kdx::viewer;

// Exercises the dialog widgets and the Qt-side services without a user. Controls are given numeric
// ids and found again through them, input is sent as key events, signals or direct calls, and
// callbacks append to local lists that are compared in order. Time comes from a virtual clock
// where steps depend on it, and modal dialogs are answered by a script, so just the timer test
// waits for real time.
void Type(QWidget* w, Qt::Key key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

// Typing by itself applies nothing; Return and the loss of focus each do, even when the text has
// not changed in between, hence 12 twice. In digits-only mode an insertion is taken or refused as
// a whole, so the 3 of "3x" is lost with the x.
TEST(DialogKit, EditAppliesOnEnterAndFocusLossAndTakesOnlyDigits) {
    QDialog dialog;
    auto* edit = SetControlId(new ApplyEdit(&dialog), 1189);
    std::vector<QString> applied;
    edit->SetOnApply([&](const QString& text) { applied.push_back(text); });
    edit->SetDigitsOnly(true);

    ApplyEdit* found = FindControl<ApplyEdit>(&dialog, 1189);
    ASSERT_EQ(found, edit);
    Type(found, Qt::Key_1, "1");
    Type(found, Qt::Key_A, "a");
    Type(found, Qt::Key_Minus, "-");
    Type(found, Qt::Key_2, "2");
    EXPECT_EQ(found->text(), "12");
    EXPECT_TRUE(applied.empty());
    Type(found, Qt::Key_Return);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(found, &out);
    EXPECT_EQ(applied, (std::vector<QString>{"12", "12"}));
    found->insert("3x");
    EXPECT_EQ(found->text(), "12") << "pasted text with a letter is refused";
    EXPECT_EQ(found->GetInt(), 12);

    found->SetDigitsOnly(false);
    Type(found, Qt::Key_Minus, "-");
    EXPECT_EQ(found->text(), "12-");
}

// Item data is 64 bits wide: 4,000,000,000 would not fit a signed 32-bit value. A position outside
// the list reads as -1. A failed selection keeps the old one, while SetCurSel(-1) succeeds and
// clears it.
TEST(DialogKit, ComboCarriesItemData) {
    QDialog dialog;
    auto* combo = SetControlId(new DataComboBox(&dialog), 1050);
    EXPECT_EQ(combo->AddString("50 fps", 50), 0);
    EXPECT_EQ(combo->AddString("1000 fps", 1000), 1);
    EXPECT_EQ(combo->AddString("2000000000", 2000000000LL * 2), 2);
    EXPECT_EQ(combo->GetItemData(1), 1000);
    EXPECT_EQ(combo->GetItemData(2), 4000000000LL);
    EXPECT_EQ(combo->GetItemData(3), -1);
    EXPECT_TRUE(combo->SelectItemData(1000));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_FALSE(combo->SelectItemData(77));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_FALSE(combo->SetCurSel(5));
    EXPECT_TRUE(combo->SetCurSel(-1));
    EXPECT_EQ(FindControl<DataComboBox>(&dialog, 1050)->GetCurSel(), -1);
}

TEST(DialogKit, SliderTellsThumbTrackFromEndOfScroll) {
    ScrollSlider slider;
    slider.setRange(0, 100);
    slider.setPageStep(10);
    std::vector<std::pair<int, int>> codes;
    slider.SetOnScroll([&](int code, int pos) { codes.emplace_back(code, pos); });

    // Marks the thumb as held, so position changes count as tracking. Letting go reports the final
    // position and then the end of the scroll.
    slider.setSliderDown(true);
    slider.setSliderPosition(30);
    slider.setSliderPosition(35);
    slider.setSliderDown(false);
    std::vector<std::pair<int, int>> drag{{SB_THUMBTRACK, 30}, {SB_THUMBTRACK, 35}, {SB_THUMBPOSITION, 35},
                                          {SB_ENDSCROLL, 35}};
    EXPECT_EQ(codes, drag);

    codes.clear();
    // From 35 a page of 10 gives 45, and a single step back gives 44; either action is closed by
    // its own end-of-scroll code.
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    slider.triggerAction(QAbstractSlider::SliderSingleStepSub);
    std::vector<std::pair<int, int>> keys{{SB_PAGEDOWN, 45}, {SB_ENDSCROLL, 45}, {SB_LINEUP, 44}, {SB_ENDSCROLL, 44}};
    EXPECT_EQ(codes, keys);

    codes.clear();
    slider.setValue(100);
    EXPECT_TRUE(codes.empty()) << "a position set by code is not reported";
    // The slider is already at 100, so its value does not change, yet the action is still
    // reported. Listening for value changes alone would miss it.
    slider.triggerAction(QAbstractSlider::SliderToMaximum);
    std::vector<std::pair<int, int>> atEnd{{SB_BOTTOM, 100}, {SB_ENDSCROLL, 100}};
    EXPECT_EQ(codes, atEnd);
    codes.clear();
    slider.setValue(3);
    EXPECT_TRUE(codes.empty());
}

// Virtual time for the life of the object.
struct VirtualClock {
    // The clock is shared by the whole process, so the destructor must switch it back, even when a
    // test leaves early on a fatal assertion.
    VirtualClock() { kdx::Clock::Instance().UseVirtualTime(true, 1000); }
    ~VirtualClock() { kdx::Clock::Instance().UseVirtualTime(false); }
};

TEST(DialogKit, UpDownHas32BitRangeAccelerationAndAskesBeforeEachChange) {
    VirtualClock clock;
    UpDownControl spin;
    spin.SetRange32(-2000000000, 2000000000);
    // Pairs of seconds held and step size: 1 at first, 100 from 2 seconds and 1,000,000,000 from 5
    // seconds, counted from PressStarted.
    spin.SetAccel({{0, 1}, {2, 100}, {5, 1000000000}});
    spin.SetPos32(1999999990);
    std::vector<std::pair<int32_t, int32_t>> asked;
    bool refuse = false;
    // Returning true refuses the step. The handler gets the full step even when the range cuts it:
    // it is told 1,000,000,000 although the position then moves by just 109.
    spin.SetOnDeltaPos([&](int32_t pos, int32_t delta) {
        asked.emplace_back(pos, delta);
        return refuse;
    });

    spin.PressStarted();
    spin.stepBy(1);
    EXPECT_EQ(spin.GetPos32(), 1999999991);
    kdx::Clock::Instance().AdvanceMs(2000);
    spin.stepBy(-1);
    EXPECT_EQ(spin.GetPos32(), 1999999891);
    kdx::Clock::Instance().AdvanceMs(3000);
    // 1,999,999,891 plus 1,000,000,000 is beyond a signed 32-bit integer, so the sum must not wrap
    // to a negative position before it is limited.
    spin.stepBy(1);
    EXPECT_EQ(spin.GetPos32(), 2000000000) << "held to the top of the range";
    refuse = true;
    spin.stepBy(-1);
    EXPECT_EQ(spin.GetPos32(), 2000000000) << "a refused step changes nothing";
    std::vector<std::pair<int32_t, int32_t>> expected{
        {1999999990, 1}, {1999999991, -100}, {1999999891, 1000000000}, {2000000000, -1000000000}};
    EXPECT_EQ(asked, expected) << "told the old position and the step before the change";

    spin.PressStarted();
    UpDownControl reversed;
    reversed.SetRange32(100, 0);
    reversed.SetPos32(50);
    reversed.stepBy(1);
    EXPECT_EQ(reversed.GetPos32(), 49) << "a range given high to low turns the arrows round";
    int32_t low = 0, high = 0;
    reversed.GetRange32(&low, &high);
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 0);
}

TEST(DialogKit, ListViewKeepsItemDataAndSortsOnHeaderClicks) {
    DataListView list;
    list.InsertColumn("ID", 36);
    list.InsertColumn("IP address", 160);
    const char* addresses[] = {"192. 168. 000. 010", "010. 000. 000. 001", "172. 016. 000. 005"};
    for (int i = 0; i < 3; ++i) {
        // InsertItem returns the row the item landed in, which is then used to fill the second
        // column. The last argument is the item data, 100 to 102.
        int row = list.InsertItem(list.GetItemCount(), QString::asprintf("%02d", i + 1), 100 + i);
        list.SetItemText(row, 1, addresses[i]);
    }
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemData(2), 102);
    // A row that does not exist reads as 0, so 0 cannot be told apart from stored data.
    EXPECT_EQ(list.GetItemData(9), 0);

    int sortColumn = -1;
    bool ascending = true;
    // A click on a new column sorts upwards, and another click on the same column turns the order
    // round. The octets are padded to three digits, so sorting them as text gives the numeric
    // order.
    list.SetOnColumnClick([&](int column) {
        ascending = column == sortColumn ? !ascending : true;
        sortColumn = column;
        list.SortByColumnText(column, ascending);
    });
    emit list.header()->sectionClicked(1);
    EXPECT_EQ(list.GetItemText(0, 1), "010. 000. 000. 001");
    EXPECT_EQ(list.GetItemData(0), 101) << "data moves with its row";
    emit list.header()->sectionClicked(1);
    EXPECT_EQ(list.GetItemText(0, 1), "192. 168. 000. 010") << "the same column again reverses";

    // The comparison receives the item data and not the text; 100 is the lowest, which brings "01"
    // back to the top.
    list.SortItems([](int64_t a, int64_t b) { return a < b; });
    EXPECT_EQ(list.GetItemText(0, 0), "01");
    EXPECT_TRUE(list.SelectRow(1));
    EXPECT_EQ(list.GetSelectedRow(), 1);
    EXPECT_TRUE(list.DeleteItem(1));
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_FALSE(list.DeleteItem(5));
}

// A page that records the protocol calls and can refuse to be left.
class RecordingPage : public PropertyPage {
public:
    // The pages share one log by reference, so it shows the order of calls across pages; the log
    // has to outlive them.
    RecordingPage(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    bool OnSetActive() override {
        log_.push_back(name_ + " set-active");
        return true;
    }
    bool OnKillActive() override {
        log_.push_back(name_ + " kill-active");
        // False tells the sheet that the page will not be left.
        return !keep;
    }
    bool OnApply() override {
        log_.push_back(name_ + " apply");
        return true;
    }
    bool keep = false;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(DialogKit, PropertySheetFollowsThePageProtocol) {
    std::vector<std::string> log;
    PropertySheet sheet(true);
    auto* camera = new RecordingPage(log, "camera");
    auto* detail = new RecordingPage(log, "detail");
    auto* save = new RecordingPage(log, "save");
    sheet.AddPage(camera, "Camera");
    sheet.AddPage(detail, "Detail");
    sheet.AddPage(save, "Save");
    auto* apply = FindControl<QPushButton>(&sheet, 12321);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(apply->isEnabled());

    // Changing the tab bar's index emits the same signal as a click on a tab, so the sheet runs
    // its page protocol.
    sheet.TabBar()->setCurrentIndex(1);  // the user picks a tab
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    detail->SetModified();
    EXPECT_TRUE(apply->isEnabled());

    detail->keep = true;
    sheet.TabBar()->setCurrentIndex(2);
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page refused to be left";
    EXPECT_EQ(sheet.TabBar()->currentIndex(), 1) << "and the tab went back";
    detail->keep = false;

    // Drops the entries from the page changes above, leaving just what Apply causes.
    log.clear();
    apply->click();
    // The active page is first asked whether it can be left, then the pages apply in sheet order.
    // The save page is missing because the refusal above kept it from ever being shown.
    std::vector<std::string> applied{"detail kill-active", "camera apply", "detail apply"};
    EXPECT_EQ(log, applied) << "only pages that were shown apply";
    EXPECT_FALSE(sheet.IsModified());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(sheet.SetActivePage(7));
}

TEST(DialogKit, StateButtonShowsItsTextInColour) {
    QDialog dialog;
    auto* button = SetControlId(new StateTextButton(&dialog), 1030);
    button->SetStateText("REC", Qt::red);
    auto* found = FindControl<StateTextButton>(&dialog, 1030);
    EXPECT_EQ(found->StateText(), "REC");
    EXPECT_EQ(found->StateColor(), QColor(Qt::red));
    EXPECT_EQ(found->palette().color(QPalette::ButtonText), QColor(Qt::red));
}

TEST(DialogKit, SplitterShowsTheRowsAndColumnsInUse) {
    CXSplitterWnd splitter;
    // Room for two columns of 300 with a 6-pixel bar between them.
    splitter.resize(606, 406);
    ASSERT_TRUE(splitter.CreateStatic(2, 3));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(splitter.SetPane(r, c, new QWidget()));
    // Row 2 is outside the two rows created. The rejected widget has the splitter as its parent,
    // which deletes it later.
    EXPECT_FALSE(splitter.SetPane(2, 0, new QWidget(&splitter)));
    splitter.show();
    splitter.SetRowCount(1);
    splitter.SetColumnCount(2);
    splitter.SetColumnInfo(0, 300, 1);
    // New counts and sizes reach the panes with this call. The second column then takes what is
    // left: 606 - 306 = 300, and the single row has the full height.
    splitter.RecalcLayout();
    EXPECT_TRUE(splitter.GetPane(0, 1)->isVisible());
    EXPECT_FALSE(splitter.GetPane(0, 2)->isVisible());
    EXPECT_FALSE(splitter.GetPane(1, 0)->isVisible());
    EXPECT_EQ(splitter.GetPane(0, 0)->geometry(), QRect(0, 0, 300, 406));
    EXPECT_EQ(splitter.GetPane(0, 1)->geometry(), QRect(306, 0, 300, 406));
    splitter.SetRowCount(9);
    EXPECT_EQ(splitter.GetRowCount(), 2) << "within the maxima";
    // The panes are gone after this, and a new grid may be created, which the last check relies
    // on.
    splitter.DestroyGrid();
    EXPECT_EQ(splitter.GetPane(0, 0), nullptr);
    EXPECT_TRUE(splitter.CreateStatic(1, 1));
}

TEST(DialogKit, SetupProgressDisablesItsOwnerAndReportsCancel) {
    SetUiLabelsEnglish();
    QWidget owner;
    owner.show();
    CKDXSetupProgressDlg progress;
    progress.caption = "Calibration";
    // Caption and stop state are set before Create, which applies them while it builds the window.
    progress.stopEnabled = 0;
    ASSERT_EQ(progress.Create(&owner), 1);
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(progress.windowTitle(), "Calibration");
    EXPECT_FALSE(FindControl<QPushButton>(&progress, 1)->isEnabled());
    EXPECT_EQ(FindControl<QPushButton>(&progress, 2)->text(), "Cancel");
    EXPECT_EQ(FindControl<QLabel>(&progress, 1004)->text(), " 0 %");

    progress.SetRange(0, 10);
    EXPECT_EQ(progress.SetPos(5), 0);
    // 5 in a range of 0 to 10 is half way.
    EXPECT_EQ(FindControl<QLabel>(&progress, 1004)->text(), "50%");
    EXPECT_EQ(FindControl<QProgressBar>(&progress, 1003)->value(), 5);
    EXPECT_FALSE(progress.CancelRequested());
    // The long-running caller has to poll the flag and close the window itself; the owner stays
    // disabled until DestroyWindow.
    FindControl<QPushButton>(&progress, 2)->click();
    EXPECT_TRUE(progress.CancelRequested());
    EXPECT_TRUE(progress.isVisible()) << "Cancel only sets the flag";
    progress.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
}

TEST(QtServices, ScriptedModalRunsDriveTheDialogWithoutAnEventLoop) {
    ScriptedModalRunner runner;
    QDialog dialog;
    dialog.setObjectName("256");
    auto* edit = SetControlId(new ApplyEdit(&dialog), 1276);
    // A script serves one run. It works on the dialog as a user would and returns the result code,
    // so the second run below finds nothing queued and is cancelled.
    runner.Then([](QDialog& d) {
        FindControl<ApplyEdit>(&d, 1276)->setText("4");
        return IDOK;
    });
    EXPECT_EQ(runner.RunModal(dialog), IDOK);
    EXPECT_EQ(edit->text(), "4");
    EXPECT_EQ(runner.RunModal(dialog), IDCANCEL) << "no script: cancelled";
    EXPECT_EQ(runner.Runs(), (std::vector<std::string>{"256", "256"}));
}

TEST(QtServices, ActionsRunCommandsAndFollowTheirUpdateState) {
    CommandRouter router;
    int configured = 0;
    bool busy = false;
    router.On(32838, [&](UINT) { ++configured; });
    // The state is pulled by UpdateAll and not pushed, so changing busy has no effect on the
    // action until the next update.
    router.OnUpdate(32838, [&](UINT, CommandUiState& ui) { ui.enabled = !busy; });
    CommandActions actions(router);
    QAction configuration("&Configuration");
    QAction orphan("nothing");
    actions.Bind(&configuration, 32838);
    // No handler is registered for this command, so the update disables its action.
    actions.Bind(&orphan, 40001);
    EXPECT_EQ(configuration.objectName(), "32838");
    configuration.trigger();
    EXPECT_EQ(configured, 1);
    busy = true;
    actions.UpdateAll();
    EXPECT_FALSE(configuration.isEnabled());
    EXPECT_FALSE(orphan.isEnabled());
    busy = false;
    actions.UpdateAll();
    EXPECT_TRUE(configuration.isEnabled());
}

TEST(QtServices, TimersCallTheirLogicOnTheGuiThread) {
    QtTimers timers;
    int fired = 0;
    timers.SetTimer(1, 1, [&] {
        ++fired;
        // The timer's own callback is still running while it is removed, so the timer class has to
        // cope with that.
        timers.KillTimer(1);  // a handler that stops its own timer
    });
    EXPECT_TRUE(timers.IsTimerRunning(1));
    // Waited for by the clock: the event loop may run dry before a timer of
    // 1 ms is due on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired != 0; }, 5000));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timers.IsTimerRunning(1));
    // Gives a stray second shot the chance to arrive before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
}

}  // namespace
