// The rules of the CONTEC board's "Analog Board Setup" dialog (template
// 1307), without widgets: the control values as the form shows them, what
// each handler does with them, and the calls into the board's library. The
// form (contec_setup_dlg.h) copies its controls in before a handler and
// shows the values and states afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/analog/analog_records.h"

class AnalogBoardHost;
class CKDXContecBoard;
class CZvcDataFromCamera;

namespace kdx::viewer {

// Control ids of the dialog.
enum ContecSetupControl : int {
    kIdContecOk = 1,
    kIdContecCancel = 2,
    kIdContecSync = 1294,
    kIdContecFreqList = 1399,
    kIdContecChannels = 1402,
    kIdContecSelectAll = 1403,
    kIdContecFreqEdit = 1404,
    kIdContecSamplingNum = 1405,
    kIdContecClockType = 1408,
    kIdContecMemoryType = 1409,
    kIdContecStartMode = 1412,
    kIdContecStopChannel = 1413,
    kIdContecStopMode = 1414,
    kIdContecStartLevel = 1416,
    kIdContecStopLevel = 1417,
    kIdContecPostDelay = 1424,
    kIdContecRepeat = 1426,
    kIdContecInputMethod = 1429,
    kIdContecAutoSetup = 1430,
    kIdContecRange = 1433,
    kIdContecStartChannel = 1436,
    kIdContecApply = 1437,
    kIdContecDeleteAll = 1438,
    kIdContecExternalFreq = 1491,
    kIdContecExternalLabel1 = 1492,
    kIdContecExternalLabel2 = 1493,
};

// Entries of the fixed lists (position = value).
inline constexpr const char* kContecClockTypes[] = {"Internal", "External"};
inline constexpr const char* kContecMemoryTypes[] = {"FIFO", "RING"};
inline constexpr const char* kContecStartModes[] = {"Soft Trigger",     "External Up", "External Down",
                                                    "Level Up or Down", "Level Up",    "Level Down"};
inline constexpr const char* kContecStopModes[] = {"Sample Num",       "External Up", "External Down",
                                                   "Level Up or Down", "Level Up",    "Level Down"};
// The Input Range entries and their range codes.
inline constexpr const char* kContecRanges[] = {"-10 to 10V", "-5 to 5V", "-2.5 to 2.5V", "0 to 10V", "0 to 5V"};
inline constexpr int16_t kContecRangeCodes[] = {0, 1, 2, 50, 51};

// What the controls hold, as the form shows them.
struct ContecSetupControls {
    // Sampling Frequency list: item data of each entry ("%d Hz" entries,
    // then "user" with -1).
    std::vector<int> freqItems;
    int freqSel = -1;
    std::string freqText;  // edit 1404
    std::string samplingNumText, repeatText, postDelayText, startLevelText, stopLevelText, externalFreqText;
    std::string inputMethodText;  // read-only field 1429
    int clockSel = 0, memorySel = 0, rangeSel = 0, startModeSel = 0, stopModeSel = 0;
    int startChannelSel = -1, stopChannelSel = -1;  // lists of 0 .. board channels - 1
    std::vector<bool> checked;                      // channel rows " CH%d"
    bool sync = false;                              // check box 1294
};

// Which controls take input.
struct ContecSetupStates {
    bool freqEdit = true, freqList = true;
    bool externalFreq = false, externalFreqReadOnly = false, sync = false, externalLabels = false;
    bool startLevel = false, startChannel = false, stopLevel = false, stopChannel = false;
};

class ContecSetupModel {
public:
    ContecSetupModel(CKDXContecBoard& board, int16_t deviceId, AnalogBoardHost& host);

    ContecSetupControls controls;
    ContecSetupStates states;

    // Handlers; the form copies its controls in first and shows them after.
    void OnInitDialog();
    // True when the dialog ends with OK.
    bool OnOK();
    void OnApply();
    void OnSelChangeSamplingFreq();
    void OnKillFocusSamplingFreq();
    void OnChannelItemChanged();
    void OnSelectAll() { SetAllChannels(true); }
    void OnDeleteAll() { SetAllChannels(false); }
    void OnSelChangeMode() { UpdateControlStates(); }
    void OnSyncCameraVSync();
    void OnKillFocusExternalFreq();
    void OnAutoSetup();

    // What the board takes after OK.
    int16_t StartTrigger() const { return startTrigger_; }
    int16_t StopTrigger() const { return stopTrigger_; }
    const AnalogBoardSettings& Settings() const { return block_; }
    int BoardChannels() const { return boardChannels_; }
    bool InitDone() const { return initDone_; }

private:
    // Board to controls; false when the channel count cannot be read.
    bool ReadBoardSettings();
    // The stored block to controls; nothing goes to the board.
    void ShowStoredSettings();
    // Controls to board; false (after the messages) when anything was
    // refused or corrected.
    bool ApplySettings();
    void FillBlock();
    void UpdateControlStates();
    void SetAllChannels(bool on);

    // Data exchange: the edits and the check box to the values (false when
    // an edit does not hold a number), and back.
    bool ReadControls();
    void WriteControls();
    // Edit 1404 to the frequency, and back as "%0.2f".
    void ReadFrequency();
    void ShowFrequency();
    void SelectFrequency();
    int CheckedCount() const;
    void ShowInputMethod();
    void SelectTriggers(int startCode, int stopCode);
    void SelectRange(int code);
    float CameraRecordRate();
    CZvcDataFromCamera* Camera();
    // The library's text of a failed call, shown; the correction flag set.
    void ShowError(int32_t code, bool& corrected);

    CKDXContecBoard& board_;
    AnalogBoardHost& host_;
    bool initDone_ = false;
    int boardChannels_ = 0;
    int16_t deviceId_ = 0;
    int channelCount_ = 0;
    float frequency_ = 0;
    float clock_ = 0;
    int16_t inputMethod_ = 0, clockType_ = 0, memoryType_ = 0;
    int16_t startDirection_ = 0, stopDirection_ = 0;
    float startLevel_ = 0, stopLevel_ = 0;
    int16_t startChannel_ = 0, stopChannel_ = 0;
    int16_t startTrigger_ = 0, stopTrigger_ = 0;
    int16_t range_ = 0;
    AnalogBoardSettings block_{};
    std::vector<int> freqTable_;
    int listedFreqs_ = 0;
    int32_t postDelay_ = 0, samplingNum_ = 0, repeat_ = 1, externalFreq_ = 0;
    bool sync_ = false;
};

}  // namespace kdx::viewer
