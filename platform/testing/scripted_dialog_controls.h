// Controls of a scripted modal dialog: they keep what the dialog logic
// writes, by id, for the test to read, and take the test's input.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/modal_dialog.h"

namespace kdx::testing {

// Each property has its own map from control id to the last value written, so a later write
// replaces the earlier one and no history is kept. The dialog logic and the test share the same
// setters and getters: a test picks a list entry with SetCurSel and the logic reads it back
// through GetCurSel. Nothing is locked.
class ScriptedDialogControls : public DialogControls {
public:
    void EnableControl(int id, bool enable) override { enabled_[id] = enable; }
    void ShowControl(int id, bool show) override { shown_[id] = show; }
    void SetControlText(int id, const std::string& text) override { texts_[id] = text; }
    void SetListItems(int id, const std::vector<std::string>& items) override { items_[id] = items; }
    // Kept as given, without a look at the items: index 5 in a list of three reads back as 5, and
    // a new item list leaves the selection alone.
    void SetCurSel(int id, int index) override { selection_[id] = index; }
    int GetCurSel(int id) const override { return Find(selection_, id, -1); }
    void SetScrollRange(int id, int low, int high) override { ranges_[id] = {low, high}; }
    // Not clamped to the range set for the control.
    void SetScrollPos(int id, int position) override { positions_[id] = position; }
    int GetScrollPos(int id) const override { return Find(positions_, id, 0); }
    std::string GetControlText(int id) const override { return Text(id); }
    void SetCheck(int id, bool checked) override { checks_[id] = checked; }
    bool GetCheck(int id) const override { return Find(checks_, id, false); }

    // Controls start enabled and shown, as a dialog template makes them.
    bool IsEnabled(int id) const { return Find(enabled_, id, true); }
    bool IsShown(int id) const { return Find(shown_, id, true); }
    std::string Text(int id) const { return Find(texts_, id, std::string()); }
    std::vector<std::string> Items(int id) const { return Find(items_, id, std::vector<std::string>()); }
    std::pair<int, int> ScrollRange(int id) const { return Find(ranges_, id, std::pair<int, int>(0, 0)); }

private:
    // Reads without adding an entry, so asking about an id never written leaves the maps
    // unchanged. Both arguments must give the same T, which is why callers spell out std::string()
    // or the pair type.
    template <typename T>
    static T Find(const std::map<int, T>& map, int id, T fallback) {
        auto it = map.find(id);
        return it == map.end() ? fallback : it->second;
    }

    std::map<int, bool> enabled_;
    std::map<int, bool> shown_;
    std::map<int, std::string> texts_;
    std::map<int, std::vector<std::string>> items_;
    std::map<int, int> selection_;
    std::map<int, std::pair<int, int>> ranges_;
    std::map<int, int> positions_;
    std::map<int, bool> checks_;
};

}  // namespace kdx::testing
