// The camera window's object, panes, layout, live start and stop, and
// captions. View modes: camera_frame_view_mode.cpp; new images and pane
// messages: camera_frame_messages.cpp.
#include "viewer/camera/camera_frame.h"

#include <algorithm>
#include <filesystem>

#include "recording_container/zvc_data_from_camera.h"
#include "recording_container/zvc_messages.h"
#include "viewer/camera/auto_download_class.h"
#include "viewer/camera/camera_caption_file.h"
#include "viewer/camera/pane_grid.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

namespace {

// Cameras with a recording-time restriction (timer 1 watches them).
bool HasRestrictionTime(uint32_t type) {
    return type == 16 || type == 17 || type == 0xFF000A || type == 0x1FF000A;
}

// Cameras whose record-ready is switched off when live display stops.
bool ArmedOffAtStop(uint32_t type) {
    return (type >= 16 && type <= 19) || type == 41 || type == 42 || type == 0xFF000A || type == 0x1FF000A;
}

// Cameras with a monitor play-back output.
bool PlaysOnMonitor(uint32_t type) {
    // UpdatePlayOnMonitor switches the output off for an answering camera whose type is not listed
    // here, whatever the play mode setting says.
    return type == 10 || type == 11 || type == 101 || type == 267 || type == 0x100000A || type == 0x100000B ||
           type == 0x100010B;
}

}  // namespace

CKDXCameraFrame::CKDXCameraFrame(CameraWindowHost& host, CameraPaneGrid& grid) : host_(host), grid_(grid) {
    // Zoom and gamma start at the neutral factor 1.0, the same gamma that ResetLut goes back to.
    zoomRate_.fill(1.0);
    for (auto& g : gamma_) g.fill(1.0);
    const KdxSettings settings = host_.GetSettings();
    const uint32_t type = host_.GetDeviceType();
    autoDownload_ = AutoDownloadOn(settings, type) ? 1 : 0;
    loopRecord_ = settings.LoopRec;
    // The alert needs both the automatic download word for this device type and the user's
    // SaveAlert setting; either one at 0 leaves it off.
    saveAlert_ = (AutoDownloadClassWord(settings, type) && settings.SaveAlert) ? 1 : 0;
    splitMode_ = settings.SplitMode;
}

CKDXCameraFrame::~CKDXCameraFrame() = default;

CZvcDataFromCamera* CKDXCameraFrame::Camera(int n) const {
    // Numbers start at 1. Callers rely on the null result for 0, which is what GetCameraNo returns
    // while there is no pane to ask, so they test only the pointer.
    if (n < 1 || n > kMaxCameras) return nullptr;
    return host_.GetCamera(n);
}

std::string CKDXCameraFrame::CaptionFilePath() const {
    return (std::filesystem::path(host_.GetAppDirectory()) / "CameraCaption.dat").string();
}

// ---- Creation and end ----

int CKDXCameraFrame::OnCreateClient() {
    // Closing is posted, not done at once, and the result is 1 as after a successful creation.
    // Only panes that could not be created give 0. Clearing ready_ makes ShowSingleCamera,
    // ShowAllCameras and StopLive return at once from here on.
    const auto closeSelf = [this] {
        ready_ = 0;
        grid_.PostClose();
        host_.OnSelectPage(2, 0);
        return 1;
    };
    const int count = std::min(host_.GetCameraCount(), kMaxCameras);
    // StartLive has to run before the panes are filled, because it sets ready_, and
    // ShowSingleCamera and ShowAllCameras refuse to work without it.
    if (count < 1 || !StartLive()) return closeSelf();

    host_.AttachCameraFrame(this);
    paneCount_ = count;
    layoutCameraCount_ = count;
    GridSize grid;
    if (!GetGridSize(splitMode_, count, &grid)) return closeSelf();
    // One camera: the grid keeps a second, hidden column.
    const int rows = grid.rows;
    const int columns = (grid.rows == 1 && grid.columns == 1) ? 2 : grid.columns;
    if (!grid_.CreatePanes(rows, columns)) return 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (CameraPane* pane = grid_.GetPane(r, c)) {
                pane->SetImageSize(1, 1);
                pane->ClearMode();
            }

    if (count == 1) {
        if (CameraPane* pane = grid_.GetPane(0, 0); pane && Camera(1)) {
            // The number is set before ShowSingleCamera runs, so that call finds camera 1 as the
            // one already shown: it notes the state of its live thread, stops it and later
            // restores it, and BindPane sees no change of camera.
            pane->SetCameraNo(1);
            WriteInfoText(pane, Camera(1));
        }
        ShowSingleCamera(1);
    } else {
        // Numbering the panes first gives pane (0,0) a valid camera. ShowAllCameras, when it comes
        // from single display, reads that number to learn whose zoom and live state it must carry
        // over.
        for (int n = 1; n <= count; ++n) {
            PanePosition at;
            if (!GetPanePosition(splitMode_, count, n, &at)) break;
            CameraPane* pane = grid_.GetPane(at.row, at.column);
            if (pane && Camera(n)) {
                pane->SetCameraNo(n);
                WriteInfoText(pane, Camera(n));
            }
        }
        ShowAllCameras();
    }
    // Set last: until then OnSize ignores size changes and GetCameraNo returns 0, so the control
    // bar updates asked for while the panes are being set up find no camera and change nothing.
    panesCreated_ = 1;
    return 1;
}

