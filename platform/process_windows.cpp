#include "platform/process_windows.h"

#include <map>
#include <mutex>

namespace kdx {

namespace {

struct Mapping {
    std::shared_ptr<WindowAccess> window;
    uint32_t length;
};

// Windows are placed one 64 KiB slot apart, high in the address space where
// no heap or stack lies, so a window address never aliases real memory.
constexpr uint64_t kFirstWindow = 0x7E0000000000ull;
constexpr uint64_t kSlot = 0x10000;

struct WindowTable {
    std::mutex mutex;
    std::map<uint64_t, Mapping> windows;
    uint64_t next = kFirstWindow;
};

// Never destroyed: a board module still loaded when the process exits
// writes its registers and unmaps its windows from its unload hook, which
// runs after the statics are gone.
WindowTable& Table() {
    static WindowTable* const table = new WindowTable;
    return *table;
}

// The window holding [address, address + width) and the offset in it.
std::shared_ptr<WindowAccess> Find(uint64_t address, uint32_t width, uint32_t& offset) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.windows.upper_bound(address);
    if (it == t.windows.begin()) return nullptr;
    --it;
    const uint64_t rel = address - it->first;
    if (rel >= it->second.length || it->second.length - rel < width) return nullptr;
    offset = static_cast<uint32_t>(rel);
    return it->second.window;
}

}  // namespace

uint64_t MapWindowIntoProcess(std::shared_ptr<WindowAccess> window, uint32_t length) {
    if (!window || length == 0 || length > kSlot) return 0;
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    const uint64_t address = t.next;
    t.next += kSlot;
    t.windows[address] = Mapping{std::move(window), length};
    return address;
}

bool UnmapWindowFromProcess(uint64_t address) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    return t.windows.erase(address) != 0;
}

uint32_t ReadProcessRegister32(uint64_t address) {
    uint32_t offset = 0;
    auto w = Find(address, 4, offset);
    return w ? w->Read32(offset) : 0xFFFFFFFFu;
}

void WriteProcessRegister32(uint64_t address, uint32_t value) {
    uint32_t offset = 0;
    if (auto w = Find(address, 4, offset)) w->Write32(offset, value);
}

uint8_t ReadProcessRegister8(uint64_t address) {
    uint32_t offset = 0;
    auto w = Find(address, 1, offset);
    return w ? w->Read8(offset) : 0xFF;
}

void WriteProcessRegister8(uint64_t address, uint8_t value) {
    uint32_t offset = 0;
    if (auto w = Find(address, 1, offset)) w->Write8(offset, value);
}

void WriteProcessRegister16(uint64_t address, uint16_t value) {
    uint32_t offset = 0;
    if (auto w = Find(address, 2, offset)) w->Write16(offset, value);
}

}  // namespace kdx
