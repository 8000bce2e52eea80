// The viewer window's pop-up menus: the right-button context menu (zoom
// rates, LUT steps, LUT Reset, the Image dialog, Open and Close) and the
// toolbar's zoom menu, built from the same item tables as the camera
// window's, and the commands they carry.
#include <QToolBar>
#include <QWidget>

#include "viewer/camera/camera_window_services.h"
#include "viewer/playback/image_convert_dlg.h"
#include "viewer/playback/viewer_frame.h"
#include "viewer/playback/zoom_view.h"
#include "viewer/shell/main_frame.h"
#include "viewer/shell/qt_ui_services.h"

namespace kdx::viewer {

namespace {

// The items are taken by value and moved in, so a freshly built table goes into the submenu
// without a copy.
MenuItem SubMenu(const char* text, MenuItems items) {
    MenuItem m;
    m.text = text;
    m.sub = std::move(items);
    return m;
}

MenuItem Command(UINT id, const char* text) { return MenuItem{id, text, false, true, {}}; }

}  // namespace

// Builds the menu for the kind asked for, tracks it at (x, y) and carries out the choice before
// returning its id. An unknown kind or a menu left without a choice gives 0.
int CKDXViewerFrameWnd::ShowPopupMenu(int kind, int x, int y) {
    CameraMenuSource s;
    s.zoomRate = view_ ? view_->GetZoomRate() : 1.0;
    s.checkZoom = true;
    s.lutGamma = GetLutGamma();
    s.lutContrast = GetLutContrast();
    s.lutBrightness = GetLutBrightness();
    MenuItems items;
    if (kind == static_cast<int>(kMenuZoom)) {
        items = BuildCameraMenu(s, kMenuZoom);
    } else if (kind == static_cast<int>(kMenuWhole)) {
        items.push_back(SubMenu("Zoom Scale", BuildCameraMenu(s, kMenuZoom)));
        items.push_back(MenuItem{});
        items.push_back(SubMenu("LUT Gamma", BuildCameraMenu(s, kMenuLutGamma)));
        items.push_back(SubMenu("LUT Contrast", BuildCameraMenu(s, kMenuLutContrast)));
        items.push_back(SubMenu("LUT Brightness", BuildCameraMenu(s, kMenuLutBrightness)));
        items.push_back(Command(kMenuLutReset, "LUT Reset"));
        items.push_back(MenuItem{});
        items.push_back(Command(kMenuMore, "Rotate..."));
        items.push_back(MenuItem{});
        items.push_back(Command(kViewerOpenCommand, "Open..."));
        items.push_back(Command(kViewerCloseCommand, "Close"));
    } else {
        return 0;
    }
    // A popup service set beforehand is used as it is; otherwise one is made on first use and kept
    // for later menus.
    if (!popup_) {
        if (!ownPopup_) ownPopup_ = std::make_unique<QtPopupMenuService>(&main_);
        popup_ = ownPopup_.get();
    }
    // Stored before tracking because OnMenuCommand reads it to tell a choice from the toolbar's
    // zoom menu from one in the whole menu.
    popupKind_ = kind;
    popupTracked_ = true;
    const UINT chosen = popup_->TrackPopupMenu(items, x, y);
    popupTracked_ = false;
    if (!chosen) return 0;
    // OnMenuCommand takes the ids of the shared menu tables; what it declines, such as Open and
    // Close, goes to the window's command table.
    if (!OnMenuCommand(chosen)) commands_.Execute(chosen);
    return static_cast<int>(chosen);
}

// An id holds its menu in the high byte and the item's index in the low byte. True means the id
// belongs to these menus, even if its index is past the table and nothing happens, so that it is
// not tried as a window command as well.
bool CKDXViewerFrameWnd::OnMenuCommand(UINT id) {
    if (id < kMenuZoom || id > kMenuMore + 0xFF) return false;
    const UINT base = id & 0xFF00u;
    const size_t i = id & 0xFFu;
    switch (base) {
        case kMenuZoom: {
            if (i >= kMenuZoomRates.size()) return true;
            const double zoom = kMenuZoomRates[i];
            // Only a choice from the toolbar's zoom menu spreads under Multi Lock.
            if (popupKind_ == static_cast<int>(kMenuZoom) && multiLock_)
                ForEachViewer([zoom](CKDXViewerFrameWnd& v) {
                    if (v.view_) v.view_->SetZoomRate(zoom);
                });
            else if (view_)
                view_->SetZoomRate(zoom);
            return true;
        }
        case kMenuLutGamma:
            // Each item lowers gamma by a tenth: index 0 gives 1.0 and index 3 gives 0.7.
            if (i < static_cast<size_t>(kMenuLutGammaCount)) SetLutGamma(1.0 - static_cast<double>(i) / 10.0);
            return true;
        case kMenuLutBrightness:
            if (i < kMenuLutSteps.size()) SetLutBrightness(kMenuLutSteps[i]);
            return true;
        case kMenuLutContrast:
            if (i < kMenuLutSteps.size()) SetLutContrast(kMenuLutSteps[i]);
            return true;
        case kMenuLutReset:
            if (i == 0) ResetLut();
            return true;
        case kMenuMore:
            if (i == 0) {
                CKDXImageConvertDlg dialog(main_);
                main_.Modal().RunModal(dialog);
            }
            return true;
        default: return false;
    }
}

}  // namespace kdx::viewer
