// Registry text files (the REGEDIT4 export style the settings are kept in),
// read for each root. Whatever the file holds, the tree read keeps only what
// the store may hold (key names and depths within their limits, no control
// characters in key names, a dword of 4 bytes, strings without a zero, data
// within the size limit). Writing that tree and reading the text again gives
// the same tree with no line skipped, and the same text once more. A file
// with CR LF line ends reads as the same file with LF line ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/registry.h"
#include "platform/registry_tree.h"

namespace {

using kdx::registry::FoldName;
using kdx::registry::Key;
using kdx::registry::ParseRegText;
using kdx::registry::ParseResult;
using kdx::registry::Value;
using kdx::registry::WriteRegText;

constexpr std::string_view kRoots[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

bool HasControlCharacter(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

void CheckStorable(const Key& key, size_t depth) {
    for (size_t i = 0; i < key.Values().size(); ++i) {
        const Value& v = key.Values()[i];
        KDX_FUZZ_CHECK(v.data.size() <= KDX_REG_MAX_VALUE_SIZE);
        KDX_FUZZ_CHECK(v.name.find('\0') == std::string::npos);
        if (v.type == REG_DWORD)
            KDX_FUZZ_CHECK(v.data.size() == 4);
        if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
            for (uint8_t byte : v.data)
                KDX_FUZZ_CHECK(byte != 0);
        // One value per name, names compared without case.
        for (size_t j = 0; j < i; ++j)
            KDX_FUZZ_CHECK(FoldName(key.Values()[j].name) != FoldName(v.name));
    }
    for (const auto& [folded, child] : key.Children()) {
        KDX_FUZZ_CHECK(depth + 1 <= KDX_REG_MAX_KEY_DEPTH);
        KDX_FUZZ_CHECK(!child->Name().empty());
        KDX_FUZZ_CHECK(child->Name().size() <= KDX_REG_MAX_KEY_NAME);
        KDX_FUZZ_CHECK(child->Name().find('\\') == std::string::npos);
        KDX_FUZZ_CHECK(!HasControlCharacter(child->Name()));
        KDX_FUZZ_CHECK(folded == FoldName(child->Name()));
        CheckStorable(*child, depth + 1);
    }
}

// Same keys with the same spellings, same values in the same order.
bool SameTree(const Key& a, const Key& b) {
    if (a.Name() != b.Name() || a.Values().size() != b.Values().size() ||
        a.Children().size() != b.Children().size())
        return false;
    for (size_t i = 0; i < a.Values().size(); ++i) {
        const Value& x = a.Values()[i];
        const Value& y = b.Values()[i];
        if (x.name != y.name || x.type != y.type || x.data != y.data)
            return false;
    }
    auto ita = a.Children().begin();
    auto itb = b.Children().begin();
    for (; ita != a.Children().end(); ++ita, ++itb)
        if (ita->first != itb->first || !SameTree(*ita->second, *itb->second))
            return false;
    return true;
}

// The text with a CR put before every LF that has none.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

void CheckRoot(std::string_view text, std::string_view root) {
    ParseResult first = ParseRegText(text, root);
    KDX_FUZZ_CHECK(first.root != nullptr);
    KDX_FUZZ_CHECK(first.badLines >= 0);
    if (first.badHeader) {
        KDX_FUZZ_CHECK(first.root->Values().empty() && first.root->Children().empty());
    }
    CheckStorable(*first.root, 0);

    std::string written = WriteRegText(*first.root, root);
    ParseResult second = ParseRegText(written, root);
    KDX_FUZZ_CHECK(!second.badHeader);
    KDX_FUZZ_CHECK(second.badLines == 0);
    KDX_FUZZ_CHECK(SameTree(*first.root, *second.root));
    KDX_FUZZ_CHECK(WriteRegText(*second.root, root) == written);

    ParseResult crlf = ParseRegText(WithCrLf(text), root);
    KDX_FUZZ_CHECK(crlf.badHeader == first.badHeader);
    KDX_FUZZ_CHECK(crlf.badLines == first.badLines);
    KDX_FUZZ_CHECK(SameTree(*first.root, *crlf.root));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::string_view root : kRoots)
        CheckRoot(text, root);
    return 0;
}
