// The CONTEC board's setup dialog, headless, driven by control id over the
// simulated caio library and a camera container over the scripted camera
// module: what reaches the board and the settings record, and what is
// refused.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "viewer/analog/contec_board.h"
#include "viewer/analog/contec_setup_dlg.h"
#include "viewer/analog/tests/analog_board_fixture.h"
#include "viewer/analog/tests/caio_controls.h"
#include "viewer/shell/control_id.h"

using namespace kdx::viewer;

namespace {

// Messages() is compared with this text whole, so a changed word or a second box fails the refusal
// tests.
constexpr char kIllegal[] = "Illegal Parameter";

// What the simulated board holds.
struct BoardState {
    // Read before the sequence, because this count bounds the loop that fills it.
    int16_t channels = 0;
    std::vector<int16_t> sequence;
    // Microseconds for one sample, the inverse of the dialog's Hz: 10000 Hz reads back as
    // 1,000,000 / 10000 = 100.
    float clockUs = 0;
    int32_t stopTimes = 0, repeat = 0, delay = 0;
    int16_t clockType = 0, memoryType = 0, startTrigger = 0, stopTrigger = 0, range = 0;
    float startLevel = 0, stopLevel = 0;
    int16_t startDirection = 0, stopDirection = 0;
};

// Gives each test one simulated library with one open board on it. Dialogs are built over that
// board and over host_, which is inherited along with the message log and the camera container. A
// test prepares the board, camera or host_.settings first, then builds a dialog, acts on it by
// control id, and compares Board() and host_.settings with what it expects.
class ContecSetupDlgTest : public AnalogBoardTest {
protected:
    void SetUp() override {
        AnalogBoardTest::SetUp();
        sim_ = std::make_unique<CaioControls>();
        ASSERT_TRUE(sim_->module);
        // The reset precedes Open so that the board is opened on the simulation's starting values:
        // one channel, 1000 stop times and a 1000 us clock. Several tests compare with these
        // numbers.
        sim_->reset();
        // The dialog factory handed over here is what board_->Setup() runs. The other tests build
        // their dialogs directly through Dialog().
        board_ = std::make_unique<CKDXContecBoard>(host_, MakeContecSetupDialog(host_));
        ASSERT_TRUE(board_->Open({"AIO000"}));
    }
    // Releases in the reverse order of SetUp: the board goes before the library it calls, and both
    // before the base fixture's host_. GoogleTest also runs this after a failed ASSERT in SetUp,
    // when board_ may still be null; resetting an empty pointer does nothing.
    void TearDown() override {
        board_.reset();
        sim_.reset();
        AnalogBoardTest::TearDown();
    }

    // Each call builds a new dialog on the same board and the same settings record. What it shows
    // depends on the state of both at that moment, so tests change them before the call. The
    // dialog refers to the board and must be gone before TearDown.
    std::unique_ptr<CKDXContecSetupDlg> Dialog() {
        return std::make_unique<CKDXContecSetupDlg>(*board_, board_->DeviceId(), host_);
    }

    // Reads through the library's own getters instead of the dialog's fields, so the tests see
    // what really arrived at the board. It only reads, so it may be called at any point, also
    // between two steps of a dialog.
    BoardState Board() {
        ContecLibrary& aio = board_->Library();
        const int16_t id = board_->DeviceId();
        BoardState s;
        aio.AioGetAiChannels(id, &s.channels);
        for (int16_t i = 0; i < s.channels; ++i) {
            int16_t channel = 0;
            aio.AioGetAiChannelSequence(id, i, &channel);
            s.sequence.push_back(channel);
        }
        aio.AioGetAiSamplingClock(id, &s.clockUs);
        aio.AioGetAiStopTimes(id, &s.stopTimes);
        aio.AioGetAiRepeatTimes(id, &s.repeat);
        aio.AioGetAiStopDelayTimes(id, &s.delay);
        aio.AioGetAiClockType(id, &s.clockType);
        aio.AioGetAiMemoryType(id, &s.memoryType);
        aio.AioGetAiStartTrigger(id, &s.startTrigger);
        aio.AioGetAiStopTrigger(id, &s.stopTrigger);
        // Range and levels are read at index 0 only. That is enough while the dialog applies one
        // value to the whole board.
        aio.AioGetAiRange(id, 0, &s.range);
        aio.AioGetAiStartLevelEx(id, 0, &s.startLevel, &s.startDirection);
        aio.AioGetAiStopLevelEx(id, 0, &s.stopLevel, &s.stopDirection);
        return s;
    }

