// The "Recording Option" dialog (template 265): after-record check boxes
// and the cameras selected for the automatic download. The rules live in
// RecordingOptionLogic; this widget reads and writes the controls.
#pragma once

#include <functional>

#include <QDialog>

#include "viewer/camera/camera_popup_path.h"
#include "viewer/camera/recording_option_logic.h"

namespace kdx::viewer {

class CKDXRecordingOptionDlg : public QDialog {
public:
    static constexpr int kTemplateId = 265;
    using PathSource = std::function<CameraPopupPath()>;

    explicit CKDXRecordingOptionDlg(PathSource path, QWidget* parent = nullptr);

    // Before the modal run: the page's camera (0 = all cameras).
    void Prepare(int cameraNo);
    const RecordingOptionLogic& Logic() const { return logic_; }

    void accept() override;

private:
    RecordingOptionLogic::Checks Ticks() const;
    // A check box changed: the boxes that depend on it follow.
    void OnCheck(int id);
    void FillList();
    void SelectRows(int value);
    void SortColumn(int column);

    PathSource path_;
    RecordingOptionLogic logic_;
    // Sort direction per column: ascending when set; flipped by each click.
    bool ascending_[2] = {false, true};
};

}  // namespace kdx::viewer
