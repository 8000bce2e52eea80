// A small second process for the registry tests. Commands (key paths under
// HKEY_CURRENT_USER):
//   get <key> <name>            prints "dword:<n>", "sz:<text>", "binary:<hex>" or "missing"
//   set-dword <key> <name> <n>
//   set-sz <key> <name> <text>
//   fill <key> <prefix> <count> sets <prefix>0 .. <prefix><count-1> to their index
//   set-dword-exit <key> <name> <n>  sets the value and ends the process with
//                                    the key still open
// Exit code 0 on success, 1 on a failed call, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry.h"

namespace {

int Get(const char* path, const char* name) {
    kdx::RegKey key = kdx::RegKey::Open(HKEY_CURRENT_USER, path);
    auto type = key.ValueType(name);
    if (!type) {
        std::printf("missing\n");
        return 0;
    }
    if (*type == REG_DWORD) {
        std::printf("dword:%u\n", static_cast<unsigned>(*key.GetDword(name)));
    } else if (*type == REG_SZ) {
        std::printf("sz:%s\n", key.GetString(name)->c_str());
    } else if (*type == REG_BINARY) {
        std::printf("binary:");
        std::vector<uint8_t> bytes = *key.GetBinary(name);
        for (uint8_t b : bytes) std::printf("%02x", b);
        std::printf("\n");
    } else {
        std::printf("type:%u\n", static_cast<unsigned>(*type));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string cmd = argv[1];
    if (cmd == "get") return Get(argv[2], argv[3]);
    if (argc < 5) return 2;
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, argv[2]);
    if (!key) return 1;
    if (cmd == "set-dword") {
        return key.SetDword(argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0))) ? 0 : 1;
    }
    if (cmd == "set-sz") return key.SetString(argv[3], argv[4]) ? 0 : 1;
    if (cmd == "set-dword-exit") {
        if (!key.SetDword(argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0)))) return 1;
        std::exit(0);  // no destructor closes the key
    }
    if (cmd == "fill") {
        std::string prefix = argv[3];
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            if (!key.SetDword(prefix + std::to_string(i), static_cast<uint32_t>(i))) return 1;
        }
        return 0;
    }
    return 2;
}
