// CKDXZoomView: the image view of the camera and viewer windows, built on
// the zoom view. It is bound to a camera (camera number 1..count) or to
// its window's file recording (0), passes the recording's notifications on
// to its window, draws the overlays over the image (tool cursor and
// image-centre mark, defect marks, cross-hair with its status-bar readout,
// the image-intensifier safety area), runs the mouse tools and writes the
// shot information into its three text panes.
//
// The view keeps its own copy of the picture it is handed (the recording
// may refill its buffer at once) and draws from that copy. Its window id
// takes the recording's posts: WM_ZVC_NEWFRAME and WM_ZVC_PLAYPAUSED (a
// new-frame post equal to one still queued is dropped), WM_ZVC_IMAGESIZE,
// and WM_ZVC_ERROR of a camera that stopped answering.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "viewer/camera/camera_pane.h"
#include "viewer/playback/zoom_view_base.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/qt_window_binding.h"

class CZvcData;

namespace kdx::viewer {

class CKDXTextOverlayWnd;
class ImageViewHost;

class CKDXZoomView : public CZoomView, public CameraPane {
    Q_OBJECT
public:
    // The window the view reports to (SendMessage semantics).
    using Forward = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;

    static constexpr int kMaxDefectPoints = 65536;

    explicit CKDXZoomView(QWidget* parent = nullptr);
    ~CKDXZoomView() override;

    void SetForward(Forward forward) { forward_ = std::move(forward); }
    // The window around the view; its small-screen flag gives the three
    // panes their first font (16 x 8 on a small screen, else 20 x 12).
    void SetHost(ImageViewHost* host);

    // ---- CameraPane ----
    HWND Hwnd() const override { return binding_.Hwnd(); }
    int GetCameraNo() const override { return m_nCameraNo; }
    // TRUE and stored for 1 .. the camera count; otherwise FALSE.
    BOOL SetCameraNo(int camera) override;
    void SetMultiDisplayMark(bool on) override;
    void SetMultiLock(int on) override { m_bMultiLock = on ? TRUE : FALSE; }
    void SetToolMode(int mode) override;
    void SetLutPlane(int plane) override { m_nLutPlane = plane; }
    void ClearMode() override { m_nInfoMode = 0; }
    void SetInfoText(int mode, const CAMERA_PARAMS& params, const CAMERA_PARAMS_EX& paramsEx,
                     const FRAME_PARAMS& frame, int showInfo, int smallFont) override;
    void SetIrigTime(bool on) override { m_bIrigTime = on ? TRUE : FALSE; }
    void SetCurrentTime(int frame, double seconds) override;
    void SetIrigTimeCode(const IRIGLIB_TIMECODE& timeCode) override;
    void UpdateLutText() override;
    double GetZoomRate() const override { return m_dZoomRate; }
    BOOL SetZoomRate(double rate) override { return CZoomView::SetZoomRate(rate); }
    BOOL ZoomToFit() override { return CZoomView::ZoomToFit(); }
    void SetImageSize(int width, int height) override;
    void SetDibData(const BYTE* bits, const BITMAPINFO* info) override;
    void Invalidate() override { update(); }
    void DrawOverlays() override;
    void SetSafetyArea(const RECT& area, bool shown) override;
    int GetToolMode() const override { return m_nToolMode; }
    POINT GetScrollPos() const override { return GetScrollPosition(); }
    void SetScrollPos(POINT position) override { ScrollToPosition(position); }
    void MarkForRedraw() override;
    void SetCursorPos(int x, int y) override;
    void NotifyCursorPos(int x, int y) override;
    bool GetCursorLock() const override { return m_bCursorLocked != 0; }
    void SetCursorLock(bool on) override { m_bCursorLocked = on ? TRUE : FALSE; }

    // ---- The view's own ----
    void SetDefectPoints(int count, const DWORD* points);
    int GetDefectCount() const { return m_nDefectCount; }
    // A top-down copy of the shown picture (null without one).
    QImage Image() const;
    QtWindowBinding& Binding() { return binding_; }
    int GetMultiLock() const { return m_bMultiLock; }
    int GetLutPlane() const { return m_nLutPlane; }
    bool IsIrigTime() const { return m_bIrigTime != 0; }
    int GetInfoMode() const { return m_nInfoMode; }
    int GetShowInfo() const { return m_bShowInfo; }
    POINT GetCursorPoint() const { return m_ptCursor; }
    bool IsSafetyMoving() const { return m_bSafetyMoving != 0; }
    CKDXTextOverlayWnd* InfoPane() const { return m_pInfoPane; }
    CKDXTextOverlayWnd* TimePane() const { return m_pTimePane; }
    CKDXTextOverlayWnd* LutPane() const { return m_pLutPane; }

