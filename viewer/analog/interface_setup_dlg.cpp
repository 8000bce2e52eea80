/*
 * Lets the user edit the sampling setup of the Interface boards, writes it to the hardware and
 * hands it to the host's settings. Values live in three places: the controls, members such as
 * frequency_ and samples_, and the per-board configs_ and blocks_. ReadControls and WriteControls
 * move them between the first two, CollectBoardConfig and ShowBoardConfig between the controls and
 * configs_. OK and Apply collect, check, write and store board by board. UpdateControlStates reads
 * the controls again, so a member changed in code must be written to its control before that call
 * or the old text wins.
 */
#include "viewer/analog/interface_setup_dlg.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "platform/ui_services.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/shell/control_id.h"
#include "viewer/shell/kit_combo.h"
#include "viewer/shell/kit_list_view.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/ui_labels.h"

using kdx::viewer::DataComboBox;
using kdx::viewer::DataListView;
using kdx::viewer::SetControlId;

namespace {

enum : int {
    kApply = 1437,
    kApplyAll = 1453,
    kBoardId = 1452,
    kFreqList = 1399,
    kFreqEdit = 1404,
    kSamples = 1405,
    kCh3 = 1447,
    kCh4 = 1448,
    kClockType = 1408,
    kChannels = 1402,
    kRange = 1441,
    kAutoSetup = 1430,
    kStart = 1412,
    kLevel1 = 1416,
    kHysteresis1 = 1417,
    kPre = 1423,
    kStop = 1414,
    kLevel2 = 1418,
    kHysteresis2 = 1419,
    kPost = 1424,
    kTriggerChannel = 1411,
    kExternal = 1491,
    kExternalLabel = 1492,
    kExternalUnit = 1493,
    kSync = 1294,
};

// The one result of the CH4 query that makes the dialog lock the CH4 list and leave that pin's
// function unwritten.
constexpr uint32_t kErrorUsedDa = 0xC0001025;
// 20 MHz is never put into a board configuration as such: it is written as 10 MHz with doubleRate
// 2, and turned back into 20 MHz for display.
constexpr float kDoubleRate = 20000000.0f;
constexpr float kDoubleRateWord = 10000000.0f;
constexpr uint32_t kSampleNum = 10;
constexpr uint32_t kSoftTrigger = 1;
constexpr uint32_t kExternalUpEntry = 4;  // item data of "External UP"
// The size of a configuration's channel table, and below it the number of channels a settings
// record keeps per board.
constexpr int kMaxEntries = 256;
constexpr int kBlockChannels = 32;

// Start and stop list entries and the code each stands for; entries 1 and 2
// carry 3 and 4 (code 2 with edge 1 or 2).
constexpr std::pair<const char*, uint32_t> kStartEntries[] = {
    {"Soft Trigger", 1},  {"External Down", 3},      {"External UP", 4},   {"Level1 Up", 16},
    {"Level1 Down", 32},  {"Level1 Up  or Down", 64}, {"Level2 Up", 128},   {"Level2 Down", 256},
    {"Level2Up  or Down", 512}, {"DA Start", 12},   {"DA Stop", 13},      {"DA Output", 14},
    {"DA Sample Num", 15},
};
// The order of both lists matters, because other code goes by position: entries 1 and 2 are the
// external edges, start entries 3 to 8 and stop entries 4 to 9 are the level triggers, and stop
// entry 3 is the Sample Num that OnInitDialog picks for several boards. A new entry belongs at the
// end.
constexpr std::pair<const char*, uint32_t> kStopEntries[] = {
    {"Soft Trigger", 1},         {"External Down", 3},  {"External UP", 4},   {"Sample Num", 10},
    {"Level1 Up", 1024},         {"Level1 Down", 2048}, {"Level1 Up  or Down", 4096},
    {"Level2 Up", 8192},         {"Level2 Down", 16384}, {"Level2 Up  or Down", 32768},
    {"DA Start", 12},            {"DA Stop", 13},       {"DA Output", 14},    {"DA Sample Num", 15},
};
constexpr std::pair<const char*, uint32_t> kCh3Entries[] = {
    {"Disable", 0}, {"Trigger In", 1}, {"Trigger Out", 2}, {"Clock In", 3}, {"Clock Out", 4}};
// "Open" sits second here, so the same function has another position than in the CH3 list. Both
// lists are therefore selected by code and not by position.
constexpr std::pair<const char*, uint32_t> kCh4Entries[] = {
    {"Disable", 0}, {"Open", 10}, {"Trigger In", 1}, {"Trigger Out", 2}, {"Clock In", 3}, {"Clock Out", 4}};
constexpr uint32_t kClockOut = 4;

// Camera trigger modes as they appear in the top byte of the mode word; OnAutoSetup masks the rest
// away before comparing.
enum : uint32_t { kTriggerStart = 0, kTriggerCenter = 0x1000000, kTriggerEnd = 0x2000000, kTriggerManual = 0x4000000 };

// True when the start or the stop trigger watches level 1. It takes board codes, not list
// positions: starts 16, 32 and 64, stops 1024, 2048 and 4096.
bool IsLevel1(uint32_t start, uint32_t stop) {
    return start == 16 || start == 32 || start == 64 || stop == 1024 || stop == 2048 || stop == 4096;
}
bool IsLevel2(uint32_t start, uint32_t stop) {
    return start == 128 || start == 256 || start == 512 || stop == 8192 || stop == 16384 || stop == 32768;
}

// Fills a list whose item data is the board code, so a selection can be turned into a code and
// back without a second table.
template <size_t N>
DataComboBox* MakeList(QWidget* parent, int id, const std::pair<const char*, uint32_t> (&entries)[N]) {
    auto* combo = SetControlId(new DataComboBox(parent), id);
    for (const auto& [text, code] : entries) combo->AddString(QString::fromLatin1(text), code);
    return combo;
}

QLineEdit* MakeEdit(QWidget* parent, int id) { return SetControlId(new QLineEdit(parent), id); }

// A whole unsigned number, or nothing.
bool ParseUnsigned(const QString& text, uint32_t& value) {
    bool ok = false;
    // Parsed at 64 bits so that 4294967296 is seen as too large instead of wrapping to 0. On
    // failure value is untouched, which lets ReadControls keep the last good number.
    const qulonglong v = text.trimmed().toULongLong(&ok);
    if (!ok || v > UINT32_MAX) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseFloat(const QString& text, float& value) {
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    // Qt also reads "inf" and "nan" as numbers; those are turned away, so a level is always
    // finite.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// The settings record keeps levels and hysteresis as the float's bits, as
// the CONTEC board's do. Settings of earlier versions hold whole volts: a
// word that is no normal float (a small whole number, or a negative one,
// whose bits make a NaN) is read as such.
int32_t LevelWord(float v) { return std::isnormal(v) ? std::bit_cast<int32_t>(v) : 0; }

// Undoes LevelWord and also accepts the older whole volts. The word 0x40200000 is the float 2.5;
// the word 2 is a subnormal float and is read as 2 V; -3 has the bits of a NaN and is read as -3
// V.
float StoredLevel(int32_t word) {
    const float level = std::bit_cast<float>(word);
    if (std::isnormal(level) || word == 0) return level;
    return static_cast<float>(word);
}

}  // namespace

CKDXInterfaceSetupDlg::CKDXInterfaceSetupDlg(CKDXInterfaceBoard& board, AnalogBoardHost& host, QWidget* parent)
    : QDialog(parent), board_(board), host_(host), library_(board.Library()) {
    setObjectName(QStringLiteral("291"));
    setWindowTitle(QStringLiteral("Analog Board Setup"));
    // The controls must exist before OnInitDialog fills them.
    BuildControls();
    OnInitDialog();
}

CKDXInterfaceSetupDlg::~CKDXInterfaceSetupDlg() = default;

// Builds the controls from top to bottom; the helper add puts a label, a control and an optional
// unit into the next grid row. The widgets are children of the dialog, so Qt deletes them with it.
QWidget* CKDXInterfaceSetupDlg::BuildControls() {
    auto* grid = new QGridLayout(this);
    int row = 0;
    const auto add = [&](const char* label, QWidget* control, const char* unit = nullptr) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(control, row, 1);
        if (unit) grid->addWidget(new QLabel(QString::fromLatin1(unit), this), row, 2);
        ++row;
    };
    boardId_ = SetControlId(new DataComboBox(this), kBoardId);
    add("Board ID", boardId_);
    freqList_ = SetControlId(new DataComboBox(this), kFreqList);
    add("Sampling Frequency", freqList_);
    freqEdit_ = MakeEdit(this, kFreqEdit);
    add("", freqEdit_, "[Hz]");
    samplesEdit_ = MakeEdit(this, kSamples);
    add("Number of Sampling", samplesEdit_);
    ch3_ = MakeList(this, kCh3, kCh3Entries);
    add("CH3 Function", ch3_);
    ch4_ = MakeList(this, kCh4, kCh4Entries);
    add("CH4 Function", ch4_);
    clockType_ = SetControlId(new DataComboBox(this), kClockType);
    for (const char* text : {"Internal", "External Up", "External Down"}) clockType_->AddString(QString::fromLatin1(text));
    add("Clock Type", clockType_);

    channels_ = SetControlId(new DataListView(this), kChannels);
    channels_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    channels_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(new QLabel(QStringLiteral("Channel"), this), row++, 0);
    grid->addWidget(channels_, row++, 0, 1, 3);
    rangeButton_ = SetControlId(new QPushButton(QStringLiteral("Range"), this), kRange);
    auto* autoSetup = SetControlId(new QPushButton(QStringLiteral("Auto Setup"), this), kAutoSetup);
    grid->addWidget(rangeButton_, row, 0);
    grid->addWidget(autoSetup, row++, 1);

    startTrigger_ = MakeList(this, kStart, kStartEntries);
    add("Start Trigger", startTrigger_);
    level1Edit_ = MakeEdit(this, kLevel1);
    add("Level 1", level1Edit_, "[V]");
    hysteresis1Edit_ = MakeEdit(this, kHysteresis1);
    add("Hysteresis 1", hysteresis1Edit_, "[V]");
    preEdit_ = MakeEdit(this, kPre);
    add("Pre Trigger delay", preEdit_);
    stopTrigger_ = MakeList(this, kStop, kStopEntries);
    add("Stop Trigger", stopTrigger_);
    level2Edit_ = MakeEdit(this, kLevel2);
    add("Level 2", level2Edit_, "[V]");
    hysteresis2Edit_ = MakeEdit(this, kHysteresis2);
    add("Hysteresis 2", hysteresis2Edit_, "[V]");
    postEdit_ = MakeEdit(this, kPost);
    add("Post Trigger Delay", postEdit_);
    triggerChannel_ = SetControlId(new DataComboBox(this), kTriggerChannel);
    add("Trigger Channel", triggerChannel_);

    externalLabel_ = SetControlId(new QLabel(QStringLiteral("External Freq"), this), kExternalLabel);
    externalEdit_ = MakeEdit(this, kExternal);
    externalUnit_ = SetControlId(new QLabel(QStringLiteral("[Hz]"), this), kExternalUnit);
    grid->addWidget(externalLabel_, row, 0);
    grid->addWidget(externalEdit_, row, 1);
    grid->addWidget(externalUnit_, row++, 2);
    sync_ = SetControlId(new QCheckBox(QStringLiteral("Sync Camera V-Sync"), this), kSync);
    grid->addWidget(sync_, row++, 0, 1, 3);

    auto* ok = SetControlId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    auto* cancel = SetControlId(new QPushButton(QStringLiteral("CANCEL"), this), IDCANCEL);
    auto* apply = SetControlId(new QPushButton(QStringLiteral("Apply"), this), kApply);
    auto* applyAll = SetControlId(new QPushButton(QStringLiteral("Apply for All Board"), this), kApplyAll);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ok, cancel, apply, applyAll}) buttons->addWidget(b);
    grid->addLayout(buttons, row, 0, 1, 3);

    connect(ok, &QPushButton::clicked, this, &CKDXInterfaceSetupDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(applyAll, &QPushButton::clicked, this, [this] { OnApplyAllBoards(); });
    connect(autoSetup, &QPushButton::clicked, this, [this] { OnAutoSetup(); });
    connect(rangeButton_, &QPushButton::clicked, this,
            [this] { ShowRangeMenu(rangeButton_->mapToGlobal(rangeButton_->rect().bottomLeft())); });
    // QComboBox::activated and QCheckBox::clicked report the user's actions and not SetCurSel or
    // setChecked, so code can change these controls without running the handlers.
    connect(freqList_, &QComboBox::activated, this, [this](int) { OnSelChangeSamplingFreq(); });
    connect(freqEdit_, &QLineEdit::editingFinished, this, [this] { OnKillFocusSamplingFreq(); });
    connect(externalEdit_, &QLineEdit::editingFinished, this, [this] { OnKillFocusExternalFreq(); });
    for (DataComboBox* mode : {startTrigger_, stopTrigger_, clockType_})
        connect(mode, &QComboBox::activated, this, [this](int) { UpdateControlStates(); });
    connect(sync_, &QCheckBox::clicked, this, [this] { OnSyncCameraVSync(); });
    // Unlike the signals above, itemChanged also fires when code changes a row. Code that fills
    // the list therefore blocks signals, and OnChannelItemChanged waits for initDone_.
    connect(channels_, &QTreeWidget::itemChanged, this, [this] { OnChannelItemChanged(); });
    connect(channels_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Over the Input Range column of a selected row: the range menu at
        // the cell's lower left corner.
        const QModelIndex index = channels_->indexAt(at);
        if (channels_->GetSelectedRows().empty() || !index.isValid() || index.column() != 1) return;
        const QRect cell = channels_->visualRect(index);
        ShowRangeMenu(channels_->viewport()->mapToGlobal(cell.bottomLeft()));
    });

    rangeMenu_ = new QMenu(this);
    rangeMenu_->setObjectName(QStringLiteral("range menu"));
    // The six commands are numbered consecutively from kInterfaceRangeCommand; OnRangeCommand
    // subtracts that base to get the menu position back.
    for (int k = 0; k < 6; ++k) {
        QAction* action = rangeMenu_->addAction(QString::fromLatin1(InterfaceRangeMenuText(k)));
        action->setObjectName(QString::number(kInterfaceRangeCommand + k));
        connect(action, &QAction::triggered, this, [this, k] { OnRangeCommand(kInterfaceRangeCommand + k); });
    }
    return this;
}

