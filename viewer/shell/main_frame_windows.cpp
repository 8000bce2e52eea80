// The main window's lists of viewer windows, graph document windows and
// graph windows, the camera-view switch, and where the window commands and
// the split modes put those windows.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QEvent>
#include <QStyle>
#include <QTimer>

#include <cstdio>

#include "viewer/camera/camera_frame.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/ui_labels.h"
#include "viewer/shell/window_arrangement.h"

namespace {

using kdx::viewer::CascadeStep;

RECT ToRect(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QRect ToQRect(const RECT& r) {
    return QRect(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                 static_cast<int>(r.bottom - r.top));
}

// A child window placed in a cell, never below the size at which it is
// usable: its minimum size and what its contents need (the camera window's
// panes, a viewer's picture and bars).
void PlaceAt(QMdiSubWindow* window, const RECT& cell) {
    if (!window) return;
    if (window->isMinimized() || window->isMaximized()) window->showNormal();
    // The camera window maximises itself again when the restore activates
    // it: once active it stays normal.
    if (window->isMaximized()) window->showNormal();
    QRect place = ToQRect(cell);
    place.setSize(place.size().expandedTo(window->minimumSize()).expandedTo(window->minimumSizeHint()));
    window->setGeometry(place);
}

// The step between cascaded windows: a scroll bar's width and a title bar's
// height, each with a little room.
CascadeStep CascadeStepOf(const QWidget& widget) {
    return CascadeStep{widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 5,
                       widget.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 3};
}

}  // namespace

QMdiSubWindow* CMainFrame::AddChild(QWidget* widget, const QString& title) {
    QMdiSubWindow* window = mdiArea_->addSubWindow(widget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    return window;
}

// ---- Viewer windows ----

BOOL CMainFrame::NewViewerFrame(BOOL openFile) {
    if (!factories_.viewer) return FALSE;
    std::unique_ptr<kdx::viewer::CKDXViewerFrame> made = factories_.viewer();
    if (!made || !made->Widget()) return FALSE;
    // The sub-window owns the viewer from here on.
    kdx::viewer::CKDXViewerFrame* frame = made.release();
    QMdiSubWindow* window = AddChild(frame->Widget(), QString());
    frame->SetWindowNo(viewers_.Append(window, frame));
    frame->SetUseSyncPlay(syncPlay);
    // A viewer closed by its close box leaves the list as if removed.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        const int n = viewers_.NumberOf(gone);
        viewers_.Forget(n);
        RemoveViewerFrame(n);
    });
    window->show();
    if (openFile) frame->OnFileOpen();
    return TRUE;
}

void CMainFrame::RemoveViewerFrame(int n) {
    if (n < 1 || n > viewers_.Count()) return;
    const auto entry = viewers_.Take(n, [](kdx::viewer::CKDXViewerFrame& frame, int i) { frame.SetWindowNo(i); });
    RenumberViewerGraphViewers(n);
    // Its graph windows go with it; those of later viewers follow the new
    // numbers.
    for (int slot = 0; slot < kGraphWindowSlots; ++slot) {
        GraphWindowSlot& g = graphWindows_[static_cast<size_t>(slot)];
        if (!g.dialog || g.camera) continue;
        if (g.number == n) {
            CloseGraphWindows(TRUE, slot + 1);
        } else if (g.number > n) {
            --g.number;
            g.dialog->SetViewerNumber(g.number);
        }
    }
    CloseListedWindow(entry.window, entry.frame ? entry.frame->GetRecording() : nullptr, viewers_.Empty());
}

void CMainFrame::CloseListedWindow(QMdiSubWindow* window, CZvcData* recording, bool lastGone) {
    if (controlBar_) {
        CZvcData* bound = controlBar_->GetData();
        // The last viewer's going frees the bar, but leaves it on a graph
        // document that stays open: a wave file chosen in a viewer's Open
        // is bound by its new graph window before that viewer closes.
        bool graphBound = false;
        for (const auto& entry : graphFrames_.Entries())
            if (bound && bound != recording && entry.frame && entry.frame->GetRecording() == bound) graphBound = true;
        if ((lastGone && !graphBound) || (recording && bound == recording)) controlBar_->SetData(nullptr, 0);
    }
    if (window) {
        disconnect(window, &QObject::destroyed, this, nullptr);
        window->close();
    }
    if (controlBar_) controlBar_->SetActivePage(3);
}

