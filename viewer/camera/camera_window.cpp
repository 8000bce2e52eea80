// The camera window's MDI child: a thin Qt window that carries the camera
// frame logic, its splitter of image views, and the window events the logic
// needs (creation, activation, size, close).
#include "viewer/camera/camera_window.h"

#include <memory>

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_page.h"
#include "viewer/camera/camera_window_services.h"
#include "viewer/playback/image_view_host.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/setup/more_setup_dlg.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/folder_dialog_form.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"
#include "viewer/shell/splitter_wnd.h"

namespace kdx::viewer {

namespace {

// What the window's panes ask of it: the cameras, the settings, the main
// window's status bar and the redraw of a camera's picture.
class PaneHost : public ImageViewHost {
public:
    // The references are to the window's own frame_ and main_ members, not to the objects behind
    // them: this host is built before the frame is created and before the main window is known,
    // and each call then sees their current state.
    PaneHost(CameraWindowHost& host, std::unique_ptr<CKDXCameraFrame>& frame, QPointer<CMainFrame>& main)
        : host_(host), frame_(frame), main_(main) {}
    CZvcData* GetRecording(int camera) override { return host_.GetCamera(camera); }
    int GetCameraCount() const override { return host_.GetCameraCount(); }
    KdxSettings GetSettings() const override { return host_.GetSettings(); }
    bool IsSmallScreen() const override { return host_.IsSmallScreen(); }
    void SetStatusText(const std::string& text) override {
        if (!main_) return;
        if (auto* pane = main_->statusBar()->findChild<QLabel*>(QStringLiteral("pane1")))
            pane->setText(QString::fromStdString(text));
    }
    // Before the frame exists the highest camera number counts as the last one: with four cameras,
    // only camera 4 gives true.
    bool IsLastAnsweringCamera(int camera) override {
        return frame_ ? frame_->IsLastAnsweringCamera(camera) : camera == GetCameraCount();
    }
    void OnCameraAnswers(int camera) override {
        if (frame_) frame_->OnCameraAnswers(camera);
    }
    int GetFrameViewMode() const override { return frame_ ? frame_->GetViewMode() : 0; }
    void RedrawImage(int camera) override {
        if (frame_) frame_->RedrawCameraImage(camera);
    }

private:
    CameraWindowHost& host_;
    std::unique_ptr<CKDXCameraFrame>& frame_;
    QPointer<CMainFrame>& main_;
};

// The main window's modal runs, as it has them when a dialog opens.
class MainFrameModal : public ModalRunner {
public:
    explicit MainFrameModal(CMainFrame* main) : main_(main) {}
    // A main window that has gone counts as a cancelled dialog, so the caller does not take a
    // dialog nobody saw as confirmed.
    int RunModal(QDialog& dialog) override { return main_ ? main_->Modal().RunModal(dialog) : IDCANCEL; }

private:
    QPointer<CMainFrame> main_;
};

class CameraWindow : public QMdiSubWindow, public CameraPaneGrid {
public:
    // Builds the splitter and the frame logic but no panes; those follow in Create, which lets
    // ConnectToMainWindow hand over the services in between.
    explicit CameraWindow(CameraWindowHost& host) : host_(host) {
        // Closing also deletes the window, so a pointer to it must not be relied on after close().
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle("Camera");
        splitter_ = new CXSplitterWnd(this);  // owned by the window
        setWidget(splitter_);
        frame_ = std::make_unique<CKDXCameraFrame>(host_, *this);
        connect(this, &QMdiSubWindow::aboutToActivate, this, [this] { OnActivate(); });
    }
    // Covers deletion without a close event. The shutdown belongs in the destructor body, where
    // the frame and the panes, which are child widgets, still exist.
    ~CameraWindow() override { End(); }

    bool Create() { return frame_->OnCreateClient() != 0; }

