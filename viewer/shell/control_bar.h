// CKDXControlBar: the dock of the playback controls and the control sheet.
// The active window binds its recording here (SetData); the bar shows the
// recording's frame range in display numbers, its play area on the timeline
// (control 1071) and sends what the user does as play commands to that
// window, chosen by the bar's mode:
//   0 no recording: everything disabled, the timeline grey;
//   1 (and 4) camera window: commands go to the camera window;
//   2 camera window with automatic download: the timeline shows the whole
//     camera memory and the download area; only the area boxes and markers
//     work, and the area goes to the camera window's stored play area;
//   3 viewer or graph window: commands go to the active viewer window, else
//     the active graph window.
// Controls are found by their ids (their object names).
#pragma once

#include <array>
#include <memory>

#include <QDockWidget>

#include "platform/win_types.h"
#include "recording_container/zvc_records.h"
#include "viewer/shell/control_bar_targets.h"
#include "viewer/shell/control_bar_timeline.h"
#include "viewer/shell/font_holder.h"

class CZvcData;
class CKDXNumEdit;
class CKDXPropCamera;
class CKDXPropDetail;
class CKDXPropFileOpen;
class CKDXPropFileSave;
class CKDXPropSheet;
class QAbstractButton;
class QTimer;
class ControlBarTimelineView;

namespace kdx::viewer {
class DataComboBox;
class ScrollSlider;
class UpDownControl;
}  // namespace kdx::viewer

// Tells the bar to re-read the active viewer window on the file-viewer page.
constexpr UINT WM_KDX_VIEWER_ACTIVATED = 1138;

class CKDXControlBar : public QDockWidget {
    Q_OBJECT
public:
    // Controls of the bar.
    enum ControlId : int {
        kPlay = 1020,
        kReversePlay = 1067,
        kStop = 1017,
        kStepForward = 1015,
        kStepBackward = 1019,
        kGoStart = 1021,
        kGoEnd = 1022,
        kGoTrigger = 1030,
        kAdjustTrigger = 1152,
        kSetKey = 1064,
        kGoEvent = 1025,
        kRateSlider = 1023,
        kRateList = 1045,
        kCurrentFrameBox = 1069,
        kFirstFrameBox = 1076,
        kLastFrameBox = 1077,
        kFirstFrameSpin = 1043,
        kLastFrameSpin = 1044,
        kTimeline = 1071,
        kLowerFrame = 1073,
    };
    // Icons of the buttons (the "iconId" property of each button).
    enum IconId : int { kIconTrigger = 172, kIconKey = 167 };

    explicit CKDXControlBar(QWidget* parent = nullptr);
    ~CKDXControlBar() override;

    // Where commands go (the main window's windows, or fakes).
    void SetTargets(std::unique_ptr<kdx::viewer::ControlBarTargets> targets);

    // After creation: icons, tool tips, the timeline's layout, timer 1.
    // Until then enabling and drawing do nothing.
    void InitControls();
    bool IsInitialised() const { return initialised_; }

    // Sheet page 0, 1 or 2; 3 re-activates the active page (a refresh).
    void SetActivePage(int page);
    int GetActivePage() const;
    CKDXPropSheet* GetSheet() const { return sheet_; }
    CKDXPropCamera* GetCameraPage() const { return cameraPage_; }
    CKDXPropDetail* GetDetailPage() const { return detailPage_.get(); }
    CKDXPropFileOpen* GetFileOpenPage() const { return fileOpenPage_; }
    CKDXPropFileSave* GetFileSavePage() const { return fileSavePage_; }

    // The pages' controls take the states their command-update handlers
    // give (run on the viewer's idle pass).
    void UpdateDialogControls();

    // Binds a recording (null unbinds: mode 0).
    int SetData(CZvcData* data, int flag);
    CZvcData* GetData() const { return data_; }
    int GetDataFlag() const { return dataFlag_; }

    void SetMode(int mode);
    int GetMode() const { return mode_; }