    // Handles a message for the view's window id (the recording's posts).
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // The text over the picture of a camera that stopped answering, shown
    // until it delivers a picture again.
    static constexpr const char* kNoAnswerNotice = "No Answer from the Camera";
    bool HasNoAnswerNotice() const override { return noAnswerNotice_; }
    void SetNoAnswerNotice(bool on) override;

    // Members the frames and tools read and write directly.
    int m_nCameraNo = 0;
    BOOL m_bForwardIfLast = FALSE;
    BOOL m_bForwardAlways = FALSE;
    BOOL m_bMultiLock = FALSE;
    int m_nLutPlane = 4;
    BOOL m_bIrigTime = FALSE;
    BOOL m_bToolCursorLocked = FALSE;
    BOOL m_bShowToolCursor = FALSE;
    BOOL m_bToolCursorFollows = FALSE;
    BOOL m_bShowDefects = FALSE;
    BOOL m_bCursorLocked = FALSE;
    BOOL m_bShowSafetyArea = FALSE;
    RECT m_rcSafetyArea{};
    int m_nSafetyAxis = 0;

protected:
    void OnDraw(QPainter& painter) override;
    RECT DragRectFor(POINT c) const override;
    bool IdleAreaFrame(RECT* area) override;
    void SendToParent(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam) { return forward_ ? forward_(msg, wParam, lParam) : 0; }
    CZvcData* Recording() const;
    KdxSettings Settings() const;
    void ReportCursor();
    // A bold notice centred over the picture, in red with a black shadow.
    void DrawNotice(QPainter& painter, const char* text);
    void DrawToolCursor(QPainter& painter);
    void DrawDefectMarks(QPainter& painter);
    // Tool steps of the mouse handlers.
    void LeftDownMode0();
    void MoveMode0();
    void LinearZoomStep(WPARAM keys);
    void LutStep(WPARAM keys);
    void SafetyMoveStep(WPARAM keys);
    void AreaResult(const RECT& area);
    void AeImageSize(int& width, int& height) const;
    bool IsBusy(CZvcData* recording) const;
    void DrawCrossHair(QPainter& painter);
    void DrawSafetyArea(QPainter& painter);
    // The information, time and LUT rows (the panes keep them).
    void DrawInfoText();
    void DrawTimeText();
    void DrawLutText();
    void DrawTwoStageRate(int row);
    void RefreshTwoStageRow();
    int LutRow() const;

    Forward forward_;
    ImageViewHost* host_ = nullptr;
    // The picture's copy and its header (palette: a grey ramp).
    std::vector<BYTE> bits_;
    struct DibHeader {
        BITMAPINFOHEADER header;
        std::array<RGBQUAD, 256> colours;
    } dib_{};

    CKDXTextOverlayWnd* m_pInfoPane = nullptr;  // children of the view
    CKDXTextOverlayWnd* m_pTimePane = nullptr;
    CKDXTextOverlayWnd* m_pLutPane = nullptr;
    BOOL m_bShowInfo = FALSE;
    BOOL m_bTimeValid = FALSE;
    int m_nInfoMode = 0;
    CAMERA_PARAMS m_CameraParams{};
    CAMERA_PARAMS_EX m_CameraParamsEx{};
    FRAME_PARAMS m_FrameParams{};
    int m_nCurrentFrame = 0;
    double m_dCurrentTime = 0.0;
    IRIGLIB_TIMECODE m_IrigTimeCode{};
    POINT m_ptLutLast{};
    POINT m_ptSafetyLast{};
    BOOL m_bSafetyMoving = FALSE;
    POINT m_ptCursor{};
    int m_nDefectCount = 0;
    std::vector<DWORD> m_DefectPoints;
    bool monitorNotice_ = false;
    bool noAnswerNotice_ = false;
    // Last: unbound first when the view goes, before anything its handler
    // uses.
    QtWindowBinding binding_;
};

}  // namespace kdx::viewer
