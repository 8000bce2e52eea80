// The viewer window's image tools: the toolbar's tool modes, zoom resets,
// LUT plane and LUT settings, the cross cursor, Multi Lock with the drags
// and clicks it applies to every viewer at once, and the window's command
// chain while it is the active child.
#include <algorithm>
#include <array>
#include <cstdio>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "platform/clock.h"
#include "viewer/camera/camera_frame_tools.h"
#include "viewer/camera/camera_window_services.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/command_actions.h"
#include "viewer/shell/control_bar.h"
#include "viewer/shell/kdx_app.h"
#include "viewer/shell/main_frame.h"

namespace kdx::viewer {

namespace {

// Drag kinds with a rate limit of their own.
enum DragKind : size_t { kDragCursor, kDragMove, kDragLinearZoom, kDragGamma, kDragContrast, kDragBrightness };

// Process-wide: the tick of each drag kind's last action, taken at its
// first use.
struct DragTicks {
    // Ticks are unsigned 32-bit milliseconds, so the difference taken in DragAllowed stays right
    // when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    std::array<uint32_t, 6> last{};
    // Needed beside the ticks because a stored 0 could also be a real tick.
    std::array<bool, 6> started{};
};
// One object serves all viewer windows, so a drag in one viewer uses up the interval for the same
// kind of drag in another.
DragTicks& Ticks() {
    static DragTicks ticks;
    return ticks;
}

// True when the drag may act now: at most once per interval (ms).
bool DragAllowed(DragKind kind, uint32_t interval) {
    DragTicks& t = Ticks();
    const uint32_t now = ::GetTickCount();
    // The first use only starts the clock: the difference is then 0, so any interval above 0
    // refuses it. With an interval of 60 and a first call at tick 1000, calls are refused up to
    // 1059, and one at 1060 passes and becomes the new start. An interval of 0 lets every call
    // through.
    if (!t.started[kind]) {
        t.started[kind] = true;
        t.last[kind] = now;
    }
    if (now - t.last[kind] < interval) return false;
    t.last[kind] = now;
    return true;
}

// Modes that are no drag tool also end up in the brightness slot, so callers test IsDragTool
// first, as OnViewDrag does.
DragKind KindOf(int mode) {
    switch (mode) {
        case kToolMove: return kDragMove;
        case kToolLinearZoom: return kDragLinearZoom;
        case kToolLutGamma: return kDragGamma;
        case kToolLutContrast: return kDragContrast;
        default: return kDragBrightness;
    }
}

// The area zoom is left out on purpose of this test: OnViewDrag and OnViewClick then neither apply
// it to the viewers nor keep a drag position for it.
bool IsDragTool(int mode) {
    return mode == kToolMove || mode == kToolLinearZoom || mode == kToolLutGamma || mode == kToolLutContrast ||
           mode == kToolLutBrightness;
}

constexpr int kCrossCursorPage = 3;

}  // namespace

// ---- Every viewer ----

int CKDXViewerFrameWnd::ViewerCount() const { return main_.GetViewerCount(); }

// Viewer numbers start at 1, and the count is read again before each step. A number that yields
// null or a frame of another class is skipped. The callback runs before this returns, so callers
// may capture locals by reference.
void CKDXViewerFrameWnd::ForEachViewer(const std::function<void(CKDXViewerFrameWnd&)>& act) {
    for (int n = 1; n <= main_.GetViewerCount(); ++n)
        if (auto* viewer = dynamic_cast<CKDXViewerFrameWnd*>(main_.GetViewerFrame(n))) act(*viewer);
}

// ---- Frame operations ----

void CKDXViewerFrameWnd::SetToolMode(int mode) {
    // The mode is kept even when there is no view, since the window's own handlers decide by
    // toolMode_.
    toolMode_ = mode;
    if (!view_) return;
    view_->SetToolMode(mode);
    // The view takes over this window's plane when a LUT tool begins; other tools leave the view's
    // plane as it was.
    if (mode == kToolLutGamma || mode == kToolLutContrast || mode == kToolLutBrightness) view_->m_nLutPlane = lutPlane_;
}

void CKDXViewerFrameWnd::SetLutPlane(int plane) {
    lutPlane_ = plane;
    if (view_) {
        view_->SetLutPlane(plane);
        view_->UpdateLutText();
    }
    RedrawImage();
}

// Any non-zero value is stored as 1, so the member can be handed to a view as it is, which
// ChooseTool relies on.
void CKDXViewerFrameWnd::SetMultiLock(int on) {
    multiLock_ = on ? 1 : 0;
    if (view_) view_->SetMultiLock(multiLock_);
}

int CKDXViewerFrameWnd::SetLutGamma(double gamma) {
    // The range test is written in the positive and negated so that a NaN, which fails every
    // comparison, is refused as well. A return of 0 means that nothing was changed.
    if (!(gamma >= 0.1 && gamma <= 2.0) || !recording_.IsData()) return 0;
    recording_.SetUseLut(1);
    recording_.CImageData::SetLutGamma(gamma, lutPlane_);
    RedrawImage();
    return 1;
}

int CKDXViewerFrameWnd::SetLutContrast(int value) {
    // This range is wider than the -100 to 100 that a Multi Lock drag keeps to. A value of 110 set
    // here becomes 100 at the next upward drag.
    if (value < -128 || value > 127 || !recording_.IsData()) return 0;
    recording_.SetUseLut(1);
    recording_.CImageData::SetLutContrast(value, lutPlane_);
    RedrawImage();
    return 1;
}

// Like the other two setters it acts on lutPlane_ alone and switches the LUT on, since the value
// would otherwise be stored for a table not in use.
int CKDXViewerFrameWnd::SetLutBrightness(int value) {
    if (value < -128 || value > 127 || !recording_.IsData()) return 0;
    recording_.SetUseLut(1);
    recording_.CImageData::SetLutBrightness(value, lutPlane_);
    RedrawImage();
    return 1;
}

double CKDXViewerFrameWnd::GetLutGamma() { return recording_.CImageData::GetLutGamma(lutPlane_); }
int CKDXViewerFrameWnd::GetLutContrast() { return recording_.CImageData::GetLutContrast(lutPlane_); }
int CKDXViewerFrameWnd::GetLutBrightness() { return recording_.CImageData::GetLutBrightness(lutPlane_); }

int CKDXViewerFrameWnd::ResetLut() {
    if (!recording_.IsData()) return 0;
    // The neutral values go to plane 4 whatever lutPlane_ holds. The first setter that fails ends
    // the reset: later ones are not called, the LUT stays in use and the tool stays on.
    if (!recording_.CImageData::SetLutGamma(1.0, 4) || !recording_.CImageData::SetLutContrast(0, 4) ||
        !recording_.CImageData::SetLutBrightness(0, 4))
        return 0;
    recording_.SetUseLut(0);
    if (view_) view_->UpdateLutText();
    RedrawImage();
    // On success the tool ends in this window only, and the Multi Lock state is not touched;
    // OnLutResetCommand builds on both.
    if (view_) view_->SetToolMode(kToolNone);
    toolMode_ = kToolNone;
    return 1;
}

// ---- Commands ----

void CKDXViewerFrameWnd::ChooseTool(int mode) {
    // This window's lock state goes to every view along with the tool, so the views agree
    // whichever window the command came from. The other windows' multiLock_ members are not
    // changed.
    const int mark = multiLock_;
    ForEachViewer([&](CKDXViewerFrameWnd& v) {
        if (v.view_) v.view_->SetMultiLock(mark);
        v.SetToolMode(mode);
    });
}

// Only the views' lock marks change here. The windows keep multiLock_, from which ChooseTool marks
// the views again when the next tool is chosen.
void CKDXViewerFrameWnd::EndToolEverywhere(int multiLockMark) {
    ForEachViewer([&](CKDXViewerFrameWnd& v) {
        v.SetToolMode(kToolNone);
        if (v.view_) v.view_->SetMultiLock(multiLockMark);
    });
}

void CKDXViewerFrameWnd::ResetZoom(bool fit) {
    const auto reset = [fit](CKDXViewerFrameWnd& v) {
        if (v.view_) {
            if (fit) v.view_->ZoomToFit();
            else v.view_->SetZoomRate(1.0);
            v.view_->SetMultiLock(0);
        }
        // The tool ends even in a window without a view, where there is no zoom to reset.
        v.SetToolMode(kToolNone);
    };
    if (multiLock_) ForEachViewer(reset);
    else reset(*this);
}

void CKDXViewerFrameWnd::NextLutPlane() {
    // The order is 4, 0, 1, 2 and back to 4; any other value also leads to 4. The step is worked
    // out from this window alone and given to all, so viewers that differed agree afterwards.
    const int plane = lutPlane_ == 4 ? 0 : lutPlane_ == 0 ? 1 : lutPlane_ == 1 ? 2 : 4;
    ForEachViewer([plane](CKDXViewerFrameWnd& v) { v.SetLutPlane(plane); });
    // Planes 0, 1 and 2 use button images 13, 14 and 15, and plane 4 uses 16.
    if (QToolBar* bar = main_.GetToolBar()) QtCameraToolbar(bar).SetButtonImage(kLutPlaneButton, plane == 4 ? 16 : 13 + plane);
}

void CKDXViewerFrameWnd::ToggleCrossCursor() {
    // The settings are changed in a copy and take effect with SetSettings. They belong to the main
    // window, so all viewers are redrawn, with or without Multi Lock.
    KdxSettings settings = main_.GetSettings();
    settings.CrossCursorView = settings.CrossCursorView ? 0 : 1;
    main_.SetSettings(settings);
    if (CKDXControlBar* bar = main_.GetControlBar()) bar->SetActivePage(kCrossCursorPage);
    ForEachViewer([](CKDXViewerFrameWnd& v) { v.RedrawImage(); });
}

void CKDXViewerFrameWnd::OnMultiLockCommand() {
    // The new state is the opposite of this window's, and each window is set to it rather than
    // toggled, so windows that differed cannot swap states.
    const int on = multiLock_ ? 0 : 1;
    ForEachViewer([on](CKDXViewerFrameWnd& v) { v.SetMultiLock(on); });
}

void CKDXViewerFrameWnd::OnLutResetCommand() {
    // Without Multi Lock only this viewer's LUT is reset, but the tool has to end in all of them
    // because ChooseTool started it in all. EndToolEverywhere also ends it here when ResetLut gave
    // up early.
    if (!multiLock_) {
        ResetLut();
        EndToolEverywhere(0);
        return;
    }
    ForEachViewer([](CKDXViewerFrameWnd& v) { v.ResetLut(); });
}

bool CKDXViewerFrameWnd::OnCommand(UINT id) {
    // The menu commands get the first chance; false at the end tells the caller that neither they
    // nor the switch knew the id.
    if (OnMenuCommand(id)) return true;
    switch (id) {
        case kCmdMoveArea: ChooseTool(kToolMove); return true;
        case kCmdLinearZoom: ChooseTool(kToolLinearZoom); return true;
        case kCmdAreaZoom: ChooseTool(kToolAreaZoom); return true;
        case kCmdLutContrast: ChooseTool(kToolLutContrast); return true;
        case kCmdLutBrightness: ChooseTool(kToolLutBrightness); return true;
        case kCmdLutGamma: ChooseTool(kToolLutGamma); return true;
        case kCmdSelectZoomRate: {
            QToolBar* bar = main_.GetToolBar();
            const POINT at = bar ? QtCameraToolbar(bar).PointBelowButton(kSelectZoomRateButton) : POINT{};
            ShowPopupMenu(kMenuZoom, at.x, at.y);
            EndToolEverywhere(0);
            return true;
        }
        case kCmdResetZoom: ResetZoom(false); return true;
        case kCmdFitZoom: ResetZoom(true); return true;
        case kCmdCrossCursor: ToggleCrossCursor(); return true;
        case kCmdLutPlane: NextLutPlane(); return true;
        case kCmdLutReset: OnLutResetCommand(); return true;
        case kCmdMultiLock: OnMultiLockCommand(); return true;
        default: return false;
    }
}

void CKDXViewerFrameWnd::OnUpdateCommand(UINT id, CommandUiState& state) {
    // These defaults hold for every id that the switch does not refine, so a case needs to set
    // only what differs.
    state.enabled = true;
    state.checked = false;
    const bool image = recording_.IsData() != 0;
    // The zoom and move items go by the view's own mode, and the LUT items below by the window's
    // toolMode_.
    const int viewMode = view_ ? view_->GetToolMode() : 0;
    switch (id) {
        case kCmdLinearZoom:
        case kCmdMoveArea:
        case kCmdAreaZoom: {
            const int mode = id == kCmdLinearZoom ? kToolLinearZoom : id == kCmdMoveArea ? kToolMove : kToolAreaZoom;
            state.enabled = image;
            state.checked = viewMode == mode;
            return;
        }
        case kCmdLutBrightness: state.checked = toolMode_ == kToolLutBrightness; return;
        case kCmdLutContrast: state.checked = toolMode_ == kToolLutContrast; return;
        case kCmdLutGamma: state.checked = toolMode_ == kToolLutGamma; return;
        case kCmdMultiLock:
            // The lock needs two viewers. With one left the item is greyed and unchecked although
            // multiLock_ keeps its value.
            state.enabled = ViewerCount() >= 2;
            state.checked = state.enabled && multiLock_ != 0;
            return;
        case kCmdLutPlane: state.enabled = colour_ != 0; return;
        case kCmdCrossCursor: state.checked = main_.GetSettings().CrossCursorView != 0; return;
        case kCmdSelectZoomRate:
            // Checked and greyed while the zoom menu is tracked.
            state.checked = ZoomPopupOpen();
            state.enabled = !state.checked;
            return;
        default: return;
    }
}

bool CKDXViewerFrameWnd::ZoomPopupOpen() const { return popupTracked_ && popupKind_ == static_cast<int>(kMenuZoom); }

// The handlers capture this, so the router must not call them once the window is gone.
void CKDXViewerFrameWnd::RegisterCommands() {
    static constexpr UINT kCommands[] = {kCmdResetZoom,   kCmdFitZoom,     kCmdMoveArea,    kCmdLinearZoom,
                                         kCmdAreaZoom,    kCmdSelectZoomRate, kCmdLutBrightness, kCmdLutGamma,
                                         kCmdLutContrast, kCmdMultiLock,   kCmdLutReset,    kCmdLutPlane,
                                         kCmdCrossCursor};
    // Each id here has a case in OnCommand, which is why its result can be dropped. A new tool
    // command needs an entry here as well as its cases in the two switches.
    for (UINT id : kCommands) {
        commands_.On(id, [this](UINT command) { OnCommand(command); });
        commands_.OnUpdate(id, [this](UINT command, CommandUiState& state) { OnUpdateCommand(command, state); });
    }
    commands_.On(kViewerSaveCommand, [this](UINT) { OnFileSave(); });
    commands_.OnUpdate(kViewerSaveCommand, [this](UINT, CommandUiState& state) { state.enabled = recording_.IsData() != 0; });
    commands_.On(kCmdGraphViewer, [this](UINT) { OnGraphViewer(); });
    commands_.OnUpdate(kCmdGraphViewer, [this](UINT, CommandUiState& state) { state.enabled = HasTrvaToShow(); });
    commands_.On(kViewerOpenCommand, [this](UINT) { OnViewerOpen(); });
    commands_.On(kViewerCloseCommand, [this](UINT) { OnClose(); });
    // Must point at the main window's router, or commands without a handler here would end in this
    // window while it is active.
    commands_.SetNext(&main_.Router());
}

// While active, the main window's menus and toolbar send to this window
// first; what it does not handle goes on to the main window's chain.
void CKDXViewerFrameWnd::ChainCommands(bool active) {
    // On deactivation the main router is put back only if this window's is still set. If another
    // viewer has become active first and set its own, that one stays.
    if (active) main_.Actions().SetRouter(commands_);
    else if (main_.Actions().Router() == &commands_) main_.Actions().SetRouter(main_.Router());
}

// ---- The view's reports ----

void CKDXViewerFrameWnd::OnZoomResult(const int* point) {
    // A result that arrives while a tool is on ends the tool and opens no menu; the menu is for a
    // click without a tool.
    if (toolMode_ != kToolNone) {
        EndToolEverywhere(0);
        return;
    }
    if (point) ShowPopupMenu(kMenuWhole, point[0], point[1]);
}

void CKDXViewerFrameWnd::OnViewDrag(WPARAM keys, const ViewMouse* mouse) {
    if (!multiLock_ || !mouse || !view_) return;
    const int count = ViewerCount();
    const POINT at = mouse->client;
    if (toolMode_ == kToolNone) {
        if (!main_.GetSettings().CrossCursorView) return;
        // Each viewer beyond the first adds 10 ms: no limit for one, 20 ms for three. The lower
        // bound of 0 keeps a negative result from turning into a huge unsigned interval.
        if (!DragAllowed(kDragCursor, static_cast<uint32_t>(std::max(10 * count - 10, 0)))) return;
        const POINT scroll = view_->GetScrollPos();
        const double zoom = view_->GetZoomRate() > 0 ? view_->GetZoomRate() : 1.0;
        // From window to picture coordinates: a mouse at 100 with scroll 50 and zoom 2 gives 75.
        // The other viewers get this picture position, so differing zooms still mark the same
        // pixel.
        const int x = static_cast<int>((at.x + scroll.x) / zoom);
        const int y = static_cast<int>((at.y + scroll.y) / zoom);
        ForEachViewer([&](CKDXViewerFrameWnd& v) {
            if (!v.view_ || v.view_->GetCursorLock()) return;
            v.view_->NotifyCursorPos(x, y);
            v.RedrawImage();
        });
        return;
    }
    // The key state must be the left button and nothing else; with Shift or Ctrl held as well the
    // drag is ignored.
    if (!IsDragTool(toolMode_) || keys != MK_LBUTTON) return;
    // Sixty milliseconds per further viewer, so 120 for three. A refused move leaves dragLast_
    // alone, and its distance is included in the next one that passes.
    if (!DragAllowed(KindOf(toolMode_), static_cast<uint32_t>(std::max(60 * count - 60, 0)))) return;
    POINT& last = dragLast_[static_cast<size_t>(toolMode_)];
    const int dy = last.y - at.y;  // upwards is positive
    // Both differences must be taken before the stored position is overwritten.
    const POINT shift{last.x - at.x, last.y - at.y};
    last = at;
    // All viewers are adjusted on this window's plane, not on the one each has chosen. In the same
    // way toolMode_ in the lambda is this window's.
    const int plane = lutPlane_;
    ForEachViewer([&](CKDXViewerFrameWnd& v) {
        CKDXZoomView* view = v.view_;
        if (!view) return;
        CZvcDataFromFile& r = v.recording_;
        switch (toolMode_) {
            case kToolMove: {
                // The image follows the mouse, within the scroll range.
                const POINT s = view->GetScrollPos();
                // The upper bound is held at 0 or more because std::clamp needs it not to lie
                // below the lower one. At scroll 10, a drag of 30 to the right asks for -20 and
                // gets 0.
                const POINT limit = view->GetScrollLimit();
                const POINT to{std::clamp<LONG>(s.x + shift.x, 0, std::max<LONG>(limit.x - 1, 0)),
                               std::clamp<LONG>(s.y + shift.y, 0, std::max<LONG>(limit.y - 1, 0))};
                view->SetScrollPos(to);
                view->MarkForRedraw();
                view->DrawOverlays();
                return;
            }
            case kToolLinearZoom: {
                if (dy == 0) return;
                // Thirty pixels change the rate by 1.0: from 1.0, 15 pixels upwards give 1.5. Only
                // the limit in the direction of the drag is applied.
                const double zoom = view->GetZoomRate() + dy / 30.0;
                view->SetZoomRate(dy > 0 ? std::min(zoom, 30.0) : std::max(zoom, 0.1));
                return;
            }
            case kToolLutGamma: {
                if (dy == 0) return;
                // Two hundred pixels change gamma by 1.0, so 20 downwards take 1.0 to 0.9. Each
                // viewer starts from its own value, which keeps differences between viewers until
                // a limit is met.
                const double gamma = r.CImageData::GetLutGamma(plane) + dy / 200.0;
                r.CImageData::SetLutGamma(dy > 0 ? std::min(gamma, 2.0) : std::max(gamma, 0.1), plane);
                break;
            }
            default: {
                if (dy == 0) return;
                const bool contrast = toolMode_ == kToolLutContrast;
                // The halving is in whole numbers and rounds towards zero: 5 pixels add 2, and a
                // single pixel adds nothing.
                const int value =
                    (contrast ? r.CImageData::GetLutContrast(plane) : r.CImageData::GetLutBrightness(plane)) + dy / 2;
                const int bounded = dy > 0 ? std::min(value, 100) : std::max(value, -100);
                if (contrast) r.CImageData::SetLutContrast(bounded, plane);
                else r.CImageData::SetLutBrightness(bounded, plane);
                break;
            }
        }
        // Only the LUT tools get here; moving and zooming have returned above, so they do not
        // switch the LUT on.
        r.SetUseLut(1);
        view->UpdateLutText();
        if (!r.IsPlay() && !CZvcData::IsSyncPlay()) v.RedrawImage();
    });
}

void CKDXViewerFrameWnd::OnViewClick(WPARAM keys, const ViewMouse* mouse) {
    (void)keys;
    if (!multiLock_ || !mouse || !view_) return;
    if (toolMode_ == kToolNone) {
        if (!main_.GetSettings().CrossCursorView) return;
        // The new state comes from the clicked view and is given to all, so they lock and unlock
        // together.
        const bool lock = !view_->GetCursorLock();
        ForEachViewer([lock](CKDXViewerFrameWnd& v) {
            if (!v.view_) return;
            v.view_->SetCursorLock(lock);
            v.RedrawImage();
        });
        return;
    }
    if (toolMode_ == kToolMove)
        ForEachViewer([](CKDXViewerFrameWnd& v) {
            if (v.view_) v.view_->MarkForRedraw();
        });
    // The press is where the next drag measures from. Without it the first move would count the
    // distance from the end of the previous drag.
    if (IsDragTool(toolMode_)) dragLast_[static_cast<size_t>(toolMode_)] = mouse->client;
}

}  // namespace kdx::viewer
