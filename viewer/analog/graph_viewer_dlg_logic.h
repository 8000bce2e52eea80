// The rules of the Graph Viewer: the TRVA data of one camera's recording
// (or of all cameras, camera 1's data) or of one viewer window's recording,
// in an embedded TRVA plot panel, with the values of the current frame and
// sample as text. It follows the recording's current frame; dragging the
// panel's cursor pauses playback and releasing it goes to that frame. The
// dialog's widgets are reached through GraphViewerView, the main window
// through GraphViewerHost.
#pragma once

#include <string>

#include "recording_container/zvc_data.h"
#include "viewer/analog/graph_form_controls.h"
#include "viewer/analog/graph_panels/trva_plot_panel_logic.h"

class CZvcDataFromCamera;

namespace kdx::viewer {

// What the Graph Viewer needs of the main window.
class GraphViewerHost {
public:
    virtual ~GraphViewerHost() = default;
    // Camera n (1-based) or null.
    virtual CZvcDataFromCamera* GetCamera(int n) = 0;
    // The recording of viewer window n (1-based); false without the window.
    virtual bool GetViewerRecording(int n, CZvcData** recording) = 0;
    // The control bar's mode (1/4 camera, 3 viewer; others serve nobody).
    virtual int GetControlBarMode() const = 0;
    // A play command to the camera window, or to the active viewer window.
    virtual void DispatchToCameraFrame(int code, int a, int b, int c) = 0;
    virtual void DispatchToActiveViewer(int code, int a, int b, int c) = 0;
    // Closes the Graph Viewer of slot n and re-activates the current page.
    virtual void CloseGraphViewer(int n) = 0;
    virtual void SelectCurrentPage() = 0;
};

// The dialog's widgets as the rules need them.
class GraphViewerView : public GraphFormControls {
public:
    virtual void SetTitle(const std::string& title) = 0;
    // Creates the panel's window and places it (10, 100, client width - 15,
    // client height - 100); PlacePanel places it again.
    virtual void CreatePanel() = 0;
    virtual void PlacePanel() = 0;
};

class GraphViewerLogic : public GraphFormIds {
public:
    static constexpr int kTemplateId = 241;
    static constexpr int IDC_POSITION = 1260;
    static constexpr int IDC_VALUE_A = 1261;
    static constexpr int IDC_VALUE_B = 1263;
    static constexpr int IDC_VALUE_C = 1264;
    static constexpr int IDC_VALUE_D = 1265;
    static constexpr int IDC_DIGITAL = 1266;
    // Play command codes sent to the window that the control bar serves.
    static constexpr int kPause = 2;
    static constexpr int kGoFrame = 8;

    GraphViewerLogic(GraphViewerView& view, GraphViewerHost& host, TrvaPlotPanelLogic& panel);

    // Set by the main window before the window is made; an open viewer's
    // Graph Viewer is given its viewer's new number when viewers renumber.
    void SetSource(BOOL cameraSource, int number);

    BOOL OnInitDialog();
    void OnSize();
    void OnSlider();
    void OnAllClicked(bool checked);
    void OnMultiClicked();
    void OnSeparateClicked();
    void OnVScaleChanged(int index);
    void OnHUnitChanged(int index);
    void OnDestroy();
    // The close box: the main window closes the window.
    void OnClose();

    void SetCurrentFrame(int frame);
    void MoveCursor(int frame, int sample);
    void GoToFrame(int frame);
    // The recording replaces its TRVA buffer when a recording or download
    // needs more frames, and the downloaded frames change with every
    // download: once created, the viewer looks whether the buffer, its size
    // or the frames that hold data have changed since it last gave them to
    // the panel, and when so takes them again and shows them. Every call
    // above that reads the data looks first; the panel asks before it reads
    // the data on its own.
    void CheckTrvaData();

    // State, for the widget and tests.
    bool Created() const { return created_; }
    BOOL CameraSource() const { return cameraSource_; }
    int Number() const { return cameraSource_ ? cameraNumber_ : viewerNumber_; }
    BOOL All() const { return all_; }
    BOOL Multi() const { return multi_; }
    const FRAME_PARAMS& Frames() const { return frames_; }

private:
    // The recording shown, asked of the main window each time: camera n (1
    // for all cameras) or viewer window n's recording; null without it.
    // SourceCamera is null in viewer mode.
    CZvcDataFromCamera* SourceCamera();
    CZvcData* SourceRecording();
    // Takes the recording's TRVA buffer and frames, gives them to the panel
    // and shows the frames around `current` (or all frames).
    void LoadTrvaData(CZvcData& recording, int current);
    void UpdateReadouts(int frame, int sample);
    void ShowReadouts(int frame, int sample);
    void SendPlayCommand(int code, int frame);

    GraphViewerView& view_;
    GraphViewerHost& host_;
    TrvaPlotPanelLogic& panel_;

    bool created_ = false;
    BOOL cameraSource_ = 1;
    int cameraNumber_ = -1;
    int viewerNumber_ = -1;
    BOOL all_ = 0;
    BOOL multi_ = 1;
    int vScaleIndex_ = 0;
    int hUnitIndex_ = 0;
    // What the panel was last given: the recording's TRVA buffer (owned by
    // the recording, valid only until it replaces it), its record count and
    // the recording's count of new records then.
    const TRVA_PARAMS* trva_ = nullptr;
    int trvaCount_ = 0;
    unsigned trvaGeneration_ = 0;
    int recordRate_ = 60;
    CZvcData* recording_ = nullptr;
    FRAME_PARAMS frames_{};
    BOOL skipNext_ = 0;
};

}  // namespace kdx::viewer