    // The frame's toolbar commands reach it through the main window's
    // command chain; its pop-up menus open over the main window.
    void ConnectToMainWindow(QWidget* top) {
        // If the top-level window is not a CMainFrame, only the pop-up menu service is made; the
        // others stay null and no commands are chained.
        auto* main = dynamic_cast<CMainFrame*>(top);
        if (main && main->GetToolBar()) toolbar_ = std::make_unique<QtCameraToolbar>(main->GetToolBar());
        popup_ = std::make_unique<QtPopupMenuService>(top);
        if (main && main->GetIIControlBar()) iiBar_ = std::make_unique<QtIIBarService>(main->GetIIControlBar());
        if (main) {
            modal_ = std::make_unique<MainFrameModal>(main);
            files_ = std::make_unique<QtFileDialogs>(main->MessageBoxes(), main);
            // The factory is handed files_ and modal_, so both have to be created before it.
            detailedSetup_ = std::make_unique<MoreSetupFactory>(SetupContext{frame_.get(), &host_, files_.get()},
                                                                *modal_, main);
        }
        CameraApplyServices services;
        services.detailedSetup = detailedSetup_.get();
        services.iiBar = iiBar_.get();
        services.toolbar = toolbar_.get();
        services.popup = popup_.get();
        if (main && main->GetControlBar()) services.page = main->GetControlBar()->GetCameraPage();
        if (main) {
            // The main window closes once the sheet's handling has returned,
            // as a posted close would.
            services.closeMainWindow = [window = QPointer<CMainFrame>(main)] {
                QTimer::singleShot(0, window, [window] {
                    if (window) window->close();
                });
            };
        }
        // Done ahead of the early return, so the frame gets its pop-up menus even without a main
        // window.
        frame_->SetApplyServices(services);
        if (!main) return;
        static constexpr UINT kCommands[] = {kCmdResetZoom,     kCmdFitZoom,      kCmdMoveArea,  kCmdLinearZoom,
                                             kCmdAreaZoom,      kCmdUnused1,      kCmdUnused2,   kCmdSelectZoomRate,
                                             kCmdLutBrightness, kCmdLutGamma,     kCmdLutContrast, kCmdMultiLock,
                                             kCmdLutReset,      kCmdLutPlane,     kCmdCrossCursor,
                                             kCmdGraphViewer};
        // Every listed id gets the same two handlers, one to run the command and one to refresh
        // its button or menu state. A new camera command reaches the frame through this router
        // only once it is in the list.
        for (UINT id : kCommands) {
            commands_.On(id, [this](UINT command) {
                if (frame_) frame_->OnCommand(command);
            });
            commands_.OnUpdate(id, [this](UINT command, CommandUiState& state) {
                if (frame_) frame_->OnUpdateCommand(command, state);
            });
        }
        mainRouter_ = &main->Router();
        // From here on the main window's router points into this window; End has to unhook it
        // before commands_ is destroyed.
        mainRouter_->SetNext(&commands_);
        main_ = main;
    }

