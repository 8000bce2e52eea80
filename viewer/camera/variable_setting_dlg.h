// The variable-setting dialogs: "Variable Setting From Record Rate"
// (template 281) and "Variable Setting From Resolution" (template 288),
// with the rate list, the area's size and position with their spins, the
// 20 channels and the Set to List, Select, Erase and drag buttons. The
// rules live in VariableSettingLogic; these widgets read and write the
// controls.
#pragma once

#include <functional>

#include <QDialog>

#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/variable_setting_logic.h"

namespace kdx::viewer {

class CKDXVariableSettingDlg : public QDialog {
public:
    using PathSource = std::function<CameraPopupPath()>;

    CKDXVariableSettingDlg(VariableSettingLogic::Kind kind, PathSource path, QWidget* parent);

    void SetCameraNo(int cameraNo) { logic_.SetCameraNo(cameraNo); }
    // Before each modal run: reads the camera and fills the controls.
    void OnInitDialog();
    void SetAreaFromRect(const RECT& r) { logic_.SetAreaFromRect(r.left, r.top, r.right, r.bottom); }
    int GetMaxWidth(int height, int* maxHeight);
    int GetMaxHeight(int width, int* maxWidth);
    const VariableSettingLogic& Logic() const { return logic_; }

    void accept() override;
    void reject() override;

private:
    void FillRateList();
    void FillChannels(int selectRow);
    void Show();
    void UpdateButtons();
    int SelectedRow() const;
    int SelectedRate() const;
    void Step(VariableSettingLogic::Field field, bool up);

    PathSource path_;
    VariableSettingLogic logic_;
};

class CKDXVariableRateDlg : public CKDXVariableSettingDlg {
public:
    static constexpr int kTemplateId = 281;
    explicit CKDXVariableRateDlg(PathSource path, QWidget* parent = nullptr)
        : CKDXVariableSettingDlg(VariableSettingLogic::Kind::Rate, std::move(path), parent) {}
};

class CKDXVariableResolutionDlg : public CKDXVariableSettingDlg {
public:
    static constexpr int kTemplateId = 288;
    explicit CKDXVariableResolutionDlg(PathSource path, QWidget* parent = nullptr)
        : CKDXVariableSettingDlg(VariableSettingLogic::Kind::Resolution, std::move(path), parent) {}
};

}  // namespace kdx::viewer
