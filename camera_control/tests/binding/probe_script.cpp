/*
 * Keeps a script for each module name and one common call log, and answers the messages the probe
 * modules forward. A test sets the answers first; each call is then logged, checked against its
 * busy window and only after that answered from the script. One mutex guards the whole state, and
 * scripts come into being with default answers when a name is first used.
 */
#include "probe_script.h"

#include <cstring>
#include <map>
#include <mutex>

#include "driver_api/driver_proc.h"
#include "camera_control/tests/busy_window.h"
#include "platform/clock.h"

namespace probe {
namespace {

using kdx::test::BusyAnswer;
using kdx::test::BusyNow;
using Busy = kdx::test::BusyWindow;

struct Script {
    int deviceCount = 1;
    std::vector<int> openAnswers{1};
    size_t openCalls = 0;
    std::map<std::pair<int, int>, int> answers;
    std::map<int, Busy> busy;
    int loads = 0;
    int unloads = 0;
};

struct State {
    std::mutex mutex;
    std::map<std::string, Script> modules;
    std::vector<Call> calls;
};

// Built on first use, so the state is ready however early a module's load hook reports.
State& S() {
    static State state;
    return state;
}

}  // namespace

void Reset() {
    std::lock_guard lock(S().mutex);
    S().modules.clear();
    S().calls.clear();
}

void SetDeviceCount(const std::string& module, int count) {
    std::lock_guard lock(S().mutex);
    S().modules[module].deviceCount = count;
}

void SetOpenAnswers(const std::string& module, std::vector<int> answers) {
    std::lock_guard lock(S().mutex);
    Script& s = S().modules[module];
    // The list is kept non-empty because DriverProc subtracts 1 from its size.
    s.openAnswers = answers.empty() ? std::vector<int>{1} : std::move(answers);
    s.openCalls = 0;
}

void SetAnswer(const std::string& module, int msg, int answer, int property) {
    std::lock_guard lock(S().mutex);
    S().modules[module].answers[{msg, property}] = answer;
}

void SetBusy(const std::string& module, int msg, uint32_t durationMs, uint32_t stepMs) {
    std::lock_guard lock(S().mutex);
    S().modules[module].busy[msg] = Busy::Lasting(durationMs, stepMs);
}

std::vector<Call> Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

std::vector<Call> CallsOf(const std::string& module) {
    std::vector<Call> out;
    // Works on the copy from Calls, which takes the lock itself; holding the mutex here as well
    // would deadlock.
    for (const Call& c : Calls()) {
        if (c.module == module) out.push_back(c);
    }
    return out;
}

void ClearCalls() {
    std::lock_guard lock(S().mutex);
    S().calls.clear();
}

int Loads(const std::string& module) {
    std::lock_guard lock(S().mutex);
    return S().modules[module].loads;
}

int Unloads(const std::string& module) {
    std::lock_guard lock(S().mutex);
    return S().modules[module].unloads;
}

int DriverProc(const char* module, int msg, int device, intptr_t a, intptr_t b, intptr_t c) {
    std::unique_lock lock(S().mutex);
    S().calls.push_back(Call{module, msg, device, a, b, c});
    Script& s = S().modules[module];

    uint32_t step = 0;
    auto busy = s.busy.find(msg);
    if (busy != s.busy.end() && BusyNow(busy->second, step)) {
        // The busy answer may sleep in real time, so the lock is released first and other threads
        // can go on.
        lock.unlock();
        return BusyAnswer(step);
    }

    switch (msg) {
    case DP_OPEN: {
        // With answers {1, -2}, calls 0, 1 and 2 give 1, -2 and -2.
        const size_t i = std::min(s.openCalls, s.openAnswers.size() - 1);
        ++s.openCalls;
        return s.openAnswers[i];
    }
    case DP_GET_DEVICE_COUNT:
        return s.deviceCount;
    case DP_GET_DEVICE_NAME:
        if (a != 0) {
            char* name = reinterpret_cast<char*>(a);
            std::memset(name, 0, 64);
            std::string text = std::string("Probe ") + module;
            // At most 63 characters go into the 64 zeroed bytes, so a terminator remains.
            std::memcpy(name, text.data(), std::min<size_t>(text.size(), 63));
        }
        break;
    default:
        break;
    }
    const int property = (msg == DP_GET_PROPERTY || msg == DP_SET_PROPERTY) ? static_cast<int>(a) : 0;
    auto it = s.answers.find({msg, property});
    return it != s.answers.end() ? it->second : 1;
}

void ModuleLoaded(const char* module) {
    std::lock_guard lock(S().mutex);
    ++S().modules[module].loads;
}

void ModuleUnloaded(const char* module) {
    std::lock_guard lock(S().mutex);
    ++S().modules[module].unloads;
}

}  // namespace probe
