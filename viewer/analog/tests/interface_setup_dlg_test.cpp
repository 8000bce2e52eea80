// The Interface board setup dialog offscreen over the simulated fbiad
// boards, driven by control id: what OK, Apply and Apply for All Board
// write to each board and to the settings record, and what it refuses.
#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "viewer/analog/interface_setup_dlg.h"
#include "viewer/analog/tests/analog_board_fixture.h"
#include "viewer/analog/tests/fbiad_sim_fixture.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_list_view.h"

namespace {

using kdx::viewer::DataComboBox;
using kdx::viewer::DataListView;
using kdx::viewer::FindControl;

// The library's codes have the top bit set and are held unsigned, so each use casts them to the
// int32_t that fail() takes.
constexpr uint32_t kInvalidParameter = 0xC0001021;
constexpr uint32_t kUsedDa = 0xC0001025;

// Tests call OpenBoards first, then Dialog, and only then the control helpers: Dialog dereferences
// board_, and Control searches dialog_. Boards count from 1 in sim_ calls and in the FBIAD names,
// but from 0 in Handle, BoardConfig and Pin.
class InterfaceSetupDlgTest : public FbiadBoardTest {
protected:
    void SetUp() override {
        FbiadBoardTest::SetUp();
        // Row numbers in the tests rest on this count: with four channels a board, row 4 is
        // channel 1 of the second board.
        for (int b = 1; b <= 3; ++b) sim_->setDeviceInfo(b, 3, 4);  // four channels a board
    }
    // The dialog was built on references to the board and the host, so it has to go before the
    // base fixture tears down.
    void TearDown() override {
        dialog_.reset();
        FbiadBoardTest::TearDown();
    }

    // A failed Open is reported with EXPECT, because ASSERT cannot be used in a function that
    // returns a value; the test runs on with the board as it is.
    CKDXInterfaceBoard& OpenBoards(int count) {
        board_ = std::make_unique<CKDXInterfaceBoard>(host_, InterfaceSetupDialogRunner(host_));
        std::vector<std::string> names;
        for (int b = 1; b <= count; ++b) names.push_back("FBIAD" + std::to_string(b));
        EXPECT_TRUE(board_->Open(names));
        return *board_;
    }
    // Settings and simulated failures that the dialog should see while it is built must be in
    // place before this call. Calling it again builds the new dialog before the old one is
    // destroyed, and control pointers taken from the old one are then dangling.
    CKDXInterfaceSetupDlg& Dialog() {
        dialog_ = std::make_unique<CKDXInterfaceSetupDlg>(*board_, host_);
        return *dialog_;
    }
    FbiadSamplingConfig BoardConfig(int b) {
        FbiadSamplingConfig c{};
        EXPECT_EQ(board_->Library().AdBmGetSamplingConfig(board_->Handle(b), &c), 0);
        return c;
    }
    // 99 comes back if the library leaves the value unwritten, so a failed read cannot pass for
    // one of the functions the tests expect.
    uint32_t Pin(int b, uint32_t pin) {
        uint32_t f = 99;
        board_->Library().AdGetFunction(board_->Handle(b), pin, &f);
        return f;
    }
    // A missing control is reported with its id, but the null pointer is still returned, and the
    // helpers below dereference it.
    template <class T>
    T* Control(int id) {
        T* c = FindControl<T>(dialog_.get(), id);
        EXPECT_NE(c, nullptr) << id;
        return c;
    }
    // Chooses an entry as the user would.
    void Choose(int id, int entry) {
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is
        // sent by hand after the index is set.
        auto* combo = Control<DataComboBox>(id);
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
    }
    // The text must match an entry exactly, case included: "Level1 Up" but "External UP" in the
    // trigger lists. A text that isn't found gives entry -1, which clears the choice.
    void Choose(int id, const QString& text) { Choose(id, Control<DataComboBox>(id)->findText(text)); }
    // setText alone doesn't emit editingFinished; sending it stands for leaving the field, which
    // is when the dialog checks the value.
    void Type(int id, const QString& text) {
        auto* edit = Control<QLineEdit>(id);
        edit->setText(text);
        emit edit->editingFinished();
    }
    // click() does nothing on a disabled button, so a locked button shows up only in the checks
    // that follow.
    void Click(int id) { Control<QPushButton>(id)->click(); }
    DataListView* Rows() { return Control<DataListView>(1402); }
    // Every row is unchecked first, so the list given is the whole choice and not an addition to
    // the earlier one.
    void Check(std::initializer_list<int> rows) {
        for (int r = 0; r < Rows()->GetItemCount(); ++r) Rows()->topLevelItem(r)->setCheckState(0, Qt::Unchecked);
        for (int r : rows) Rows()->topLevelItem(r)->setCheckState(0, Qt::Checked);
    }