void CKDXCameraFrame::DestroyWindow() {
    // Must come before the frame is detached and while the panes exist: StopLive asks pane (0,0)
    // which camera is shown, and it saves the captions.
    StopLive();
    busy_ = 0;
    host_.DetachCameraFrame();
}

void CKDXCameraFrame::ActivateFrame() {
    if (!ready_ || !firstActivation_) return;
    // Cleared before the page and the view mode are touched, so that an activation arriving during
    // those calls does not start the sequence again. Later activations of the window do nothing.
    firstActivation_ = false;
    const bool onLive = host_.GetSettings().OnLive != 0;
    if (onLive) viewMode_ = kViewLive;
    host_.OnSelectPage(0, 0);
    if (onLive) SetViewMode(kViewLive);
}

void CKDXCameraFrame::OnSize() {
    if (!panesCreated_) return;
    // Multi display shares the client area among the cells of the grid; single display gives all
    // of it to one pane.
    if (multiDisplay_) {
        GridSize grid;
        if (GetGridSize(splitMode_, layoutCameraCount_, &grid)) LayoutPanes(grid.rows, grid.columns);
    } else {
        LayoutPanes(1, 1);
    }
}

bool CKDXCameraFrame::LayoutPanes(int rows, int columns) {
    int width = 0;
    int height = 0;
    grid_.GetClientSize(&width, &height);
    const PaneSize size = GetPaneSize(width, height, GridSize{rows, columns});
    return grid_.LayoutPanes(rows, columns, size.width, size.height);
}

// ---- Live display ----

bool CKDXCameraFrame::UsesRestrictionTimer() const { return HasRestrictionTime(host_.GetDeviceType()); }

// Starts no live thread itself: it loads the captions, marks the frame ready and sets up the timer
// and the monitor output. ready_ must be set before UpdatePlayOnMonitor, which returns at once
// without it. A second call changes nothing.
int CKDXCameraFrame::StartLive() {
    if (ready_) return 1;
    ReadCaptions();
    ready_ = 1;
    if (UsesRestrictionTimer()) host_.Timers().SetTimer(kRestrictionTimerId, 1000, [this] { OnTimer(kRestrictionTimerId); });
    UpdatePlayOnMonitor();
    return 1;
}

void CKDXCameraFrame::StopLive() {
    // Makes a repeated stop harmless: the captions are written once for each start, and the timer
    // is not killed twice.
    if (!ready_) return;
    const uint32_t type = host_.GetDeviceType();
    // An endless recording is left running here, unlike in StopRecord, which ends it too.
    // Record-ready is switched off only for the types in ArmedOffAtStop.
    const auto stopRecording = [type](CZvcDataFromCamera* c) {
        if (c->IsRecord() && !c->IsEndressRec()) c->OnRecord(0);
        if (ArmedOffAtStop(type) && c->IsRecordReady()) c->OnRecordReady(0);
    };
    if (!multiDisplay_) {
        CameraPane* pane = grid_.GetPane(0, 0);
        if (CZvcDataFromCamera* c = pane ? Camera(pane->GetCameraNo()) : nullptr) {
            c->Pause();
            c->OnLiveThread(0, -1);
            stopRecording(c);
        }
    } else if (CZvcDataFromCamera* first = Camera(1)) {
        // The synchronised pause and the multi live thread are called on camera 1 alone, whereas
        // recording has to be ended on each camera by itself.
        first->SyncPause();
        first->OnMultiLiveThread(0, -1);
        for (int n = 1; n <= layoutCameraCount_; ++n)
            if (CZvcDataFromCamera* c = Camera(n)) stopRecording(c);
    }
    WriteCaptions();
    ready_ = 0;
    if (UsesRestrictionTimer()) host_.Timers().KillTimer(kRestrictionTimerId);
}