    // The user's actions, by control id.
    static void Type(QWidget& dlg, int id, const QString& text) {
        auto* edit = FindControl<QLineEdit>(&dlg, id);
        ASSERT_TRUE(edit);
        edit->setText(text);
        // setText does not emit editingFinished, which Qt sends on Return or loss of focus, so it
        // is emitted by hand to run the dialog's handler. Tests that call setText directly skip
        // that handler on purpose and leave the value for OK to read.
        emit edit->editingFinished();
    }
    // Selects by the entry's exact text. setCurrentIndex does not emit activated, which Qt
    // reserves for a choice by the user, so it is emitted here. An entry that is not listed gives
    // index -1 and ends the helper, though not the calling test.
    static void Choose(QWidget& dlg, int id, const QString& entry) {
        auto* combo = FindControl<QComboBox>(&dlg, id);
        ASSERT_TRUE(combo);
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Looks for the common button base class, so it serves check boxes as well as push buttons. In
    // Qt, click() on a disabled button does nothing.
    static void Click(QWidget& dlg, int id) {
        auto* button = FindControl<QAbstractButton>(&dlg, id);
        ASSERT_TRUE(button);
        button->click();
    }
    // Clears the list through the dialog's own button first, because a new dialog already shows
    // the channels it loaded; afterwards exactly the given ones are checked. Rows are indexed by
    // channel number.
    static void CheckChannels(QWidget& dlg, std::vector<int> channels) {
        Click(dlg, kIdContecDeleteAll);
        auto* list = FindControl<QListWidget>(&dlg, kIdContecChannels);
        for (int c : channels) list->item(c)->setCheckState(Qt::Checked);
    }
    // Tries a line edit first and falls back to a combo box, so the id must belong to one of the
    // two.
    static std::string Text(QWidget& dlg, int id) {
        if (auto* edit = FindControl<QLineEdit>(&dlg, id)) return edit->text().toStdString();
        return FindControl<QComboBox>(&dlg, id)->currentText().toStdString();
    }
    // A control's object name is its id in decimal, which lets this work for a widget of any
    // class.
    static bool Enabled(QWidget& dlg, int id) { return dlg.findChild<QWidget*>(QString::number(id))->isEnabled(); }

    // Declared before board_, so that the implicit destruction also takes the board first.
    std::unique_ptr<CaioControls> sim_;
    std::unique_ptr<CKDXContecBoard> board_;
};

TEST_F(ContecSetupDlgTest, FrequencyListHoldsTheMultiplesOfTheRecordRate) {
    scripted::Camera(1).Property(CP_RECORD_RATE, 2000);
    auto dlg = Dialog();
    auto* list = FindControl<QComboBox>(dlg.get(), kIdContecFreqList);
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i) entries.push_back(list->itemText(i).toStdString());
    // Each rate is a multiple of 2000 that divides 1,000,000, so its clock is a whole number of
    // microseconds: 8000 Hz is 125 us. 6000 Hz would need 166.67 us and is absent.
    EXPECT_EQ(entries, (std::vector<std::string>{"2000 Hz", "4000 Hz", "8000 Hz", "10000 Hz", "20000 Hz",
                                                 "40000 Hz", "50000 Hz", "100000 Hz", "200000 Hz", "250000 Hz",
                                                 "500000 Hz", "1000000 Hz", "user"}));
    // The item data tells the free entry from the real rates, since no rate is negative.
    EXPECT_EQ(list->itemData(list->count() - 1).toInt(), -1);
    // The board's 1000 us clock is 1000 Hz, not listed: "user", editable.
    EXPECT_EQ(Text(*dlg, kIdContecFreqList), "user");
    EXPECT_EQ(Text(*dlg, kIdContecFreqEdit), "1000.00");
    EXPECT_TRUE(Enabled(*dlg, kIdContecFreqEdit));
    EXPECT_EQ(FindControl<QListWidget>(dlg.get(), kIdContecChannels)->count(), 64);
    EXPECT_EQ(FindControl<QListWidget>(dlg.get(), kIdContecChannels)->item(5)->text().toStdString(), " CH5");
    EXPECT_EQ(Text(*dlg, kIdContecInputMethod), "Single-End");
}

// The line edits are filled without editingFinished, so the test also shows that OK reads the
// fields itself. Settings are compared twice, on the board and in the record, because the two
// number some of them differently.
TEST_F(ContecSetupDlgTest, OkSendsEverySettingToTheBoardAndTheSettingsRecord) {
    auto dlg = Dialog();
    CheckChannels(*dlg, {1, 3, 4});
    Choose(*dlg, kIdContecFreqList, "10000 Hz");
    FindControl<QLineEdit>(dlg.get(), kIdContecSamplingNum)->setText("5000");
    FindControl<QLineEdit>(dlg.get(), kIdContecRepeat)->setText("3");
    FindControl<QLineEdit>(dlg.get(), kIdContecPostDelay)->setText("100");
    Choose(*dlg, kIdContecRange, "0 to 10V");
    Choose(*dlg, kIdContecMemoryType, "RING");
    Choose(*dlg, kIdContecStartMode, "External Up");
    Choose(*dlg, kIdContecStopMode, "Level Down");
    // Only a level trigger uses a level. The stop mode is one, while the start mode waits for an
    // external edge, so its level field stays disabled.
    EXPECT_TRUE(Enabled(*dlg, kIdContecStopLevel));
    EXPECT_FALSE(Enabled(*dlg, kIdContecStartLevel));
    FindControl<QLineEdit>(dlg.get(), kIdContecStopLevel)->setText("1.5");
    Choose(*dlg, kIdContecStopChannel, "3");
    Click(*dlg, kIdContecOk);

    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(Messages().empty());
    const BoardState b = Board();
    EXPECT_EQ(b.sequence, (std::vector<int16_t>{1, 3, 4}));
    // 1,000,000 / 10000 Hz = 100 us.
    EXPECT_EQ(b.clockUs, 100.0f);
    EXPECT_EQ(b.stopTimes, 5000);
    EXPECT_EQ(b.repeat, 3);
    EXPECT_EQ(b.delay, 100);
    EXPECT_EQ(b.range, 50);
    EXPECT_EQ(b.memoryType, 1);
    EXPECT_EQ(b.startTrigger, 1);
    EXPECT_EQ(b.stopTrigger, 3);  // the level trigger, downwards
    // The single entry "Level Down" becomes two values on the board, the trigger kind above and
    // this direction.
    EXPECT_EQ(b.stopDirection, 2);
    EXPECT_EQ(b.stopLevel, 1.5f);

    const AnalogBoardSettings& s = host_.settings;
    EXPECT_EQ(s.Exist, 1);
    EXPECT_EQ(s.SetUp, 1);
    EXPECT_EQ(s.DeviceType, 4);
    EXPECT_EQ(s.SamplingFreq, 10000.0f);
    EXPECT_EQ(s.SamplingNum, 5000);
    EXPECT_EQ(s.Repeat, 3);
    EXPECT_EQ(s.MaxChannelNum, 64);
    EXPECT_EQ(s.ChannelNum, 3);
    EXPECT_EQ(std::vector<int>(s.UseChannel, s.UseChannel + 3), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(s.TrgStartMode, 1);
    // The record has its own numbering: Level Down is 5 here, against 3 with direction 2 on the
    // board. External Up is 1 in both.
    EXPECT_EQ(s.TrgStopMode, 5);
    EXPECT_EQ(s.TrgStopEdge, 2);
    // The channel's number, not its position among the used channels, which would be 1 in {1, 3,
    // 4}.
    EXPECT_EQ(s.TrgStopChannel, 3);
    // The record keeps the level in an integer field that carries the float's bits. An ordinary
    // conversion would turn 1.5 into 1.
    EXPECT_EQ(std::bit_cast<float>(s.TriggerLevelStop1), 1.5f);
    EXPECT_EQ(s.PostDelay, 100);
    EXPECT_EQ(s.MemoryMode, 1);
    EXPECT_EQ(s.Range[0], 50);
    EXPECT_EQ(s.ClockType, 0);
}

TEST_F(ContecSetupDlgTest, SetupRunsTheDialogForTheBoard) {
    // Setup() blocks until its modal dialog closes, so the user's actions are queued beforehand
    // and run inside the dialog's event loop. The OK click at the end is what lets Setup() return.
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_TRUE(dlg);
        CheckChannels(*dlg, {0, 2});
        Choose(*dlg, kIdContecFreqList, "5000 Hz");
        Click(*dlg, kIdContecOk);
    });
    ASSERT_TRUE(board_->Setup());
    EXPECT_EQ(board_->CurrentRecord().channels, 2);
    // Position 1 of the used channels holds channel number 2, because channel 1 was left
    // unchecked.
    EXPECT_EQ(board_->CurrentRecord().channelNumbers[1], 2);
    EXPECT_EQ(board_->CurrentRecord().rate, 5000.0f);
    EXPECT_EQ(Board().clockUs, 200.0f);
}