    // Moves the position marker.
    void SetCurrentFrame(int frame);
    int GetCurrentFrame() const { return timeline_.Frames().Current; }

    // The stored play area; a current of -1 keeps the stored one. In mode 2
    // the timeline's area follows it. 1 in mode 2, else 0.
    int SetPlayArea(int start, int end, int current);
    void GetPlayArea(int* start, int* end, int* current) const;

    // Frame boxes 1069, 1076 and 1077; another id is ignored.
    void SetEditNumber(int id, int value);
    int GetEditNumber(int id) const;
    void SetEditRange(int id, int upper, int lower);

    // Messages of the bar's window: WM_KDX_VIEWER_ACTIVATED gives 1.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    int GetPlayPeriod() const { return playPeriod_; }
    int GetUseKeyFrame() const { return useKeyFrame_; }
    // The frame copy of the bound recording (inner numbers).
    FRAME_PARAMS GetFrames() const { return timeline_.Frames(); }
    const kdx::viewer::ControlBarTimeline& Timeline() const { return timeline_; }
    ControlBarTimelineView* TimelineView() const { return timelineView_; }
    const CKDXFontHolder& LabelFont() const { return labelFont_; }

    // The recording flag read by the camera window, and its setup-all-
    // cameras flag.
    int recordMark = 0;
    int setupAllCameras = 0;

    // Mouse on the timeline, in its own coordinates (the timeline control
    // forwards its events here).
    void OnTimelineButtonDown(int x, int y);
    void OnTimelineMouseMove(int x, int y);
    void OnTimelineButtonUp(int x, int y);
    void OnTimelineResized(int width, int height);
    // Timer 1: a drag in progress takes another step, else a redraw.
    void OnTimer();

private:
    // A control of the bar itself by id; the sheet's pages are templates
    // of their own whose ids overlap the bar's.
    template <class T>
    T* OwnControl(int id) const;

    void BuildControls();
    QAbstractButton* Button(int id) const;
    CKDXNumEdit* Box(int id) const;
    kdx::viewer::UpDownControl* SpinOf(int id) const;
    void EnableControls();
    void DrawTimeline(int highlight);
    void ShowRate(int position);
    void ShowUseKeyFrame();
    void WriteBox(int id, int value);
    void WriteBoxes(bool withCurrent);
    void ApplyBox(int id);
    void OnRateScroll(int code, int pos);
    void OnRateChosen(int index);
    void OnAdjustTrigger(bool on);
    void OnSpin(int id, int value);
    // A play command to the window of the mode; dropped without one.
    void SendCommand(unsigned code, int a = 0, int b = 0, int c = 0);
    // An area change: to the camera window's stored area in mode 2, else a
    // command.
    void SendArea(const kdx::viewer::TimelineCommand& command);
    void RunDragStep(int x);

    CKDXPropSheet* sheet_ = nullptr;
    CKDXPropCamera* cameraPage_ = nullptr;
    std::unique_ptr<CKDXPropDetail> detailPage_;
    CKDXPropFileOpen* fileOpenPage_ = nullptr;
    CKDXPropFileSave* fileSavePage_ = nullptr;
    bool initialised_ = false;
    int mode_ = 0;
    int playPeriod_ = 33;
    MOVIE_PARAMS movie_{};
    kdx::viewer::ControlBarTimeline timeline_;
    int spinChanged_ = 0;
    int updatingEdit_ = 0;
    std::array<int, 3> storedArea_{};
    int useKeyFrame_ = 0;
    CZvcData* data_ = nullptr;
    int dataFlag_ = 0;
    int lastMouseX_ = 0;
    CKDXFontHolder labelFont_{"MS UI Gothic"};
    std::unique_ptr<kdx::viewer::ControlBarTargets> targets_;
    kdx::viewer::ScrollSlider* slider_ = nullptr;
    kdx::viewer::DataComboBox* rateList_ = nullptr;
    ControlBarTimelineView* timelineView_ = nullptr;
    QTimer* timer_ = nullptr;
};