    std::unique_ptr<CKDXInterfaceSetupDlg> dialog_;
};

// The record rate is 500 here, so 312500 is listed, being 625 times 500. Of the table's 45
// entries, 34 frequencies are expected in the list.
TEST_F(InterfaceSetupDlgTest, FrequencyListHoldsDivisorsThatAreMultiplesOfTheRecordRate) {
    EXPECT_EQ(InterfaceFrequencyTable().size(), 45u);
    EXPECT_EQ(InterfaceFrequencyTable().front(), 1000);
    OpenBoards(1);
    Dialog();
    auto* list = Control<DataComboBox>(1399);
    std::vector<int> listed;
    // The loop stops one short of the end, because the last entry is "user", whose data is -1 and
    // not a frequency.
    for (int k = 0; k + 1 < list->count(); ++k) listed.push_back(static_cast<int>(list->GetItemData(k)));
    const std::vector<int> expected = {1000,    2000,    2500,    4000,    5000,    8000,    10000,   12500,   16000,
                                       20000,   25000,   32000,   40000,   50000,   62500,   80000,   100000,  125000,
                                       160000,  200000,  250000,  312500,  400000,  500000,  625000,  800000,  1000000,
                                       1250000, 2000000, 2500000, 4000000, 5000000, 10000000, 20000000};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(list->itemText(list->count() - 1), "user");
    EXPECT_EQ(list->GetItemData(list->count() - 1), -1);
    EXPECT_EQ(list->itemText(0), "1000 Hz");
    EXPECT_EQ(Rows()->GetItemCount(), 4);
    EXPECT_EQ(Rows()->GetItemText(3, 0), "ID0: Ch4");
    // A single board is shown without the "(master)" mark that the first of two boards gets.
    EXPECT_EQ(Control<DataComboBox>(1452)->itemText(0), "PCI-3523 ID:0");
}

// OK writes every board's record and pin functions, keeps the settings
// record, and the board takes the configurations.
TEST_F(InterfaceSetupDlgTest, OkWritesEachBoardAndStoresTheSettings) {
    CKDXInterfaceBoard& board = OpenBoards(2);
    Dialog();
    EXPECT_EQ(Control<DataComboBox>(1452)->itemText(0), "PCI-3523 ID:0(master)");
    // Two boards: sampling ends on the sample count, no delays, and those
    // controls are locked.
    EXPECT_EQ(Control<DataComboBox>(1414)->currentText(), "Sample Num");
    EXPECT_FALSE(Control<DataComboBox>(1414)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(1424)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(1423)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(1424)->text(), "0");
    // Two boards of four channels share one list, board after board, so the second board starts at
    // row 4.
    ASSERT_EQ(Rows()->GetItemCount(), 8);
    EXPECT_EQ(Rows()->GetItemText(4, 0), "ID1: Ch1");

    Choose(1399, "5000 Hz");
    EXPECT_EQ(Control<QLineEdit>(1404)->text(), "5000.00");
    Type(1405, "1234");
    Choose(1412, "Level1 Up");
    // A level 1 trigger opens only the first level's field; the second level's field, 1418, stays
    // locked.
    EXPECT_TRUE(Control<QLineEdit>(1416)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(1418)->isEnabled());
    Type(1416, "1.5");
    Type(1417, "0.25");
    // Entries count from 0 and channels from 1, so entry 2 is written to the board as
    // triggerChannel 3.
    Choose(1411, 2);  // trigger channel 3
    Choose(1447, "Trigger Out");
    Choose(1448, "Clock In");
    Check({1, 3, 4});  // board 1 channels 2 and 4, board 2 channel 1
    // Input ranges through the range menu on the selected rows.
    Rows()->clearSelection();
    // The range menu works on selected rows, which are independent of the checked ones. Row 0 is
    // left unselected to show that its range doesn't change.
    Rows()->topLevelItem(1)->setSelected(true);
    Rows()->topLevelItem(4)->setSelected(true);
    Click(1441);
    auto* menu = dialog_->findChild<QMenu*>("range menu");
    ASSERT_NE(menu, nullptr);
    // Menu actions are found by object name, which is the command number as text. Entry 4 is the
    // range the boards receive as 0x20000.
    menu->findChild<QAction*>(QString::number(kInterfaceRangeCommand + 4))->trigger();  // -2.5 to 2.5V
    EXPECT_EQ(Rows()->GetItemText(1, 1), "-2.5 to 2.5V");
    EXPECT_EQ(Rows()->GetItemText(0, 1), "-5 to 5V");

    Click(IDOK);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_TRUE(Messages().empty());

    const FbiadSamplingConfig first = BoardConfig(0);
    EXPECT_EQ(first.channelCount, 2u);
    EXPECT_EQ(first.channels[0].channel, 2u);
    EXPECT_EQ(first.channels[1].channel, 4u);
    EXPECT_EQ(first.channels[1].range, 0x20000u);  // entry k takes row k's range
    EXPECT_EQ(first.samples, 1234u);
    EXPECT_EQ(first.frequency, 5000.0f);
    // 1 is the plain rate; 20 MHz is the choice that writes 2 here.
    EXPECT_EQ(first.doubleRate, 1u);
    EXPECT_EQ(first.startTrigger, 16u);
    EXPECT_EQ(first.stopTrigger, 10u);
    EXPECT_EQ(first.triggerChannel, 3u);
    EXPECT_EQ(first.level1, 1.5f);
    EXPECT_EQ(first.hysteresis1, 0.25f);
    EXPECT_EQ(first.reserved1, 2u);
    EXPECT_EQ(first.reserved7, 6u);
    const FbiadSamplingConfig second = BoardConfig(1);
    EXPECT_EQ(second.channelCount, 1u);
    EXPECT_EQ(second.channels[0].channel, 1u);
    EXPECT_EQ(second.channels[0].range, 0x20000u);
    EXPECT_EQ(second.frequency, 5000.0f);
    // The pin functions are chosen once for all boards: Trigger Out reaches pin 3 as 2 and Clock
    // In reaches pin 4 as 3, on both boards.
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(Pin(b, 3), 2u);
        EXPECT_EQ(Pin(b, 4), 3u);
    }