void CKDXInterfaceSetupDlg::Tell(const char* text) { MessageBox(0, text, "KDX", MB_OK | MB_ICONEXCLAMATION); }

// Fills the lists, reads each board and shows either the stored settings or the board's own.
// Without a first board or a camera it stops early with initDone_ still false, and channel list
// changes are then ignored.
void CKDXInterfaceSetupDlg::OnInitDialog() {
    initDone_ = false;
    boardCount_ = std::clamp(board_.GetBoardCount(), 1, kInterfaceMaxBoards);
    ch4Unavailable_ = false;
    if (!board_.Handle(0)) return;

    const AnalogBoardSettings stored = host_.GetAnalogBoardSettings();
    for (int i = 0; i < boardCount_; ++i) {
        FbiadDeviceInfo& info = devices_[static_cast<size_t>(i)];
        if (library_.AdGetDeviceInfo) library_.AdGetDeviceInfo(board_.Handle(i), &info);
        // The first board is marked as master only when there are others to lead.
        const char* format = i == 0 && boardCount_ >= 2 ? "PCI-%1 ID:%2(master)" : "PCI-%1 ID:%2";
        boardId_->AddString(QString::fromLatin1(format).arg(info.words[0]).arg(info.words[1]), i);
        // Each block starts from the stored settings; ReadBoardConfig then replaces the pin
        // functions with those the board reports, where it can.
        blocks_[static_cast<size_t>(i)] = stored;
        ReadBoardConfig(i);
    }
    boardId_->SetCurSel(0);

    frequencyTable_ = InterfaceFrequencyTable();
    CZvcDataFromCamera* camera = board_.GetCurrentCamera();
    if (!camera) return;
    int rate = camera->GetRecordRate();
    if (camera->HaveExternalSyncInMode()) {
        const int mode = camera->GetExternalSyncInMode();
        // In these two external sync modes the record rate is not used to pick frequencies: with 1
        // as the rate, each positive whole frequency passes the test below.
        if (mode == 3 || mode == 4) rate = 1;
    }
    freqList_->ResetContent();
    listedFrequencies_ = 0;
    for (int f : frequencyTable_) {
        // Keeps the frequencies that give a whole number of samples per frame. At 1000 frames a
        // second 10000 Hz is listed, 2500 Hz is not divisible and 500 Hz is too low.
        if (rate <= 0 || f < rate || f % rate != 0) continue;
        freqList_->AddString(QStringLiteral("%1 Hz").arg(f), f);
        ++listedFrequencies_;
    }
    // This entry always follows the listed ones, so its position equals listedFrequencies_;
    // SelectFrequency and UpdateControlStates count on that. Its item data of -1 tells it from a
    // real frequency.
    freqList_->AddString(QStringLiteral("user"), -1);
    freqList_->SetCurSel(0);

    // Every board is taken to have the first board's channel count; the
    // channel table holds at most 256 entries.
    channelsPerBoard_ = static_cast<int>(std::min<uint32_t>(devices_[0].words[3], kMaxEntries));
    for (int c = 1; c <= channelsPerBoard_; ++c) triggerChannel_->AddString(QString::number(c), c);

    channels_->setColumnCount(0);
    channels_->InsertColumn(QString::fromLatin1(UiLabel(UI_CHANNEL)), 100);
    channels_->InsertColumn(QStringLiteral("Input Range"), 80);
    {
        // Adding rows and check boxes would otherwise send itemChanged for each of them. The rows
        // go in board by board, and RowOf addresses them by board and channel.
        const QSignalBlocker quiet(channels_);
        for (int b = 0; b < boardCount_; ++b)
            for (int c = 0; c < channelsPerBoard_; ++c) {
                const int row = channels_->InsertItem(
                    channels_->GetItemCount(), QStringLiteral("ID%1: Ch%2").arg(devices_[static_cast<size_t>(b)].words[1]).arg(c + 1), c);
                QTreeWidgetItem* item = channels_->topLevelItem(row);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
            }
    }

    AnalogBoardSettings& first = blocks_[0];
    syncWithCamera_ = first.ExternalInFreqFromCam != 0;
    externalFreq_ = syncWithCamera_ ? GetCameraRecordRate() : static_cast<int32_t>(first.ExternalInFreq);
    WriteControls();

    // Stored settings are restored when they belong to this kind of board but are not in force, as
    // after CKDXInterfaceBoard::Close has cleared SetUp. Otherwise the board's present
    // configuration is read and shown.
    if (first.Exist && !first.SetUp && first.DeviceType == GRAPH_SOURCE_INTERFACE_BOARD) {
        ShowStoredSettings();
    } else {
        ReadBoardConfig(0);
        if (!ShowBoardConfig(0)) return;
    }
    // Several boards always stop after a number of samples, without trigger delays.
    // UpdateControlStates keeps the matching controls disabled in that case.
    if (boardCount_ >= 2) {
        stopTrigger_->SetCurSel(3);
        postDelay_ = preDelay_ = 0;
        WriteControls();
    }
    initDone_ = true;
}

