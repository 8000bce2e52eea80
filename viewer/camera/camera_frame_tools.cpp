// The camera window's tool modes and toolbar commands, the area tools that
// end in a camera parameter (white balance, variable areas, auto-exposure
// area, intensifier safety area) and the multi-lock drag that applies a
// mouse drag to every pane at once.
#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "recording_container/zvc_data_from_camera.h"
#include "viewer/camera/camera_frame.h"
#include "viewer/camera/camera_safety_area.h"
#include "viewer/shell/kdx_settings.h"

namespace kdx::viewer {

// The work behind the frame's tool commands, as static functions that keep all state in the
// CKDXCameraFrame they are given. An area tool starts in BeginArea, which sets the mode and the
// confining rectangle, and finishes in OnZoomResult, which ends the mode and passes the picked
// area to the matching handler. In multi-lock, OnClick stores the starting point of a drag and
// OnDrag turns the movement since then into scroll, zoom or LUT changes for the shown panes.
class CameraFrameTools {
public:
    // Every shown pane with its camera: each camera's pane in multi
    // display, pane (0,0) in single display.
    template <class Fn>
    static void ForEachPane(CKDXCameraFrame& f, Fn fn) {
        // Cameras without a pane are skipped, so fn gets a valid pane but must still check that
        // the camera itself exists.
        if (f.multiDisplay_) {
            for (int n = 1; n <= f.layoutCameraCount_; ++n)
                if (CameraPane* pane = f.GetCameraPane(n)) fn(n, pane);
            return;
        }
        int camera = 0;
        if (CameraPane* pane = f.GetSinglePane(&camera)) fn(camera, pane);
    }

    static void ChooseTool(CKDXCameraFrame& f, int mode) {
        f.toolMode_ = mode;
        // The three LUT tools edit one plane at a time, so their panes must be told which plane is
        // selected.
        const bool lutTool = mode == kToolLutGamma || mode == kToolLutContrast || mode == kToolLutBrightness;
        ForEachPane(f, [&](int, CameraPane* pane) {
            pane->SetToolMode(mode);
            // The lock counts in multi display alone. A single pane gets 0 even while multiLock_
            // is still set.
            pane->SetMultiLock(f.multiDisplay_ ? f.multiLock_ : 0);
            if (lutTool) pane->SetLutPlane(f.lutPlane_);
        });
        f.UpdateToolbarButtons();
    }

    // Tool 0 back in every shown pane, multi-lock copies cleared.
    static void EndTool(CKDXCameraFrame& f) {
        // The frame's own multiLock_ is left as it is, so the next ChooseTool hands the lock to
        // the panes again. The toolbar is not refreshed here; OnZoomResult does that once the
        // picked area has been applied.
        f.toolMode_ = kToolNone;
        ForEachPane(f, [](int, CameraPane* pane) {
            pane->SetToolMode(kToolNone);
            pane->SetMultiLock(0);
        });
    }

    static void ResetZoom(CKDXCameraFrame& f, bool fit) {
        ForEachPane(f, [&](int n, CameraPane* pane) {
            if (fit) pane->ZoomToFit();
            else pane->SetZoomRate(1.0);
            pane->SetToolMode(kToolNone);
            pane->SetMultiLock(f.multiDisplay_ ? f.multiLock_ : 0);
            // The rate is read back from the pane because ZoomToFit works it out there. The camera
            // then holds the rate really in use.
            if (CZvcDataFromCamera* c = f.Camera(n)) c->SetZoomRate(pane->GetZoomRate());
        });
        f.toolMode_ = kToolNone;
        if (!fit) f.UpdateToolbarButtons();
    }