    const AnalogBoardSettings& s = host_.settings;
    EXPECT_EQ(s.Exist, 1);
    EXPECT_EQ(s.SetUp, 1);
    EXPECT_EQ(s.DeviceType, GRAPH_SOURCE_INTERFACE_BOARD);
    EXPECT_EQ(s.SamplingFreq, 5000.0f);
    EXPECT_EQ(s.SamplingNum, 1234);
    EXPECT_EQ(s.UseChannel[0], 2);
    EXPECT_EQ(s.UseChannel[1], 4);
    // This is the channel count of one board, not the eight rows of both.
    EXPECT_EQ(s.MaxChannelNum, 4);
    EXPECT_EQ(s.ChannelNum, 1);  // the last board's count
    EXPECT_EQ(s.FunctionCh3, 2);
    // Levels and hysteresis keep their fractions.
    EXPECT_EQ(std::bit_cast<float>(s.TriggerLevelStart1), 1.5f);
    // The settings field is an integer holding the float's bit pattern, so it is read back with
    // bit_cast; a numeric conversion would give a meaningless number.
    EXPECT_EQ(std::bit_cast<float>(s.TriggerHysteresis1), 0.25f);

    // The board's own Setup hands the result on: the runner dialog is
    // closed with OK once it is up.
    QTimer::singleShot(0, [] {
        // The shot is queued before Setup and fires from the event loop that runs while the
        // runner's dialog is up. The visibility test passes over the fixture's own dialog, which
        // OK has already closed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "291" && d->isVisible())
                FindControl<QPushButton>(d, IDOK)->click();
    });
    ASSERT_TRUE(board.Setup());
    // Setup leaves the last board selected, so the first one has to be selected before its record
    // is read.
    board.SelectBoard(0);
    EXPECT_EQ(board.CurrentRecord().rate, 5000.0f);
    EXPECT_EQ(board.CurrentRecord().channels, 2);
    EXPECT_EQ(board.CurrentRecord().channelNumbers[1], 4);
}

