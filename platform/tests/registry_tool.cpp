// A small second process for the registry tests. Commands (key paths under
// HKEY_CURRENT_USER):
//   get <key> <name>            prints "dword:<n>", "sz:<text>", "binary:<hex>" or "missing"
//   set-dword <key> <name> <n>
//   set-sz <key> <name> <text>
//   fill <key> <prefix> <count> sets <prefix>0 .. <prefix><count-1> to their index
//   fill-flush <key> <prefix> <count>  the same, each value written to the file at once
//   problem                     prints what went wrong reading the file ("problem:<cause>"), or "none"
//   set-dword-exit <key> <name> <n>  sets the value and ends the process with
//                                    the key still open
// Exit code 0 on success, 1 on a failed call (a refused write also prints
// "refused:<cause>"), 2 on bad arguments.
#include <cstdio>
#include <optional>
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

// A failed call; a write the store refused says why.
int Failed() {
    const kdx::RegistryRefusedWrites refused = kdx::RegistryRefusedWritesOf(HKEY_CURRENT_USER);
    if (refused.count > 0) std::printf("refused:%s\n", refused.last.cause.c_str());
    return 1;
}

int Problem() {
    kdx::RegKey::Open(HKEY_CURRENT_USER, "");
    const std::optional<kdx::RegistryFileProblem> problem = kdx::RegistryReadProblem(HKEY_CURRENT_USER);
    std::printf("%s\n", problem ? ("problem:" + problem->cause).c_str() : "none");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "problem") return Problem();
    if (argc < 4) return 2;
    std::string cmd = argv[1];
    if (cmd == "get") return Get(argv[2], argv[3]);
    if (argc < 5) return 2;
    kdx::RegKey key = kdx::RegKey::Create(HKEY_CURRENT_USER, argv[2]);
    if (!key) return Failed();
    if (cmd == "set-dword") {
        return key.SetDword(argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0))) && key.Flush() ? 0
                                                                                                      : Failed();
    }
    if (cmd == "set-sz") return key.SetString(argv[3], argv[4]) ? 0 : 1;
    if (cmd == "set-dword-exit") {
        if (!key.SetDword(argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0)))) return 1;
        std::exit(0);  // no destructor closes the key
    }
    if (cmd == "fill" || cmd == "fill-flush") {
        std::string prefix = argv[3];
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            if (!key.SetDword(prefix + std::to_string(i), static_cast<uint32_t>(i))) return Failed();
            if (cmd == "fill-flush" && !key.Flush()) return Failed();
        }
        return 0;
    }
    return 2;
}