// Reads board i's sampling configuration and the functions of its pins CH3 and CH4. A function
// that cannot be read leaves the block's value as it was. One board that reports CH4 as taken is
// enough to lock the list for all, since they share one setting.
void CKDXInterfaceSetupDlg::ReadBoardConfig(int i) {
    const FbiadHandle h = board_.Handle(i);
    AnalogBoardSettings& block = blocks_[static_cast<size_t>(i)];
    if (library_.AdBmGetSamplingConfig) library_.AdBmGetSamplingConfig(h, &configs_[static_cast<size_t>(i)]);
    if (!library_.AdGetFunction) return;
    uint32_t function = 0;
    if (library_.AdGetFunction(h, 3, &function) == 0) block.FunctionCh3 = static_cast<int32_t>(function);
    function = 0;
    const int32_t result = library_.AdGetFunction(h, 4, &function);
    if (result == 0) block.FunctionCh4 = static_cast<int32_t>(function);
    if (static_cast<uint32_t>(result) == kErrorUsedDa) ch4Unavailable_ = true;
}

// Selects the list entry equal to frequency_, or "user" when none is. With doubleRate set, a
// frequency of 10 MHz selects the entry after it and frequency_ becomes 20 MHz, so the table has
// to list 20 MHz right behind 10 MHz.
void CKDXInterfaceSetupDlg::SelectFrequency(bool doubleRate) {
    for (int k = 0; k < listedFrequencies_; ++k) {
        if (static_cast<float>(freqList_->GetItemData(k)) != frequency_) continue;
        if (doubleRate && frequency_ == kDoubleRateWord && k + 1 < listedFrequencies_) {
            freqList_->SetCurSel(k + 1);
            frequency_ = kDoubleRate;
        } else {
            freqList_->SetCurSel(k);
        }
        return;
    }
    freqList_->SetCurSel(listedFrequencies_);
}