// Covers the total rate, the total number of values, the sample count by itself, the channel count
// and the clock. A refusal on these grounds comes before anything is sent, unlike those in
// CorrectedValuesAndLibraryErrorsAreRefused, where the board has already been written.
TEST_F(ContecSetupDlgTest, RateAndCountLimitsAreChecked) {
    struct Case {
        int channels;
        const char* frequency;
        const char* samples;
        bool accepted;
    };
    // Rate and size both count all channels: 5 x 250000 is 1,250,000 samples a second, yet only
    // 5000 values, so that row breaks the rate limit alone. The row of 33 channels needs just
    // 33,000 samples a second and 33,000 values, so it can fail only on the channel count.
    const Case cases[] = {
        {4, "250000 Hz", "1000", true},      // exactly 1,000,000 samples a second
        {5, "250000 Hz", "1000", false},     // above it
        {4, "1000 Hz", "4194303", true},     // 16,777,212 values
        {4, "1000 Hz", "4194304", false},    // 16,777,216 values
        {1, "1000 Hz", "-1", false},
        {1, "1000 Hz", "16777216", false},
        {33, "1000 Hz", "1000", false},      // more than the settings' channel list holds
        {1, "user", "1000", false},          // typed 0 Hz: no clock to derive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + c.frequency + " " + c.samples);
        // Each row starts from a reset, reopened board. Otherwise the settings sent by an accepted
        // row would remain and spoil the check that a refused row sent nothing.
        sim_->reset();
        ASSERT_TRUE(board_->Open({"AIO000"}));
        // Brings SetUp back to 0, which an accepted row has set to 1.
        host_.settings = AnalogBoardSettings{};
        ui_->ClearLog();
        auto dlg = Dialog();
        std::vector<int> channels;
        for (int i = 0; i < c.channels; ++i) channels.push_back(i);
        CheckChannels(*dlg, channels);
        Choose(*dlg, kIdContecFreqList, c.frequency);
        if (std::string(c.frequency) == "user") FindControl<QLineEdit>(dlg.get(), kIdContecFreqEdit)->setText("0");
        FindControl<QLineEdit>(dlg.get(), kIdContecSamplingNum)->setText(c.samples);
        Click(*dlg, kIdContecOk);
        EXPECT_EQ(dlg->result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(Board().channels, c.channels);
        } else {
            EXPECT_EQ(Messages(), std::vector<std::string>{kIllegal});
            // Nothing was sent.
            EXPECT_EQ(Board().channels, 1);
            // One channel and 1000 stop times are the values of the freshly reset board.
            EXPECT_EQ(Board().stopTimes, 1000);
            EXPECT_EQ(host_.settings.SetUp, 0);
        }
    }
}