    static void NextLutPlane(CKDXCameraFrame& f) {
        int& plane = f.lutPlane_;
        // Steps through 0, 1, 2, 4 and back to 0. A plane of 3 also goes to 4, and any other value
        // returns to 0.
        plane = plane == 0 ? 1 : plane == 1 ? 2 : plane == 2 || plane == 3 ? 4 : 0;
        ForEachPane(f, [&](int n, CameraPane* pane) {
            pane->SetLutPlane(plane);
            pane->UpdateLutText();
            f.RedrawCameraImage(n);
        });
        // Planes 0, 1 and 2 take images 13, 14 and 15, and plane 4 takes 16. The step above never
        // yields 3, so no two planes share an image.
        if (f.services_.toolbar) f.services_.toolbar->SetButtonImage(kLutPlaneButton, plane == 4 ? 16 : 13 + plane);
        f.UpdateToolbarButtons();
    }

    // ---- Area tools ----

    static void BeginArea(CKDXCameraFrame& f, int mode) {
        f.toolMode_ = mode;
        ForEachPane(f, [&](int, CameraPane* pane) {
            pane->SetToolMode(mode);
            // In multi display the panes keep the lock they had. EndTool clears it in both cases
            // when the pick is done.
            if (!f.multiDisplay_) pane->SetMultiLock(0);
        });
        // The tool's points stay inside the image of pane (0,0), or of
        // camera 1 in multi display.
        int width = 0;
        int height = 0;
        if (CZvcDataFromCamera* c = f.Camera(f.multiDisplay_ ? 1 : f.GetCameraNo())) c->GetImageSize(width, height);
        // Without a camera the size stays 0 by 0. Raising it to at least 1 keeps right - 1 and
        // bottom - 1 from falling below 0, which std::clamp in OnZoomResult relies on.
        f.tools_.confine = RECT{0, 0, std::max(width, 1), std::max(height, 1)};
        f.tools_.confined = true;
    }

    // Ends the confinement that BeginArea set. The area handlers call this after OnZoomResult has
    // clamped the points, so the clamp still applies to the pick that finishes the tool.
    static void FreeCursor(CKDXCameraFrame& f) { f.tools_.confined = false; }

    // Sends one parameter to all cameras in multi display, otherwise to the shown one. The pointer
    // carries data that does not fit in value, such as the four numbers of a picked area.
    static BOOL ApplyShownOrAll(CKDXCameraFrame& f, int id, int value, void* pointer = nullptr) {
        return f.multiDisplay_ ? f.ApplyCameraParameterAll(id, value, pointer)
                               : f.ApplyCameraParameter(f.GetCameraNo(), id, value, pointer);
    }

    static void OnZoomResult(CKDXCameraFrame& f, WPARAM wParam, LPARAM lParam) {
        const int* given = reinterpret_cast<const int*>(lParam);
        if (!given) return;
        // A copy, because the clamp below changes the numbers and the sender's array is const.
        int area[4] = {given[0], given[1], given[2], given[3]};
        // With no tool active the message asks for a popup menu: wParam is the camera and the
        // first two numbers are the menu's position.
        if (f.toolMode_ == kToolNone) {
            const int camera = static_cast<int>(wParam);
            if (!f.ValidCamera(camera)) return;
            f.SaveZoomRates();
            f.ShowPopupMenu(camera, 0xA000, area[0], area[1]);
            return;
        }
        // Kept aside because EndTool sets toolMode_ back to none before the switch needs it.
        const int mode = f.toolMode_;
        if (f.tools_.confined) {
            const RECT& r = f.tools_.confine;
            // Takes the points as x, y pairs. The rectangle's right and bottom lie just outside
            // the image, so with a width of 640 the largest x is 639.
            for (int i = 0; i < 4; i += 2) {
                area[i] = std::clamp(area[i], static_cast<int>(r.left), static_cast<int>(r.right) - 1);
                area[i + 1] = std::clamp(area[i + 1], static_cast<int>(r.top), static_cast<int>(r.bottom) - 1);
            }
        }
        EndTool(f);
        switch (mode) {
            case kToolWhiteBalance: WhiteBalanceArea(f, area); break;
            case kToolVariableRateArea: PickedArea(f, f.tools_.areaFlag, 59, area); break;
            case kToolVariableResolutionArea: PickedArea(f, f.tools_.areaFlag, 60, area); break;
            case kToolSafetyArea:
            case kToolSafetyLine: ApplySafetyArea(f, area); break;
            case kToolAeArea: PickedArea(f, f.tools_.aeFlag, 63, area); break;
            // A mode without a case of its own, such as kToolAreaZoom, is simply ended, and the
            // toolbar is refreshed.
            default: break;
        }
        f.UpdateToolbarButtons();
    }

