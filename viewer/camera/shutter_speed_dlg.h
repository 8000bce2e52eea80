// The Shutter Speed popup (template 218): "Shutter speed 1/" edit 1189 with
// spin 1190, "sec", the "Preset" button (1191) that opens the camera
// window's shutter menu, and "Close". The rules live in ShutterSpeedLogic;
// this widget reads and writes the controls and runs the poll (timer 1).
#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/shutter_speed_logic.h"

namespace kdx::viewer {

class TimerService;

class CKDXShutterSpeedDlg : public QDialog {
public:
    static constexpr int kTemplateId = 218;
    static constexpr unsigned kPollTimer = 1;
    static constexpr unsigned kPollMs = 100;
    using PathSource = std::function<CameraPopupPath()>;

    // `timers` runs the poll (null: the popup's own Qt timers).
    explicit CKDXShutterSpeedDlg(PathSource path, TimerService* timers = nullptr, QWidget* parent = nullptr);
    ~CKDXShutterSpeedDlg() override;

    void OnInitDialog();
    const ShutterSpeedLogic& Logic() const { return logic_; }

private:
    void ApplyEdit();
    void Preset();
    void OnTimer();
    void Show();

    PathSource path_;
    ShutterSpeedLogic logic_;
    std::unique_ptr<TimerService> ownTimers_;
    TimerService* timers_;
};

}  // namespace kdx::viewer
