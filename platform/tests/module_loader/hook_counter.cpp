/*
 * Keeps a load count and an unload count for each variant from 0 to 3, atomically; a variant
 * outside that range is not counted and reads back as 0, so no index leaves the arrays.
 */
#include "platform/tests/module_loader/hook_counter.h"

#include <atomic>

namespace {
constexpr int kVariants = 4;
std::atomic<int> g_loads[kVariants];
std::atomic<int> g_unloads[kVariants];
bool Valid(int v) { return v >= 0 && v < kVariants; }
}  // namespace

extern "C" {
void HookCounterLoaded(int variant) {
    if (Valid(variant)) ++g_loads[variant];
}
void HookCounterUnloaded(int variant) {
    if (Valid(variant)) ++g_unloads[variant];
}
int HookCounterLoads(int variant) { return Valid(variant) ? g_loads[variant].load() : 0; }
int HookCounterUnloads(int variant) { return Valid(variant) ? g_unloads[variant].load() : 0; }
void HookCounterReset(void) {
    for (int i = 0; i < kVariants; ++i) g_loads[i] = g_unloads[i] = 0;
}
}