    // A flag of 0 drops the pick: the confinement ends but no parameter is sent.
    static void PickedArea(CKDXCameraFrame& f, int flag, int id, int* area) {
        FreeCursor(f);
        if (flag) ApplyShownOrAll(f, id, 0, area);
    }

    static void WhiteBalanceArea(CKDXCameraFrame& f, const int* area) {
        FreeCursor(f);
        // The drag may run in any direction. From (200,150) to (100,50) gives x 100, y 50 and a
        // width and height of 100.
        const int x = std::max(std::min(area[0], area[2]), 0);
        const int y = std::max(std::min(area[1], area[3]), 0);
        int w = std::abs(area[2] - area[0]);
        int h = std::abs(area[3] - area[1]);
        CZvcDataFromCamera* c = f.Camera(f.multiDisplay_ ? 1 : f.GetCameraNo());
        const BITMAPINFO* info = c ? c->GetBmpInfo() : nullptr;
        int width = 0;
        int height = 0;
        if (c) c->GetImageSize(width, height);
        const BYTE* bits = c ? c->GetImageBuff() : nullptr;
        // The sums below read three bytes per pixel, so anything but a 24-bit image is left
        // unmeasured. An area must also be at least 2 by 2 and start inside the image; whatever
        // sticks out on the right or bottom is cut off next.
        if (w > 1 && h > 1 && info && info->bmiHeader.biBitCount == 24 && bits && x < width && y < height) {
            w = std::min(w, width - x);
            h = std::min(h, height - y);
            // Rows of width x 3 bytes from the buffer's first byte; an area
            // the buffer does not hold whole is not measured.
            const size_t row = static_cast<size_t>(width) * 3;
            if (static_cast<size_t>(y + h) * row <= static_cast<size_t>(c->GetImageBufferSize())) {
                double sum[3] = {0, 0, 0};  // B, G, R
                for (int j = y; j < y + h; ++j) {
                    const BYTE* p = bits + static_cast<size_t>(j) * row + static_cast<size_t>(x) * 3;
                    for (int i = 0; i < w; ++i, p += 3)
                        for (int k = 0; k < 3; ++k) sum[k] += p[k];
                }
                // Each channel needs some signal, since green divides the ratios and the ratios
                // divide 16.
                if (sum[0] >= 1 && sum[1] >= 1 && sum[2] >= 1) {
                    const double b = sum[0] / (w * h);
                    const double g = sum[1] / (w * h);
                    const double r = sum[2] / (w * h);
                    // Green stays at 16 (0x10) and the others are scaled to match it. Means of 80
                    // red, 120 green and 100 blue give 16 / 0.667 = 24 for red and 16 / 0.833 =
                    // 19.2, so 19, for blue. Adding 0.5 rounds to the nearest whole number, and 63
                    // is the upper limit.
                    const int gainR = static_cast<int>(std::min(16.0 / (r / g) + 0.5, 63.0));
                    const int gainB = static_cast<int>(std::min(16.0 / (b / g) + 0.5, 63.0));
                    // Packed from the top byte down: level, red, green, blue.
                    // BeginWhiteBalanceArea uses the same layout with 0x10 for all three colours.
                    ApplyShownOrAll(f, 9, (f.tools_.wbLevel << 24) | (gainR << 16) | (0x10 << 8) | gainB);
                }
            }
        }
        // Runs even when nothing was measured, because BeginWhiteBalanceArea set parameters 61 and
        // 62 to 0 and they must get their earlier values back.
        ApplyShownOrAll(f, 61, f.tools_.wbSaved61);
        ApplyShownOrAll(f, 62, f.tools_.wbSaved62);
        if (f.tools_.wbReopen) ApplyShownOrAll(f, 0, 0);
    }