TEST_F(ContecSetupDlgTest, CorrectedValuesAndLibraryErrorsAreRefused) {
    struct Case {
        const char* name;
        const char* failing;  // library function made to fail, or null
        const char* repeat;
        std::vector<std::string> messages;
    };
    // A failing stop times call shows two boxes, the library's error and then the refusal, whereas
    // a failing range call shows the refusal only. Repeat 2 is refused under a soft trigger,
    // though OkSendsEverySettingToTheBoardAndTheSettingsRecord passes 3 with an external start.
    const Case cases[] = {
        {"repeat with soft trigger", nullptr, "2", {kIllegal}},
        {"repeat 0", nullptr, "0", {kIllegal}},
        {"stop times refused", "AioSetAiStopTimes", "1", {"Simulated board error 21", kIllegal}},
        {"range refused", "AioSetAiRangeAll", "1", {kIllegal}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim_->reset();
        ASSERT_TRUE(board_->Open({"AIO000"}));
        // Set after Open, so that only the dialog's calls meet the failure. The code 21 returns in
        // the expected message text.
        if (c.failing) sim_->fail(c.failing, 21);
        host_.settings = AnalogBoardSettings{};
        // A valid stored value for the dialog to fall back on; the last check of the loop finds it
        // on the board.
        host_.settings.Repeat = 1;
        ui_->ClearLog();
        auto dlg = Dialog();
        CheckChannels(*dlg, {0});
        FindControl<QLineEdit>(dlg.get(), kIdContecRepeat)->setText(c.repeat);
        Click(*dlg, kIdContecOk);
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        EXPECT_EQ(Messages(), c.messages);
        EXPECT_EQ(host_.settings.SetUp, 0);
        // The stored Repeat went to the board in place of the refused one.
        EXPECT_EQ(Board().repeat, 1);
    }
}

TEST_F(ContecSetupDlgTest, TypedFrequencyRunsAtTheNearestWholeClock) {
    auto dlg = Dialog();
    Choose(*dlg, kIdContecFreqList, "user");
    // 1,000,000 / 300000 is 3.33 us, which becomes a clock of 3 us. The new clock reaches the
    // board as soon as editing finishes, without OK.
    Type(*dlg, kIdContecFreqEdit, "300000");
    // 1,000,000 / 3 has no exact float; the nearest is 333333.34375, hence .34 and not .33.
    EXPECT_EQ(Text(*dlg, kIdContecFreqEdit), "333333.34");
    EXPECT_EQ(Board().clockUs, 3.0f);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ContecSetupDlgTest, FirstOpeningShowsTheStoredSettingsWithoutTouchingTheBoard) {
    AnalogBoardSettings& s = host_.settings;
    // Exist and the device type mark the record as one for this kind of board, while SetUp stays
    // 0. In that state the dialog shows the record and not the board.
    s.Exist = 1;
    s.DeviceType = 4;
    s.ChannelNum = 2;
    s.UseChannel[0] = 6;
    s.UseChannel[1] = 7;
    // The values differ from the board's own, 20000 Hz against 1000 Hz and 1234 samples against
    // 1000, so a write to the board would show in the comparison at the end.
    s.SamplingFreq = 20000;
    s.SamplingNum = 1234;
    s.Repeat = 4;
    s.TrgStartMode = 1;
    s.TrgStopMode = 2;
    s.MemoryMode = 1;
    s.Range[0] = 51;
    s.TriggerLevelStart1 = std::bit_cast<int32_t>(2.5f);
    const BoardState before = Board();
    auto dlg = Dialog();
    EXPECT_EQ(Text(*dlg, kIdContecFreqList), "20000 Hz");
    EXPECT_EQ(Text(*dlg, kIdContecSamplingNum), "1234");
    EXPECT_EQ(Text(*dlg, kIdContecRepeat), "4");
    EXPECT_EQ(Text(*dlg, kIdContecStartMode), "External Up");
    EXPECT_EQ(Text(*dlg, kIdContecStopMode), "External Down");
    EXPECT_EQ(Text(*dlg, kIdContecMemoryType), "RING");
    EXPECT_EQ(Text(*dlg, kIdContecRange), "0 to 5V");
    EXPECT_EQ(Text(*dlg, kIdContecStartLevel), "2.5");
    auto* list = FindControl<QListWidget>(dlg.get(), kIdContecChannels);
    EXPECT_EQ(list->item(6)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(7)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    Click(*dlg, kIdContecCancel);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    const BoardState after = Board();
    EXPECT_EQ(after.stopTimes, before.stopTimes);
    EXPECT_EQ(after.clockUs, before.clockUs);
    EXPECT_EQ(after.sequence, before.sequence);
    EXPECT_EQ(host_.settings.SetUp, 0);
}

TEST_F(ContecSetupDlgTest, StoredChannelListOutsideTheBoardIsBounded) {
    AnalogBoardSettings& s = host_.settings;
    s.Exist = 1;
    s.DeviceType = 4;
    // A loop up to this count would run past the end of UseChannel, so the dialog has to bound it
    // by the array.
    s.ChannelNum = 100000;  // more than the record holds
    // Odd positions give 1001 to 1031, beyond the board's 64 channels, and even ones give 0, -2,
    // -4 and so on. Only position 0 names an existing channel.
    for (int i = 0; i < 32; ++i) s.UseChannel[i] = i % 2 ? 1000 + i : -i;
    // Not in the channel list either, so the combo box is expected to have no selection, index -1.
    s.TrgStartChannel = 500;
    auto dlg = Dialog();
    auto* list = FindControl<QListWidget>(dlg.get(), kIdContecChannels);
    int checked = 0;
    for (int i = 0; i < list->count(); ++i) checked += list->item(i)->checkState() == Qt::Checked;
    EXPECT_EQ(checked, 1);  // only channel 0 is on the board
    EXPECT_EQ(FindControl<QComboBox>(dlg.get(), kIdContecStartChannel)->currentIndex(), -1);
}

TEST_F(ContecSetupDlgTest, ApplyKeepsTheDialogOpenAndStoresWhatTheBoardReadsBack) {
    auto dlg = Dialog();
    CheckChannels(*dlg, {2});
    Choose(*dlg, kIdContecStartMode, "External Down");
    Choose(*dlg, kIdContecStopMode, "Sample Num");
    Click(*dlg, kIdContecApply);
    EXPECT_TRUE(Messages().empty());
    // Apply marks the record as set up just as OK does. From then on a new dialog takes its values
    // from the board, which the second dialog below shows.
    EXPECT_EQ(host_.settings.SetUp, 1);
    EXPECT_EQ(host_.settings.TrgStartMode, 2);
    EXPECT_EQ(host_.settings.UseChannel[0], 2);
    EXPECT_EQ(Text(*dlg, kIdContecStartMode), "External Down");
    // Later openings read the board.
    auto again = Dialog();
    EXPECT_EQ(FindControl<QListWidget>(again.get(), kIdContecChannels)->item(2)->checkState(), Qt::Checked);
}

TEST_F(ContecSetupDlgTest, ExternalClockTakesTheExternalFrequency) {
    auto dlg = Dialog();
    Choose(*dlg, kIdContecClockType, "External");
    EXPECT_FALSE(Enabled(*dlg, kIdContecFreqList));
    EXPECT_FALSE(Enabled(*dlg, kIdContecFreqEdit));
    EXPECT_TRUE(Enabled(*dlg, kIdContecExternalFreq));
    EXPECT_TRUE(Enabled(*dlg, kIdContecSync));

    for (const char* refused : {"0", "1000001"}) {
        ui_->ClearLog();
        // A valid value goes in first, so that there is something to return to. The two refused
        // values lie just outside the accepted range, 0 below it and 1000001 above it.
        Type(*dlg, kIdContecExternalFreq, "700");
        Type(*dlg, kIdContecExternalFreq, refused);
        EXPECT_EQ(Messages(), std::vector<std::string>{kIllegal});
        EXPECT_EQ(Text(*dlg, kIdContecExternalFreq), "700");
    }
    // Synchronised with the camera: its record rate, read-only.
    Click(*dlg, kIdContecSync);
    // The scripted camera's record rate when a test sets none.
    EXPECT_EQ(Text(*dlg, kIdContecExternalFreq), "500");
    EXPECT_TRUE(FindControl<QLineEdit>(dlg.get(), kIdContecExternalFreq)->isReadOnly());
    CheckChannels(*dlg, {0});
    ui_->ClearLog();
    Click(*dlg, kIdContecOk);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(Board().clockType, 1);
    EXPECT_EQ(host_.settings.ExternalInFreq, 500u);
    EXPECT_EQ(host_.settings.ExternalInFreqFromCam, 1);
}

// Auto Setup only fills in the dialog's fields; sending them is left to OK. The ring memory goes
// with an external stop and the FIFO with a stop by sample count.
TEST_F(ContecSetupDlgTest, AutoSetupFollowsTheCameraTriggerMode) {
    struct Case {
        int mode;
        const char* samples;
        const char* delay;
        const char* repeat;
        const char* memory;
        const char* start;
        const char* stop;
    };
    // 1000 frames at 1000 fps, sampled at 10000 Hz: 10 samples a frame.
    const Case cases[] = {
        {TRIGGER_START, "10000", "0", "1", "FIFO", "Soft Trigger", "Sample Num"},
        {TRIGGER_CENTER, "5000", "5000", "1", "RING", "Soft Trigger", "External Up"},
        {TRIGGER_END, "10000", "0", "1", "RING", "Soft Trigger", "External Up"},
        {TRIGGER_RANDOM, "1000", "0", "10", "FIFO", "External Up", "Sample Num"},
        {TRIGGER_MANUAL | 700,  // position 1000 - 700
         "3000", "7000", "1", "RING", "Soft Trigger", "External Up"},
    };
    scripted::Camera(1).Property(CP_RECORD_RATE, 1000);
    // Needed for the manual trigger row, whose mode value also carries the position 700.
    container_->Camera().Params().HaveManualTrigger = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        scripted::Camera(1).Property(CP_TRIGGER_MODE, c.mode);
        ui_->ClearLog();
        auto dlg = Dialog();
        Choose(*dlg, kIdContecFreqList, "10000 Hz");
        Click(*dlg, kIdContecAutoSetup);
        EXPECT_TRUE(Messages().empty());
        // Samples and delay together cover the 10000 samples of the recording in all rows but the
        // random one. Manual at 700 leaves 1000 - 700 = 300 frames, so 3000 samples, and a delay
        // of 700 frames, 7000 samples. Random takes 1000 samples 10 times instead.
        EXPECT_EQ(Text(*dlg, kIdContecSamplingNum), c.samples);
        EXPECT_EQ(Text(*dlg, kIdContecPostDelay), c.delay);
        EXPECT_EQ(Text(*dlg, kIdContecRepeat), c.repeat);
        EXPECT_EQ(Text(*dlg, kIdContecMemoryType), c.memory);
        EXPECT_EQ(Text(*dlg, kIdContecStartMode), c.start);
        EXPECT_EQ(Text(*dlg, kIdContecStopMode), c.stop);
        // Nothing reaches the board before OK.
        EXPECT_EQ(Board().stopTimes, 1000);
    }

    scripted::Camera(1).Property(CP_TRIGGER_MODE, TRIGGER_TWO_STAGE_1_2);
    ui_->ClearLog();
    auto dlg = Dialog();
    Click(*dlg, kIdContecAutoSetup);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Auto Setup cannot be used by this Trigger Mode."});
    // The field still shows the board's value, so the refused mode changed nothing.
    EXPECT_EQ(Text(*dlg, kIdContecSamplingNum), "1000");
}

}  // namespace
