// The modal TRVA Download dialog (template 243): the frame range whose TRVA
// and IRIG data are fetched from camera memory before a camera's TRVA graph
// window opens.
#pragma once

#include <QDialog>
#include <functional>

#include "camera_control/camera/camera_params.h"

class CKDXApp;
class CZvcDataFromCamera;
class QCloseEvent;
class QTimer;

namespace kdx::viewer {

class CKDXFrameRangeBar;

// The cameras the dialog reaches: their count and camera n (1-based).
struct TrvaDownloadCameras {
    std::function<int()> count;
    std::function<CZvcDataFromCamera*(int n)> get;
};

class CKDXTrvaDownloadDlg : public QDialog {
public:
    static constexpr int kTemplateId = 243;
    static constexpr int IDC_MULTI = 1245;
    static constexpr int IDC_SEPARATE = 1246;
    static constexpr int IDC_ANALOG_A = 1153;
    static constexpr int IDC_ANALOG_B = 1154;
    static constexpr int IDC_ANALOG_C = 1247;
    static constexpr int IDC_ANALOG_D = 1248;
    static constexpr int IDC_DIGITAL = 1152;
    static constexpr int IDC_CAMERA = 1000;
    static constexpr int IDC_DOWNLOAD = 1249;

    CKDXTrvaDownloadDlg(QWidget* parent, TrvaDownloadCameras cameras);
    CKDXTrvaDownloadDlg(QWidget* parent, CKDXApp& app);
    ~CKDXTrvaDownloadDlg() override;

    // Display frames back to inner frames (see TrvaDisplayToInnerFrames).
    static FRAME_PARAMS DisplayToInnerFrames(const FRAME_PARAMS& display);

    void OnInitDialog();
    // Downloads the chosen range and closes.
    void accept() override;

    int cameraNumber = 0;  // set before OnInitDialog: 1-based, 0 for all cameras

    CKDXFrameRangeBar& RangeBar() { return *rangeBar_; }
    CZvcDataFromCamera* BoundCamera() const { return camera_; }
    bool FourAnalogChannels() const { return fourAnalogChannels_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EnableControls();
    void OnCameraSelected();
    void Bind(CZvcDataFromCamera* camera);
    int ReferenceCamera() const;
    int TypedFrame(int editId) const;

    TrvaDownloadCameras cameras_;
    CKDXFrameRangeBar* rangeBar_ = nullptr;
    QTimer* timer_ = nullptr;
    CZvcDataFromCamera* camera_ = nullptr;
    FRAME_PARAMS frames_{};
    bool initialised_ = false;
    bool busy_ = false;
    bool fourAnalogChannels_ = false;
    bool separate_ = false;
    int sources_ = 0;
};

class ModalRunner;

// Runs the dialog for `camera` (0 for all cameras) through `modal`; on OK
// `camera` becomes the camera the dialog ended with.
int RunTrvaDownloadDlg(QWidget* parent, CKDXApp& app, ModalRunner& modal, int& camera);

}  // namespace kdx::viewer