kdx::viewer::CKDXViewerFrame* CMainFrame::GetActiveViewerFrame() const {
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    return active ? viewers_.Of(active) : nullptr;
}

// ---- Graph document windows ----

BOOL CMainFrame::NewGraphFrame(BOOL load, const std::string& path) {
    if (!factories_.graphFrame) return FALSE;
    std::unique_ptr<kdx::viewer::CKDXGraphFrame> made = factories_.graphFrame();
    if (!made || !made->Widget()) return FALSE;
    kdx::viewer::CKDXGraphFrame* frame = made.release();
    QMdiSubWindow* window = AddChild(frame->Widget(), QString());
    frame->Init(graphFrames_.Append(window, frame));
    frame->SetUseSyncPlay(syncPlay);
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        const int n = graphFrames_.NumberOf(gone);
        graphFrames_.Forget(n);
        RemoveGraphFrame(n);
    });
    if (load && !frame->LoadWaveDataFile(path)) {
        RemoveGraphFrame(graphFrames_.Count());
        return FALSE;
    }
    window->show();
    return TRUE;
}

void CMainFrame::RemoveGraphFrame(int n) {
    if (n < 1 || n > graphFrames_.Count()) return;
    const auto entry = graphFrames_.Take(n, [](kdx::viewer::CKDXGraphFrame& frame, int i) { frame.Init(i); });
    CloseListedWindow(entry.window, entry.frame ? entry.frame->GetRecording() : nullptr, false);
}

kdx::viewer::CKDXGraphFrame* CMainFrame::GetActiveGraphFrame() const {
    QMdiSubWindow* active = mdiArea_->activeSubWindow();
    return active ? graphFrames_.Of(active) : nullptr;
}

std::vector<QMdiSubWindow*> CMainFrame::ListedWindows() const {
    std::vector<QMdiSubWindow*> windows;
    for (const auto& entry : viewers_.Entries())
        if (entry.window) windows.push_back(entry.window);
    for (const auto& entry : graphFrames_.Entries())
        if (entry.window) windows.push_back(entry.window);
    return windows;
}

// ---- Camera view switch ----

void CMainFrame::SwitchToCameraView(BOOL camera) {
    if (camera) {
        if (!cameraViewShown_) {
            remembered_ = RememberedWindow{};
            QMdiSubWindow* active = mdiArea_->activeSubWindow();
            if (active && viewers_.Of(active))
                remembered_ = {viewers_.NumberOf(active), false, active->isMaximized()};
            else if (active && graphFrames_.Of(active))
                remembered_ = {graphFrames_.NumberOf(active), true, active->isMaximized()};
        }
        cameraViewShown_ = true;
        const std::vector<QMdiSubWindow*> windows = ListedWindows();
        // A maximised child would carry the next active one back to
        // maximised: all go to normal first.
        for (QMdiSubWindow* window : windows) window->showNormal();
        for (QMdiSubWindow* window : windows) window->showMinimized();
        if (cameraWindow_) {
            cameraWindow_->show();
            mdiArea_->setActiveSubWindow(cameraWindow_);
        }
        return;
    }
    cameraViewShown_ = false;
    for (const auto& entry : viewers_.Entries())
        if (entry.window) entry.window->showNormal();
    for (const auto& entry : graphFrames_.Entries())
        if (entry.window) entry.window->showNormal();
    QMdiSubWindow* window = nullptr;
    CZvcData* recording = nullptr;
    const int n = remembered_.number;
    if (!remembered_.graph && viewers_.At(n)) {
        window = viewers_.WindowAt(n);
        recording = viewers_.At(n)->GetRecording();
    } else if (remembered_.graph && graphFrames_.At(n)) {
        window = graphFrames_.WindowAt(n);
        recording = graphFrames_.At(n)->GetRecording();
    } else if (QMdiSubWindow* active = mdiArea_->activeSubWindow()) {
        // Nothing remembered (the camera view was not shown, or the window
        // it remembered has closed): the active viewer or graph window
        // keeps the bar, so a graph document just opened stays playable.
        if (auto* viewer = viewers_.Of(active)) recording = viewer->GetRecording();
        else if (auto* graph = graphFrames_.Of(active)) recording = graph->GetRecording();
    }
    if (window) {
        if (remembered_.maximized) window->showMaximized();
        mdiArea_->setActiveSubWindow(window);
    }
    if (controlBar_) controlBar_->SetData(recording, 0);
}

