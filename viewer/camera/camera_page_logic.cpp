// The Camera page: camera list, display switches, parameter menus, dialogs
// and scene names. The recording run is in camera_page_record*.cpp, the
// automatic download in camera_page_download.cpp.
#include "viewer/camera/camera_page_logic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/auto_download_class.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/main_frame_services.h"
#include "viewer/shell/ui_services.h"

namespace kdx::viewer {

using namespace page_id;

namespace {
// Scene names are kept to 64 characters on the page.
constexpr size_t kSceneNameLimit = 64;
// The scene-name buffer of a recording (255 characters and the end).
constexpr size_t kSceneBuffer = 256;

// The buffer starts zeroed and its last byte is set to zero again after the call, so the
// conversion to a string stops inside it. The camera is used without a null test, so callers check
// the pointer first.
std::string SceneNameOf(CZvcDataFromCamera* camera) {
    std::array<char, kSceneBuffer> text{};
    camera->GetSceneName(text.data());
    text.back() = '\0';
    return text.data();
}

// The number is padded to three digits, so camera 7 reads " Camera No. 007". The leading space
// matches the " No Camera" and " All Cameras" entries.
std::string CameraItemText(int n) {
    char text[32];
    std::snprintf(text, sizeof text, " Camera No. %03d", n);
    return text;
}

// Ties a parameter button to the base value that OnParameterButton hands to the window's
// ShowPopupMenu.
struct MenuButton {
    int id;
    int base;
};
// OnParameterButton searches this table for the pressed button; an id that is not listed opens no
// menu.
constexpr MenuButton kMenuButtons[] = {
    {kFrameRate, 0xA600}, {kShutter, 0xA700},     {kResolution, 0xA800}, {kTriggerMode, 0xA900},
    {kSensitivity, 0xAA00}, {kGamma, 0xAB00}, {kPartition, 0xAC00},
};
}  // namespace

// Only bits 24 to 27 decide, so 0x03000005 is kRandom whatever its low bits hold. kEndless is the
// fallback: a code not named here, such as 0x07000000, lands there too.
TriggerGroup TriggerGroupOf(int triggerMode) {
    const uint32_t code = static_cast<uint32_t>(triggerMode) & 0x0F000000u;
    if (code == 0 || code == 0x08000000u) return TriggerGroup::kStart;
    if (code == 0x03000000u || code == 0x05000000u) return TriggerGroup::kRandom;
    return TriggerGroup::kEndless;
}

// Narrower than TriggerGroup::kEndless: code 0x06000000 belongs to that group but gives false
// here. A new trigger code has to be considered in both functions.
bool IsDirectStartMode(int triggerMode) {
    const uint32_t code = static_cast<uint32_t>(triggerMode) & 0x0F000000u;
    return code == 0x01000000u || code == 0x02000000u || code == 0x04000000u;
}

// With a button ending at x 500, a popup of 200 by 100 and the cursor at (450, 300), x is the
// smaller of 350 and 300 and y is 250, so the popup opens at (300, 250) on a screen that has room
// for it.
POINT PlacePopup(const RECT& button, SIZE size, POINT cursor, const RECT& screen) {
    POINT at;
    at.x = std::min(cursor.x - size.cx / 2, button.right - size.cx);
    at.y = std::max(0, cursor.y - size.cy / 2);
    // The left edge is applied last so that it wins: a popup 800 wide on a screen from 0 to 640
    // first gets x -160 and is then lifted to 0. The next line does the same for the top.
    at.x = std::max(std::min(at.x, screen.right - size.cx), screen.left);
    at.y = std::max(std::min(at.y, screen.bottom - size.cy), screen.top);
    return at;
}

// The area is carried over as distances from the trigger. With start 100, end 300 and old trigger
// 200 these are -100 and 100; a new trigger at 500 of 1000 frames gives 400 to 600, and a trigger
// at 50 gives 0 to 150 after clamping. The outputs are written only when the result is true.
bool MovePlayArea(const PlayAreaInput& in, int* first, int* last) {
    const int m = in.maxFrame, t = in.triggerFrame;
    // The subtraction is done in 64 bits because the difference of two ints can overflow an int.
    const int64_t before = static_cast<int64_t>(in.start) - in.areaTrigger;
    const int64_t after = static_cast<int64_t>(in.end) - in.areaTrigger;
    // Refuses an empty recording, an area that would begin after the last frame and one that would
    // end before frame 0. An area that overlaps the recording only in part passes and is cut
    // below.
    if (m < 1 || before > static_cast<int64_t>(m) - 1 - t || after < -static_cast<int64_t>(t)) return false;
    const int64_t top = m - 1;
    const int64_t s = std::clamp<int64_t>(before + t, 0, top);
    // The lower bound is s rather than 0, so the last frame never comes before the first, even if
    // the bar's end lay before its start.
    const int64_t e = std::clamp<int64_t>(after + t, s, top);
    *first = static_cast<int>(s);
    *last = static_cast<int>(e);
    return true;
}

// The three services are kept as references and must outlive this object. Until SetDialogs is
// called, dialogs_ points at the built-in noDialogs_, so the handlers use it without a null test.
CameraPageLogic::CameraPageLogic(CameraPageHost& host, CameraPageView& view, TimerService& timers)
    : host_(host), view_(view), timers_(timers) {}

bool CameraPageLogic::FrameReady() {
    CKDXCameraFrame* f = Frame();
    return f && f->IsReady();
}

// Gives false without a camera window, which makes OnTimer take the one-camera handlers.
bool CameraPageLogic::AllCameraDisplay() {
    CKDXCameraFrame* f = Frame();
    return f && f->IsMultiDisplay();
}

bool CameraPageLogic::MemorySelected() const { return view_.IsControlChecked(kMemory); }

// A mode that is none of the three, such as the -1 from OnUpdateDisplayButtons, clears all three
// radios.
void CameraPageLogic::CheckMode(int mode) {
    view_.CheckControl(kSnapshot, mode == kViewSnapshot);
    view_.CheckControl(kLive, mode == kViewLive);
    view_.CheckControl(kMemory, mode == kViewMemory);
}

void CameraPageLogic::Message(const char* text, UINT icon) { host_.MessageBoxes().Show(text, "KDX", MB_OK | icon); }

// With all cameras shown and everyCamera false, nothing is checked and the list comes back empty,
// so an empty list does not prove that every camera answers.
std::vector<int> CameraPageLogic::LostCameras(bool everyCamera) {
    std::vector<int> lost;
    CKDXCameraFrame* f = Frame();
    if (!f) return lost;
    if (!f->IsMultiDisplay()) {
        const int n = f->GetCameraNo();
        if (n > 0 && !f->CameraAnswers(n)) lost.push_back(n);
    } else if (everyCamera) {
        for (int n = 1; n <= host_.GetCameraCount(); ++n)
            if (!f->CameraAnswers(n)) lost.push_back(n);
    }
    return lost;
}

bool CameraPageLogic::TellLostCameras(const std::vector<int>& lost) {
    if (lost.empty()) return false;
    std::string text;
    if (lost.size() == 1) {
        text = "Camera " + std::to_string(lost.front()) +
               " does not answer.\nCheck the camera and its connection, then try again.";
    } else {
        text = "Cameras ";
        // The last number is joined with " and ", those between with a comma: 2, 5 and 7 give
        // "Cameras 2, 5 and 7 do not answer."
        for (size_t i = 0; i < lost.size(); ++i)
            text += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + std::to_string(lost[i]);
        text += " do not answer.\nCheck the cameras and their connections, then try again.";
    }
    Message(text.c_str(), MB_ICONEXCLAMATION);
    return true;
}

bool CameraPageLogic::RefuseLostCamera(bool everyCamera) { return TellLostCameras(LostCameras(everyCamera)); }

// ---- Page protocol ----

void CameraPageLogic::OnInitDialog() {
    InitCameraList();
    host_.SetControlBarMode(0);
    // Set last, because OnSceneNameChanged ignores changes until then; one arriving while the list
    // is being filled cannot reach a camera.
    initialised_ = 1;
}

// Each item carries a number that SelectedCameraData later returns: the camera's own, or 0 for all
// cameras or none. The item's position is something else: a lone camera sits at position 0 but
// carries 1.
void CameraPageLogic::InitCameraList() {
    const int n = host_.GetCameraCount();
    std::vector<CameraPageView::CameraItem> items;
    if (n <= 0) {
        items.push_back({" No Camera", 0});
    } else if (n == 1) {
        items.push_back({CameraItemText(1), 1});
    } else {
        items.push_back({" All Cameras", 0});
        for (int i = 1; i <= n; ++i) items.push_back({CameraItemText(i), i});
    }
    view_.SetCameraItems(items);
    view_.SelectCameraItem(0);
    view_.EnableControl(kCameraList, n > 0);
    // Snapshot is only the starting value. UpdateFromCamera replaces it once there is a window and
    // a camera to read the real state from.
    CheckMode(kViewSnapshot);
    UpdateFromCamera();
}

// Brings the page into line with the window and its cameras without changing the window's view
// mode. Handlers call it after they have changed something, so the new state has to be in place
// first.
void CameraPageLogic::UpdateFromCamera() {
    CKDXCameraFrame* f = Frame();
    if (!f || host_.GetCameraCount() <= 0) {
        EnableControls();
        return;
    }
    int mode = 0;
    CZvcDataFromCamera* camera = nullptr;
    if (f->IsMultiDisplay()) {
        // Camera 1 stands for all of them here: its state picks the radio and its data goes to the
        // control bar.
        camera = host_.GetCamera(1);
        if (!camera) return;
        // The live thread is tested first, since a camera that is live without it counts as
        // Snapshot; only one that is not live at all counts as Memory.
        mode = camera->IsMultiLiveThread() ? kViewLive : camera->IsLive() ? kViewSnapshot : kViewMemory;
        view_.SelectCameraItem(0);
        // A scene name belongs to one camera, so the box is emptied and locked while all are
        // shown.
        view_.SetSceneText("");
        view_.EnableControl(kSceneName, false);
    } else {
        const int n = f->GetCameraNo();
        if (n <= 0) return;
        camera = host_.GetCamera(n);
        if (!camera) return;
        mode = camera->IsLiveThread() ? kViewLive : !camera->IsLive() ? kViewMemory : kViewSnapshot;
        // With one camera the list has no "All Cameras" entry.
        view_.SelectCameraItem(host_.GetCameraCount() > 1 ? n : 0);
        view_.SetSceneText(SceneNameOf(camera));
        view_.EnableControl(kSceneName, true);
    }
    // The radios first: the enable rules read the Memory radio, which must
    // already show what the window really does (after another page put it
    // into camera-memory display, say).
    CheckMode(mode);
    EnableControls();
    if (mode == kViewMemory) {
        host_.SetControlBarMode(1);
        host_.SetControlBarData(camera, TRUE);
    } else {
        // Outside the memory display the bar takes mode 2 with automatic download on and 0 with it
        // off; mode 1 is kept for camera memory.
        host_.SetControlBarMode(f->GetAutoDownload() ? 2 : 0);
        host_.SetControlBarData(camera, f->GetAutoDownload());
    }
    view_.CheckControl(kShowInfo, f->GetShowInfo() != 0);
    view_.CheckControl(kAutoDownloadOn, f->GetAutoDownload() != 0);
    view_.CheckControl(kLoop, f->GetLoopRec() != 0);
    view_.CheckControl(kAlert, f->GetSaveAlert() != 0);
    // A camera known not to answer is not asked whether it records TRVA data.
    const bool trva = mode == kViewMemory && ((f->RecordingAnswers(camera) && camera->GetEnableTRVA() != 0) ||
                                              host_.GetAnalogBoard() != nullptr);
    view_.EnableControl(kShowTrva, trva);
}

// Has two outcomes: with a window and no recording, controls follow the camera count and the
// Memory radio; otherwise nearly everything is switched off. The radio is read from the page, so
// CheckMode must run before this when the mode changes.
void CameraPageLogic::EnableControls() {
    for (int id : {kAutoDownloadLabel, kAutoDownloadOn, kLoop, kAlert}) view_.ShowControl(id, false);
    static constexpr int kAlways[] = {kCameraList, kEditCaptions, kShowInfo, kSnapshot, kLive,
                                      kMemory,     kOption,       kPartition, kRecOption, kShowComment};
    static constexpr int kNotMemory[] = {kFrameRate, kShutter, kResolution, kTriggerMode, kMore,
                                         kUpdate,    kGamma,   kSensitivity};
    CKDXCameraFrame* f = Frame();
    const bool recording = host_.GetRecordMark() != 0;
    // Setting up all cameras is setting up the camera window's cameras.
    view_.EnableControl(kSetupAll, f != nullptr);
    if (!recording && f) {
        const int n = host_.GetCameraCount();
        const bool memory = MemorySelected();
        for (int id : kAlways) view_.EnableControl(id, n > 0);
        view_.EnableControl(kSceneName, n > 0 && !f->IsMultiDisplay());
        // These parameters and Record stay off in the memory display, and also when there is no
        // camera.
        for (int id : kNotMemory) view_.EnableControl(id, n > 0 && !memory);
        view_.EnableControl(kRecord, n > 0 && !memory);
        view_.EnableControl(kCancel, false);
        return;
    }
    for (int id : kAlways) view_.EnableControl(id, false);
    view_.EnableControl(kSceneName, false);
    for (int id : kNotMemory) view_.EnableControl(id, false);
    view_.EnableControl(kShowTrva, false);
    // During a recording with a window, Record keeps the state it had; it is switched off here
    // only when the window is missing. Cancel is available only while the record mark is set.
    if (!f) view_.EnableControl(kRecord, false);
    view_.EnableControl(kCancel, recording);
}

// Also runs when the page is already active, so the steps that bring back a saved display must be
// kept apart from the plain refresh.
void CameraPageLogic::OnSetActive() {
    if (host_.GetActivePageKind() == kFileViewerPageKind) {
        host_.CloseGraphWindows();
        host_.SetActivePageKind(kCameraPageKind);
        host_.SwitchToCameraView();
    }
    // Read before active_ is set on the next line; afterwards a refresh could no longer be told
    // from a return to the page.
    const bool refresh = active_;
    active_ = true;
    CKDXCameraFrame* f = Frame();
    if (f && !refresh) {
        // Done ahead of UpdateFromCamera at the end, so the radios and the control bar are set
        // from the restored display.
        f->SetViewMode(savedViewMode_);
        if (savedViewMode_ == kViewSnapshot || savedViewMode_ == kViewLive) {
            f->ShowIIControlBar(TRUE);
            host_.SetPiezoBarState(1);
        }
    }
    // Clears what an earlier run left behind. While a recording runs this is skipped, because the
    // run still needs its timers and slots.
    if (!host_.GetRecordMark()) {
        StopRecordTimers();
        CloseWindow();
        slots_.Clear();
        ResetLabels();
    }
    for (int n = 1; n <= host_.GetCameraCount(); ++n)
        if (CZvcDataFromCamera* c = host_.GetCamera(n)) c->SetUseSyncPlay(1);
    UpdateFromCamera();
}

void CameraPageLogic::OnKillActive() {
    active_ = false;
    if (CKDXCameraFrame* f = Frame()) {
        // The recording is cancelled before the view mode is read below, so the saved mode is the
        // one left after the cancel.
        if (host_.GetRecordMark()) OnCancelRecord();
        f->DispatchPlayCommand(2, 0, 0, 0);
        // Saved before a live display is turned into snapshot two lines on; in the other order
        // OnSetActive would never bring live back.
        savedViewMode_ = f->GetViewMode();
        savedAllCameras_ = f->IsMultiDisplay();
        if (savedViewMode_ == kViewLive) f->SetViewMode(kViewSnapshot);
        f->ShowIIControlBar(FALSE);
    }
    for (int n = 1; n <= host_.GetCameraCount(); ++n)
        if (CZvcDataFromCamera* c = host_.GetCamera(n)) c->SetUseSyncPlay(0);
    host_.HideCameraGraphViewers();
}

// ---- Handlers ----

void CameraPageLogic::OnDisplayButton(int id) {
    CKDXCameraFrame* f = Frame();
    if (!f) return;
    // An id other than Snapshot or Live is treated as Memory.
    const int mode = id == kSnapshot ? kViewSnapshot : id == kLive ? kViewLive : kViewMemory;
    // Each display asks the one camera shown for its pictures. With all
    // cameras shown, the memory display asks every camera, while snapshot
    // and live go on with those that answer. Refused, the radios go back to
    // the window's display, which stays as it was.
    if (RefuseLostCamera(mode == kViewMemory)) {
        OnUpdateDisplayButtons();
        return;
    }
    // When the window does not take the mode, the handler ends before it touches the controls, the
    // bar or the focus timer.
    if (!f->SetViewMode(mode)) return;
    if (mode == kViewSnapshot) f->ShowIIControlBar(TRUE);
    // EnableControls reads the Memory radio, so the radios have to be set before it.
    CheckMode(mode);
    EnableControls();
    UpdateFromCamera();
    host_.UpdateFocusModeTimer(mode == kViewMemory ? 0 : 1);
}

void CameraPageLogic::OnUpdateDisplayButtons() {
    CKDXCameraFrame* f = Frame();
    CheckMode(f ? f->GetViewMode() : -1);
}

void CameraPageLogic::OnCameraChoice() {
    if (!FrameReady()) return;
    CKDXCameraFrame* f = Frame();
    const int data = view_.SelectedCameraData();
    if (data < 0) return;
    // Read before the window switches cameras and set again afterwards, so that choosing another
    // camera keeps the kind of display.
    const int mode = f->GetViewMode();
    if (data == 0) f->ShowAllCameras();
    else f->ShowSingleCamera(data);
    if (mode == kViewMemory) f->DispatchPlayCommand(16, 0, 0, 0);
    f->SetViewMode(mode);
    UpdateFromCamera();
}

void CameraPageLogic::OnParameterButton(int id, POINT cursor) {
    CKDXCameraFrame* f = Frame();
    if (!f) return;
    const uint32_t type = host_.GetDeviceType();
    if (id == kShutter && (type == 20 || type == 21)) {
        ShowShutterSpeedDlg(cursor);
        return;
    }
    for (const MenuButton& b : kMenuButtons) {
        if (b.id != id) continue;
        const RECT r = view_.ControlScreenRect(id);
        // Camera 0 stands for all cameras. The menu opens at the button's lower left corner, and
        // Gamma, for example, passes base 0xAB00.
        f->ShowPopupMenu(f->IsMultiDisplay() ? 0 : f->GetCameraNo(), b.base, r.left, r.bottom);
        return;
    }
}

void CameraPageLogic::OnMoreOrUpdate(int id) {
    // With false, only the single camera shown can cause a refusal. With all cameras shown the
    // command goes ahead, and Update reports the lost ones at the end.
    if (!FrameReady() || RefuseLostCamera(false)) return;
    CKDXCameraFrame* f = Frame();
    const int param = id == kMore ? 0 : 1;
    // Both values are taken before the parameters are applied, since Update needs the earlier
    // display to restore it.
    const int mode = f->GetViewMode();
    const bool all = f->IsMultiDisplay() != 0;
    if (all) f->ApplyCameraParameterAll(param, 0);
    else f->ApplyCameraParameter(f->GetCameraNo(), param, 0);
    if (id != kUpdate) return;
    // The re-read leaves the cameras out of live mode, as after a
    // recording: the display goes on as it was.
    if (mode != kViewMemory) f->SetViewMode(mode);
    // Every camera was to be re-read: those that answer were, and the user
    // learns which were left out.
    if (all) TellLostCameras(LostCameras(true));
}

void CameraPageLogic::OnSceneNameChanged() {
    if (!initialised_ || !FrameReady()) return;
    const int n = view_.SelectedCameraData();
    CZvcDataFromCamera* c = n > 0 ? host_.GetCamera(n) : nullptr;
    if (!c) return;
    std::string text = view_.SceneText();
    // Cuts by bytes, not by characters as the user may count them. The refresh at the end then
    // shows the name as read back from the camera.
    if (text.size() > kSceneNameLimit) text.resize(kSceneNameLimit);
    c->SetSceneName(text.c_str());
    UpdateFromCamera();
}

void CameraPageLogic::OnEditCaptions() {
    const int n = host_.GetCameraCount();
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
        CZvcDataFromCamera* c = host_.GetCamera(i);
        // A missing camera still gets an empty entry, so that entry i - 1 stays the name of camera
        // i when the names are written back.
        names.push_back(c ? SceneNameOf(c) : std::string());
    }
    // The same list is written back after OK; with another result no camera is touched.
    if (dialogs_->RunCaptionEditor(names) != IDOK) return;
    // The size is tested as well as the camera count, so a list shorter than the count is not read
    // past its end.
    for (int i = 1; i <= n && static_cast<size_t>(i) <= names.size(); ++i) {
        CZvcDataFromCamera* c = host_.GetCamera(i);
        if (!c) continue;
        std::string text = names[static_cast<size_t>(i - 1)];
        if (text.size() > kSceneNameLimit) text.resize(kSceneNameLimit);
        c->SetSceneName(text.c_str());
    }
    UpdateFromCamera();
}

