// CKDXZoomView: the image view of the camera and viewer windows. It keeps
// its own copy of the picture it is handed (so the recording may refill its
// buffer at once), paints that copy at its zoom rate from its scroll
// position, stores the shot-information, time and LUT texts, and passes
// the recording's new-frame notifications on to its window.
//
// Its window id takes the recording's posts: WM_ZVC_NEWFRAME and
// WM_ZVC_PLAYPAUSED go to the window's handler (a new-frame post equal to
// one still queued is dropped), WM_ZVC_IMAGESIZE sets the image size.
#pragma once

#include <functional>
#include <string>

#include <QImage>
#include <QRect>
#include <QWidget>

#include "viewer/camera/camera_pane.h"
#include "viewer/shell/qt_window_binding.h"

class CZvcData;

namespace kdx::viewer {

class CKDXZoomView : public QWidget, public CameraPane {
    Q_OBJECT
public:
    using Forward = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;
    // The recording of a camera number (0: the window's file recording).
    using RecordingOf = std::function<CZvcData*(int camera)>;

    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 30.0;

    explicit CKDXZoomView(QWidget* parent = nullptr);
    ~CKDXZoomView() override;

    // Where the notifications of the view's recording go.
    void SetForward(Forward forward) { forward_ = std::move(forward); }
    void SetRecordingSource(RecordingOf source) { recordingOf_ = std::move(source); }

    // ---- CameraPane ----
    HWND Hwnd() const override { return binding_.Hwnd(); }
    int GetCameraNo() const override { return cameraNo_; }
    void SetCameraNo(int camera) override { cameraNo_ = camera; }
    void SetMultiDisplayMark(bool on) override { multiDisplay_ = on; }
    void SetMultiLock(int on) override { multiLock_ = on; }
    // The tool also chooses the view's cursor.
    void SetToolMode(int mode) override;
    void SetLutPlane(int plane) override { lutPlane_ = plane; }
    void ClearMode() override { mode_ = 0; }
    void SetInfoText(int mode, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& paramsEx,
                     const FRAME_PARAMS& frame, int showInfo, int multiDisplay) override;
    void SetIrigTime(bool on) override { irigTime_ = on; }
    void SetCurrentTime(int frame, double seconds) override;
    void SetIrigTimeCode(const IRIGLIB_TIMECODE& timeCode) override;
    void UpdateLutText() override;
    double GetZoomRate() const override { return zoomRate_; }
    void SetZoomRate(double rate) override;
    void ZoomToFit() override;
    void SetImageSize(int width, int height) override;
    void SetDibData(const BYTE* bits, const BITMAPINFO* info) override;
    void Invalidate() override { update(); }
    void DrawOverlays() override { update(); }
    void SetSafetyArea(const RECT& area, bool shown) override {
        safetyArea = QRect(QPoint(area.left, area.top), QPoint(area.right - 1, area.bottom - 1));
        safetyAreaShown = shown;
    }

    // ---- What the view keeps ----
    const QImage& Image() const { return image_; }
    QSize ImageSize() const { return imageSize_; }
    QPoint ScrollPosition() const { return scroll_; }
    void SetScrollPosition(QPoint position);
    bool IsMultiDisplay() const { return multiDisplay_; }
    int GetMultiLock() const { return multiLock_; }
    int GetToolMode() const override { return toolMode_; }
    POINT GetScrollPos() const override { return POINT{scroll_.x(), scroll_.y()}; }
    void SetScrollPos(POINT position) override { SetScrollPosition(QPoint(position.x, position.y)); }
    void MarkForRedraw() override;
    void SetCursorPos(int x, int y) override;
    bool GetCursorLock() const override { return cursorLocked; }
    void SetCursorLock(bool on) override { cursorLocked = on; }
    QPoint CursorPos() const { return cursor_; }
    // The image point under a client point: scroll position added, divided
    // by the zoom rate, clamped to the image.
    QPoint ImagePointOf(QPoint client) const;
    // The rubber band of an area tool while the left button is down
    // (image coordinates); empty otherwise.
    QRect RubberBand() const { return band_ ? QRect(bandStart_, bandEnd_).normalized() : QRect(); }
    int GetLutPlane() const { return lutPlane_; }
    bool IsIrigTime() const { return irigTime_; }
    int GetMode() const { return mode_; }
    int GetInfoMode() const { return infoMode_; }
    int GetShowInfo() const { return showInfo_; }
    const std::string& InfoText() const { return infoText_; }
    const std::string& TimeText() const { return timeText_; }
    const std::string& LutText() const { return lutText_; }
    int CurrentFrame() const { return currentFrame_; }
    double CurrentSeconds() const { return currentSeconds_; }
    QtWindowBinding& Binding() { return binding_; }

    // Members the camera window sets directly.
    bool cursorLocked = false;
    QRect safetyArea;           // image coordinates
    bool safetyAreaShown = false;
    bool redrawPending = false;  // with the view's 300 ms timer 1

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) { return forward_ ? forward_(msg, wParam, lParam) : 0; }
    static WPARAM KeyState(const QMouseEvent* event);
    void ClampScroll();

    Forward forward_;
    RecordingOf recordingOf_;
    QImage image_;
    QSize imageSize_{1, 1};
    QPoint scroll_;
    double zoomRate_ = 1.0;
    int cameraNo_ = 0;
    bool multiDisplay_ = false;
    int multiLock_ = 0;
    int toolMode_ = 0;
    int lutPlane_ = 4;
    bool irigTime_ = false;
    int mode_ = 0;
    int infoMode_ = 0;
    int showInfo_ = 0;
    std::string infoText_;
    std::string timeText_;
    std::string lutText_;
    int currentFrame_ = 0;
    double currentSeconds_ = 0.0;
    QPoint cursor_{-1, -1};
    bool band_ = false;
    QPoint bandStart_;
    QPoint bandEnd_;
    int redrawTimer_ = 0;
    // Last: unbound first when the view goes, before anything its handler
    // uses.
    QtWindowBinding binding_;
};

}  // namespace kdx::viewer