// ---- Graph windows ----

BOOL CMainFrame::OpenGraphWindow(int /*kind*/, BOOL camera, int number) {
    if (!factories_.graphWindow) return FALSE;
    int slot = 0;
    while (slot < kGraphWindowSlots && graphWindows_[static_cast<size_t>(slot)].dialog) ++slot;
    // Every slot taken: nothing opens.
    if (slot == kGraphWindowSlots) return FALSE;
    std::unique_ptr<kdx::viewer::CKDXGraphWindowDlg> made = factories_.graphWindow();
    if (!made || !made->Widget()) return FALSE;
    kdx::viewer::CKDXGraphWindowDlg* dialog = made.release();
    const int windowNo = slot + 1;
    dialog->SetWindow(windowNo, camera, number);
    char caption[96];
    std::snprintf(caption, sizeof caption, "%s %s %02d", UiLabel(UI_GRAPH),
                  UiLabel(UI_WINDOW_NO), windowNo);
    QMdiSubWindow* window = AddChild(dialog->Widget(), QString::fromLatin1(caption));
    graphWindows_[static_cast<size_t>(slot)] = {window, dialog, camera, number, window};
    connect(window, &QObject::destroyed, this, [this, slot](QObject* gone) {
        GraphWindowSlot& g = graphWindows_[static_cast<size_t>(slot)];
        if (g.id == gone) g = GraphWindowSlot{};
    });
    if (!dialog->CreateSeries()) {
        CloseGraphWindows(TRUE, windowNo);
        return FALSE;
    }
    dialog->ApplySeriesSettings();
    dialog->UpdateLayout();
    if (!dialog->RunGraphSetup()) {
        CloseGraphWindows(TRUE, windowNo);
        return FALSE;
    }
    // Beside its owner: the camera window in full size, else the first
    // viewer, else a small area at the top left.
    RECT area{0, 0, 250, 150};
    if (fullSize_ && cameraWindow_)
        area = ToRect(mdiArea_->viewport()->rect());
    else if (viewers_.WindowAt(1))
        area = ToRect(viewers_.WindowAt(1)->geometry());
    const POINT at =
        kdx::viewer::NewGraphWindowPosition(area, GraphWindowCountOf(camera, number) - 1, CascadeStepOf(*this));
    window->move(static_cast<int>(at.x), static_cast<int>(at.y));
    // A graph window, never sized, comes up maximised over a maximised
    // window, as it always has.
    mdiArea_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);
    window->show();
    mdiArea_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    return TRUE;
}

int CMainFrame::GraphWindowCountOf(BOOL camera, int number) const {
    int count = 0;
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.dialog && (g.camera != 0) == (camera != 0) && g.number == number) ++count;
    return count;
}

int CMainFrame::CloseGraphWindows(BOOL byIndex, int n) {
    for (int slot = 0; slot < kGraphWindowSlots; ++slot) {
        if (byIndex && n > 0 && slot + 1 != n) continue;
        GraphWindowSlot& g = graphWindows_[static_cast<size_t>(slot)];
        QPointer<QMdiSubWindow> window = g.window;
        g = GraphWindowSlot{};
        // A graph window may ask for its own closing: it goes once its
        // handler has returned.
        if (window) {
            disconnect(window, &QObject::destroyed, this, nullptr);
            window->hide();
            window->deleteLater();
        }
    }
    int open = 0;
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.dialog) ++open;
    return open;
}

