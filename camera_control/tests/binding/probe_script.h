// Scripted behaviour of the probe test modules: one set of answers per
// module name (device count, DP_OPEN answers, per-message answers, busy
// windows), a log of every DriverProc call and counts of the modules' load
// and unload hooks. The state lives in this library, which the test program
// links, so it outlives the modules being loaded and unloaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

struct Call {
    std::string module;
    int msg;
    int device;
    intptr_t a;
    intptr_t b;
    intptr_t c;
};

// Every module: one device, DP_OPEN answers 1, every other message 1, no
// busy answers; the log and the hook counts are cleared.
void Reset();

void SetDeviceCount(const std::string& module, int count);
// Successive DP_OPEN answers; the last one repeats.
void SetOpenAnswers(const std::string& module, std::vector<int> answers);
// Answer of a message (for DP_GET_PROPERTY / DP_SET_PROPERTY: of that
// property id).
void SetAnswer(const std::string& module, int msg, int answer, int property = 0);
// The message answers busy (-1) for durationMs from its first call, moving
// the virtual clock on by stepMs at each busy answer.
void SetBusy(const std::string& module, int msg, uint32_t durationMs, uint32_t stepMs = 50);

std::vector<Call> Calls();
std::vector<Call> CallsOf(const std::string& module);
void ClearCalls();
int Loads(const std::string& module);
int Unloads(const std::string& module);

// Module side.
int DriverProc(const char* module, int msg, int device, intptr_t a, intptr_t b, intptr_t c);
void ModuleLoaded(const char* module);
void ModuleUnloaded(const char* module);

}  // namespace probe
