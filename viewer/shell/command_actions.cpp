/*
 * Binds Qt actions to numeric command ids and passes each trigger to whichever router is set at
 * that moment, because the lambdas read router_ when they run. Bound actions are also listed for
 * UpdateAll; accelerators are not, so their enabled state is left alone.
 */
#include "viewer/shell/command_actions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

namespace kdx::viewer {

CommandActions::CommandActions(CommandRouter& router, QObject* parent) : QObject(parent), router_(&router) {}

QAction* CommandActions::Bind(QAction* action, UINT id) {
    action->setObjectName(QString::number(id));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { router_->Execute(id); });
    actions_.emplace_back(action);
    return action;
}

QAction* CommandActions::BindAccelerator(QWidget* window, UINT id, const QKeySequence& keys) {
    auto* action = new QAction(window);
    action->setObjectName(QStringLiteral("accelerator %1").arg(id));
    action->setData(id);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, id] { router_->Execute(id); });
    window->addAction(action);
    return action;
}

void CommandActions::WatchMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CommandActions::UpdateAll);
}

void CommandActions::UpdateAll() {
    for (const QPointer<QAction>& action : actions_) {
        // A QPointer turns null once its action is destroyed; the entry stays listed and is
        // skipped.
        if (!action) continue;
        CommandUiState state = router_->Update(action->data().toUInt());
        action->setEnabled(state.enabled);
        // Checkable is switched on at the first checked state and not taken back, so a later
        // unchecked state clears the mark.
        if (state.checked) action->setCheckable(true);
        if (action->isCheckable()) action->setChecked(state.checked);
    }
}

}  // namespace kdx::viewer