// Ends recording and record-ready but leaves the live threads and the view mode as they are.
// Single display stops the shown camera only; multi display stops every camera of the layout.
void CKDXCameraFrame::StopRecord() {
    if (!ready_) return;
    const auto stop = [](CZvcDataFromCamera* c) {
        if (c->IsEndressRec() || c->IsRecord()) c->OnRecord(0);
        if (c->IsRecordReady()) c->OnRecordReady(0);
    };
    if (!multiDisplay_) {
        if (CZvcDataFromCamera* c = Camera(GetCameraNo())) stop(c);
        return;
    }
    for (int n = 1; n <= layoutCameraCount_; ++n)
        if (CZvcDataFromCamera* c = Camera(n)) stop(c);
}

void CKDXCameraFrame::SuspendLive() {
    if (!host_.HasMainWindow() || !host_.HasControlBar()) return;
    // Camera memory pauses by play command 2: the shown camera's playback
    // (on its monitor output too), or in multi display the synchronised
    // playback of all.
    if (viewMode_ == kViewLive)
        SetViewMode(kViewSnapshot);
    else if (viewMode_ == kViewMemory)
        DispatchPlayCommand(2, 0, 0, 0);
    // SetViewMode may leave the mode as it was, so viewMode_ is read again here instead of being
    // taken as changed.
    if (viewMode_ == kViewLive) {
        // Live display could not be left (a save or download holds it):
        // recording and record-ready go off by hand.
        const auto off = [](CZvcDataFromCamera* c) {
            if (c->IsRecord()) c->OnRecord(0);
            if (c->IsRecordReady()) c->OnRecordReady(0);
        };
        if (!multiDisplay_) {
            if (CZvcDataFromCamera* c = Camera(GetCameraNo())) off(c);
        } else {
            for (int n = 1; n <= layoutCameraCount_; ++n) {
                CZvcDataFromCamera* c = Camera(n);
                if (!c) break;
                off(c);
            }
        }
        // The second attempt to leave live display comes only after recording is off and busy_ is
        // cleared; the first one ran with both still in place.
        busy_ = 0;
        host_.ClearControlBarRecordMark();
        SetViewMode(kViewSnapshot);
    } else if (viewMode_ == kViewMemory) {
        DispatchPlayCommand(2, 0, 0, 0);
    }
    host_.OnSelectPage(3, 0);
}

void CKDXCameraFrame::ResumeLive() {
    // Restarts live threads only when the view mode is still live. After a SuspendLive that
    // reached snapshot mode this does nothing, and the mode has to be changed through SetViewMode.
    if (viewMode_ != kViewLive) return;
    if (multiDisplay_) {
        if (CZvcDataFromCamera* c = Camera(1)) c->OnMultiLiveThread(1, -1);
    } else if (CZvcDataFromCamera* c = Camera(GetCameraNo())) {
        c->OnLiveThread(1, -1);
    }
}

// ---- Display ----

int CKDXCameraFrame::GetCameraNo() const {
    // The answer is the camera of pane (0,0) in multi display as well, so UpdateControlBarRange
    // follows that pane's camera there. 0 means that no pane can be asked yet.
    if (!ready_ || !panesCreated_) return 0;
    CameraPane* pane = grid_.GetPane(0, 0);
    return pane ? pane->GetCameraNo() : 0;
}

// Does not look at the display mode: in multi display it still returns pane (0,0) and that pane's
// camera, so a caller that needs the single view has to test the mode first.
CameraPane* CKDXCameraFrame::GetSinglePane(int* camera) {
    CameraPane* pane = grid_.GetPane(0, 0);
    if (camera) *camera = pane ? pane->GetCameraNo() : 0;
    return pane;
}

CameraPane* CKDXCameraFrame::GetCameraPane(int n) {
    // Null in single display even for the camera that is shown; callers that serve both modes take
    // pane (0,0) themselves in that case.
    if (!multiDisplay_ || !ValidCamera(n)) return nullptr;
    PanePosition at;
    if (!GetPanePosition(splitMode_, layoutCameraCount_, n, &at)) return nullptr;
    return grid_.GetPane(at.row, at.column);
}

// Only the cameras after n are asked, not n itself. With four cameras of which 3 and 4 are silent,
// camera 2 is the last one that answers, and the result is also true for 3 and 4.
bool CKDXCameraFrame::IsLastAnsweringCamera(int n) {
    if (!ValidCamera(n)) return false;
    for (int k = n + 1; k <= layoutCameraCount_; ++k)
        if (CameraAnswers(k)) return false;
    return true;
}

CameraPane* CKDXCameraFrame::GetPane(int row, int column) { return grid_.GetPane(row, column); }