void CameraPageLogic::OnShowInfo() {
    if (CKDXCameraFrame* f = Frame()) f->RefreshInfoText(view_.IsControlChecked(kShowInfo) ? 1 : 0);
}

void CameraPageLogic::OnOption() {
    // The camera setup file holds, and loads into, every camera.
    if (!Frame() || RefuseLostCamera(true)) return;
    // 1 loads the file and 2 saves it; another result does nothing.
    const int choice = dialogs_->RunCameraSetupFile();
    if (choice == 1) host_.LoadCameraSetupFile();
    else if (choice == 2) host_.SaveCameraSetupFile();
}

void CameraPageLogic::OnRecOption() {
    // A negative value, meaning no selection, becomes 0.
    const int camera = std::max(view_.SelectedCameraData(), 0);
    if (dialogs_->RunRecordingOption(camera) != IDOK) return;
    EnableControls();
    UpdateFromCamera();
}

void CameraPageLogic::OnShowComment() { dialogs_->RunComment(); }

void CameraPageLogic::OnShowTrva() {
    CKDXCameraFrame* f = Frame();
    if (!f) return;
    // With all cameras shown, camera 1 is asked on behalf of all whether there is TRVA data.
    int camera = f->IsMultiDisplay() ? 1 : f->GetCameraNo();
    CZvcDataFromCamera* c = camera > 0 ? host_.GetCamera(camera) : nullptr;
    if (!c) return;
    // The mask drops other board kinds, so the kinds offered and the number of sources agree.
    int kinds = host_.GetAnalogBoardKinds() & (kInterfaceBoard | kContecBoard);
    int sources = ((kinds & kInterfaceBoard) ? 1 : 0) + ((kinds & kContecBoard) ? 1 : 0);
    int source = 0;
    // Bit 1 marks the camera's own TRVA data, which is also the first proposal. With one board
    // present, sources becomes 2 and the user is asked to choose.
    if (c->GetEnableTRVA()) {
        kinds |= 1;
        ++sources;
        source = 1;
    } else {
        // With both boards present the Contec board is the one proposed.
        source = (kinds & kContecBoard) ? kContecBoard : (kinds & kInterfaceBoard);
    }
    // A single source needs no question. Leaving the dialog without OK ends the command before the
    // graph source is changed.
    if (sources >= 2 && dialogs_->RunSelectDevice(kinds, source) != IDOK) return;
    if ((source & 1) != 0) {
        // The camera list's choice: " All Cameras" (0) downloads every
        // camera's TRVA data and opens one window over all of them.
        camera = std::max(view_.SelectedCameraData(), 0);
        if (dialogs_->RunTrvaDownload(camera) != IDOK) return;
    }
    host_.SetGraphSource(source);
    host_.OpenGraphWindow(source, camera);
}

