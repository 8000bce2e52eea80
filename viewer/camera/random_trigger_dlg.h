// The Random Trigger popup (template 227): the frames per trigger event
// (1198 with spin 1199) and the number of events (1200 with spin 1201). The
// rules live in RandomTriggerLogic; this widget reads and writes the
// controls.
#pragma once

#include <functional>

#include <QDialog>

#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/random_trigger_logic.h"

namespace kdx::viewer {

class CKDXRandomTriggerDlg : public QDialog {
public:
    static constexpr int kTemplateId = 227;
    using PathSource = std::function<CameraPopupPath()>;

    explicit CKDXRandomTriggerDlg(PathSource path, QWidget* parent = nullptr);
    ~CKDXRandomTriggerDlg() override;

    void OnInitDialog();
    const RandomTriggerLogic& Logic() const { return logic_; }

private:
    void ApplyFrames();
    void ApplyEvents();
    void Show();

    PathSource path_;
    RandomTriggerLogic logic_;
};

}  // namespace kdx::viewer
