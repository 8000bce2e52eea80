// The piezo Z-stage bar of the main window (dialog bar 293, control bar id
// 32870): slice, repeat, stroke and time per capture, the time-lapse group,
// the status and trigger readouts, On/Off, Option and "AD Auto Setup". Its
// rules live in piezo_bar_logic.h; this dock shows them and passes the
// user's actions in. Controls carry their ids.
#pragma once

#include <array>
#include <map>
#include <memory>

#include <QDialog>
#include <QDockWidget>

#include "viewer/setup/piezo_bar_logic.h"

class CKDXApp;
class CMainFrame;
class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kdx::viewer {
class ApplyEdit;
}

class CKDXPiezoBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kParamCount = kdx::viewer::kPiezoParamCount;

    CKDXPiezoBar(std::unique_ptr<kdx::viewer::PiezoBarHost> host, QWidget* parent = nullptr);
    ~CKDXPiezoBar() override;

    void Initialize();
    bool IsInitialised() const { return logic_.Initialised(); }
    void EnableControls(bool enable);
    bool ControlsEnabled() const { return logic_.ControlsEnabled(); }
    void SetState(int state);
    int GetState() const { return logic_.State(); }
    // Selects the slot of the camera and this partition and shows it.
    void SelectSettings(int partition);
    int GetSelectedSettings() const { return selectedPartition_; }
    // A recording's parameters, in header order.
    void SetParams(const std::array<int, kParamCount>& params);
    const std::array<int, kParamCount>& GetParams() const { return params_; }
    // The camera page's calls around a recording.
    BOOL CheckSettings();
    BOOL ResetDaBoard();
    void StartTimelapseTimer();

    kdx::viewer::PiezoBarLogic& Logic() { return logic_; }
    // Writes the logic's state into the controls.
    void Refresh();

private:
    // The edits' values into the logic, as the bar reads its controls.
    void ReadControls();

    std::unique_ptr<kdx::viewer::PiezoBarHost> host_;
    kdx::viewer::PiezoBarLogic logic_;
    std::map<int, QWidget*> controls_;
    std::map<int, kdx::viewer::ApplyEdit*> edits_;
    QLineEdit* status_ = nullptr;
    QLineEdit* trigger_ = nullptr;
    QCheckBox* timelapse_ = nullptr;
    QCheckBox* adAuto_ = nullptr;
    int selectedPartition_ = 0;
    std::array<int, kParamCount> params_{};
};

// The "Piezo Option" dialog (template 289): the stage model, its maximum
// stroke and the voltage there.
class CKDXPiezoOptionDlg : public QDialog {
    Q_OBJECT
public:
    CKDXPiezoOptionDlg(int32_t model, int32_t maxStroke, int32_t voltage, QWidget* parent = nullptr);
    int32_t Model() const { return model_; }
    int32_t MaxStroke() const;
    int32_t Voltage() const;

private:
    void ChooseModel(int32_t model);

    int32_t model_;
    QRadioButton* models_[2] = {};
    QLineEdit* maxStroke_ = nullptr;
    QLineEdit* voltage_ = nullptr;
};

namespace kdx::viewer {
// The bar's host over the main window and the application.
std::unique_ptr<PiezoBarHost> MakeMainFramePiezoBarHost(CMainFrame& frame, CKDXApp& app);
}  // namespace kdx::viewer
