// The Qt side of the camera window's pop-up menus and toolbar: a QMenu
// built from the menu model, and the main window's toolbar found by its id.
#pragma once

#include <QPointer>

#include "viewer/camera/camera_apply_services.h"
#include "viewer/camera/camera_frame_tools.h"
#include "viewer/camera/camera_menu_model.h"
#include "viewer/shell/aux_bars.h"

class QToolBar;
class QWidget;

namespace kdx::viewer {

// The main window's image-intensifier bar.
class QtIIBarService : public IIBarService {
public:
    explicit QtIIBarService(CKDXIIControlBar* bar) : bar_(bar) {}
    void UpdateFromCamera() override;
    void ShowOptions() override;

private:
    QPointer<CKDXIIControlBar> bar_;
};

class QtPopupMenuService : public PopupMenuService {
public:
    explicit QtPopupMenuService(QWidget* owner) : owner_(owner) {}
    UINT TrackPopupMenu(const MenuItems& items, int x, int y) override;

private:
    QPointer<QWidget> owner_;
};

class QtCameraToolbar : public CameraToolbarService {
public:
    explicit QtCameraToolbar(QToolBar* bar) : bar_(bar) {}
    void SetButtonState(UINT id, bool checked, bool enabled) override;
    void SetButtonImage(int index, int image) override;
    POINT PointBelowButton(int index) const override;

private:
    QPointer<QToolBar> bar_;
};

}  // namespace kdx::viewer
