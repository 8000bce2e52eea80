/*
 * Sleeps the calling thread for at least a millisecond between looks at a flag.
 */
#include "platform/held_flag.h"

#include <chrono>
#include <thread>

namespace kdx {

void PauseForFlagHolder() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace kdx
