// The "Analog Board Setup" dialog of the Interface boards (template 291):
// reads every open board's whole sampling configuration and its CH3/CH4 pin
// functions, shows one common set of sampling and trigger controls and one
// channel list with a row per channel of every board, writes the collected
// configuration back to every board and keeps the board settings record.
// Controls carry their ids as objectName.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QDialog>

#include "viewer/analog/interface_board.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace kdx::viewer {
class DataComboBox;
class DataListView;
}  // namespace kdx::viewer

// First command id of the input-range menu; six entries follow.
inline constexpr int kInterfaceRangeCommand = 0xB100;

// Text of an fbiad error code ("" for an unknown one).
std::string GetAdErrorText(uint32_t code);
// Range code of an "Input Range" text; false for a text that names none.
bool InterfaceRangeCode(const std::string& text, uint32_t& code);
const char* InterfaceRangeText(uint32_t code);
// Text of range-menu entry 0..5.
const char* InterfaceRangeMenuText(int entry);
// Every divisor of 20,000,000 from 1,000 upward, ascending.
std::vector<int> InterfaceFrequencyTable();

class CKDXInterfaceSetupDlg : public QDialog {
public:
    CKDXInterfaceSetupDlg(CKDXInterfaceBoard& board, AnalogBoardHost& host, QWidget* parent = nullptr);
    ~CKDXInterfaceSetupDlg() override;

    // What the board takes after OK.
    const FbiadSamplingConfig& Config(int board) const { return configs_[static_cast<size_t>(board)]; }
    const FbiadDeviceInfo& DeviceInfo(int board) const { return devices_[static_cast<size_t>(board)]; }
    int32_t ExternalFrequency() const { return externalFreq_; }
    float Frequency() const { return frequency_; }

    // The range-menu command (ids kInterfaceRangeCommand + 0..5): the chosen
    // text on every selected channel row.
    void OnRangeCommand(int id);

    void accept() override;

private:
    QWidget* BuildControls();
    void OnInitDialog();
    void ReadBoardConfig(int i);
    bool ShowBoardConfig(int i);
    void ShowStoredSettings();
    void CollectBoardConfig(int i);
    bool WriteBoardConfig(int i);
    void StoreBoardSettings(int i);
    bool DoubleRateRefused(int i);
    bool ChannelCountRefused(int i);
    bool ApplyEveryBoard(bool checkChannels);
    void OnApply();
    void OnApplyAllBoards();
    void OnSelChangeSamplingFreq();
    void OnKillFocusSamplingFreq();
    void OnChannelItemChanged();
    void OnSyncCameraVSync();
    void OnKillFocusExternalFreq();
    void OnAutoSetup();
    void ShowRangeMenu(const QPoint& at);
    void UpdateControlStates();

    void ReadControls();
    void WriteControls();
    void ReadFrequency();
    void ShowFrequency();
    void SelectFrequency(bool doubleRate);
    void SelectTriggers(uint32_t start, uint32_t startEdge, uint32_t stop, uint32_t stopEdge);
    void SelectFunctions(int32_t ch3, int32_t ch4);
    int RowOf(int board, int channel) const { return board * channelsPerBoard_ + channel; }
    int32_t GetCameraRecordRate();
    void Tell(const char* text);

    CKDXInterfaceBoard& board_;
    AnalogBoardHost& host_;
    FbiadLibrary& library_;
    int boardCount_ = 1;
    std::array<FbiadSamplingConfig, kInterfaceMaxBoards> configs_{};
    std::array<FbiadDeviceInfo, kInterfaceMaxBoards> devices_{};
    std::array<AnalogBoardSettings, kInterfaceMaxBoards> blocks_{};
    bool initDone_ = false;
    int channelsPerBoard_ = 0;
    float frequency_ = 0.0f;
    std::vector<int> frequencyTable_;
    int listedFrequencies_ = 0;
    bool ch4Unavailable_ = false;

    uint32_t samples_ = 0, postDelay_ = 0, preDelay_ = 0;
    float hysteresis1_ = 0, hysteresis2_ = 0, level1_ = 0, level2_ = 0;
    int32_t externalFreq_ = 0;
    bool syncWithCamera_ = false;

    kdx::viewer::DataComboBox* boardId_;
    kdx::viewer::DataComboBox* freqList_;
    QLineEdit* freqEdit_;
    QLineEdit* samplesEdit_;
    kdx::viewer::DataComboBox* ch3_;
    kdx::viewer::DataComboBox* ch4_;
    kdx::viewer::DataComboBox* clockType_;
    kdx::viewer::DataListView* channels_;
    QPushButton* rangeButton_;
    kdx::viewer::DataComboBox* startTrigger_;
    kdx::viewer::DataComboBox* stopTrigger_;
    kdx::viewer::DataComboBox* triggerChannel_;
    QLineEdit* level1Edit_;
    QLineEdit* hysteresis1Edit_;
    QLineEdit* level2Edit_;
    QLineEdit* hysteresis2Edit_;
    QLineEdit* preEdit_;
    QLineEdit* postEdit_;
    QLineEdit* externalEdit_;
    QWidget* externalLabel_;
    QWidget* externalUnit_;
    QCheckBox* sync_;
    QMenu* rangeMenu_ = nullptr;
};

namespace kdx::viewer {
class ModalRunner;
}
// Runs the dialog for Setup of an Interface board: true on OK, with the
// per-board configurations in `result`. Modal, with this parent, through
// `modal` when given.
InterfaceSetupDialog InterfaceSetupDialogRunner(AnalogBoardHost& host, QWidget* parent = nullptr,
                                                kdx::viewer::ModalRunner* modal = nullptr);