// Notes the live state of what was shown, stops it, hands pane (0,0) to camera n and then restores
// that camera's own live state and zoom. Calling it for the camera already on show is allowed: its
// thread is stopped and started again from the saved state.
int CKDXCameraFrame::ShowSingleCamera(int n) {
    if (!ready_ || !ValidCamera(n)) return 0;
    CZvcDataFromCamera* camera = Camera(n);
    CameraPane* pane = grid_.GetPane(0, 0);
    if (!camera || !pane) return 0;

    if (multiDisplay_) {
        for (int i = 1; i <= layoutCameraCount_; ++i) {
            CZvcDataFromCamera* c = Camera(i);
            CameraPane* p = GetCameraPane(i);
            if (!c || !p) return 0;
            p->SetMultiDisplayMark(false);
            // Zoom and live state are collected for all cameras before the multi live thread is
            // stopped below. Read afterwards, the live state would be that of a stopped thread,
            // and cameras picked later in single display would stay still.
            zoomRate_[i - 1] = p->GetZoomRate();
            liveThread_[i - 1] = c->IsMultiLiveThread();
        }
        camera->OnMultiLiveThread(0, -1);
        camera->SyncPause();
    } else if (CZvcDataFromCamera* shown = Camera(pane->GetCameraNo())) {
        // Saved before the stop for the same reason; this also lets a camera shown again later
        // resume as it was left.
        liveThread_[pane->GetCameraNo() - 1] = shown->IsLiveThread();
        shown->OnLiveThread(0, -1);
        shown->Pause();
    }

    if (!camera->SetOwnerHwnd(pane->Hwnd(), pane->Hwnd())) return 0;
    BindPane(pane, n);
    pane->SetMultiDisplayMark(false);
    WriteInfoText(pane, camera);
    pane->SetMultiLock(0);
    multiDisplay_ = 0;
    LayoutPanes(1, 1);

    // A camera with an image intensifier shows its safety area as the
    // settings keep it.
    if (camera->GetCameraParamsEx().HaveII) {
        const KdxSettings settings = host_.GetSettings();
        // The area is drawn only when it is switched on for this camera, its display is switched
        // on and the intensifier power is enabled. The rectangle is handed over in any case.
        pane->SetSafetyArea(settings.AreaRect[n - 1],
                            settings.Area[n - 1] && settings.AreaDisp[n - 1] && settings.IIPowerEnable);
    }

    // A camera known not to answer gets no live thread: starting one would
    // hold the window thread on the camera.
    if (CameraAnswers(n)) camera->OnLiveThread(liveThread_[n - 1], -1);
    pane->SetZoomRate(zoomRate_[n - 1]);
    anyColour_ = camera->IsColor() ? 1 : 0;
    int width = 0;
    int height = 0;
    camera->GetImageSize(width, height);
    pane->SetImageSize(width, height);
    // Mode 1 is left alone, because UpdateControlBarRange would put the bar into mode 0 or 2 and
    // replace its data.
    if (host_.GetControlBarMode() != 1) UpdateControlBarRange(FALSE);
    return 1;
}

// Also works when multi display is already on: the panes are then laid out and bound again without
// touching any live thread. With fewer than two cameras it refuses.
int CKDXCameraFrame::ShowAllCameras() {
    if (!ready_ || layoutCameraCount_ < 2) return 0;
    const bool fromSingle = !multiDisplay_;
    int shown = 0;
    int shownLive = 0;
    if (fromSingle) {
        CameraPane* pane = grid_.GetPane(0, 0);
        // The pane's camera number indexes the per-camera tables only when it
        // names a camera of this window.
        const int paneCamera = pane ? pane->GetCameraNo() : 0;
        if (CZvcDataFromCamera* c = Camera(paneCamera)) {
            shown = paneCamera;
            zoomRate_[shown - 1] = pane->GetZoomRate();
            // Held in a local until the new layout has succeeded, then stored in the table and
            // passed on to the multi live thread at the end.
            shownLive = c->IsLiveThread();
            if (shownLive) c->OnLiveThread(0, -1);
        }
    }
    GridSize grid;
    if (!GetGridSize(splitMode_, layoutCameraCount_, &grid)) return 0;
    // Must be set before the loop, since GetCameraPane returns null for every camera while the
    // frame counts as single display.
    multiDisplay_ = 1;
    if (!LayoutPanes(grid.rows, grid.columns)) return 0;
    if (shown >= 1) liveThread_[shown - 1] = shownLive;

    int colour = 0;
    for (int n = 1; n <= layoutCameraCount_; ++n) {
        CZvcDataFromCamera* c = Camera(n);
        CameraPane* pane = GetCameraPane(n);
        if (!c || !pane || !c->SetOwnerHwnd(pane->Hwnd(), pane->Hwnd())) return 0;
        BindPane(pane, n);
        pane->SetMultiDisplayMark(true);
        WriteInfoText(pane, c);
        pane->SetZoomRate(zoomRate_[n - 1]);
        if (c->IsColor()) ++colour;
        pane->SetToolMode(toolMode_);
        pane->SetMultiLock(multiLock_);
        int width = 0;
        int height = 0;
        c->GetImageSize(width, height);
        pane->SetImageSize(width, height);
    }
    anyColour_ = colour > 0 ? 1 : 0;
    // Live display starts again only after every camera has been given its pane as owner window. A
    // camera that stood still before the switch passes 0 here and so stays still.
    if (fromSingle && shown >= 1)
        if (CZvcDataFromCamera* c = Camera(shown)) c->OnMultiLiveThread(shownLive, -1);
    if (!host_.HasControlBar()) return 0;
    if (host_.GetControlBarMode() != 1) UpdateControlBarRange(FALSE);
    return 1;
}