void CKDXInterfaceSetupDlg::SelectTriggers(uint32_t start, uint32_t startEdge, uint32_t stop, uint32_t stopEdge) {
    // Codes 3 and 4 are list markers, not board codes.
    const auto select = [](DataComboBox* list, uint32_t code, uint32_t edge) {
        // An external trigger is one board code, 2, with the edge kept apart: edge 1 is list entry
        // 1, another edge entry 2. A code the list does not know falls back to Soft Trigger.
        if (code == 2) list->SetCurSel(edge == 1 ? 1 : 2);
        else if (code == 3 || code == 4 || !list->SelectItemData(code)) list->SetCurSel(0);
    };
    select(startTrigger_, start, startEdge);
    select(stopTrigger_, stop, stopEdge);
}

void CKDXInterfaceSetupDlg::SelectFunctions(int32_t ch3, int32_t ch4) {
    if (!ch3_->SelectItemData(ch3)) ch3_->SetCurSel(0);
    if (!ch4_->SelectItemData(ch4)) ch4_->SetCurSel(0);
}

// Shows configuration i in the fields, and the channels and ranges of every board in the channel
// list. It works from configs_, so ReadBoardConfig has to run first when the board's present state
// is wanted.
bool CKDXInterfaceSetupDlg::ShowBoardConfig(int i) {
    if (!board_.Handle(0)) return false;
    const FbiadSamplingConfig& config = configs_[static_cast<size_t>(i)];
    frequency_ = config.frequency;
    samples_ = config.samples;
    // Levels and hysteresis are taken over only when a trigger uses them; otherwise the fields
    // keep what they showed before.
    if (IsLevel1(config.startTrigger, config.stopTrigger)) {
        level1_ = config.level1;
        hysteresis1_ = config.hysteresis1;
    }
    if (IsLevel2(config.startTrigger, config.stopTrigger)) {
        level2_ = config.level2;
        hysteresis2_ = config.hysteresis2;
    }
    postDelay_ = config.postTriggerDelay;
    preDelay_ = config.preTriggerDelay;
    SelectFrequency(config.doubleRate == 2);
    // Frequency 0 marks an external clock. Edge 2 is then list entry 1, External Up, and another
    // edge is entry 2, External Down.
    clockType_->SetCurSel(config.frequency != 0.0f ? 0 : config.clockEdge == 2 ? 1 : 2);
    triggerChannel_->SetCurSel(static_cast<int>(config.triggerChannel) - 1);
    SelectTriggers(config.startTrigger, config.startEdge, config.stopTrigger, config.stopEdge);
    SelectFunctions(blocks_[0].FunctionCh3, blocks_[0].FunctionCh4);

    const QSignalBlocker quiet(channels_);
    for (int b = 0; b < boardCount_; ++b) {
        const FbiadSamplingConfig& c = configs_[static_cast<size_t>(b)];
        for (int j = 0; j < channelsPerBoard_; ++j)
            channels_->SetItemText(RowOf(b, j), 1, QString::fromLatin1(InterfaceRangeText(c.channels[j].range)));
    }
    // All marks are cleared first, because the configuration names just the channels in use.
    for (int row = 0; row < channels_->GetItemCount(); ++row) channels_->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    for (int b = 0; b < boardCount_; ++b) {
        const FbiadSamplingConfig& c = configs_[static_cast<size_t>(b)];
        const int used = static_cast<int>(std::min<uint32_t>(c.channelCount, kMaxEntries));
        for (int k = 0; k < used; ++k) {
            const uint32_t channel = c.channels[k].channel;
            // Channel numbers count from 1 and rows from 0. A number outside the list, such as the
            // 0 of an unused slot, is skipped.
            if (channel >= 1 && channel <= static_cast<uint32_t>(channelsPerBoard_))
                channels_->topLevelItem(RowOf(b, static_cast<int>(channel) - 1))->setCheckState(0, Qt::Checked);
        }
    }
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
    return true;
}