// The 20 MHz choice is not written as such: the board gets a frequency of 10000000 with doubleRate
// 2, and 10000000 x 2 gives the rate back when the dialog is shown again.
TEST_F(InterfaceSetupDlgTest, DoubleRateNeedsOneChannelOtherThanChannel2) {
    OpenBoards(1);
    Dialog();
    Choose(1399, "20000000 Hz");
    Check({0, 1});
    Click(1437);  // Apply
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please check select channel."});
    // The refused Apply stopped before anything was written to the board.
    EXPECT_NE(BoardConfig(0).frequency, 10000000.0f);

    // Apply for All Board does not check.
    Click(1453);
    // The log isn't cleared in between, so a count still at 1 means that this click added no
    // message.
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(BoardConfig(0).frequency, 10000000.0f);
    EXPECT_EQ(BoardConfig(0).channelCount, 2u);

    Check({0});
    Click(IDOK);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    const FbiadSamplingConfig c = BoardConfig(0);
    EXPECT_EQ(c.frequency, 10000000.0f);
    EXPECT_EQ(c.doubleRate, 2u);
    EXPECT_EQ(c.channelCount, 1u);

    // Shown again, the board's record selects 20 MHz.
    host_.settings.SetUp = 1;
    // With SetUp at 1 the new dialog reads the board's own record, not the stored settings block.
    Dialog();
    EXPECT_EQ(Control<DataComboBox>(1399)->currentText(), "20000000 Hz");
    EXPECT_EQ(Control<QLineEdit>(1404)->text(), "20000000.00");
}

TEST_F(InterfaceSetupDlgTest, RefusedValuesAndBoardErrors) {
    OpenBoards(1);
    Dialog();
    Choose(1408, "External Up");
    EXPECT_TRUE(Control<QLineEdit>(1491)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(1404)->isEnabled());
    Type(1491, "2000");
    // The accepted range is 1 to 10000000, both ends included. A number outside it brings a
    // message and restores the field; text that isn't a number restores it without a message. The
    // cases run in order on one field, so "abc" falls back to the "1" accepted just before it.
    const struct {
        const char* text;
        bool refused;
    } cases[] = {{"0", true}, {"10000001", true}, {"10000000", false}, {"1", false}, {"abc", false}};
    for (const auto& c : cases) {
        ui_->ClearLog();
        const QString before = Control<QLineEdit>(1491)->text();
        Type(1491, c.text);
        EXPECT_EQ(Messages().size(), c.refused ? 1u : 0u) << c.text;
        if (c.refused) {
            EXPECT_EQ(Messages()[0], "Illegal Parameter");
            EXPECT_EQ(Control<QLineEdit>(1491)->text(), before);
        }
    }
    EXPECT_EQ(Control<QLineEdit>(1491)->text(), "1");  // "abc" kept the last good value

    // The camera's record rate (500) becomes the external frequency.
    Control<QCheckBox>(1294)->click();
    EXPECT_EQ(Control<QLineEdit>(1491)->text(), "500");
    EXPECT_TRUE(Control<QLineEdit>(1491)->isReadOnly());

    // A board refusing its record: the library's error text, dialog open.
    ui_->ClearLog();
    // The simulated failure stays in force until it is set back to 0, which happens below before
    // the second OK.
    sim_->fail("AdBmSetSamplingConfig", 1, static_cast<int32_t>(kInvalidParameter));
    Click(IDOK);
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(Messages(), std::vector<std::string>{"AD_ERROR_INVALID_PARAMETER\n"});
    // The settings record is untouched, since the board refused its configuration.
    EXPECT_EQ(host_.settings.Exist, 0);
    // The board's own record is shown again.
    EXPECT_EQ(Control<DataComboBox>(1408)->currentText(), "Internal");
    sim_->fail("AdBmSetSamplingConfig", 1, 0);
    // The clock has to be chosen again because the refusal put the dialog back to the board's
    // "Internal".
    Choose(1408, "External Up");
    Click(IDOK);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    // An external clock is written to the board as frequency 0; its real frequency, 500, is kept
    // only in the settings record.
    EXPECT_EQ(BoardConfig(0).frequency, 0.0f);
    EXPECT_EQ(BoardConfig(0).clockEdge, 2u);
    EXPECT_EQ(host_.settings.ExternalInFreq, 500u);
    EXPECT_EQ(host_.settings.ExternalInFreqFromCam, 1);
}