// ---- Captions ----

void CKDXCameraFrame::ReadCaptions() {
    // The count comes from the host, not from layoutCameraCount_: StartLive calls this during
    // creation, before the layout count is set.
    const int count = std::min(host_.GetCameraCount(), kMaxCameras);
    const CameraCaptions captions = ReadCameraCaptionFile(CaptionFilePath(), count);
    for (int n = 1; n <= count && n <= static_cast<int>(captions.sceneNames.size()); ++n) {
        CZvcDataFromCamera* c = Camera(n);
        if (!c) break;
        c->SetSceneName(captions.sceneNames[n - 1].c_str());
    }
    // The parser returns one entry per camera, so the size of this list is also the range of
    // numbers that GetCameraCaption and SetCameraCaption accept.
    subFolders_ = captions.subFolders;
}

void CKDXCameraFrame::WriteCaptions() {
    const int count = std::min(host_.GetCameraCount(), kMaxCameras);
    CameraCaptions captions;
    captions.subFolders = subFolders_;
    for (int n = 1; n <= count; ++n) {
        // The default name stands in for a camera that is missing or gives no scene name, so that
        // each later name keeps its own line. A scene name that is empty is written as an empty
        // line and read back as the default.
        std::string name = DefaultCameraName(n);
        if (CZvcDataFromCamera* c = Camera(n)) {
            char text[CZvcData::kTextBytes] = {};
            if (c->GetSceneName(text)) name = text;
        }
        captions.sceneNames.push_back(name);
    }
    WriteCameraCaptionFile(CaptionFilePath(), captions, count);
}

// The caption meant here is the save sub-folder name, not the scene name. On FALSE the caller's
// string is left untouched.
BOOL CKDXCameraFrame::GetCameraCaption(int n, std::string& caption) const {
    if (n < 1 || n > static_cast<int>(subFolders_.size())) return FALSE;
    caption = subFolders_[n - 1];
    return TRUE;
}

BOOL CKDXCameraFrame::SetCameraCaption(int n, const std::string& caption) {
    if (n < 1 || n > static_cast<int>(subFolders_.size())) return FALSE;
    // Changes the list in memory only; the file gets the new name when StopLive writes the
    // captions.
    subFolders_[n - 1] = SafeCaptionName(caption, n);
    return TRUE;
}

int CKDXCameraFrame::GetPartitionAutoIncrement() const { return host_.GetSettings().PartitionAutoIncrement; }

void CKDXCameraFrame::SetPartitionAutoIncrement(int on) {
    // The whole settings record is read, changed in one field and written back, so the other
    // settings keep their current values.
    KdxSettings settings = host_.GetSettings();
    settings.PartitionAutoIncrement = on;
    host_.SetSettings(settings);
}

int CKDXCameraFrame::GetStopAutoIncrementAfterLast() const { return host_.GetSettings().StopAutoIncrementAfterLast; }

void CKDXCameraFrame::SetStopAfterLastPartition(int on) {
    KdxSettings settings = host_.GetSettings();
    settings.StopAutoIncrementAfterLast = on;
    host_.SetSettings(settings);
}

void CKDXCameraFrame::RefreshCameraInfo(int n) {
    CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0);
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    // In single display a camera that is not on show is skipped; otherwise its text would appear
    // over another camera's picture.
    if (pane && c && (multiDisplay_ || pane->GetCameraNo() == n)) WriteInfoText(pane, c);
}

// ---- Images, information and monitor output ----

