// The piezo stage bar: a dock of the main window with the operations the
// rest of the viewer calls on it. Its controls come later; until then the
// bar keeps its enabling and the values it is given, and stays hidden unless
// shown. The image-intensifier bar lives with the camera setup.
#pragma once

#include <array>

#include <QDockWidget>

#include "viewer/setup/ii_control_bar.h"

class CKDXPiezoBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kParamCount = 11;

    explicit CKDXPiezoBar(QWidget* parent = nullptr);

    void Initialize() { initialised_ = true; }
    bool IsInitialised() const { return initialised_; }
    void EnableControls(bool enable) { controlsEnabled_ = enable; }
    bool ControlsEnabled() const { return controlsEnabled_; }
    void SetState(int state) { state_ = state; }
    int GetState() const { return state_; }
    void SelectSettings(int slot) { slot_ = slot; }
    int GetSelectedSettings() const { return slot_; }
    void SetParams(const std::array<int, kParamCount>& params) { params_ = params; }
    const std::array<int, kParamCount>& GetParams() const { return params_; }

private:
    bool initialised_ = false;
    bool controlsEnabled_ = false;
    int state_ = 0;
    int slot_ = 0;
    std::array<int, kParamCount> params_{};
};
