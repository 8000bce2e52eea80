// Counts the load and unload hooks of the loader test module. It lives in a
// library of its own, so the counts outlive the module being unloaded.
#pragma once

extern "C" {
void HookCounterLoaded(int variant);
void HookCounterUnloaded(int variant);
int HookCounterLoads(int variant);
int HookCounterUnloads(int variant);
void HookCounterReset(void);
}