void CameraPageLogic::OnSetupAllCameras(int id) {
    if (id == kSetupAllOn) host_.SetSetupAllCameras(1);
    else if (id == kSetupAllOff) host_.SetSetupAllCameras(0);
    else host_.SetSetupAllCameras(host_.GetSetupAllCameras() ? 0 : 1);
    EnableControls();
    UpdateFromCamera();
}

void CameraPageLogic::OnAutoDownloadBox(int id) {
    const int on = view_.IsControlChecked(id) ? 1 : 0;
    KdxSettings s = host_.GetSettings();
    if (id == kAutoDownloadOn) s.AutoDownloadEnable = on;
    else if (id == kLoop) s.LoopRec = on;
    else if (id == kAlert) s.SaveAlert = on;
    else return;
    host_.SetSettings(s);
    // Worked out from the settings just changed, not the earlier ones. The tick is stored either
    // way, but the window is told on only if permitted: ticked with a class word of 0 stores 1 and
    // passes 0.
    const int permitted = AutoDownloadClassWord(s, host_.GetDeviceType()) != 0 ? 1 : 0;
    if (CKDXCameraFrame* f = Frame()) {
        if (id == kAutoDownloadOn) f->ShowMemoryTimeline(on && permitted);
        else if (id == kLoop) f->SetLoopRec(on && permitted);
        else f->SetSaveAlert(on && permitted);
    }
    EnableControls();
}

