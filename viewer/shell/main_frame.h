// CMainFrame: the viewer's main window. It holds the MDI area the camera and
// viewer windows live in, the one camera window (null when none is open),
// the control bar, the image-intensifier bar and the piezo bar, and answers
// the messages the windows send it: the current frame (1127) and the
// control page (1132) go to the control bar, debug records (43981) are
// taken and not shown. It is the camera window's host: through it the
// camera window reaches the application's cameras and settings and the
// main window's bars.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "platform/power_broadcast.h"
#include "platform/top_level_windows.h"
#include "platform/window_messages.h"
#include "viewer/camera/camera_window.h"
#include "viewer/shell/camera_table.h"
#include "viewer/shell/child_frames.h"
#include "viewer/shell/child_list.h"
#include "viewer/shell/command_router.h"
#include "viewer/shell/comment_dlg.h"
#include "viewer/shell/kdx_settings.h"
#include "viewer/shell/main_frame_services.h"

class CKDXApp;
class CKDXControlBar;
class CKDXIIControlBar;
class CKDXPiezoBar;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace kdx::viewer {
class CommandActions;
class IpAddressRegister;
class FileSaveViewerHost;
class FileViewerViewerHost;
class ModalRunner;
class QtTimers;
class QtWindowBinding;
}  // namespace kdx::viewer

// Debug records of the camera modules: taken, never shown.
constexpr UINT WM_KDX_DEBUG_RECORD = 43981;

// Menu resources: no camera, camera window, viewer window.
constexpr int kMenuNoCamera = 128;
constexpr int kMenuCamera = 130;
constexpr int kMenuViewer = 131;
// Command ids of the main window.
namespace kdx::viewer::cmd {
constexpr UINT kControlTab = 119;
constexpr UINT kSelectZoomRate = 32778;
constexpr UINT kLutPlane = 32830;
constexpr UINT kConfiguration = 32838;
constexpr UINT kDeviceInformation = 32841;
constexpr UINT kViewerFileOpen = 32843;
constexpr UINT kCameraOpen = 32844;
constexpr UINT kSpecialSetup = 32845;
constexpr UINT kAutoDownloadSetup = 32848;
constexpr UINT kPixelDefects = 32850;
constexpr UINT kNormalSplit = 32851;
constexpr UINT kHorizontalSplit = 32852;
constexpr UINT kVerticalSplit = 32853;
constexpr UINT kAutoTile = 32855;
constexpr UINT kBoardOpen = 32866;
constexpr UINT kBoardClose = 32867;
constexpr UINT kBoardSetup = 32868;
constexpr UINT kIIToolbar = 32865;
constexpr UINT kPiezoBar = 32870;
constexpr UINT kViewerOpen = 57601;
constexpr UINT kCascade = 57650;
constexpr UINT kTileVertical = 57651;
constexpr UINT kTileHorizontal = 57652;
constexpr UINT kAbout = 57664;
constexpr UINT kExit = 57665;
constexpr UINT kToolBar = 59392;
constexpr UINT kStatusBar = 59393;
}  // namespace kdx::viewer::cmd

