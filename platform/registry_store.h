// The process-wide registry store behind the Win32 registry calls and
// kdx::RegKey: the two root trees, their files and the table of open keys.
// Internal to platform/registry*.cpp. Every function takes the store's mutex.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_tree.h"

namespace kdx::registry {

LSTATUS CreateKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result,
                  DWORD* disposition);
LSTATUS OpenKey(HKEY parent, std::string_view subKey, REGSAM access, HKEY* result);
// Closing a key writes the pending changes of its root, as FlushKey does.
LSTATUS CloseKey(HKEY key);
// Writes the pending changes of the key's root. When that fails the answer
// is ERROR_CANTWRITE and the changes made through this key are dropped;
// those of other handles stay pending.
LSTATUS FlushKey(HKEY key);

// A copy of one value, taken under the lock.
LSTATUS GetValue(HKEY key, std::string_view name, Value* out);
LSTATUS SetValue(HKEY key, std::string_view name, DWORD type, std::vector<uint8_t> data);
LSTATUS DeleteValue(HKEY key, std::string_view name);
// A key without sub-keys, or (tree) a key with everything below it; with an
// empty path and tree set, everything below `key`.
LSTATUS DeleteKey(HKEY key, std::string_view subKey, bool tree);

LSTATUS EnumKey(HKEY key, DWORD index, std::string* name);
LSTATUS EnumValue(HKEY key, DWORD index, Value* out);
LSTATUS ListSubKeys(HKEY key, std::vector<std::string>* names);
LSTATUS ListValues(HKEY key, std::vector<std::string>* names);

// The problem met when a root's file was last read, and the writes of it
// refused so far (kdx::RegistryReadProblem, kdx::RegistryRefusedWritesOf).
std::optional<RegistryFileProblem> ReadProblem(HKEY root);
RegistryRefusedWrites RefusedWrites(HKEY root);

}  // namespace kdx::registry