// Shows the settings kept by the host in place of the board's own. Block 0 is loaded afresh, so
// the stored pin functions replace those read from the board; nothing reaches the hardware until
// Apply or OK.
void CKDXInterfaceSetupDlg::ShowStoredSettings() {
    AnalogBoardSettings& block = blocks_[0];
    block = host_.GetAnalogBoardSettings();
    frequency_ = block.SamplingFreq == kDoubleRateWord && block.DoubleMode == 2 ? kDoubleRate : block.SamplingFreq;
    samples_ = static_cast<uint32_t>(block.SamplingNum);
    level1_ = StoredLevel(block.TriggerLevelStart1);
    level2_ = StoredLevel(block.TriggerLevelStart2);
    hysteresis1_ = StoredLevel(block.TriggerHysteresis1);
    hysteresis2_ = StoredLevel(block.TriggerHysteresis2);
    postDelay_ = static_cast<uint32_t>(block.PostDelay);
    preDelay_ = static_cast<uint32_t>(block.PreDelay);
    // The double rate has been resolved into 20 MHz above, so the plain lookup finds the right
    // entry.
    SelectFrequency(false);
    clockType_->SetCurSel(block.SamplingFreq != 0.0f ? 0 : 1);
    if (block.SamplingFreq == 0.0f) block.ExternalClockEdge = 2;
    triggerChannel_->SetCurSel(block.TrgStartChannel - 1);
    SelectTriggers(static_cast<uint32_t>(block.TrgStartMode), static_cast<uint32_t>(block.TrgStartEdge),
                   static_cast<uint32_t>(block.TrgStopMode), static_cast<uint32_t>(block.TrgStopEdge));
    SelectFunctions(block.FunctionCh3, block.FunctionCh4);

    const QSignalBlocker quiet(channels_);
    for (int b = 0; b < boardCount_; ++b)
        for (int j = 0; j < channelsPerBoard_; ++j) {
            // The record holds ranges for 32 channels; a channel beyond them is shown with code 0.
            const uint32_t code = j < kBlockChannels ? static_cast<uint32_t>(blocks_[static_cast<size_t>(b)].Range[j]) : 0;
            channels_->SetItemText(RowOf(b, j), 1, QString::fromLatin1(InterfaceRangeText(code)));
        }
    for (int b = 0; b < boardCount_; ++b) {
        int next = 0;
        for (int j = 0; j < channelsPerBoard_; ++j) {
            // UseChannel lists the used channels in rising order, so one pass over the rows is
            // enough. With 1, 3, 0 the first row matches, the second does not, the third does, and
            // the 0 after them matches no further row. Each board gets the same marks.
            const bool match = next < kBlockChannels && block.UseChannel[next] == j + 1;
            if (match) ++next;
            channels_->topLevelItem(RowOf(b, j))->setCheckState(0, match ? Qt::Checked : Qt::Unchecked);
        }
    }
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
}

// Gathers the controls into configuration i. The channel marks and ranges are gathered for all
// boards on each call, since they share one list. Nothing is written to a board here;
// WriteBoardConfig does that afterwards.
void CKDXInterfaceSetupDlg::CollectBoardConfig(int i) {
    ReadControls();
    ReadFrequency();
    FbiadSamplingConfig& config = configs_[static_cast<size_t>(i)];
    config.samples = samples_;
    config.level1 = level1_;
    config.level2 = level2_;
    config.hysteresis1 = hysteresis1_;
    config.hysteresis2 = hysteresis2_;
    config.postTriggerDelay = postDelay_;
    config.preTriggerDelay = preDelay_;

    // A listed frequency wins over the text in the edit field. For "user" the item data is -1, and
    // the typed value from ReadFrequency stands.
    const int64_t listed = freqList_->GetItemData(freqList_->GetCurSel());
    if (listed > 0) frequency_ = static_cast<float>(listed);
    if (frequency_ == kDoubleRate) {
        config.frequency = kDoubleRateWord;
        config.doubleRate = 2;
    } else {
        config.frequency = frequency_;
        config.doubleRate = 1;
    }
    const int64_t channel = triggerChannel_->GetItemData(triggerChannel_->GetCurSel());
    if (channel > 0) config.triggerChannel = static_cast<uint32_t>(channel);

    const auto code = [](DataComboBox* list, uint32_t& trigger, uint32_t& edge) {
        const int entry = list->GetCurSel();
        // The reverse of SelectTriggers: positions 1 and 2 become code 2 with the position as the
        // edge. For other entries the edge keeps its old value.
        if (entry == 1 || entry == 2) {
            trigger = 2;
            edge = static_cast<uint32_t>(entry);
        } else if (entry >= 0) {
            trigger = static_cast<uint32_t>(list->GetItemData(entry));
        }
    };
    code(startTrigger_, config.startTrigger, config.startEdge);
    code(stopTrigger_, config.stopTrigger, config.stopEdge);
    // This has to follow the frequency step above, because an external clock is expressed by
    // overwriting the frequency with 0.
    if (clockType_->GetCurSel() == 1 || clockType_->GetCurSel() == 2) {
        config.frequency = 0.0f;
        config.clockEdge = clockType_->GetCurSel() == 1 ? 2 : 1;
    }
    config.reserved7 = 6;
    config.reserved1 = 2;

    for (int b = 0; b < boardCount_; ++b) {
        FbiadSamplingConfig& c = configs_[static_cast<size_t>(b)];
        uint32_t count = 0;
        for (int j = 0; j < channelsPerBoard_; ++j) {
            const bool checked = channels_->topLevelItem(RowOf(b, j))->checkState(0) == Qt::Checked;
            // Checked channels are packed to the front and the slot behind the last one is zeroed.
            // With channels 1 and 3 of 4 checked, the numbers end up as 1, 3, 0 and the count as
            // 2.
            if (checked) c.channels[count++].channel = static_cast<uint32_t>(j) + 1;
            else if (count < kMaxEntries) c.channels[count].channel = 0;
        }
        c.channelCount = count;
        for (int j = 0; j < channelsPerBoard_; ++j) {
            uint32_t range = 0;
            // A text that stands for no range leaves the channel's old code in place.
            if (InterfaceRangeCode(channels_->GetItemText(RowOf(b, j), 1).toStdString(), range)) c.channels[j].range = range;
        }
    }
    blocks_[0].FunctionCh3 = static_cast<int32_t>(ch3_->GetItemData(ch3_->GetCurSel()));
    blocks_[0].FunctionCh4 = static_cast<int32_t>(ch4_->GetItemData(ch4_->GetCurSel()));
}

// Sends configuration i and the shared pin functions to the board, stopping at the first error. A
// function the library lacks counts as done. On an error the user sees the library's message, the
// dialog refreshes its fields, and the caller must not go on.
bool CKDXInterfaceSetupDlg::WriteBoardConfig(int i) {
    const FbiadHandle h = board_.Handle(i);
    int32_t result = library_.AdBmSetSamplingConfig ? library_.AdBmSetSamplingConfig(h, &configs_[static_cast<size_t>(i)]) : 0;
    if (result == 0 && library_.AdSetFunction)
        result = library_.AdSetFunction(h, 3, static_cast<uint32_t>(blocks_[0].FunctionCh3));
    if (result == 0 && !ch4Unavailable_ && library_.AdSetFunction)
        result = library_.AdSetFunction(h, 4, static_cast<uint32_t>(blocks_[0].FunctionCh4));
    if (result == 0) return true;
    Tell(GetAdErrorText(static_cast<uint32_t>(result)).c_str());
    ReadBoardConfig(0);
    ShowBoardConfig(i);
    return false;
}

