// The image-intensifier bar and the piezo stage bar: docks of the main
// window with the operations the rest of the viewer calls on them. Their
// controls come later; until then the bars keep their enabling and the
// values they are given, and stay hidden unless shown.
#pragma once

#include <array>

#include <QDockWidget>

class CKDXIIControlBar : public QDockWidget {
    Q_OBJECT
public:
    explicit CKDXIIControlBar(QWidget* parent = nullptr);

    void Initialize() { initialised_ = true; }
    bool IsInitialised() const { return initialised_; }
    void EnableIIControls(bool enable) { controlsEnabled_ = enable; }
    bool ControlsEnabled() const { return controlsEnabled_; }
    void UpdateFromCamera() {}
    void LoadIIParams() {}
    void ShowOptions() {}
    // Set when the bar wants to be reloaded from the camera on an idle pass.
    bool refreshFlag = false;

private:
    bool initialised_ = false;
    bool controlsEnabled_ = false;
};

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
