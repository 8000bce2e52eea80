// The image view's shot information: the layout of its three text panes
// per information mode (0 live camera, 1 camera memory, 2 file) and what
// it writes into them: the information rows, the frame time or IRIG time
// code, the LUT values and the two-stage rate row.
#include "recording_container/zvc_data.h"
#include "viewer/playback/image_view_host.h"
#include "viewer/playback/info_text.h"
#include "viewer/playback/text_overlay_wnd.h"
#include "viewer/playback/zoom_view.h"

namespace kdx::viewer {

namespace {

struct FontSize {
    int height;
    int width;
};

// The two tables overlap: the small font of a normal screen, 16 high and 8 wide, is also the
// normal font of a small screen.
FontSize PaneFont(bool smallScreen, bool smallFont) {
    if (smallScreen) return smallFont ? FontSize{12, 5} : FontSize{16, 8};
    return smallFont ? FontSize{16, 8} : FontSize{20, 12};
}

}  // namespace

// The row comes from the stored mode, parameters and IRIG flag, so these must be up to date before
// the LUT row is cleared or drawn.
int CKDXZoomView::LutRow() const {
    return LayoutOfInfoMode(m_nInfoMode, ShowsPartitionRow(m_CameraParamsEx), m_bIrigTime != 0,
                            m_CameraParams.TriggerMode)
        .lutRow;
}

// The arguments are stored before anything is drawn, because UpdateLutText at the end finds its
// row and recording through these members. The IRIG flag is no argument: the layout uses whatever
// m_bIrigTime holds at the call.
void CKDXZoomView::SetInfoText(int mode, const CAMERA_PARAMS& cp, const CAMERA_PARAMS_EX& cpx,
                               const FRAME_PARAMS& fp, int showInfo, int smallFont) {
    m_nInfoMode = mode;
    m_bShowInfo = showInfo ? TRUE : FALSE;
    m_CameraParams = cp;
    m_CameraParamsEx = cpx;
    m_FrameParams = fp;
    const InfoPaneLayout layout = LayoutOfInfoMode(mode, ShowsPartitionRow(cpx), m_bIrigTime != 0, cp.TriggerMode);
    const FontSize font = PaneFont(host_ && host_->IsSmallScreen(), smallFont != 0);

    // The rows are written again by the next paint.
    for (CKDXTextOverlayWnd* pane : {m_pInfoPane, m_pTimePane, m_pLutPane}) pane->ClearAllRows();
    m_pInfoPane->hide();
    // With a layout that is not valid the panes keep their earlier rows and columns; only the
    // fonts below are still set.
    if (layout.valid) {
        m_pInfoPane->SetRows(layout.infoRows, 0);
        m_pInfoPane->SetColumns(layout.infoColumns, 0);
        m_pLutPane->SetRows(layout.lutRows, 0);
        m_pLutPane->SetColumns(layout.lutColumns, 0);
    }
    m_pInfoPane->SetFontHeight(font.height);
    m_pInfoPane->SetFontWidth(font.width);

    m_pTimePane->hide();
    if ((mode == 1 || mode == 2) && showInfo) {
        m_pTimePane->SetFontHeight(font.height);
        m_pTimePane->SetFontWidth(font.width);
        // A random trigger gets 20 columns instead of 16, in line with the wider row that
        // SetCurrentTime clears for it.
        m_pTimePane->SetColumns(cp.TriggerMode == kTriggerRandom ? 20 : 16, 0);
    }

    m_pLutPane->hide();
    m_pLutPane->SetFontHeight(font.height);
    m_pLutPane->SetFontWidth(font.width);
    UpdateLutText();
    update();
}

// InfoPaneRows reports through twoStageRow where the two-stage rate belongs; -1 means there is
// none. That row is drawn apart from the others because its text depends on the current frame.
void CKDXZoomView::DrawInfoText() {
    if (!m_bShowInfo) return;
    int twoStageRow = -1;
    const std::vector<InfoRow> rows = InfoPaneRows(m_nInfoMode, m_CameraParams, m_CameraParamsEx, m_bIrigTime != 0,
                                                   Settings().ShutterInfoMode, &twoStageRow);
    for (const InfoRow& row : rows)
        m_pInfoPane->DrawRowText(row.text.c_str(), row.row, FALSE, FALSE, row.underline ? TRUE : FALSE, row.colour,
                                 0);
    if (twoStageRow >= 0) DrawTwoStageRate(twoStageRow);
}

void CKDXZoomView::DrawTimeText() {
    // Nothing is drawn until SetCurrentTime or SetIrigTimeCode has supplied a time, and nothing in
    // live mode 0.
    if (!m_bTimeValid || (m_nInfoMode != 1 && m_nInfoMode != 2)) return;
    const std::string text =
        m_bIrigTime ? IrigTimeText(m_IrigTimeCode)
                    : FrameTimeText(m_dCurrentTime, m_CameraParams.TriggerMode == kTriggerRandom, m_nCurrentFrame, 1,
                                    m_FrameParams.Trigger, m_CameraParams.RandomTriggerNumber);
    m_pTimePane->DrawRowText(text.c_str(), 1, FALSE, FALSE, FALSE, 0, 0);
}

void CKDXZoomView::DrawLutText() {
    if (!m_bShowInfo || !host_) return;
    CZvcData* recording = nullptr;
    // Modes 0 and 1 need a camera number of at least 1, mode 2 needs number 0. Any other pairing
    // leaves the recording null and the row undrawn.
    if (m_nInfoMode == 0 || m_nInfoMode == 1) recording = m_nCameraNo >= 1 ? host_->GetRecording(m_nCameraNo) : nullptr;
    else if (m_nInfoMode == 2 && m_nCameraNo == 0) recording = host_->GetRecording(0);
    if (!recording) return;
    const int plane = m_nLutPlane;
    int contrast = recording->GetLutContrast(plane);
    int brightness = recording->GetLutBrightness(plane);
    double gamma = recording->GetLutGamma(plane);
    const BITMAPINFO* info = recording->GetBmpInfo();
    // Contrast, brightness and gamma are replaced independently, so one row can mix planes. With
    // contrast 0 on planes 4 and 1 and 15 on plane 2, the row shows 15, while a brightness set on
    // plane 4 stays.
    if (info && info->bmiHeader.biBitCount > 16 && plane == 4) {
        // All planes of a colour picture: the green plane's values stand in
        // for unset ones, else the blue plane's.
        if (contrast == 0) contrast = recording->GetLutContrast(1) != 0 ? recording->GetLutContrast(1)
                                                                         : recording->GetLutContrast(2);
        if (brightness == 0) brightness = recording->GetLutBrightness(1) != 0 ? recording->GetLutBrightness(1)
                                                                              : recording->GetLutBrightness(2);
        if (gamma == 1.0) {
            if (recording->GetLutGamma(1) != 1.0) gamma = recording->GetLutGamma(1);
            else if (recording->GetLutGamma(2) != 1.0) gamma = recording->GetLutGamma(2);
        }
    }
    const std::string text = LutValueText(contrast, brightness, gamma);
    m_pLutPane->DrawRowText(text.c_str(), LutRow(), FALSE, FALSE, FALSE, LutPlaneColour(plane), 0);
}

// The row is cleared even when DrawLutText then returns early, so values of an earlier recording
// do not stay on the pane.
void CKDXZoomView::UpdateLutText() {
    if (m_nInfoMode >= 0 && m_nInfoMode <= 2) m_pLutPane->ClearRow(LutRow(), 17);
    DrawLutText();
}

// The time is marked valid before the two-stage row is refreshed, since DrawTwoStageRate refuses
// to draw without it. That refresh may replace m_nCurrentFrame, and DrawTimeText, coming last,
// uses the replaced number.
void CKDXZoomView::SetCurrentTime(int frame, double seconds) {
    m_nCurrentFrame = frame;
    m_dCurrentTime = seconds;
    m_bTimeValid = TRUE;
    if (m_CameraParams.TriggerMode == kTriggerRandom) {
        m_pTimePane->ClearRow(1, 18);
    } else {
        m_pTimePane->ClearRow(1, 13);
        if (IsTwoStageReduced(m_CameraParams.TriggerMode)) RefreshTwoStageRow();
    }
    DrawTimeText();
}

// This stores the code but does not switch the display: DrawTimeText shows it only while
// m_bIrigTime is set.
void CKDXZoomView::SetIrigTimeCode(const IRIGLIB_TIMECODE& timeCode) {
    m_IrigTimeCode = timeCode;
    m_bTimeValid = TRUE;
    m_pTimePane->ClearRow(1, 17);
    if (IsTwoStageReduced(m_CameraParams.TriggerMode)) RefreshTwoStageRow();
    DrawTimeText();
}

void CKDXZoomView::RefreshTwoStageRow() {
    if (!m_bShowInfo) return;
    const bool eSync = m_CameraParams.ExternalSyncMode == 3 || m_CameraParams.ExternalSyncMode == 4;
    // The row is cleared to 22 columns for external sync modes 3 and 4 unless the record rate is
    // 1, otherwise to 15.
    const int columns = eSync && m_CameraParams.RecordRate != 1 ? 22 : 15;
    int row = 0;
    // In camera memory the row is 3 with fewer than two partition blocks and 4 from two on; a file
    // uses 4.
    if (m_nInfoMode == 1) row = m_CameraParamsEx.PartitionBlockCount < 2 ? 3 : 4;
    else if (m_nInfoMode == 2) row = 4;
    else return;
    m_pInfoPane->ClearRow(row, columns);
    DrawTwoStageRate(row);
}

void CKDXZoomView::DrawTwoStageRate(int row) {
    if (!m_bTimeValid || (m_nInfoMode != 1 && m_nInfoMode != 2) || !m_bShowInfo) return;
    // The recording's own frame number, when there is one, overwrites the member, so the rate is
    // worked out for the frame the recording stands at.
    if (CZvcData* recording = host_ ? host_->GetRecording(m_nCameraNo) : nullptr)
        m_nCurrentFrame = recording->GetInnerCurrentFrame();
    const std::string text = TwoStageRateText(m_CameraParams, m_FrameParams.Trigger, m_nCurrentFrame);
    m_pInfoPane->DrawRowText(text.c_str(), row, FALSE, FALSE, FALSE, 0, 0);
}

}  // namespace kdx::viewer
