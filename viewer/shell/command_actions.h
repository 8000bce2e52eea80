// Menu items and toolbar buttons as QActions that carry their command id:
// triggering one runs the command through a router, and UpdateAll (called
// when a menu is about to show, and on idle for toolbars) asks the router's
// update handlers for enable and check states.
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "viewer/shell/command_router.h"

class QAction;
class QKeySequence;
class QMenu;
class QWidget;

namespace kdx::viewer {

class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(CommandRouter& router, QObject* parent = nullptr);

    // Binds the action to the command id (also its objectName) and returns it.
    QAction* Bind(QAction* action, UINT id);
    // An accelerator: the keys carry out the command anywhere in `window`.
    // It is not greyed with the menus: the router refuses a command its
    // update handler disables at the moment the keys are pressed.
    QAction* BindAccelerator(QWidget* window, UINT id, const QKeySequence& keys);
    // Updates the menu's actions each time it is about to show.
    void WatchMenu(QMenu* menu);
    void UpdateAll();
    // The router the actions send to (a frame may switch it when another
    // child window becomes active).
    void SetRouter(CommandRouter& router) { router_ = &router; }
    CommandRouter* Router() const { return router_; }

private:
    CommandRouter* router_;
    std::vector<QPointer<QAction>> actions_;
};

}  // namespace kdx::viewer
