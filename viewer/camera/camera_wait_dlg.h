// The camera wait box (template 239): a caption and a centred, read-only
// text while a camera is busy; it polls the camera once a second and closes
// itself when the camera is done. OK and Cancel are hidden: the user may
// only close it from the caption bar.
#pragma once

#include <memory>
#include <string>

#include <QDialog>

#include "viewer/camera/camera_wait_logic.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

class ModalRunner;
class TimerService;

class CKDXCameraWaitDlg : public QDialog {
public:
    static constexpr int kTemplateId = 239;
    static constexpr int kIdText = 1220;
    static constexpr unsigned kPollTimer = 1;

    // `timers` drives the poll (null: the dialog's own Qt timers).
    explicit CKDXCameraWaitDlg(QWidget* parent = nullptr, TimerService* timers = nullptr);
    ~CKDXCameraWaitDlg() override;

    void SetCaption(const std::string& caption) { caption_ = caption; }
    void SetText(const std::string& text) { text_ = text; }
    void SetCamera(CZvcDataFromCamera* camera, int cameraNo) { logic_.SetCamera(camera, cameraNo); }
    // Shows the texts and starts the poll; called before the modal run.
    void OnInitDialog();
    const CameraWaitLogic& Logic() const { return logic_; }

    // Escape, like the caption bar's close, stops the poll and ends with OK.
    void reject() override { Finish(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnTimer();
    void Finish();

    std::string caption_;
    std::string text_;
    CameraWaitLogic logic_;
    std::unique_ptr<TimerService> ownTimers_;
    TimerService* timers_;
};

// The wait box with its caption and text, bound to a camera, run modally
// through `modal` until the camera is done; the run's result.
int RunCameraWait(ModalRunner& modal, QWidget* owner, const std::string& caption, const std::string& text,
                  CZvcDataFromCamera* camera, int cameraNo);

}  // namespace kdx::viewer
