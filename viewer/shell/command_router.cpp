/*
 * Stores command ranges in maps keyed by their first id and resolves an id by walking the chain of
 * routers linked through next_. Execute asks Update first, so a disabled command stops before its
 * handler is looked up.
 */
#include "viewer/shell/command_router.h"

namespace kdx::viewer {

template <class T>
const T* CommandRouter::Find(const std::map<UINT, Ranged<T>>& table, UINT id) {
    // The range that starts at or before id with the highest start.
    auto it = table.upper_bound(id);
    // Ranges may nest, so earlier starts are tried too. With 100-200 and 150-160 stored, id 170
    // fails the second and is found in the first.
    while (it != table.begin()) {
        --it;
        if (id <= it->second.last) return &it->second.fn;
    }
    return nullptr;
}

void CommandRouter::OnRange(UINT first, UINT last, Handler handler) {
    // A reversed range shrinks to its first id; registering the same first id again replaces the
    // entry.
    handlers_[first] = Ranged<Handler>{last < first ? first : last, std::move(handler)};
}

void CommandRouter::OnUpdateRange(UINT first, UINT last, UpdateHandler update) {
    updates_[first] = Ranged<UpdateHandler>{last < first ? first : last, std::move(update)};
}

void CommandRouter::Remove(UINT id) {
    handlers_.erase(id);
    updates_.erase(id);
}

bool CommandRouter::Handles(UINT id) const {
    for (const CommandRouter* r = this; r; r = r->next_)
        if (Find(r->handlers_, id)) return true;
    return false;
}

CommandUiState CommandRouter::Update(UINT id) const {
    for (const CommandRouter* r = this; r; r = r->next_) {
        const UpdateHandler* update = Find(r->updates_, id);
        const Handler* handler = Find(r->handlers_, id);
        if (update) {
            CommandUiState state;
            // The handler may sit further down the chain than the update handler.
            state.enabled = handler != nullptr || Handles(id);
            (*update)(id, state);
            return state;
        }
        if (handler) return CommandUiState{};
    }
    CommandUiState none;
    none.enabled = false;
    return none;
}

bool CommandRouter::Execute(UINT id) {
    if (!Update(id).enabled) return false;
    for (CommandRouter* r = this; r; r = r->next_) {
        if (const Handler* handler = Find(r->handlers_, id)) {
            // A copy: the handler may replace itself.
            Handler run = *handler;
            run(id);
            return true;
        }
    }
    return false;
}

}  // namespace kdx::viewer
