// The child windows the main window keeps in lists but that other parts of
// the viewer provide: viewer windows of saved recordings, graph document
// windows and the graph windows that plot a camera's or viewer's analog
// data. The main window makes them through factories and puts each one into
// an MDI sub-window, which then owns it; a command whose factory is not set
// stays disabled.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win_types.h"

class CKDXGraphSeries;
class CZvcData;
class QWidget;

namespace kdx::viewer {

// Playback command codes the camera, viewer and graph windows carry out.
enum PlayCommandCode : int {
    kPlayForward = 0,
    kPlayReverse = 1,
    kPlayPause = 2,
};

// The window of a saved recording. Widget() is the object itself as a
// widget: the MDI sub-window the main window puts it in owns it.
class CKDXViewerFrame {
public:
    virtual ~CKDXViewerFrame() = default;
    virtual QWidget* Widget() = 0;
    // 1-based position in the main window's viewer list.
    virtual void SetWindowNo(int n) = 0;
    virtual int GetWindowNo() const = 0;
    virtual void SetUseSyncPlay(int on) = 0;
    // Its Open command: the file dialog of the recording to show.
    virtual void OnFileOpen() = 0;
    virtual int DispatchPlayCommand(int code, int a, int b, int c) = 0;
    void Pause() { DispatchPlayCommand(kPlayPause, 0, 0, 0); }
    // The recording shown, null while empty.
    virtual CZvcData* GetRecording() = 0;
};

// A graph document window (a saved wave data file), numbered like viewers.
class CKDXGraphFrame {
public:
    virtual ~CKDXGraphFrame() = default;
    virtual QWidget* Widget() = 0;
    virtual void Init(int windowNo) = 0;
    virtual int GetWindowNo() const = 0;
    virtual void SetUseSyncPlay(int on) = 0;
    virtual BOOL LoadWaveDataFile(const std::string& path) = 0;
    virtual int DispatchPlayCommand(int code, int a, int b, int c) = 0;
    virtual CZvcData* GetRecording() = 0;
};

// A graph window of one camera or one viewer, in one of 64 slots.
class CKDXGraphWindowDlg {
public:
    virtual ~CKDXGraphWindowDlg() = default;
    virtual QWidget* Widget() = 0;
    // Slot number (1-64), whether the owner is a camera, and the camera or
    // viewer number.
    virtual void SetWindow(int windowNo, BOOL camera, int number) = 0;
    virtual int CreateSeries() = 0;
    virtual void ApplySeriesSettings() = 0;
    virtual void UpdateLayout() = 0;
    // The user's setup; 0 when cancelled.
    virtual int RunGraphSetup() = 0;
    virtual void SetCurrentFrame(int frame) = 0;
    virtual void Reload() = 0;
    // A viewer-source window follows its viewer's new number.
    virtual void SetViewerNumber(int /*number*/) {}
    // What the export dialogs take from a graph window: whether it shows a
    // camera or a viewer, the camera or viewer number it shows, its series
    // of source index n (0-based; null when it has none), its series of
    // analog board b (0-based; null when it plots no board) and its user Y
    // unit text.
    virtual BOOL IsCameraSource() const { return FALSE; }
    virtual int GetSourceNumber() const { return 0; }
    virtual CKDXGraphSeries* GetSeries(int /*n*/) { return nullptr; }
    virtual CKDXGraphSeries* GetBoardSeries(int /*b*/) { return nullptr; }
    virtual std::string GetUserYUnit() const { return {}; }
};

// The TRVA Graph Viewer of one camera or one viewer (a modeless tool
// window), in the slot of that camera's or viewer's number.
class CKDXGraphViewerDlg {
public:
    virtual ~CKDXGraphViewerDlg() = default;
    virtual QWidget* Widget() = 0;
    // Camera source 1 with a camera number, or 0 with a viewer number.
    virtual void SetSource(int cameraSource, int number) = 0;
    virtual void SetCurrentFrame(int frame) = 0;
};

struct ChildFrameFactories {
    std::function<std::unique_ptr<CKDXViewerFrame>()> viewer;
    std::function<std::unique_ptr<CKDXGraphFrame>()> graphFrame;
    std::function<std::unique_ptr<CKDXGraphWindowDlg>()> graphWindow;
    std::function<std::unique_ptr<CKDXGraphViewerDlg>()> graphViewer;
};

}  // namespace kdx::viewer