// Fills block i and hands it to the host. The sampling values come from configs_[0], because the
// boards run with one common setup; only the channel count is board i's own. It is called after
// the write succeeded, so settings marked SetUp describe what the board accepted.
void CKDXInterfaceSetupDlg::StoreBoardSettings(int i) {
    AnalogBoardSettings& block = blocks_[static_cast<size_t>(i)];
    const FbiadSamplingConfig& first = configs_[0];
    block.Exist = 1;
    block.SetUp = 1;
    block.DeviceType = GRAPH_SOURCE_INTERFACE_BOARD;
    block.SamplingFreq = first.frequency;
    block.SamplingNum = static_cast<int32_t>(first.samples);
    block.Repeat = static_cast<int32_t>(first.repeat);
    block.TriggerLevelStart1 = LevelWord(first.level1);
    block.TriggerLevelStart2 = LevelWord(first.level2);
    block.TriggerHysteresis1 = LevelWord(first.hysteresis1);
    block.TriggerHysteresis2 = LevelWord(first.hysteresis2);
    block.PostDelay = static_cast<int32_t>(first.postTriggerDelay);
    block.PreDelay = static_cast<int32_t>(first.preTriggerDelay);
    block.TrgStartChannel = block.TrgStopChannel = static_cast<int32_t>(first.triggerChannel);
    block.TrgStartEdge = static_cast<int32_t>(first.startEdge);
    block.TrgStopEdge = static_cast<int32_t>(first.stopEdge);
    block.TrgStartMode = static_cast<int32_t>(first.startTrigger);
    block.TrgStopMode = static_cast<int32_t>(first.stopTrigger);
    block.ExternalClockEdge = static_cast<int32_t>(first.clockEdge);
    block.DoubleMode = static_cast<int32_t>(first.doubleRate);
    // The record keeps 32 channels; those beyond are the board's own.
    for (int j = 0; j < std::min(channelsPerBoard_, kBlockChannels); ++j) {
        block.UseChannel[j] = static_cast<int32_t>(first.channels[j].channel);
        block.Range[j] = static_cast<int32_t>(first.channels[j].range);
    }
    block.MaxChannelNum = channelsPerBoard_;
    block.ChannelNum = static_cast<int32_t>(configs_[static_cast<size_t>(i)].channelCount);
    block.ExternalInFreq = static_cast<uint32_t>(externalFreq_);
    block.ExternalInFreqFromCam = syncWithCamera_ ? 1 : 0;
    // Every board was given the first board's pin functions: those are kept,
    // not what board i reported before it was written.
    block.FunctionCh3 = blocks_[0].FunctionCh3;
    block.FunctionCh4 = blocks_[0].FunctionCh4;
    host_.SetAnalogBoardSettings(block);
}

// Applies at 20 MHz only: the board passes with exactly two channels checked, or when the first
// checked channel is channel 2. Channel 1 alone is refused. CollectBoardConfig must have run
// before, as it sets both frequency_ and the channel table.
bool CKDXInterfaceSetupDlg::DoubleRateRefused(int i) {
    const FbiadSamplingConfig& config = configs_[static_cast<size_t>(i)];
    if (frequency_ != kDoubleRate || (config.channelCount != 2 && config.channels[0].channel != 2)) return false;
    Tell("Please check select channel.");
    return true;
}

// The sample records and the board's read-back hold at most 32 channels:
// a board set to more would record nothing.
bool CKDXInterfaceSetupDlg::ChannelCountRefused(int i) {
    if (configs_[static_cast<size_t>(i)].channelCount <= static_cast<uint32_t>(kAnalogMaxChannels)) return false;
    Tell("Illegal Parameter");
    return true;
}

// Takes each board through collect, check, write and store, and stops at the first one that fails.
// Boards handled before that one keep their new setup.
bool CKDXInterfaceSetupDlg::ApplyEveryBoard(bool checkChannels) {
    for (int i = 0; i < boardCount_; ++i) {
        CollectBoardConfig(i);
        if (ChannelCountRefused(i) || (checkChannels && DoubleRateRefused(i))) return false;
        if (!WriteBoardConfig(i)) return false;
        StoreBoardSettings(i);
    }
    return true;
}

// A refusal or an error returns without closing, so the user can correct the entry. Board 0 is
// checked and written on its own first, which brings up most errors before another board is
// touched. Without a board there is nothing to accept and the dialog is rejected.
void CKDXInterfaceSetupDlg::accept() {
    if (!board_.Handle(0)) return QDialog::reject();
    CollectBoardConfig(0);
    if (ChannelCountRefused(0) || DoubleRateRefused(0) || !WriteBoardConfig(0) || !ApplyEveryBoard(true)) return;
    if (static_cast<uint32_t>(blocks_[0].FunctionCh3) == kClockOut || static_cast<uint32_t>(blocks_[0].FunctionCh4) == kClockOut) {
        // A short run puts the clock on the pin.
        if (library_.AdStartSampling) library_.AdStartSampling(board_.Handle(0), 2);
        // Blocks the dialog for half a second while board 0 runs.
        Sleep(500);
        if (library_.AdStopSampling) library_.AdStopSampling(board_.Handle(0));
    }
    // Registered after the clock run above, so on a first setup the end of that run does not set
    // InterfaceEndedFlag.
    board_.RegisterEndCallback();
    QDialog::accept();
}

void CKDXInterfaceSetupDlg::OnApply() {
    if (!board_.Handle(0) || !ApplyEveryBoard(true)) return;
    // Read back after writing, so the fields show what the board took and not what was typed.
    ReadBoardConfig(0);
    ShowBoardConfig(0);
}

// Differs from OnApply only in leaving out the channel check for 20 MHz; both go through every
// board.
void CKDXInterfaceSetupDlg::OnApplyAllBoards() {
    if (!board_.Handle(0) || !ApplyEveryBoard(false)) return;
    ReadBoardConfig(0);
    ShowBoardConfig(0);
}

