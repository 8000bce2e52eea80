// The pause of the camera modules. Pauses below 10 ms (the 1 ms flag polls
// and the 4 ms command-to-reply pause of the mailbox) end on the
// high-resolution counter, because the millisecond tick is coarser than
// that; the thread sleeps until the counter has passed them.
#pragma once

#include <cstdint>

void WaitMilliseconds(uint32_t ms);