class CMainFrame : public QMainWindow,
                   public kdx::viewer::CameraStartupFrame,
                   public kdx::viewer::CameraWindowHost {
    Q_OBJECT
public:
    explicit CMainFrame(CKDXApp& app);
    ~CMainFrame() override;

    // Builds the bars: the control bar (docked left), the I.I. bar (hidden
    // until a camera reports an I.I. unit) and the piezo bar (shown only
    // with the D/A board present).
    bool Create(const KdxSettings& settings);

    HWND Hwnd() const;
    // The main window's commands (menus and toolbar run them through it).
    kdx::viewer::CommandRouter& Router() { return router_; }
    kdx::viewer::CommandActions& Actions() { return *actions_; }
    QToolBar* GetToolBar() const { return toolBar_; }
    // The menu resource shown (128, 130 or 131); follows the active child.
    int MenuResource() const { return menuResource_; }
    void ShowMenu(int resource);
    // The pixel-defects tool and the analog boards come from other parts of
    // the viewer; their commands stay disabled until these are set.
    void SetPixelDefectsToolFactory(kdx::viewer::PixelDefectsToolFactory factory) {
        pixelToolFactory_ = std::move(factory);
    }
    // Without a dialog of their own, the services keep the Analog Board Open dialog.
    void SetAnalogBoardServices(kdx::viewer::AnalogBoardServices services) {
        if (!services.runOpenDialog) services.runOpenDialog = std::move(boardServices_.runOpenDialog);
        boardServices_ = std::move(services);
    }
    kdx::viewer::CKDXAnalogBoard* GetAnalogBoard() const { return analogBoard_.get(); }
    // The kind bit of the open board (0 without one).
    int OpenAnalogBoardKind() const { return analogBoardKind_; }
    // Forwards to the open board; 0 without one.
    // The open board's wave data of a saved frame range (1 on success, 0
    // without a board or on failure).
    int SaveAnalogBoardWaveData(const std::string& folder, const std::string& name, int recordRate, int first,
                                int last, int step);
    // For the piezo bar: with the CONTEC library found at start-up, opens
    // the CONTEC board "AIO000" (closing a board of another kind first) and
    // runs its automatic setup; TRUE when that succeeds.
    BOOL OpenContecBoardAuto();
    // The pixel-defects tool: active while open; FALSE closes it. The
    // forwarders give 0 unless it is active.
    void SetPixelToolActive(BOOL active);
    bool IsPixelToolActive() const override { return pixelToolActive_; }
    int PixelToolShowCursorImage(int x, int y) override;
    int PixelToolShowCursorImageRaw(int x, int y) override;
    int PixelToolShowPixelValue(uint32_t rgb) override;
    int PixelToolShowPixelValue16(int r, int g, int b) override;
    // The piezo bar: a settings slot (with the D/A board present; without
    // it the bar's controls are disabled), the eleven run parameters, shown
    // or hidden.
    void SelectPiezoSettings(int slot) override;
    void SetPiezoBarParams(const std::array<int, 11>& params);
    void ShowPiezoBar(BOOL show);

    // How the main window runs its modal dialogs and the colour chooser
    // (tests script them), and the IP Address Register of network cameras.
    void SetModalRunner(std::shared_ptr<kdx::viewer::ModalRunner> runner);
    kdx::viewer::ModalRunner& Modal() const { return *modal_; }
    void SetColorChooser(std::function<bool(int32_t& colour)> chooser) { chooseColor_ = std::move(chooser); }
    void SetIpAddressRegisterFactory(std::function<std::unique_ptr<kdx::viewer::IpAddressRegister>()> factory) {
        makeIpRegister_ = std::move(factory);
    }
    // The Configuration dialog; on OK its settings are stored and the
    // divided-AVI setting goes to every camera.
    void OnConfiguration();
    // Special Setup: the trigger symbol of AVI files, stored and given to
    // every camera.
    void OnSpecialSetup();
    // Auto Download Setup: the class switches of the attached cameras,
    // stored on OK; the camera window's memory timeline then follows them.
    void OnAutoDownloadSetup();

    // Split modes: 0 normal, 2 horizontal, 1 vertical. The mode already set
    // only lays the camera window out again; another one is stored and the
    // camera window re-opened in it, in the same view mode.
    void SetSplitMode(int mode);
    QMdiArea* MdiArea() const { return mdiArea_; }
    CKDXControlBar* GetControlBar() const { return controlBar_; }
    CKDXIIControlBar* GetIIControlBar() const { return iiBar_; }
    CKDXPiezoBar* GetPiezoBar() const { return piezoBar_; }

    // New document of the camera template: opens the camera window for the
    // application's cameras; its sub-window, or null.
    QMdiSubWindow* OpenCameraFrame();
    // The camera window: registered by the camera window when its panes are
    // built, cleared through DetachCameraFrame when it goes.
    kdx::viewer::CKDXCameraFrame* GetCameraFrame() const { return cameraFrame_; }

    // The main window's message handling (posts arrive on this thread).
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- Camera start-up ----
    HWND MainWindowHandle() override { return Hwnd(); }
    void SetControlBarPlayArea(int start, int end, int current) override;
    void EnableIIBar(bool enable) override;
    void UpdateIIBarFromCamera() override;
    void ShowIIBar(bool show) override;

    // ---- Host of the camera window ----
    int GetCameraCount() const override;
    CZvcDataFromCamera* GetCamera(int n) override;
    uint32_t GetDeviceType() const override;
    KdxSettings GetSettings() const override;
    void SetSettings(const KdxSettings& settings) override;
    std::string GetAppDirectory() const override;
    bool IsSmallScreen() const override;
    kdx::viewer::MessageBoxService& MessageBoxes() override;
    kdx::viewer::TimerService& Timers() override;
    bool HasMainWindow() const override { return true; }
    void AttachCameraFrame(kdx::viewer::CKDXCameraFrame* frame) override { cameraFrame_ = frame; }
    // Forgets the camera window and re-activates the control bar's page.
    void DetachCameraFrame() override;
    void OnCurrentFrame(WPARAM frame) override;
    void OnSelectPage(WPARAM page, LPARAM arg) override;
    bool HasControlBar() const override { return controlBar_ != nullptr; }
    int GetControlBarMode() const override;
    void SetControlBarMode(int mode) override;
    void SetControlBarData(CZvcData* recording, int flag) override;
    void GetControlBarPlayArea(int* start, int* end, int* current) const override;
    void SetControlBarEditNumber(int frame) override;
    void SetControlBarBox(int id, int value) override;
    bool GetControlBarRecordMark() const override;
    void ClearControlBarRecordMark() override;
    void ShowIIBar(int camera, bool show) override;
    void SetPiezoBarState(int state) override;
    void CloseGraphWindows() override { CloseGraphWindows(TRUE, 0); }

    // ---- Viewer, graph-frame and graph windows ----
    // The windows the lists hold come from these factories; the commands
    // that open them stay disabled until they are set.
    void SetChildFrameFactories(kdx::viewer::ChildFrameFactories factories) { factories_ = std::move(factories); }
    void SetViewerFrameFactory(std::function<std::unique_ptr<kdx::viewer::CKDXViewerFrame>()> factory) {
        factories_.viewer = std::move(factory);
    }
    void SetGraphFrameFactory(std::function<std::unique_ptr<kdx::viewer::CKDXGraphFrame>()> factory) {
        factories_.graphFrame = std::move(factory);
    }
    void SetGraphViewerFactory(std::function<std::unique_ptr<kdx::viewer::CKDXGraphViewerDlg>()> factory) {
        factories_.graphViewer = std::move(factory);
    }
    void SetGraphWindowFactory(std::function<std::unique_ptr<kdx::viewer::CKDXGraphWindowDlg>()> factory) {
        factories_.graphWindow = std::move(factory);
    }
    // Opens an empty viewer window numbered after the last one, handing it
    // the sync-play state; with openFile it runs its Open command. False
    // when it cannot be made.
    BOOL NewViewerFrame(BOOL openFile);
    // Removes viewer n (1-based; others are ignored) with its graph windows
    // and numbers the later viewers one lower.
    void RemoveViewerFrame(int n);
    int GetViewerCount() const { return viewers_.Count(); }
    kdx::viewer::CKDXViewerFrame* GetViewerFrame(int n) const { return viewers_.At(n); }
    kdx::viewer::CKDXViewerFrame* GetActiveViewerFrame() const;
    // Graph document windows, numbered like the viewers; with load the wave
    // data file is read and the window removed again when that fails.
    BOOL NewGraphFrame(BOOL load, const std::string& path);
    void RemoveGraphFrame(int n);
    int GetGraphFrameCount() const { return graphFrames_.Count(); }
    kdx::viewer::CKDXGraphFrame* GetGraphFrame(int n) const { return graphFrames_.At(n); }
    kdx::viewer::CKDXGraphFrame* GetActiveGraphFrame() const;
    // TRUE: the camera window to the front, viewer and graph-frame windows
    // minimised, the active one remembered; FALSE: they come back and the
    // remembered one is active again with the control bar bound to it.
    void SwitchToCameraView(BOOL camera);
    // A graph window for camera (camera TRUE) or viewer `number` in the
    // first free of 64 slots, beside its owner; FALSE when every slot is
    // taken, or when its series or its setup come to nothing.
    BOOL OpenGraphWindow(int kind, BOOL camera, int number);
    // With byIndex and n > 0 closes graph window n, else every one; the
    // number that stay open.
    int CloseGraphWindows(BOOL byIndex, int n);
    BOOL HasGraphWindows() const override;
    kdx::viewer::CKDXGraphWindowDlg* GetGraphWindow(int n) const;
    void SetGraphWindowsFrame(int frame) override;
    void RedrawGraphWindows() override;
    // TRVA Graph Viewers, one per camera or viewer number (1-64). Showing
    // opens one for the camera window's camera (or each of its cameras in
    // all-camera display) or for viewer n; hiding closes those of the
    // camera window, or all of them.
    // A slot holds one Graph Viewer, a camera's or a viewer's: opening the
    // other one in its place closes the one there.
    void ShowGraphViewers(BOOL show, BOOL forCameraFrame, int n) override;
    // Closes the Graph Viewer of slot n; 0 when none was open.
    int CloseGraphViewer(int n);
    kdx::viewer::CKDXGraphViewerDlg* GetGraphViewer(int n) const;
    // Moves camera n's Graph Viewer, when one is open, to an inner frame.
    void SetCameraGraphViewerFrame(int camera, int frame) override;
    // The same for viewer n's Graph Viewer.
    void SetViewerGraphViewerFrame(int viewer, int frame);
    // Closes viewer n's Graph Viewer (its recording is about to go or to be
    // replaced); 0 when none was open.
    int CloseViewerGraphViewer(int viewer);
    // Window commands: grid over viewers and graph frames, MDI tiles with
    // the graph windows beside their viewers, and cascade.
    void AutoTile();
    void TileWindows(UINT command);
    void CascadeWindows();
    // The Comment dialog over the active viewer's recording, else the camera
    // window's camera or all its cameras; 0 when there is neither.
    int RunCommentDialog();
    std::vector<kdx::viewer::CommentTarget> CommentTargets();
    // Full size: the camera window fills the client area.
    void SetFullSize(bool on);
    bool IsFullSize() const { return fullSize_; }

    // Read and set by the control pages and graph windows.
    int showInfo = 0;               // Show Info. state handed to new viewers
    int syncPlay = 0;               // Synchro Play state handed to new viewers
    int graphSource = 0;            // chosen graph source (GraphSourceKind bits)
    int activePageKind = 0;         // control page shown last (kFileViewerPageKind ...)

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Closing asks for the I.I. power switch of each idle camera head with
    // an I.I. unit; Cancel keeps the program open.
    void closeEvent(QCloseEvent* event) override;

private:
    bool ConfirmIIPowerOff();
    bool CreateToolBar();
    bool CreateStatusBar();
    void CreateAccelerators();
    // The menu of the active child window: the viewer window's, else the
    // camera window's while one is open, else the one without camera.
    void ShowMenuOfActiveChild(QMdiSubWindow* active);
    void RegisterCommands();
    void OnSuspend();
    void OnResume();
    void ToggleBar(QWidget* bar);
    void OnPixelDefectsTool();
    void OnAnalogBoardOpen();
    void CloseAnalogBoard();
    void KeepAnalogBoard(std::unique_ptr<kdx::viewer::CKDXAnalogBoard> board, int kind);
    void RegisterWindowCommands();
    // A child window of a list goes: the control bar lets go of its
    // recording, the window closes and the current page is re-activated.
    void CloseListedWindow(QMdiSubWindow* window, CZvcData* recording, bool lastGone);
    QMdiSubWindow* AddChild(QWidget* widget, const QString& title);
    // Viewer windows, then graph-frame windows.
    std::vector<QMdiSubWindow*> ListedWindows() const;
    int GraphWindowCountOf(BOOL camera, int number) const;
    void ShareWithGraphWindows(int mode);
    void PlaceGraphWindowsBesideViewers(int mode);
    void PlaceFullSize();

    CKDXApp& app_;
    QMdiArea* mdiArea_;
    kdx::viewer::CKDXCameraFrame* cameraFrame_ = nullptr;
    CKDXControlBar* controlBar_ = nullptr;
    CKDXIIControlBar* iiBar_ = nullptr;
    CKDXPiezoBar* piezoBar_ = nullptr;
    std::unique_ptr<kdx::viewer::QtTimers> timers_;
    kdx::viewer::CommandRouter router_;
    kdx::viewer::CommandActions* actions_ = nullptr;  // child QObject
    QToolBar* toolBar_ = nullptr;
    QPointer<QMdiSubWindow> cameraWindow_;
    kdx::viewer::PixelDefectsToolFactory pixelToolFactory_;
    std::unique_ptr<kdx::viewer::PixelDefectsTool> pixelTool_;
    bool pixelToolActive_ = false;
    kdx::viewer::AnalogBoardServices boardServices_;
    std::unique_ptr<kdx::viewer::CKDXAnalogBoard> analogBoard_;
    int analogBoardKind_ = 0;
    std::shared_ptr<kdx::viewer::ModalRunner> modal_;
    std::unique_ptr<kdx::viewer::FileSaveViewerHost> fileSaveHost_;
    std::unique_ptr<kdx::viewer::FileViewerViewerHost> fileViewerHost_;
    std::function<bool(int32_t& colour)> chooseColor_;
    std::function<std::unique_ptr<kdx::viewer::IpAddressRegister>()> makeIpRegister_;
    int menuResource_ = 0;
    kdx::viewer::ChildFrameFactories factories_;
    kdx::viewer::ChildList<kdx::viewer::CKDXViewerFrame> viewers_;
    kdx::viewer::ChildList<kdx::viewer::CKDXGraphFrame> graphFrames_;
    struct GraphWindowSlot {
        QPointer<QMdiSubWindow> window;
        kdx::viewer::CKDXGraphWindowDlg* dialog = nullptr;  // owned by the window
        BOOL camera = FALSE;
        int number = 0;
        const QObject* id = nullptr;  // the window's address, compared only
    };
    static constexpr int kGraphWindowSlots = 64;
    std::array<GraphWindowSlot, kGraphWindowSlots> graphWindows_{};
    struct GraphViewerSlot {
        QPointer<QWidget> window;
        kdx::viewer::CKDXGraphViewerDlg* dialog = nullptr;  // owned by its window
        bool camera = false;
        const QObject* id = nullptr;  // the window's address, compared only
    };
    std::array<GraphViewerSlot, kGraphWindowSlots> graphViewers_{};
    void OpenGraphViewer(int cameraSource, int number);
    // Viewer `removed` is gone: its Graph Viewer closes, later viewers'
    // move one slot down with their viewers.
    void RenumberViewerGraphViewers(int removed);
    // The window active before the camera view was brought up.
    struct RememberedWindow {
        int number = 0;  // in its list, 0 none
        bool graph = false;
        bool maximized = false;
    };
    RememberedWindow remembered_;
    bool cameraViewShown_ = false;
    bool fullSize_ = false;
    // Last: unbound first, before anything its handler uses goes.
    std::unique_ptr<kdx::viewer::QtWindowBinding> binding_;
    // The main window as a top-level window: the system's power notices
    // reach it (destroyed after the destructor has unbound the id).
    std::unique_ptr<kdx::TopLevelWindow> topLevel_;
};