void CKDXInterfaceSetupDlg::OnSelChangeSamplingFreq() {
    const int64_t listed = freqList_->GetItemData(freqList_->GetCurSel());
    // For "user" frequency_ stays as it was, and the previous frequency becomes the starting value
    // for typing.
    if (listed > 0) frequency_ = static_cast<float>(listed);
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
}

// Tries the typed frequency on board 0 and shows the one the board reports back. The configuration
// is read first so that the trial changes nothing but the frequency, which stays on the board
// until the next write. Without the library functions the typed value is left alone.
void CKDXInterfaceSetupDlg::OnKillFocusSamplingFreq() {
    ReadControls();
    ReadFrequency();
    if (!board_.Handle(0) || !library_.AdBmGetSamplingConfig || !library_.AdBmSetSamplingConfig) return;
    // The board rounds the frequency to one it can make.
    FbiadSamplingConfig scratch{};
    library_.AdBmGetSamplingConfig(board_.Handle(0), &scratch);
    scratch.frequency = frequency_;
    library_.AdBmSetSamplingConfig(board_.Handle(0), &scratch);
    library_.AdBmGetSamplingConfig(board_.Handle(0), &scratch);
    frequency_ = scratch.frequency;
    ShowFrequency();
}

// Runs for check marks and for range texts. Reading the fields and writing them back also replaces
// text that is no number with the last good value.
void CKDXInterfaceSetupDlg::OnChannelItemChanged() {
    if (!initDone_) return;
    ReadControls();
    ReadFrequency();
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
}

void CKDXInterfaceSetupDlg::ShowRangeMenu(const QPoint& at) { rangeMenu_->popup(at); }

// Changes just the text of the selected rows; CollectBoardConfig turns the text into a range code
// later. An id outside the command's block of 256, or one without a menu text, changes nothing.
void CKDXInterfaceSetupDlg::OnRangeCommand(int id) {
    if ((id >> 8) != (kInterfaceRangeCommand >> 8)) return;
    const char* text = InterfaceRangeMenuText(id - kInterfaceRangeCommand);
    if (!*text) return;
    for (int row : channels_->GetSelectedRows()) channels_->SetItemText(row, 1, QString::fromLatin1(text));
}

int32_t CKDXInterfaceSetupDlg::GetCameraRecordRate() {
    CZvcDataFromCamera* camera = board_.GetCurrentCamera();
    // Without a camera the present external frequency is kept.
    return camera ? camera->GetRecordRate() : externalFreq_;
}

// Ticking the box takes the camera's record rate as the external clock. A rate outside 1 to
// 1000000 clears the tick again, and the frequency entered before stays. Unticking changes no
// frequency and just makes the field editable.
void CKDXInterfaceSetupDlg::OnSyncCameraVSync() {
    ReadControls();
    if (syncWithCamera_) {
        const int32_t rate = GetCameraRecordRate();
        if (rate < 1 || rate > 1000000) {
            Tell("Illegal Parameter");
            syncWithCamera_ = false;
        } else {
            externalFreq_ = rate;
        }
    }
    WriteControls();
    UpdateControlStates();
}

// Accepts 1 to 10000000 Hz. Anything else brings the old value back: text that is no number
// silently, a number out of range with a message.
void CKDXInterfaceSetupDlg::OnKillFocusExternalFreq() {
    const int32_t old = externalFreq_;
    bool ok = false;
    const qlonglong value = externalEdit_->text().trimmed().toLongLong(&ok);
    if (!ok) {
        externalFreq_ = old;
    } else if (value < 1 || value > 10000000) {
        Tell("Illegal Parameter");
        externalFreq_ = old;
    } else {
        externalFreq_ = static_cast<int32_t>(value);
    }
    WriteControls();
}

// Works out sample count, delays and triggers so that the samples cover the camera's whole
// recording. It changes the controls only; the boards get the result with Apply or OK.
void CKDXInterfaceSetupDlg::OnAutoSetup() {
    ReadControls();
    ReadFrequency();
    CZvcDataFromCamera* camera = board_.GetCurrentCamera();
    if (!camera) return;
    const int rate = camera->GetRecordRate();
    if (rate <= 0) return;
    uint32_t start = static_cast<uint32_t>(startTrigger_->GetItemData(startTrigger_->GetCurSel()));
    uint32_t stop = static_cast<uint32_t>(stopTrigger_->GetItemData(stopTrigger_->GetCurSel()));
    const bool external = clockType_->GetCurSel() == 1 || clockType_->GetCurSel() == 2;
    // Samples per camera frame: 10000 Hz at 500 frames a second gives 20, and a recording of 1000
    // frames then needs n = 20000.
    const float perFrame = (external ? static_cast<float>(externalFreq_) : frequency_) / static_cast<float>(rate);
    const float frames = static_cast<float>(camera->GetCameraParams().MaxFrame);
    // Converting a float outside the target's range is undefined in C++, so zero, negative and NaN
    // values become 0 and too large ones UINT32_MAX.
    const auto whole = [](float v) { return !(v > 0.0f) ? 0u : v >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(v); };
    const uint32_t n = whole(frames * perFrame);

    // Picks a stop trigger that marks an event. Sample Num and Soft Trigger are replaced by
    // External UP; a start with the same code becomes Soft Trigger, so one signal does not both
    // start and stop. A level trigger still at 0 V gets 2 V.
    const auto stopRule = [&] {
        if (stop == kSampleNum || stop == kSoftTrigger) stop = kExternalUpEntry;
        if (start == stop) start = kSoftTrigger;
        if ((stop == 1024 || stop == 2048 || stop == 4096) && level1_ == 0.0f) level1_ = 2.0f;
        else if ((stop == 8192 || stop == 16384 || stop == 32768) && level2_ == 0.0f) level2_ = 2.0f;
    };
    // The mode code sits in the top byte; the rest is a count or position.
    const uint32_t mode = static_cast<uint32_t>(camera->GetTriggerMode()) & 0xFF000000u;
    // The trigger is the first frame, so the board simply counts off n samples from its start.
    if (mode == kTriggerStart) {
        samples_ = n;
        postDelay_ = preDelay_ = 0;
        stop = kSampleNum;
    } else if (mode == kTriggerCenter || mode == kTriggerEnd || mode == kTriggerManual) {
        // Several boards always stop on Sample Num, which these modes cannot use, so the setup is
        // left as it is.
        if (boardCount_ >= 2) return;
        samples_ = n;
        preDelay_ = 0;
        // The post delay is the part of n after the trigger. The centre mode rounds it up: n = 5
        // gives 3.
        if (mode == kTriggerCenter) postDelay_ = n - n / 2;
        else if (mode == kTriggerEnd) postDelay_ = 0;
        else {
            // With 20 samples a frame and the trigger at frame 300, 6000 samples lie before it and
            // 14000 of 20000 remain. A trigger position at or past the end gives 0 instead of
            // wrapping around.
            const uint32_t before = whole(static_cast<float>(camera->GetManualTriggerPosition()) * perFrame);
            postDelay_ = n > before ? n - before : 0;
        }
        stopRule();
    } else {
        Tell("Auto Setup cannot be used by this Trigger Mode.");
        return;
    }
    startTrigger_->SelectItemData(start);
    stopTrigger_->SelectItemData(stop);
    ShowFrequency();
    WriteControls();
    UpdateControlStates();
}