    // ---- CameraPaneGrid ----
    bool CreatePanes(int rows, int columns) override {
        // Panes are built once: when the splitter already has rows, a further call changes nothing
        // and gives false.
        if (splitter_->GetMaxRowCount() > 0 || !splitter_->CreateStatic(rows, columns)) return false;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                auto* view = new CKDXZoomView;  // the splitter owns its panes
                view->setObjectName(QString("pane %1,%2").arg(r).arg(c));
                view->m_bShowScrollBars = FALSE;  // panes are sized to their pictures
                // Messages a view forwards end up in the frame logic; without a frame they are
                // answered with 0.
                view->SetForward([this](UINT msg, WPARAM w, LPARAM l) {
                    return frame_ ? frame_->DefWindowProc(msg, w, l) : 0;
                });
                view->SetHost(&paneHost_);
                if (!splitter_->SetPane(r, c, view)) return false;
            }
        return true;
    }
    CameraPane* GetPane(int row, int column) override {
        return dynamic_cast<CKDXZoomView*>(splitter_->GetPane(row, column));
    }
    bool LayoutPanes(int rows, int columns, int paneWidth, int paneHeight) override {
        // The layout may use fewer rows and columns than were built, but not more: a grid created
        // as 2 x 3 accepts 1 x 1 up to 2 x 3 and refuses 3 x 1.
        if (rows < 1 || columns < 1 || rows > splitter_->GetMaxRowCount() ||
            columns > splitter_->GetMaxColumnCount())
            return false;
        splitter_->SetRowCount(rows);
        splitter_->SetColumnCount(columns);
        for (int r = 0; r < rows; ++r) splitter_->SetRowInfo(r, paneHeight, 1);
        for (int c = 0; c < columns; ++c) splitter_->SetColumnInfo(c, paneWidth, 1);
        splitter_->RecalcLayout();
        return true;
    }
    void GetClientSize(int* width, int* height) const override {
        *width = splitter_->width();
        *height = splitter_->height();
    }
    // Closing deletes this window and the frame with it, so the close waits for the event loop,
    // when the frame code that asked for it has returned. If the window goes first, the pending
    // call is dropped.
    void PostClose() override {
        QPointer<CameraWindow> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->close();
        });
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The shutdown comes before the base class handles the close, because deletion follows an
        // accepted close.
        End();
        QMdiSubWindow::closeEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override {
        QMdiSubWindow::resizeEvent(event);
        // OnSize is given no size; the grid supplies the splitter's through GetClientSize, so the
        // base class deals with the resize first. Resize events may arrive during construction,
        // before there is a frame.
        if (frame_) frame_->OnSize();
    }

private:
    void OnActivate() {
        // The camera window always shows maximised.
        if (!isMaximized()) showMaximized();
        if (frame_) frame_->ActivateFrame();
    }
    // Live display stops (worker threads end) before the panes they post to
    // go; the main window forgets the window.
    void End() {
        // Both closeEvent and the destructor come here. The flag is set before any work, so a
        // nested call returns at once too.
        if (ended_) return;
        ended_ = true;
        // mainRouter_ is a plain pointer into the main window and is valid only while main_ is not
        // null. Unhooking comes first, so no toolbar command reaches a frame that is shutting
        // down.
        if (main_ && mainRouter_) mainRouter_->SetNext(nullptr);
        frame_->DestroyWindow();
    }

    CameraWindowHost& host_;
    QPointer<CMainFrame> main_;
    std::unique_ptr<CKDXCameraFrame> frame_;
    PaneHost paneHost_{host_, frame_, main_};
    CXSplitterWnd* splitter_ = nullptr;
    bool ended_ = false;
    std::unique_ptr<QtCameraToolbar> toolbar_;
    std::unique_ptr<QtPopupMenuService> popup_;
    std::unique_ptr<QtIIBarService> iiBar_;
    std::unique_ptr<MainFrameModal> modal_;
    std::unique_ptr<QtFileDialogs> files_;
    // Declared after modal_ and files_, so it is destroyed before the services it was given.
    std::unique_ptr<MoreSetupFactory> detailedSetup_;
    CommandRouter commands_;
    CommandRouter* mainRouter_ = nullptr;
};

}  // namespace

QMdiSubWindow* OpenCameraWindow(QMdiArea* area, CameraWindowHost& host) {
    if (!area) return nullptr;
    auto* window = new CameraWindow(host);  // owned by the MDI area
    area->addSubWindow(window);
    // Services and command chain are in place before Create builds the panes through the frame.
    window->ConnectToMainWindow(area->window());
    if (!window->Create()) {
        // The close also disposes of the half-built window, which is why the caller gets null and
        // not the pointer.
        window->close();
        return nullptr;
    }
    window->showMaximized();
    return window;
}

}  // namespace kdx::viewer
