// The in-memory key tree of one registry root.
#include "platform/registry_tree.h"

#include <algorithm>

#include "platform/registry.h"

namespace kdx::registry {

namespace {

// Keeps a tree of keys and values whose names match without regard to ASCII case. Child keys sit
// in a map under their folded names, while values sit in a vector searched from the front with
// SameName, which needs no folded copy. A text path goes through SplitKeyPath first; WalkPath then
// follows its parts down, one Child lookup each. FoldName and SameName must fold alike, or keys
// and values would match by different rules.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

Key* Key::Child(std::string_view name) const {
    auto it = children_.find(FoldName(name));
    return it == children_.end() ? nullptr : it->second.get();
}

Key* Key::AddChild(std::string_view name, bool* created) {
    std::string folded = FoldName(name);
    auto it = children_.find(folded);
    if (it != children_.end()) {
        if (created) *created = false;
        return it->second.get();
    }
    if (created) *created = true;
    auto child = std::make_unique<Key>(std::string(name));
    // Taken before the move below empties `child`; the key itself stays at this address.
    Key* raw = child.get();
    children_.emplace(std::move(folded), std::move(child));
    return raw;
}

// The whole subtree goes with the child, so pointers to keys in it dangle.
bool Key::RemoveChild(std::string_view name) {
    return children_.erase(FoldName(name)) > 0;
}

// The result points into the vector: adding or removing a value can invalidate it.
const Value* Key::FindValue(std::string_view name) const {
    for (const Value& v : values_) {
        if (SameName(v.name, name)) return &v;
    }
    return nullptr;
}

void Key::SetValue(std::string_view name, DWORD type, std::vector<uint8_t> data) {
    for (Value& v : values_) {
        if (SameName(v.name, name)) {
            v.type = type;
            v.data = std::move(data);
            return;
        }
    }
    values_.push_back(Value{std::string(name), type, std::move(data)});
}

bool Key::RemoveValue(std::string_view name) {
    auto it = std::find_if(values_.begin(), values_.end(),
                           [&](const Value& v) { return SameName(v.name, name); });
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string>* parts) {
    parts->clear();
    size_t start = 0;
    // For "A\B" (size 3), start goes 0, 2, 4, and 4 ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty()) {
            // Tested before adding, so exactly KDX_REG_MAX_KEY_DEPTH names still pass. On failure
            // `parts` keeps the names already split.
            if (part.size() > KDX_REG_MAX_KEY_NAME || parts->size() >= KDX_REG_MAX_KEY_DEPTH) return false;
            for (char c : part) {
                // Without the cast, bytes from 0x80 up would be negative where char is signed, and
                // be refused.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
            }
            parts->emplace_back(part);
        }
        start = end + 1;
    }
    return true;
}

// An empty path gives `from` itself.
Key* WalkPath(Key* from, const std::vector<std::string>& path) {
    Key* key = from;
    for (const std::string& part : path) {
        if (!key) return nullptr;
        key = key->Child(part);
    }
    return key;
}

}  // namespace kdx::registry