    static void ApplySafetyArea(CKDXCameraFrame& f, const int* area) {
        FreeCursor(f);
        CZvcDataFromCamera* shown = f.Camera(f.multiDisplay_ ? 1 : f.GetCameraNo());
        if (!shown) return;
        int width = 0;
        int height = 0;
        shown->GetImageSize(width, height);
        // One rectangle, worked out from the shown camera's image size or from camera 1's in multi
        // display, is then used for all panes.
        const RECT r = NormaliseSafetyPick(area[0], area[1], area[2], area[3], width, height);
        // The settings are changed in this copy and written back once after the loop, so
        // SetSettings runs a single time however many cameras there are.
        KdxSettings settings = f.host_.GetSettings();
        ForEachPane(f, [&](int n, CameraPane* pane) {
            CZvcDataFromCamera* c = f.Camera(n);
            // The settings arrays are indexed by camera number less one, so a number outside 1 to
            // kKdxMaxCameras must not get through.
            if (!c || n < 1 || n > kKdxMaxCameras) return;
            uint32_t sx = 0;
            uint32_t sy = 0;
            if (auto control = c->LockCamera()) control->GetVSensorPosition(&sx, &sy);
            const size_t i = static_cast<size_t>(n - 1);
            settings.AreaRect[i] = r;
            // Adds the sensor position to the area's corner: position 320 and left edge 100 give
            // 420. If the camera cannot be locked, the position counts as 0.
            settings.AreaOffset[i] = POINT{static_cast<LONG>(sx) + r.left, static_cast<LONG>(sy) + r.top};
            pane->SetSafetyArea(r, true);
        });
        f.host_.SetSettings(settings);
        if (f.tools_.safetyFlag) {
            // Cleared before the options are shown, so one request opens them once.
            f.tools_.safetyFlag = 0;
            if (f.services_.iiBar) f.services_.iiBar->ShowOptions();
        }
    }

    // ---- Multi lock ----

    // True when the tool may run now; at most once per interval of the
    // platform clock.
    static bool Throttle(CKDXCameraFrame& f, int index, uint32_t interval) {
        const uint32_t now = ::GetTickCount();
        auto& last = f.tools_.lastTick[static_cast<size_t>(index)];
        auto& ticked = f.tools_.ticked[static_cast<size_t>(index)];
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 5 it
        // gives 21. The ticked flag lets the first call of a slot through whatever the clock says,
        // and a refused call leaves the stored time alone.
        if (ticked && now - last < interval) return false;
        last = now;
        ticked = true;
        return true;
    }

    static POINT ImagePointOf(CKDXCameraFrame& f, int n, CameraPane* pane, POINT client) {
        const POINT scroll = pane->GetScrollPos();
        // Client position plus scroll, divided by zoom, gives the image pixel: (100 + 60) / 2 =
        // 80. A rate of 0 or less is read as 1 to avoid a bad division, and the result is held
        // inside the image.
        const double zoom = pane->GetZoomRate() > 0 ? pane->GetZoomRate() : 1.0;
        int width = 1;
        int height = 1;
        if (CZvcDataFromCamera* c = f.Camera(n)) c->GetImageSize(width, height);
        return POINT{std::clamp(static_cast<int>((client.x + scroll.x) / zoom), 0, std::max(width - 1, 0)),
                     std::clamp(static_cast<int>((client.y + scroll.y) / zoom), 0, std::max(height - 1, 0))};
    }

    // OnDrag uses this to decide whether it must redraw the image itself after a LUT change.
    static bool CameraRuns(CKDXCameraFrame& f, CZvcDataFromCamera* c) {
        (void)f;
        return c->IsPlay() || CZvcData::IsSyncPlay() || c->IsLiveThread() || c->IsMultiLiveThread();
    }

