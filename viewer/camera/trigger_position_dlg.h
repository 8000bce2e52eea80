// The trigger position popups: template 232 for the manual trigger mode
// (frames before and after the trigger in the camera's memory) and template
// 230 for the random manual mode (the same inside the frames recorded per
// event, with the frames per event and the number of events). The rules
// live in TriggerPositionLogic; these widgets read and write the controls.
#pragma once

#include <functional>

#include <QDialog>

#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/trigger_position_logic.h"

namespace kdx::viewer {

class CKDXTriggerPosDlgBase : public QDialog {
public:
    // The camera window as the popup finds it now.
    using PathSource = std::function<CameraPopupPath()>;

    CKDXTriggerPosDlgBase(TriggerPositionLogic::Kind kind, PathSource path, QWidget* parent);
    ~CKDXTriggerPosDlgBase() override;

    // Reads the camera and fills the controls.
    void OnInitDialog();
    const TriggerPositionLogic& Logic() const { return logic_; }

private:
    void Show();
    template <class Step>
    void Run(Step step);

    TriggerPositionLogic::Kind kind_;
    PathSource path_;
    TriggerPositionLogic logic_;
};

class CKDXManualTriggerPosDlg : public CKDXTriggerPosDlgBase {
public:
    static constexpr int kTemplateId = 232;
    explicit CKDXManualTriggerPosDlg(PathSource path, QWidget* parent = nullptr)
        : CKDXTriggerPosDlgBase(TriggerPositionLogic::Kind::Manual, std::move(path), parent) {}
};

class CKDXTriggerPositionDlg : public CKDXTriggerPosDlgBase {
public:
    static constexpr int kTemplateId = 230;
    explicit CKDXTriggerPositionDlg(PathSource path, QWidget* parent = nullptr)
        : CKDXTriggerPosDlgBase(TriggerPositionLogic::Kind::RandomManual, std::move(path), parent) {}
};

}  // namespace kdx::viewer