void CameraPageLogic::OnTimer(UINT id) {
    // The display is looked up at each tick, so one timer id serves both the one-camera run and
    // the run of all cameras.
    const bool all = AllCameraDisplay();
    switch (id) {
        case kArmTimer: all ? OnRecordReadyTimerAll() : OnRecordReadyTimer(); break;
        case kTriggerWaitTimer: all ? OnTriggerWaitTimerAll() : OnTriggerWaitTimer(); break;
        case kRecordingTimer: all ? OnRecordingTimerAll() : OnRecordingTimer(); break;
        case kDownloadTimer:
            view_.DrawButtonText(kRecord, "Downloading", kDownloadingColour);
            view_.SetWaitCursor(true);
            break;
        case kAnimationTimer:
            // The window is restarted only while the run waits for a trigger and the window is
            // really shown.
            if (signalOfTriggerWaiting_ && triggerWaitingShown_) dialogs_->RestartTriggerWaiting();
            break;
        default: break;
    }
    // Reached on every tick whatever the timer id, so the board's status is polled as often as a
    // page timer fires.
    if (CKDXAnalogBoard* board = host_.GetAnalogBoard()) board->GetSamplingStatus();
}

// ---- Dialogs the apply path opens ----

const RECT* CameraPageLogic::PopupButton(int button, RECT& rect) {
    // Without a camera window the rectangle is left unset and null is returned. Otherwise the
    // result points at the caller's own rectangle, so it is valid only as long as that is.
    if (!Frame()) return nullptr;
    rect = view_.ControlScreenRect(button);
    return &rect;
}