void CKDXCameraFrame::WriteInfoText(CameraPane* pane, CZvcDataFromCamera* camera) {
    // A camera known not to answer keeps its last live picture: it is never
    // headed as a picture of its memory.
    const bool memory = viewMode_ == kViewMemory && RecordingAnswers(camera);
    pane->SetInfoText(memory ? 1 : 0, camera->GetCameraParams(), camera->GetCameraParamsEx(),
                      camera->GetInnerFrame(), infoFlag_, multiDisplay_);
}

void CKDXCameraFrame::RefreshInfoText(int show) {
    // Stored even before there are panes: the texts written during creation then already use it.
    infoFlag_ = show;
    if (!panesCreated_) return;
    if (!multiDisplay_) {
        CameraPane* pane = grid_.GetPane(0, 0);
        if (CZvcDataFromCamera* c = pane ? Camera(pane->GetCameraNo()) : nullptr) WriteInfoText(pane, c);
        return;
    }
    for (int n = 1; n <= layoutCameraCount_; ++n) {
        CameraPane* pane = GetCameraPane(n);
        CZvcDataFromCamera* c = Camera(n);
        if (pane && c) WriteInfoText(pane, c);
    }
}

void CKDXCameraFrame::TakeDisplayImage(CameraPane* pane, CZvcDataFromCamera* camera) {
    // The picture is converted under the recording's image lock against our
    // own copy of its description, so a size check and the copy agree.
    const BITMAPINFO* own = camera->GetBmpInfo();
    // Without a description of the image the pane keeps the picture it has.
    if (!own) return;
    BitmapInfo256 info{};
    info.bmiHeader = own->bmiHeader;
    // Only 8-bit images carry a colour table, and there a biClrUsed of 0 means all 256 entries. So
    // 8 bits with 0 copies 256, 8 bits with 16 copies 16, and 24 bits copies none. The clamp keeps
    // the copy inside the 256 entries of the local table.
    const int colours = std::clamp<int>(static_cast<int>(own->bmiHeader.biClrUsed), 0, 256);
    const int entries = own->bmiHeader.biBitCount == 8 ? (colours ? colours : 256) : 0;
    std::copy(own->bmiColors, own->bmiColors + entries, info.bmiColors);
    BITMAPINFO* described = reinterpret_cast<BITMAPINFO*>(&info);
    const BYTE* bits = camera->GetWindowsImage(nullptr, described);
    pane->SetDibData(bits, bits ? described : nullptr);
}

void CKDXCameraFrame::BindPane(CameraPane* pane, int n) {
    // Has to be read before SetCameraNo overwrites the old number. Binding the same camera again
    // keeps the picture and refreshes only the no-answer notice.
    const bool rebound = pane->GetCameraNo() != n;
    pane->SetCameraNo(n);
    // A pane that showed another camera shows this one's last picture in
    // place of the other's.
    if (rebound)
        ShowOwnPicture(pane, n);
    else
        pane->SetNoAnswerNotice(!CameraAnswers(n));
}

void CKDXCameraFrame::ShowOwnPicture(CameraPane* pane, int n) {
    CZvcDataFromCamera* c = Camera(n);
    if (!pane || !c) return;
    pane->SetNoAnswerNotice(!CameraAnswers(n));
    // A camera not drawn yet has no picture to show.
    if (!drawn_[static_cast<size_t>(n - 1)]) {
        // Empties the pane, which would otherwise go on showing the previous camera's picture
        // under this camera's number.
        pane->SetDibData(nullptr, nullptr);
        return;
    }
    TakeDisplayImage(pane, c);
    pane->Invalidate();
    c->UnLockBuffer();
}

// In single display the image goes to pane (0,0) without a look at that pane's number, so callers
// must pass the camera on show. UnLockBuffer comes last, after the pane has been given the image
// and has drawn its overlays.
void CKDXCameraFrame::RedrawCameraImage(int n) {
    CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0);
    CZvcDataFromCamera* c = Camera(n);
    if (!pane || !c) return;
    TakeDisplayImage(pane, c);
    pane->Invalidate();
    pane->DrawOverlays();
    c->UnLockBuffer();
}

