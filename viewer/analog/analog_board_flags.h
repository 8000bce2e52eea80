// Process-wide flags that the board libraries' callbacks set on their own
// threads and the user-interface thread polls and clears. Each is one
// 32-bit store; no lock.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> ContecStartedFlag;
extern std::atomic<int32_t> ContecEndedFlag;
extern std::atomic<int32_t> InterfaceStartedFlag;
extern std::atomic<int32_t> InterfaceEndedFlag;
