/*
 * Carries the camera window's menu, toolbar and image-intensifier bar requests over to Qt widgets.
 * A menu model is turned into a temporary QMenu whose chosen entry gives back its command id,
 * while toolbar buttons are reached either by id or by position. The widgets belong to others and
 * are held by QPointer, so bar calls do nothing once their bar has gone.
 */
#include "viewer/camera/camera_window_services.h"
#include "viewer/shell/toolbar_images.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVariant>

namespace kdx::viewer {

namespace {

// The order of the tests matters: an item with sub-items becomes a submenu whatever its id, and
// only an item with neither id nor text is a separator.
void Fill(QMenu* menu, const MenuItems& items) {
    for (const MenuItem& item : items) {
        if (!item.sub.empty()) {
            QMenu* sub = menu->addMenu(QString::fromLocal8Bit(item.text.c_str()));
            sub->setEnabled(item.enabled);
            Fill(sub, item.sub);
            continue;
        }
        if (item.id == 0 && item.text.empty()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromLocal8Bit(item.text.c_str()));
        action->setData(QVariant::fromValue(static_cast<uint>(item.id)));
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
    }
}

// Toolbar actions carry their command id as a decimal object name, so id 120 is found as "120".
QAction* ActionOf(QToolBar* bar, UINT id) {
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (a->objectName() == QString::number(id)) return a;
    return nullptr;
}

}  // namespace

void QtIIBarService::UpdateFromCamera() {
    if (bar_) bar_->UpdateFromCamera();
}

void QtIIBarService::ShowOptions() {
    if (bar_) bar_->ShowOptions();
}

UINT QtPopupMenuService::TrackPopupMenu(const MenuItems& items, int x, int y) {
    QMenu menu(owner_);
    Fill(&menu, items);
    QAction* chosen = menu.exec(QPoint(x, y));
    // Zero means the menu was dismissed, so a selectable entry needs a nonzero id.
    return chosen ? chosen->data().toUInt() : 0;
}

void QtCameraToolbar::SetButtonState(UINT id, bool checked, bool enabled) {
    if (QAction* a = ActionOf(bar_, id)) {
        a->setCheckable(true);
        a->setChecked(checked);
        a->setEnabled(enabled);
    }
}

void QtCameraToolbar::SetButtonImage(int index, int image) {
    // The index counts all actions of the bar, separators included.
    if (!bar_ || index < 0 || index >= bar_->actions().size()) return;
    QAction* button = bar_->actions()[index];
    button->setProperty("image", image);
    button->setIcon(ToolbarImage(image));
}

POINT QtCameraToolbar::PointBelowButton(int index) const {
    if (!bar_ || index < 0 || index >= bar_->actions().size()) return POINT{};
    const QWidget* button = bar_->widgetForAction(bar_->actions()[index]);
    const int left = button ? button->x() : 0;
    // One pixel below the bar, at the button's left edge: a button at x 48 in a bar 30 high whose
    // corner is at screen (100, 60) gives (148, 91).
    const QPoint at = bar_->mapToGlobal(QPoint(left, bar_->height() + 1));
    return POINT{at.x(), at.y()};
}

}  // namespace kdx::viewer
