// The in-memory tree of one registry root and its REGEDIT4 text form.
// Internal to the registry store (platform/registry.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_types.h"

namespace kdx::registry {

// Names are compared by their ASCII lower-case form; other bytes as they are.
std::string FoldName(std::string_view name);

struct Value {
    std::string name;            // spelling of the first set; "" is the default value
    DWORD type = 0;
    std::vector<uint8_t> data;   // string types hold the text without its zero
};

class Key {
public:
    explicit Key(std::string name = {}) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    Key* Child(std::string_view name) const;
    // Finds or adds a child; *created tells which.
    Key* AddChild(std::string_view name, bool* created = nullptr);
    bool RemoveChild(std::string_view name);
    void ClearChildren() { children_.clear(); }
    // Children in order of their folded names.
    const std::map<std::string, std::unique_ptr<Key>>& Children() const { return children_; }

    const Value* FindValue(std::string_view name) const;
    void SetValue(std::string_view name, DWORD type, std::vector<uint8_t> data);
    bool RemoveValue(std::string_view name);
    void ClearValues() { values_.clear(); }
    // Values in the order they were first set.
    const std::vector<Value>& Values() const { return values_; }

private:
    std::string name_;
    std::vector<Value> values_;
    std::map<std::string, std::unique_ptr<Key>> children_;
};

// Splits a backslash-separated path into key names. Empty parts (leading,
// trailing or doubled backslashes) are skipped. False when a name is longer
// than a key name may be or holds a control character, or when the path is
// deeper than a key may lie.
bool SplitKeyPath(std::string_view path, std::vector<std::string>* parts);

// Walks from `from` along `path`; null when a key on the way is missing.
Key* WalkPath(Key* from, const std::vector<std::string>& path);

// The text of a whole root: "REGEDIT4", then one section per key
// ("[HKEY_CURRENT_USER\Software\...]") with its values.
std::string WriteRegText(const Key& root, std::string_view rootName);

struct ParseResult {
    std::unique_ptr<Key> root;
    int badLines = 0;          // lines skipped
    bool badHeader = false;    // no "REGEDIT4" line: nothing was read
    std::vector<std::string> warnings;  // the first few problems, for stderr
};

// Reads the text of a root. Sections of another root and lines that do not
// parse are skipped and counted; what parsed cleanly is kept.
ParseResult ParseRegText(std::string_view text, std::string_view rootName);

}  // namespace kdx::registry