BOOL CMainFrame::HasGraphWindows() const {
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.dialog) return TRUE;
    return FALSE;
}

kdx::viewer::CKDXGraphWindowDlg* CMainFrame::GetGraphWindow(int n) const {
    if (n < 1 || n > kGraphWindowSlots) return nullptr;
    return graphWindows_[static_cast<size_t>(n - 1)].dialog;
}

void CMainFrame::SetGraphWindowsFrame(int frame) {
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.dialog) g.dialog->SetCurrentFrame(frame);
}

void CMainFrame::RedrawGraphWindows() {
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.dialog) g.dialog->Reload();
}

// ---- TRVA Graph Viewers ----

void CMainFrame::OpenGraphViewer(int cameraSource, int number) {
    if (number < 1 || number > kGraphWindowSlots || !factories_.graphViewer) return;
    GraphViewerSlot& slot = graphViewers_[static_cast<size_t>(number - 1)];
    if (slot.dialog && slot.window && slot.camera == (cameraSource != 0)) {
        slot.window->show();
        return;
    }
    // Camera n and viewer n share the slot: the one asked for takes it.
    if (slot.dialog) CloseGraphViewer(number);
    std::unique_ptr<kdx::viewer::CKDXGraphViewerDlg> made = factories_.graphViewer();
    if (!made || !made->Widget()) return;
    kdx::viewer::CKDXGraphViewerDlg* dialog = made.release();
    QWidget* window = dialog->Widget();
    // A tool window of the main window, which owns it.
    window->setParent(this, Qt::Tool);
    window->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetSource(cameraSource, number);
    slot = GraphViewerSlot{window, dialog, cameraSource != 0, window};
    // Looked for by address: a viewer's Graph Viewer moves to another slot
    // when the viewers are renumbered.
    connect(window, &QObject::destroyed, this, [this](QObject* gone) {
        for (GraphViewerSlot& s : graphViewers_)
            if (s.id == gone) s = GraphViewerSlot{};
    });
    window->show();
}

void CMainFrame::ShowGraphViewers(BOOL show, BOOL forCameraFrame, int n) {
    if (!show) {
        for (int slot = 1; slot <= kGraphWindowSlots; ++slot) {
            const GraphViewerSlot& g = graphViewers_[static_cast<size_t>(slot - 1)];
            if (g.dialog && (!forCameraFrame || g.camera)) CloseGraphViewer(slot);
        }
        return;
    }
    if (!forCameraFrame) {
        OpenGraphViewer(0, n);
        return;
    }
    if (!cameraFrame_) return;
    if (cameraFrame_->IsMultiDisplay()) {
        for (int camera = 1; camera <= GetCameraCount(); ++camera) OpenGraphViewer(1, camera);
    } else {
        OpenGraphViewer(1, cameraFrame_->GetCameraNo());
    }
}

int CMainFrame::CloseGraphViewer(int n) {
    if (n < 1 || n > kGraphWindowSlots) return 0;
    GraphViewerSlot& slot = graphViewers_[static_cast<size_t>(n - 1)];
    if (!slot.dialog) return 0;
    QPointer<QWidget> window = slot.window;
    slot = GraphViewerSlot{};
    // The viewer may be asking from its own close handler: it goes once
    // that has returned.
    if (window) {
        disconnect(window, &QObject::destroyed, this, nullptr);
        window->hide();
        window->deleteLater();
    }
    return 1;
}

kdx::viewer::CKDXGraphViewerDlg* CMainFrame::GetGraphViewer(int n) const {
    if (n < 1 || n > kGraphWindowSlots) return nullptr;
    return graphViewers_[static_cast<size_t>(n - 1)].dialog;
}

void CMainFrame::SetCameraGraphViewerFrame(int camera, int frame) {
    if (camera < 1 || camera > kGraphWindowSlots) return;
    const GraphViewerSlot& slot = graphViewers_[static_cast<size_t>(camera - 1)];
    // The slot may hold a viewer's Graph Viewer instead.
    if (slot.dialog && slot.camera) slot.dialog->SetCurrentFrame(frame);
}