    static void OnDrag(CKDXCameraFrame& f, WPARAM keys, const ViewMouse* mouse) {
        if (!mouse || !f.multiDisplay_ || !f.multiLock_) return;
        const int count = f.layoutCameraCount_;
        const int tool = f.toolMode_;
        if (tool == kToolNone) {
            if (!f.host_.GetSettings().CrossCursorView) return;
            // The wait grows with the number of cameras: 30 ms for four, none for one. Slot 0
            // belongs to the cursor, and the tools below use their own numbers as slots.
            if (!Throttle(f, 0, static_cast<uint32_t>(std::max(count * 10 - 10, 0)))) return;
            CameraPane* under = f.GetCameraPane(mouse->camera);
            // The pane under the mouse is served first and left out of the loop that follows, so
            // its cursor is not moved twice.
            if (under && !under->GetCursorLock()) {
                const POINT p = ImagePointOf(f, mouse->camera, under, mouse->client);
                under->NotifyCursorPos(p.x, p.y);
                under->DrawOverlays();
            }
            ForEachPane(f, [&](int n, CameraPane* pane) {
                if (pane == under || pane->GetCursorLock()) return;
                // The same window position is converted with this pane's own scroll and zoom, so
                // panes with different views can point at different image pixels.
                const POINT p = ImagePointOf(f, n, pane, mouse->client);
                pane->NotifyCursorPos(p.x, p.y);
                f.RedrawCameraImage(n);
            });
            return;
        }
        if (tool != kToolMove && tool != kToolLinearZoom && tool != kToolLutGamma && tool != kToolLutContrast &&
            tool != kToolLutBrightness)
            return;
        // An exact comparison, so a drag with Ctrl, Shift or another button held as well is
        // ignored.
        if (keys != MK_LBUTTON) return;
        // Four cameras give 180 ms between steps. Movement in a refused call is not lost, because
        // lastPoint is updated after this test and the next accepted step covers the whole
        // distance.
        if (!Throttle(f, tool, static_cast<uint32_t>(std::max(count * 60 - 60, 0)))) return;
        POINT& last = f.tools_.lastPoint[static_cast<size_t>(tool)];
        const int dx = mouse->client.x - last.x;
        const int dyDown = mouse->client.y - last.y;
        const int dy = -dyDown;  // up is positive
        last = mouse->client;
        ForEachPane(f, [&](int n, CameraPane* pane) {
            CZvcDataFromCamera* c = f.Camera(n);
            if (!c) return;
            switch (tool) {
                case kToolMove: {
                    const POINT s = pane->GetScrollPos();
                    // Subtracting the movement makes the image follow the mouse: dragging right
                    // lowers the horizontal scroll. The vertical part uses dyDown, since scroll
                    // positions grow downwards.
                    pane->SetScrollPos(POINT{s.x - dx, s.y - dyDown});  // the view keeps it within its limits
                    pane->MarkForRedraw();
                    return;
                }
                case kToolLinearZoom: {
                    // Thirty pixels upwards add 1.0 to the rate. The limit is applied in the
                    // direction of the drag: from 1.0, thirty pixels down would give 0 and is held
                    // at 0.1.
                    double zoom = pane->GetZoomRate() + dy / 30.0;
                    if (dy < 0) zoom = std::max(zoom, 0.1);
                    if (dy > 0) zoom = std::min(zoom, 30.0);
                    pane->SetZoomRate(zoom);
                    // Camera and frame store the rate read back from the pane, so all three agree
                    // on the one in effect.
                    c->SetZoomRate(pane->GetZoomRate());
                    f.zoomRate_[static_cast<size_t>(n - 1)] = pane->GetZoomRate();
                    return;
                }
                case kToolLutGamma:
                    // A drag of 200 pixels changes gamma by 1.0, within 0.1 to 2.0. Contrast and
                    // brightness move one step for two pixels, so 50 pixels up add 25, within -100
                    // to 100.
                    c->SetLutGamma(std::clamp(c->GetLutGamma(f.lutPlane_) + dy / 200.0, 0.1, 2.0), f.lutPlane_);
                    break;
                case kToolLutContrast:
                    c->SetLutContrast(std::clamp(c->GetLutContrast(f.lutPlane_) + dy / 2, -100, 100), f.lutPlane_);
                    break;
                default:
                    c->SetLutBrightness(std::clamp(c->GetLutBrightness(f.lutPlane_) + dy / 2, -100, 100),
                                        f.lutPlane_);
                    break;
            }
            // Reached by the LUT tools alone, as move and zoom have already returned. Switching
            // the LUT on makes the new values count even if it was off before.
            c->SetUseLut(1);
            pane->UpdateLutText();
            if (!CameraRuns(f, c)) f.RedrawCameraImage(n);
        });
    }