// Enables the controls that matter for the present choice. It begins by reading the fields into
// the members, so callers write their changes out first.
void CKDXInterfaceSetupDlg::UpdateControlStates() {
    ReadControls();
    ReadFrequency();
    const int clock = clockType_->GetCurSel();
    const bool external = clock == 1 || clock == 2;
    if (external) {
        freqEdit_->setEnabled(false);
        freqList_->setEnabled(false);
        for (QWidget* w : {externalLabel_, externalUnit_, static_cast<QWidget*>(sync_), static_cast<QWidget*>(externalEdit_)})
            w->setEnabled(true);
        // While the camera supplies the frequency the field shows it but cannot be edited.
        externalEdit_->setReadOnly(syncWithCamera_);
    } else {
        freqEdit_->setEnabled(freqList_->GetCurSel() == listedFrequencies_);
        // A frequency of 0 is left over from an external clock. Back on the internal clock it
        // would still mean external to the board, so the first listed frequency is taken.
        if (frequency_ == 0.0f && listedFrequencies_ > 0) {
            freqList_->SetCurSel(0);
            frequency_ = static_cast<float>(freqList_->GetItemData(0));
            ShowFrequency();
        }
        freqList_->setEnabled(true);
        for (QWidget* w : {externalLabel_, externalUnit_, static_cast<QWidget*>(sync_), static_cast<QWidget*>(externalEdit_)})
            w->setEnabled(false);
    }
    const int start = startTrigger_->GetCurSel();
    const int stop = stopTrigger_->GetCurSel();
    // These are list positions, not codes: start entries 3 to 5 and stop entries 4 to 6 use level
    // 1, the three after them level 2.
    const bool level1 = (start >= 3 && start <= 5) || (stop >= 4 && stop <= 6);
    const bool level2 = (start >= 6 && start <= 8) || (stop >= 7 && stop <= 9);
    level1Edit_->setEnabled(level1);
    hysteresis1Edit_->setEnabled(level1);
    level2Edit_->setEnabled(level2);
    hysteresis2Edit_->setEnabled(level2);
    triggerChannel_->setEnabled((start >= 3 && start <= 8) || (stop >= 4 && stop <= 9));
    const bool single = boardCount_ == 1;
    stopTrigger_->setEnabled(single);
    postEdit_->setEnabled(single);
    preEdit_->setEnabled(single);
    ch4_->setEnabled(!ch4Unavailable_);
}

// A field that does not parse leaves its member unchanged, so an empty or half-typed entry never
// becomes 0. The frequency is read separately by ReadFrequency.
void CKDXInterfaceSetupDlg::ReadControls() {
    ParseUnsigned(samplesEdit_->text(), samples_);
    ParseUnsigned(postEdit_->text(), postDelay_);
    ParseUnsigned(preEdit_->text(), preDelay_);
    ParseFloat(hysteresis1Edit_->text(), hysteresis1_);
    ParseFloat(hysteresis2Edit_->text(), hysteresis2_);
    ParseFloat(level1Edit_->text(), level1_);
    ParseFloat(level2Edit_->text(), level2_);
    bool ok = false;
    const qlonglong external = externalEdit_->text().trimmed().toLongLong(&ok);
    if (ok && external >= INT32_MIN && external <= INT32_MAX) externalFreq_ = static_cast<int32_t>(external);
    syncWithCamera_ = sync_->isChecked();
}

void CKDXInterfaceSetupDlg::WriteControls() {
    samplesEdit_->setText(QString::number(samples_));
    postEdit_->setText(QString::number(postDelay_));
    preEdit_->setText(QString::number(preDelay_));
    hysteresis1Edit_->setText(QString::number(hysteresis1_));
    hysteresis2Edit_->setText(QString::number(hysteresis2_));
    level1Edit_->setText(QString::number(level1_));
    level2Edit_->setText(QString::number(level2_));
    externalEdit_->setText(QString::number(externalFreq_));
    sync_->setChecked(syncWithCamera_);
}

// Reads the leading number of the first line: "1000 Hz" gives 1000, and text without a number
// gives 0, which UpdateControlStates replaces by the first listed frequency when the clock is
// internal.
void CKDXInterfaceSetupDlg::ReadFrequency() {
    const QString line = freqEdit_->text().section(QLatin1Char('\n'), 0, 0).left(256);
    frequency_ = static_cast<float>(std::atof(line.toLatin1().constData()));
}

// Two decimals are all that survives, because ReadFrequency takes the value back from this text:
// 333.333 becomes 333.33.
void CKDXInterfaceSetupDlg::ShowFrequency() { freqEdit_->setText(QString::asprintf("%0.2f", static_cast<double>(frequency_))); }

// Wraps the dialog into the function CKDXInterfaceBoard::Setup calls. host is captured by
// reference and the other two as pointers, so they must outlive the returned function. Without a
// modal runner the dialog runs itself.
InterfaceSetupDialog InterfaceSetupDialogRunner(AnalogBoardHost& host, QWidget* parent, kdx::viewer::ModalRunner* modal) {
    return [&host, parent, modal](CKDXInterfaceBoard& board, InterfaceSetupResult& result) {
        CKDXInterfaceSetupDlg dialog(board, host, parent);
        if ((modal ? modal->RunModal(dialog) : dialog.exec()) != QDialog::Accepted) return false;
        // The dialog is destroyed when the function returns, so its configurations are copied out
        // here. After a cancel the result stays untouched.
        for (int b = 0; b < kInterfaceMaxBoards; ++b) {
            result.configs[static_cast<size_t>(b)] = dialog.Config(b);
            result.devices[static_cast<size_t>(b)] = dialog.DeviceInfo(b);
        }
        result.externalFrequency = dialog.ExternalFrequency();
        return true;
    };
}