// A board whose CH4 pin serves the D/A converter: the list is locked and
// pin 4 is left alone.
TEST_F(InterfaceSetupDlgTest, Ch4UsedByTheConverterIsLeftAlone) {
    OpenBoards(1);
    // Pin 4 gets a known function first, so that the last check can tell that OK left it alone.
    ASSERT_EQ(board_->Library().AdSetFunction(board_->Handle(0), 4, 3), 0);
    sim_->fail("AdGetFunction", 1, static_cast<int32_t>(kUsedDa));
    Dialog();
    EXPECT_FALSE(Control<DataComboBox>(1448)->isEnabled());
    // The list was locked while the dialog was built, so the failure can be lifted now; Pin()
    // needs a working AdGetFunction at the end.
    sim_->fail("AdGetFunction", 1, 0);
    sim_->fail("AdSetFunction", 1, static_cast<int32_t>(kUsedDa));
    Check({0});
    Click(IDOK);
    // Pin 3 is refused by the same failure: the text is shown.
    EXPECT_EQ(Messages(), std::vector<std::string>{"AD_ERROR_USED_DA\n"});
    sim_->fail("AdSetFunction", 1, 0);
    Choose(1447, "Trigger In");
    Click(IDOK);
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(Pin(0, 3), 1u);
    EXPECT_EQ(Pin(0, 4), 3u);
}