    static void OnClick(CKDXCameraFrame& f, const ViewMouse* mouse) {
        if (!mouse || !f.multiDisplay_ || !f.multiLock_) return;
        const int tool = f.toolMode_;
        if (tool == kToolNone) {
            if (!f.host_.GetSettings().CrossCursorView) return;
            CameraPane* under = f.GetCameraPane(mouse->camera);
            // The pane under the mouse decides, and all panes take the same new state, so panes
            // that differed agree again after one click. Without a pane there, the cursors are
            // locked.
            const bool lock = under ? !under->GetCursorLock() : true;
            ForEachPane(f, [&](int n, CameraPane* pane) {
                pane->SetCursorLock(lock);
                f.RedrawCameraImage(n);
            });
            return;
        }
        if (tool == kToolMove) ForEachPane(f, [](int, CameraPane* pane) { pane->MarkForRedraw(); });
        // Stores the click as the drag's starting point. Without it, the first OnDrag step would
        // measure from where the previous drag ended and the view would jump.
        if (tool == kToolMove || tool == kToolLinearZoom || tool == kToolLutGamma || tool == kToolLutContrast ||
            tool == kToolLutBrightness)
            f.tools_.lastPoint[static_cast<size_t>(tool)] = mouse->client;
    }
};

// ---- Commands ----

bool CKDXCameraFrame::OnCommand(UINT id) {
    using T = CameraFrameTools;
    // Menu commands come first, so an id handled there does not reach the toolbar cases. True
    // means the command was dealt with, even where nothing had to be done.
    if (OnMenuCommand(id)) return true;
    switch (id) {
        case kCmdResetZoom: T::ResetZoom(*this, false); return true;
        case kCmdFitZoom: T::ResetZoom(*this, true); return true;
        case kCmdMoveArea: T::ChooseTool(*this, kToolMove); return true;
        case kCmdLinearZoom: T::ChooseTool(*this, kToolLinearZoom); return true;
        case kCmdAreaZoom: T::ChooseTool(*this, kToolAreaZoom); return true;
        case kCmdLutGamma: T::ChooseTool(*this, kToolLutGamma); return true;
        case kCmdLutContrast: T::ChooseTool(*this, kToolLutContrast); return true;
        case kCmdLutBrightness: T::ChooseTool(*this, kToolLutBrightness); return true;
        case kCmdUnused1:
        case kCmdUnused2: return true;
        case kCmdSelectZoomRate: {
            // The current rates are saved before the menu opens, as OnZoomResult also does before
            // its own popup. In multi display the menu is opened for camera 0 rather than for a
            // particular one.
            SaveZoomRates();
            const POINT at = services_.toolbar ? services_.toolbar->PointBelowButton(kSelectZoomRateButton) : POINT{};
            ShowPopupMenu(multiDisplay_ ? 0 : GetCameraNo(), 0xA100, at.x, at.y);
            UpdateToolbarButtons();
            return true;
        }
        case kCmdMultiLock:
            // In single display the command counts as handled but leaves the lock unchanged,
            // matching the greyed button in OnUpdateCommand.
            if (multiDisplay_) {
                multiLock_ = multiLock_ ? 0 : 1;
                T::ForEachPane(*this, [this](int, CameraPane* pane) { pane->SetMultiLock(multiLock_); });
                UpdateToolbarButtons();
            }
            return true;
        case kCmdLutReset:
            // Resets the LUT and puts the pane's tool away in one pass. The frame's multiLock_ is
            // kept, so the next chosen tool picks it up again.
            T::ForEachPane(*this, [this](int n, CameraPane* pane) {
                ResetLut(n);
                pane->SetToolMode(kToolNone);
                pane->SetMultiLock(0);
            });
            toolMode_ = kToolNone;
            UpdateToolbarButtons();
            return true;
        case kCmdLutPlane: T::NextLutPlane(*this); return true;
        case kCmdGraphViewer: OnGraphViewer(); return true;
        case kCmdCrossCursor: {
            KdxSettings settings = host_.GetSettings();
            settings.CrossCursorView = settings.CrossCursorView ? 0 : 1;
            host_.SetSettings(settings);
            T::ForEachPane(*this, [this](int n, CameraPane*) { RedrawCameraImage(n); });
            return true;
        }
        default: return false;
    }
}

// Starts from enabled and unchecked, so a case sets just what differs. For an unknown id the
// result is false, but state has already been overwritten.
bool CKDXCameraFrame::OnUpdateCommand(UINT id, CommandUiState& state) {
    state.enabled = true;
    state.checked = false;
    switch (id) {
        case kCmdMoveArea: state.checked = toolMode_ == kToolMove; return true;
        case kCmdLinearZoom: state.checked = toolMode_ == kToolLinearZoom; return true;
        case kCmdAreaZoom: state.checked = toolMode_ == kToolAreaZoom; return true;
        case kCmdLutBrightness: state.checked = toolMode_ == kToolLutBrightness; return true;
        case kCmdLutGamma: state.checked = toolMode_ == kToolLutGamma; return true;
        case kCmdLutContrast: state.checked = toolMode_ == kToolLutContrast; return true;
        case kCmdMultiLock:
            state.checked = multiLock_ != 0;
            state.enabled = multiDisplay_ != 0;
            return true;
        case kCmdLutPlane: state.enabled = anyColour_ != 0; return true;
        case kCmdGraphViewer: state.enabled = CanShowGraphViewers(); return true;
        case kCmdCrossCursor: state.checked = host_.GetSettings().CrossCursorView != 0; return true;
        case kCmdSelectZoomRate:
            // Checked and greyed while the zoom menu is open.
            state.checked = zoomMenuOpen_;
            state.enabled = !zoomMenuOpen_;
            return true;
        case kCmdResetZoom:
        case kCmdFitZoom:
        case kCmdUnused1:
        case kCmdUnused2:
        case kCmdLutReset: return true;
        default: return false;
    }
}

void CKDXCameraFrame::UpdateToolbarButtons() {
    CameraToolbarService* bar = services_.toolbar;
    // Called from many commands, some of which may come before the panes exist or without a
    // toolbar. It then does nothing.
    if (!bar || !panesCreated_) return;
    bar->SetButtonState(kCmdLinearZoom, toolMode_ == kToolLinearZoom, true);
    bar->SetButtonState(kCmdAreaZoom, toolMode_ == kToolAreaZoom, true);
    bar->SetButtonState(kCmdMoveArea, toolMode_ == kToolMove, true);
    bar->SetButtonState(kCmdSelectZoomRate, false, true);
    bar->SetButtonState(kCmdLutBrightness, toolMode_ == kToolLutBrightness, true);
    bar->SetButtonState(kCmdLutContrast, toolMode_ == kToolLutContrast, true);
    bar->SetButtonState(kCmdLutGamma, toolMode_ == kToolLutGamma, true);
    bar->SetButtonState(kCmdMultiLock, multiLock_ != 0, multiDisplay_ != 0);
}

void CKDXCameraFrame::SaveZoomRates() {
    CameraFrameTools::ForEachPane(*this, [this](int n, CameraPane* pane) {
        // The check keeps n - 1 from wrapping to a huge index when the single pane reports camera
        // 0.
        if (ValidCamera(n)) zoomRate_[static_cast<size_t>(n - 1)] = pane->GetZoomRate();
    });
}

// ---- Area tools ----

void CKDXCameraFrame::BeginWhiteBalanceArea(int level, int reopen) {
    // A level below 2 starts nothing, so the mode, the saved values and the camera parameters stay
    // untouched.
    if (level < 2) return;
    tools_.wbLevel = level;
    tools_.wbReopen = reopen;
    CameraFrameTools::BeginArea(*this, kToolWhiteBalance);
    // The present values must be read before 61 and 62 are set to 0 below, or WhiteBalanceArea
    // would restore zeros. In multi display camera 1's pair is saved and later goes back to all
    // cameras.
    if (CZvcDataFromCamera* c = Camera(multiDisplay_ ? 1 : GetCameraNo())) {
        int value = 0;
        c->ExtraCommand(92, reinterpret_cast<uintptr_t>(&value));
        tools_.wbSaved61 = value;
        value = 0;
        c->ExtraCommand(94, reinterpret_cast<uintptr_t>(&value));
        tools_.wbSaved62 = value;
    }
    using T = CameraFrameTools;
    // Sets red, green and blue to 0x10, the same 16 from which WhiteBalanceArea works out its
    // gains, so the measured image does not carry an earlier correction.
    T::ApplyShownOrAll(*this, 9, (level << 24) | 0x101010);
    T::ApplyShownOrAll(*this, 38, -1);
    T::ApplyShownOrAll(*this, 61, 0);
    T::ApplyShownOrAll(*this, 62, 0);
}

void CKDXCameraFrame::BeginVariableRateArea(int flag) {
    // The flag is shared with the resolution tool, as one tool is active at a time. The mode
    // decides whether the area goes out as parameter 59 or 60, and a flag of 0 discards the pick.
    tools_.areaFlag = flag;
    CameraFrameTools::BeginArea(*this, kToolVariableRateArea);
}

void CKDXCameraFrame::BeginVariableResolutionArea(int flag) {
    tools_.areaFlag = flag;
    CameraFrameTools::BeginArea(*this, kToolVariableResolutionArea);
}

void CKDXCameraFrame::BeginSafetyAreaPick(int flag) {
    // The flag does not decide whether the area is applied. It makes ApplySafetyArea show the
    // options of the intensifier bar afterwards.
    tools_.safetyFlag = flag;
    CameraFrameTools::BeginArea(*this, kToolSafetyArea);
}

void CKDXCameraFrame::BeginSafetyLinePick(int flag) {
    tools_.safetyFlag = flag;
    CameraFrameTools::BeginArea(*this, kToolSafetyLine);
}

// Takes known edges straight to the step that ends a pick, so no tool mode is started and the
// points do not pass through OnZoomResult's clamp.
void CKDXCameraFrame::ApplySafetyEdges(int left, int top, int right, int bottom) {
    const int area[4] = {left, top, right, bottom};
    CameraFrameTools::ApplySafetyArea(*this, area);
}

void CKDXCameraFrame::BeginAeArea(int flag) {
    // As with the variable areas, a flag of 0 lets the user pick but sends no parameter 63.
    tools_.aeFlag = flag;
    CameraFrameTools::BeginArea(*this, kToolAeArea);
}

// ---- Messages of the tools ----

void CKDXCameraFrame::OnToolMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // lParam is a pointer, to four ints for the zoom result and to a ViewMouse for drag and click.
    // The handlers read it during this call, so the sender must keep the data alive until the
    // message returns.
    switch (msg) {
        case WM_KDX_ZOOM_RESULT: CameraFrameTools::OnZoomResult(*this, wParam, lParam); break;
        case WM_KDX_VIEW_DRAG:
            CameraFrameTools::OnDrag(*this, wParam, reinterpret_cast<const ViewMouse*>(lParam));
            break;
        case WM_KDX_VIEW_CLICK: CameraFrameTools::OnClick(*this, reinterpret_cast<const ViewMouse*>(lParam)); break;
        default: break;
    }
}

}  // namespace kdx::viewer
