// The image-intensifier bar of the main window (dialog bar 264, control bar
// id 32865): power button, gate mode, gain, gate width with its unit,
// APPLY, OPTION and the focus-mode time-out readouts. Its rules live in
// ii_control_bar_logic.h; this dock shows them and passes the user's actions
// in. Controls carry their ids.
#pragma once

#include <map>
#include <memory>

#include <QDockWidget>

#include "viewer/setup/ii_control_bar_logic.h"

class CKDXApp;
class CMainFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kdx::viewer {
class UpDownControl;
}

class CKDXIIControlBar : public QDockWidget {
    Q_OBJECT
public:
    CKDXIIControlBar(std::unique_ptr<kdx::viewer::IIBarHost> host, QWidget* parent = nullptr);
    ~CKDXIIControlBar() override;

    void Initialize();
    bool IsInitialised() const { return logic_.Initialised(); }
    void EnableIIControls(bool enable);
    bool ControlsEnabled() const { return logic_.ControlsEnabled(); }
    void UpdateFromCamera();
    void LoadIIParams();
    void ShowOptions();
    void UpdateFocusModeTimer(int state);
    void ApplyFocusModeSetting();
    // The camera reported its I.I. powered at the last refresh.
    bool PowerOn() const { return logic_.PowerOn(); }

    kdx::viewer::IIControlBarLogic& Logic() { return logic_; }
    // Writes the logic's state into the controls.
    void Refresh();

private:
    std::unique_ptr<kdx::viewer::IIBarHost> host_;
    kdx::viewer::IIControlBarLogic logic_;
    std::map<int, QWidget*> controls_;
    QPushButton* power_ = nullptr;
    QComboBox* gateMode_ = nullptr;
    QLineEdit* gain_ = nullptr;
    kdx::viewer::UpDownControl* gainSpin_ = nullptr;
    QLineEdit* width_ = nullptr;
    kdx::viewer::UpDownControl* widthSpin_ = nullptr;
    QComboBox* unit_ = nullptr;
    QLabel* focusState_ = nullptr;
    QLabel* focusCount_ = nullptr;
};

namespace kdx::viewer {
// The bar's host over the main window and the application.
std::unique_ptr<IIBarHost> MakeMainFrameIIBarHost(CMainFrame& frame, CKDXApp& app);
}  // namespace kdx::viewer