// A board reporting more channels than a record holds: 256 rows, but more
// than 32 chosen channels are refused (they would give no samples), on
// Apply and on OK; 32 are taken and the settings record keeps them.
TEST_F(InterfaceSetupDlgTest, ChannelCountsFromTheBoardAreBounded) {
    // The board claims 5000 channels, and the list is cut to 256 rows.
    sim_->setDeviceInfo(1, 3, 5000);
    OpenBoards(1);
    Dialog();
    ASSERT_EQ(Rows()->GetItemCount(), 256);
    for (int r = 0; r < 33; ++r) Rows()->topLevelItem(r)->setCheckState(0, Qt::Checked);
    Click(1437);
    Click(IDOK);
    EXPECT_NE(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Illegal Parameter", "Illegal Parameter"}));
    EXPECT_EQ(host_.settings.SetUp, 0) << "nothing stored";

    // Rows 0 to 32 were checked, 33 in all. Without row 0, rows 1 to 32 remain, which are channels
    // 2 to 33, so the last entry, index 31, holds channel 33.
    Rows()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    Click(1437);
    // Still the two messages from before: this Apply was accepted, and it fills the settings
    // record without OK.
    EXPECT_EQ(Messages().size(), 2u);
    const FbiadSamplingConfig c = BoardConfig(0);
    EXPECT_EQ(c.channelCount, 32u);
    EXPECT_EQ(c.channels[31].channel, 33u);
    EXPECT_EQ(host_.settings.MaxChannelNum, 256);
    EXPECT_EQ(host_.settings.UseChannel[31], 33);
    // 0x40000 is the range of a row nobody has changed, shown in the list as "-5 to 5V".
    EXPECT_EQ(host_.settings.Range[0], 0x40000);
}

TEST_F(InterfaceSetupDlgTest, AutoSetupFollowsTheCameraTriggerMode) {
    OpenBoards(1);
    const struct {
        int mode;
        const char* stop;
        const char* samples;
        const char* post;
    } cases[] = {
        {TRIGGER_START, "Sample Num", "2000", "0"},   // 1000 frames x 2 samples (1000 Hz / 500 fps)
        {TRIGGER_CENTER, "External UP", "2000", "1000"},
        {TRIGGER_END, "External UP", "2000", "0"},
    };
    // The sampling frequency is chosen before Auto Setup is clicked, because the sample count
    // follows from it. With the trigger in the centre, half of the 2000 samples come after it,
    // hence 1000; in the other two modes the delay is 0.
    for (const auto& c : cases) {
        scripted::Camera(1).Property(CP_TRIGGER_MODE, c.mode);
        Dialog();
        Choose(1399, "1000 Hz");
        Click(1430);
        EXPECT_EQ(Control<QLineEdit>(1405)->text(), c.samples) << c.mode;
        EXPECT_EQ(Control<QLineEdit>(1424)->text(), c.post) << c.mode;
        EXPECT_EQ(Control<DataComboBox>(1414)->currentText(), c.stop) << c.mode;
        EXPECT_EQ(Control<DataComboBox>(1412)->currentText(), "Soft Trigger") << c.mode;
    }
    EXPECT_TRUE(Messages().empty());
    scripted::Camera(1).Property(CP_TRIGGER_MODE, TRIGGER_RANDOM);
    Dialog();
    Click(1430);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Auto Setup cannot be used by this Trigger Mode."});
}

// The stored Interface block is shown on the first opening of a run.
TEST_F(InterfaceSetupDlgTest, StoredSettingsShownBeforeTheFirstSetup) {
    // The block is filled in before Dialog() is called, since the dialog takes its values while it
    // is built. SetUp at 0 with Exist at 1 marks settings that are stored but not yet set up in
    // this run.
    OpenBoards(1);
    AnalogBoardSettings& s = host_.settings;
    s.Exist = 1;
    s.SetUp = 0;
    s.DeviceType = GRAPH_SOURCE_INTERFACE_BOARD;
    s.SamplingFreq = 2000.0f;
    s.SamplingNum = 777;
    s.UseChannel[0] = 1;
    s.UseChannel[1] = 3;
    s.Range[0] = 4;
    s.TrgStartMode = 2;
    s.TrgStartEdge = 2;
    // 10 is the same stop trigger value that OK writes to the boards for "Sample Num".
    s.TrgStopMode = 10;
    s.FunctionCh4 = 10;
    // Levels as this version stores them, and as whole volts from an
    // earlier one.
    s.TriggerLevelStart1 = std::bit_cast<int32_t>(2.5f);
    s.TriggerHysteresis1 = std::bit_cast<int32_t>(-0.125f);
    // The two forms lie far apart: 2.5 stored as float bits is the integer 1075838976, while 3
    // read as float bits would be a vanishingly small number and -2 not a number at all.
    s.TriggerLevelStart2 = 3;
    s.TriggerHysteresis2 = -2;
    Dialog();
    EXPECT_EQ(Control<QLineEdit>(1416)->text(), "2.5");
    EXPECT_EQ(Control<QLineEdit>(1417)->text(), "-0.125");
    EXPECT_EQ(Control<QLineEdit>(1418)->text(), "3");
    EXPECT_EQ(Control<QLineEdit>(1419)->text(), "-2");
    EXPECT_EQ(Control<DataComboBox>(1399)->currentText(), "2000 Hz");
    EXPECT_EQ(Control<QLineEdit>(1405)->text(), "777");
    EXPECT_EQ(Control<DataComboBox>(1412)->currentText(), "External UP");
    EXPECT_EQ(Control<DataComboBox>(1414)->currentText(), "Sample Num");
    EXPECT_EQ(Control<DataComboBox>(1448)->currentText(), "Open");
    EXPECT_EQ(Rows()->GetItemText(0, 1), "0 to 5V");
    std::vector<bool> checked;
    for (int r = 0; r < 4; ++r) checked.push_back(Rows()->topLevelItem(r)->checkState(0) == Qt::Checked);
    // UseChannel holds channel numbers from 1, so 1 and 3 check rows 0 and 2.
    EXPECT_EQ(checked, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
