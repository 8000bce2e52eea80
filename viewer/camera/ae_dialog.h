// The "Auto Exposure" dialog (template 299): edits with spin buttons for the
// area and the target value and range, the on/off check box, the shutter
// limit list and the button that drags the area with the mouse. The rules
// live in AeDialogLogic; this widget reads and writes the controls.
#pragma once

#include <functional>

#include <QDialog>

#include "viewer/camera/ae_dialog_logic.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class CKDXAutoExposureDlg : public QDialog {
public:
    static constexpr int kTemplateId = 299;

    struct Services {
        // The camera recording of a 1-based number, or null.
        std::function<CZvcDataFromCamera*(int cameraNo)> getCamera;
        AeApplyPath* applyPath = nullptr;
    };

    explicit CKDXAutoExposureDlg(Services services, QWidget* parent = nullptr);

    void SetCameraNo(int cameraNo) { logic_.SetCameraNo(cameraNo); }
    // Reads the camera (or keeps a dragged area) and fills the controls;
    // 1 on success, 0 when a camera read failed. Called before each showing.
    int OnInitDialog();
    // The area from the rectangle dragged on the image; the window then
    // shows the dialog again.
    void SetAreaFromRect(const RECT& rect) { logic_.SetAreaFromRect(rect); }
    void GetImageSize(int& width, int& height) const { logic_.GetImageSize(width, height); }
    void GetImageOffset(int& x, int& y) const { logic_.GetImageOffset(x, y); }

    const AeDialogLogic& Logic() const { return logic_; }

    void accept() override;
    void reject() override;

private:
    void ReadControls();
    void WriteControls();
    int SelectedEntry() const;
    void DragWithMouse();

    Services services_;
    AeDialogLogic logic_;
};

}  // namespace kdx::viewer
