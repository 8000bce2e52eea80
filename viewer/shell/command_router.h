// Command ids stay numbers (menu items, toolbar buttons, accelerators). A
// router maps an id, or a range of ids, to its handler and to its update
// handler, which decides whether the command is enabled and checked. A
// router can hand what it does not handle to the next one (a child window's
// router to the main window's, that to the application's), so the first
// window in the chain that knows a command carries it out.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/win_types.h"

namespace kdx::viewer {

// What an update handler says about one command. A command that nobody
// handles is disabled.
struct CommandUiState {
    bool enabled = true;
    bool checked = false;
};

class CommandRouter {
public:
    using Handler = std::function<void(UINT id)>;
    using UpdateHandler = std::function<void(UINT id, CommandUiState& state)>;

    void On(UINT id, Handler handler) { OnRange(id, id, std::move(handler)); }
    void OnRange(UINT first, UINT last, Handler handler);
    void OnUpdate(UINT id, UpdateHandler update) { OnUpdateRange(id, id, std::move(update)); }
    void OnUpdateRange(UINT first, UINT last, UpdateHandler update);
    // Removes the handler and update handler of exactly this id (or range
    // start).
    void Remove(UINT id);

    // The router asked for what this one does not handle (null: none).
    void SetNext(CommandRouter* next) { next_ = next; }

    // Carries out the command in the first router of the chain that handles
    // it, unless that router's update handler disables it; true when a
    // handler ran.
    bool Execute(UINT id);
    // The state of the command from the first router of the chain that
    // handles it or has an update handler for it.
    CommandUiState Update(UINT id) const;
    bool Handles(UINT id) const;

private:
    template <class T>
    struct Ranged {
        UINT last;
        T fn;
    };
    template <class T>
    static const T* Find(const std::map<UINT, Ranged<T>>& table, UINT id);

    std::map<UINT, Ranged<Handler>> handlers_;
    std::map<UINT, Ranged<UpdateHandler>> updates_;
    CommandRouter* next_ = nullptr;
};

}  // namespace kdx::viewer