void CMainFrame::SetViewerGraphViewerFrame(int viewer, int frame) {
    if (viewer < 1 || viewer > kGraphWindowSlots) return;
    const GraphViewerSlot& slot = graphViewers_[static_cast<size_t>(viewer - 1)];
    // The slot may hold a camera's Graph Viewer instead.
    if (slot.dialog && !slot.camera) slot.dialog->SetCurrentFrame(frame);
}

int CMainFrame::CloseViewerGraphViewer(int viewer) {
    if (viewer < 1 || viewer > kGraphWindowSlots) return 0;
    const GraphViewerSlot& slot = graphViewers_[static_cast<size_t>(viewer - 1)];
    return slot.dialog && !slot.camera ? CloseGraphViewer(viewer) : 0;
}

void CMainFrame::RenumberViewerGraphViewers(int removed) {
    // The removed viewer's Graph Viewer reads its recording: it goes too.
    CloseViewerGraphViewer(removed);
    // Those of later viewers follow their viewers' new numbers; one whose
    // new slot holds a camera's Graph Viewer is closed.
    for (int n = removed + 1; n <= kGraphWindowSlots; ++n) {
        GraphViewerSlot& from = graphViewers_[static_cast<size_t>(n - 1)];
        if (!from.dialog || from.camera) continue;
        GraphViewerSlot& to = graphViewers_[static_cast<size_t>(n - 2)];
        if (to.dialog) {
            CloseGraphViewer(n);
            continue;
        }
        to = from;
        from = GraphViewerSlot{};
        to.dialog->SetSource(0, n - 1);
    }
}

// ---- Arrangement ----

void CMainFrame::AutoTile() {
    const std::vector<QMdiSubWindow*> windows = ListedWindows();
    if (windows.empty()) return;
    const std::vector<RECT> cells =
        kdx::viewer::GridCells(ToRect(mdiArea_->viewport()->rect()), static_cast<int>(windows.size()), 0);
    for (size_t i = 0; i < cells.size() && i < windows.size(); ++i) PlaceAt(windows[i], cells[i]);
    if (HasGraphWindows()) PlaceGraphWindowsBesideViewers(0);
    // The tiled windows come in front of the ones they do not include (the
    // camera window), and so do the viewers' graph windows placed beside
    // them.
    for (QMdiSubWindow* window : windows) window->raise();
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.window && !g.camera) g.window->raise();
}

void CMainFrame::TileWindows(UINT command) {
    if (viewers_.Empty()) return;
    // Vertical tile puts the windows side by side, horizontal tile stacks
    // them; the graph windows then share each viewer's place the other way.
    const bool sideBySide = command == kdx::viewer::cmd::kTileVertical;
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        bool graphWindow = false;
        for (const GraphWindowSlot& g : graphWindows_) graphWindow = graphWindow || g.window == window;
        if (!graphWindow && !window->isHidden()) windows.push_back(window);
    }
    const std::vector<RECT> cells = kdx::viewer::GridCells(ToRect(mdiArea_->viewport()->rect()),
                                                           static_cast<int>(windows.size()), sideBySide ? 2 : 1);
    for (size_t i = 0; i < cells.size() && i < windows.size(); ++i) PlaceAt(windows[i], cells[i]);
    if (HasGraphWindows()) PlaceGraphWindowsBesideViewers(sideBySide ? 2 : 1);
}

