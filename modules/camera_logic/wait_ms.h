// The pause of the camera modules. Pauses below 10 ms (the 1 ms flag polls
// and the 4 ms command-to-reply pause of the mailbox) busy-wait on the
// high-resolution counter, because an ordinary sleep is coarser than that.
#pragma once

#include <cstdint>

void WaitMilliseconds(uint32_t ms);