void CKDXCameraFrame::UpdatePlayOnMonitor() {
    if (!ready_) return;
    const int mode = host_.GetSettings().MemoryPlayMode;
    const int count = std::min(host_.GetCameraCount(), kMaxCameras);
    int any = 0;
    for (int n = 1; n <= count; ++n) {
        CZvcDataFromCamera* c = Camera(n);
        if (!c) break;
        // A camera known not to answer keeps its setting and is not asked.
        if (!CameraAnswers(n)) {
            // The setting it keeps still counts towards playOnMonitor_, which is nonzero as soon
            // as one camera has the output on.
            any |= c->GetPlayOnMonitor();
            continue;
        }
        if (PlaysOnMonitor(static_cast<uint32_t>(c->GetDeviceType()))) {
            int width = 0;
            int height = 0;
            c->GetImageSize(width, height);
            const bool colour = c->GetBmpInfo() && c->GetBmpInfo()->bmiHeader.biBitCount == 24;
            // Both sides may be 512 and the image still counts as small. In mode 2, 512 x 512
            // turns the output off and 1024 x 512 turns it on. In mode 3, 1024 x 512 is on in
            // colour but off in monochrome, which needs at least 1024 both ways. An unlisted mode
            // leaves the setting as it was.
            const bool large = width > 512 || height > 512;
            switch (mode) {
                case 0: c->SetPlayOnMonitor(1); break;
                case 2: c->SetPlayOnMonitor(large ? 1 : 0); break;
                case 3:
                    c->SetPlayOnMonitor(((width >= 1024 && height >= 1024 && !colour) || (large && colour)) ? 1 : 0);
                    break;
                case 1:
                case 4: c->SetPlayOnMonitor(0); break;
                default: break;
            }
        } else {
            c->SetPlayOnMonitor(0);
        }
        any |= c->GetPlayOnMonitor();
    }
    playOnMonitor_ = any;
}

// ---- Control bar ----

void CKDXCameraFrame::ShowMemoryTimeline(int on) {
    autoDownload_ = on;
    if (host_.GetControlBarMode() != 1) UpdateControlBarRange(TRUE);
}

// With whole set, the play area becomes the entire memory; otherwise the present area is kept and
// moved along with the trigger frame. In both cases the bar leaves mode 1, which is why callers
// test for that mode first when the bar should stay in it.
BOOL CKDXCameraFrame::UpdateControlBarRange(BOOL whole) {
    if (!host_.HasMainWindow() || !host_.HasControlBar()) return FALSE;
    const int n = GetCameraNo();
    CZvcDataFromCamera* c = Camera(n);
    if (!c) return FALSE;
    const CAMERA_PARAMS params = c->GetCameraParams();
    // Frames count from 0, so 1000 frames end at 999; a MaxFrame of 0 gives 0 instead of -1.
    const int last = std::max(params.MaxFrame - 1, 0);
    const int trigger = params.TriggerFrame;
    if (whole) {
        host_.SetControlBarPlayArea(0, last, trigger);
    } else {
        int s = 0, e = 0, t = 0;
        host_.GetControlBarPlayArea(&s, &e, &t);
        // The area keeps its distance from the trigger. With 100 to 200 around trigger 150 and a
        // new trigger of 300, it becomes 250 to 350. If the last frame is 320, the end is cut to
        // 320. The end is also kept from falling below the start.
        const int start = std::clamp(s + trigger - t, 0, last);
        const int end = std::clamp(e + trigger - t, start, std::max(start, last));
        host_.SetControlBarPlayArea(start, end, trigger);
    }
    host_.SetControlBarMode(autoDownload_ ? 2 : 0);
    host_.SetControlBarData(c, autoDownload_);
    return TRUE;
}

void CKDXCameraFrame::SetControlBarArea(int start, int end, int current) {
    host_.SetControlBarPlayArea(start, end, current);
}

void CKDXCameraFrame::GetControlBarArea(int* start, int* end, int* current) {
    host_.GetControlBarPlayArea(start, end, current);
}

// ---- Look-up tables ----

namespace {
// The image object's table index of a frame plane: 0 R, 1 G, 2 B, 4 all.
constexpr int kAllPlanes = 4;
}  // namespace

int CKDXCameraFrame::SetLutGamma(int n, double gamma) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    if (!c || gamma < 0.1 || gamma > 2.0) return 0;
    // The frame keeps its own copy for each camera: planes 0 to 2 are stored at index 1 to 3, and
    // entry 0 changes only when all planes are set together. Changing one plane therefore leaves
    // entry 0 and the other planes alone.
    if (lutPlane_ == kAllPlanes) gamma_[n - 1].fill(gamma);
    else if (lutPlane_ >= 0 && lutPlane_ <= 2) gamma_[n - 1][lutPlane_ + 1] = gamma;
    c->SetUseLut(1);
    c->SetLutGamma(gamma, lutPlane_);
    if (CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0)) pane->UpdateLutText();
    RedrawCameraImage(n);
    return 1;
}