// Like the other popup openers, the result tells only whether a dialog was opened, not what the
// user chose in it.
int CameraPageLogic::ShowManualTriggerPosDlg(POINT cursor) {
    RECT r;
    if (!PopupButton(kTriggerMode, r)) return 0;
    dialogs_->ShowManualTriggerPosDlg(r, cursor);
    return 1;
}
int CameraPageLogic::ShowTriggerPositionDlg(POINT cursor) {
    RECT r;
    if (!PopupButton(kTriggerMode, r)) return 0;
    dialogs_->ShowTriggerPositionDlg(r, cursor);
    return 1;
}
int CameraPageLogic::ShowRandomTriggerDlg(POINT cursor) {
    RECT r;
    if (!PopupButton(kTriggerMode, r)) return 0;
    dialogs_->ShowRandomTriggerDlg(r, cursor);
    return 1;
}
// Called by the shutter button as well as by the apply path, and placed beside the Shutter button
// instead of Trigger Mode.
int CameraPageLogic::ShowShutterSpeedDlg(POINT cursor) {
    RECT r;
    if (!PopupButton(kShutter, r)) return 0;
    dialogs_->ShowShutterSpeedDlg(r, cursor);
    return 1;
}

// This dialog and the next two take no button or cursor, so a camera window is their only
// condition. The value is passed on unchanged, and 1 is returned even if the user cancels.
int CameraPageLogic::ShowVariableRateDlg(int value) {
    if (!Frame()) return 0;
    dialogs_->RunVariableRate(value);
    return 1;
}
int CameraPageLogic::ShowVariableResolutionDlg(int value) {
    if (!Frame()) return 0;
    dialogs_->RunVariableResolution(value);
    return 1;
}
int CameraPageLogic::ShowAutoExposureDlg(int value) {
    if (!Frame()) return 0;
    dialogs_->RunAutoExposure(value);
    return 1;
}

void CameraPageLogic::SetPickedArea(PickedArea which, const int* area) {
    // A null area is ignored. Otherwise it must hold four ints, which fill the rectangle as left,
    // top, right and bottom.
    if (!area) return;
    const RECT r{area[0], area[1], area[2], area[3]};
    switch (which) {
        case kRateArea: dialogs_->RunVariableRateFromArea(r); break;
        case kResolutionArea: dialogs_->RunVariableResolutionFromArea(r); break;
        case kAeArea: dialogs_->RunAutoExposureFromArea(r); break;
    }
}

}  // namespace kdx::viewer