void CMainFrame::CascadeWindows() {
    // Every child window that is neither hidden nor minimised, the front one
    // last; each keeps a usable size (the toolkit's own cascade would shrink
    // a window to its size hint, a bare title bar for the camera window).
    std::vector<QMdiSubWindow*> cascaded;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (!window->isHidden() && !window->isMinimized()) cascaded.push_back(window);
    const std::vector<RECT> places = kdx::viewer::CascadeRects(ToRect(mdiArea_->viewport()->rect()),
                                                              static_cast<int>(cascaded.size()), CascadeStepOf(*this));
    for (size_t i = 0; i < cascaded.size() && i < places.size(); ++i) PlaceAt(cascaded[i], places[i]);
    // A restored window may have come to the front on the way (the camera
    // window activates itself when restored): the one placed last, the
    // front one before, is made the active one, then the windows are
    // stacked in the cascade's order, the last placed on top, so that every
    // title bar shows.
    if (!cascaded.empty() && cascaded.size() <= places.size() && mdiArea_->activeSubWindow() != cascaded.back()) {
        mdiArea_->setActiveSubWindow(cascaded.back());
        PlaceAt(cascaded.back(), places[cascaded.size() - 1]);
    }
    for (QMdiSubWindow* window : cascaded) window->raise();
    std::vector<QMdiSubWindow*> open;
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.window) open.push_back(g.window);
    if (open.empty()) return;
    POINT start{0, 0};
    if (viewers_.WindowAt(1)) {
        const QRect first = viewers_.WindowAt(1)->geometry();
        start = POINT{first.left(), first.top()};
    }
    const std::vector<POINT> at = kdx::viewer::CascadePositions(start, static_cast<int>(open.size()),
                                                               mdiArea_->viewport()->height(), CascadeStepOf(*this));
    for (size_t i = 0; i < open.size(); ++i) open[i]->move(static_cast<int>(at[i].x), static_cast<int>(at[i].y));
}

void CMainFrame::PlaceGraphWindowsBesideViewers(int mode) {
    if (!viewers_.WindowAt(1)) return;
    const bool sideBySide = kdx::viewer::SideBySide(mode, ToRect(viewers_.WindowAt(1)->geometry()));
    for (int number = 1; number <= viewers_.Count(); ++number) {
        QMdiSubWindow* viewer = viewers_.WindowAt(number);
        const int count = GraphWindowCountOf(FALSE, number);
        if (!viewer || count == 0) continue;
        const kdx::viewer::Halves halves = kdx::viewer::SplitHalves(ToRect(viewer->geometry()), sideBySide);
        PlaceAt(viewer, halves.first);
        const std::vector<RECT> cells = kdx::viewer::GridCells(halves.second, count, mode);
        size_t k = 0;
        for (const GraphWindowSlot& g : graphWindows_)
            if (g.dialog && !g.camera && g.number == number && k < cells.size()) PlaceAt(g.window, cells[k++]);
    }
}

void CMainFrame::ShareWithGraphWindows(int mode) {
    if (!cameraWindow_) return;
    std::vector<QMdiSubWindow*> open;
    for (const GraphWindowSlot& g : graphWindows_)
        if (g.window) open.push_back(g.window);
    const kdx::viewer::Halves halves = kdx::viewer::SplitHalves(ToRect(mdiArea_->viewport()->rect()), mode == 1);
    cameraWindow_->show();
    PlaceAt(cameraWindow_, halves.first);
    const std::vector<RECT> cells = kdx::viewer::GridCells(halves.second, static_cast<int>(open.size()), mode);
    for (size_t i = 0; i < cells.size() && i < open.size(); ++i) PlaceAt(open[i], cells[i]);
}

// ---- Full size ----

void CMainFrame::SetFullSize(bool on) {
    fullSize_ = on;
    PlaceFullSize();
}

void CMainFrame::PlaceFullSize() {
    if (!fullSize_ || !cameraFrame_ || !cameraWindow_) return;
    // The docked control bar is outside the MDI area already.
    const QSize client = mdiArea_->viewport()->size();
    if (cameraWindow_->isMaximized() || cameraWindow_->isMinimized()) cameraWindow_->showNormal();
    cameraWindow_->setGeometry(-3, -3, client.width() + 3, client.height() - 100);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (controlBar_) controlBar_->update();
    PlaceFullSize();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // The client area changed size: the full-size camera window follows
    // once the MDI area has laid out its children.
    if (watched == mdiArea_->viewport() && event->type() == QEvent::Resize && fullSize_)
        QTimer::singleShot(0, this, [this] { PlaceFullSize(); });
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (controlBar_) controlBar_->update();
    PlaceFullSize();
}