int CKDXCameraFrame::SetLutContrast(int n, int contrast) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    // A value outside the range is refused, not clamped, and neither the stored copy nor the
    // camera changes.
    if (!c || contrast < -128 || contrast > 127) return 0;
    if (lutPlane_ == kAllPlanes) contrast_[n - 1].fill(contrast);
    else if (lutPlane_ >= 0 && lutPlane_ <= 2) contrast_[n - 1][lutPlane_ + 1] = contrast;
    c->SetUseLut(1);
    c->SetLutContrast(contrast, lutPlane_);
    if (CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0)) pane->UpdateLutText();
    RedrawCameraImage(n);
    return 1;
}

int CKDXCameraFrame::SetLutBrightness(int n, int brightness) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    if (!c || brightness < -128 || brightness > 127) return 0;
    // Stored under the same plane-plus-one index as gamma and contrast, so ResetLut can clear all
    // three alike.
    if (lutPlane_ == kAllPlanes) brightness_[n - 1].fill(brightness);
    else if (lutPlane_ >= 0 && lutPlane_ <= 2) brightness_[n - 1][lutPlane_ + 1] = brightness;
    c->SetUseLut(1);
    c->SetLutBrightness(brightness, lutPlane_);
    if (CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0)) pane->UpdateLutText();
    RedrawCameraImage(n);
    return 1;
}

double CKDXCameraFrame::GetLutGamma(int n) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    // Read from the camera object for the current plane, not from the frame's copy. Without a
    // camera the neutral value comes back: 1.0 here, 0 for contrast and brightness.
    return c ? c->GetLutGamma(lutPlane_) : 1.0;
}

int CKDXCameraFrame::GetLutContrast(int n) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    return c ? c->GetLutContrast(lutPlane_) : 0;
}

int CKDXCameraFrame::GetLutBrightness(int n) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    return c ? c->GetLutBrightness(lutPlane_) : 0;
}

int CKDXCameraFrame::ResetLut(int n) {
    CZvcDataFromCamera* c = ValidCamera(n) ? Camera(n) : nullptr;
    if (!c) return 0;
    gamma_[n - 1].fill(1.0);
    contrast_[n - 1].fill(0);
    brightness_[n - 1].fill(0);
    // Resets all planes whatever lutPlane_ selects. The table is switched off only after all three
    // calls succeed; the first one that fails ends the reset with the table still in use.
    if (!c->SetLutGamma(1.0, kAllPlanes) || !c->SetLutContrast(0, kAllPlanes) || !c->SetLutBrightness(0, kAllPlanes))
        return 0;
    c->SetUseLut(0);
    if (CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0)) pane->UpdateLutText();
    RedrawCameraImage(n);
    return 1;
}

// ---- Restriction-time watch ----

void CKDXCameraFrame::OnTimer(UINT id) {
    if (id != kRestrictionTimerId) return;
    for (int n = 1; n <= layoutCameraCount_; ++n) {
        CZvcDataFromCamera* c = Camera(n);
        if (!c) continue;
        // Acts only on a live camera that is neither recording nor armed, runs at 3000 or more and
        // has no time left. Once the rate is set to 250 below, the camera no longer meets this
        // test on the next tick.
        if (!c->GetEnableRestrictionTime() || !c->IsLive() || c->IsRecordReady() || c->IsRecord() ||
            c->GetRecordRate() < 3000 || c->GetRestrictionRestTime() > 0)
            continue;
        // Stopped while the message box is open, as the timer could otherwise fire again behind it
        // and enter this method a second time. It is started again once the camera is dealt with.
        host_.Timers().KillTimer(kRestrictionTimerId);
        int ran;
        if (!multiDisplay_) {
            // Remembered so that only a live thread that was running is started again after the
            // rate change.
            ran = c->IsLiveThread();
            c->OnLiveThread(0, -1);
        } else {
            ran = c->IsMultiLiveThread();
            c->OnMultiLiveThread(0, -1);
        }
        c->SetRecordRate(250);
        c->SetShutterSpeed(250);
        CameraPane* pane = multiDisplay_ ? GetCameraPane(n) : grid_.GetPane(0, 0);
        if (pane && (multiDisplay_ || pane->GetCameraNo() == n)) WriteInfoText(pane, c);
        host_.MessageBoxes().Show(
            "Restriction Time Over.\r\n\r\nParameters Change to\r\n    Record rate\t: 250fps\t\r\n    Shutter Speed\t: "
            "1/frame sec\t",
            "Caution!!", MB_OK);
        if (ran) {
            if (!multiDisplay_) c->OnLiveThread(1, -1);
            else c->OnMultiLiveThread(1, -1);
        }
        host_.Timers().SetTimer(kRestrictionTimerId, 1000, [this] { OnTimer(kRestrictionTimerId); });
    }
}

}  // namespace kdx::viewer
